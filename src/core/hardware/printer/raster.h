// A picture as the printer prints it: one bit per dot, a set bit black, the
// leftmost dot in the most significant bit, rows one after another from the
// top, each row widthBytes bytes long.
#pragma once

#include <QByteArray>

struct Raster {
  QByteArray bits;
  int height = 0;
  int widthBytes = 0;

  friend bool operator==(const Raster&, const Raster&) = default;
};
