// The receipt printer models the till knows, fixed in the program. The
// hardware settings keep only the chosen model's id; byId turns it back into
// the profile that shapes the ESC/POS stream, logo widths and status reading.
#pragma once

#include <QList>
#include <QString>

struct PrinterProfile {
  QString id;
  QString name;
  int paperMm = 80;
  // Characters per line in the receipt font.
  int columns = 48;
  // The whole receipt prints in font B.
  bool smallFont = false;
  int codePage = 16;
  // ESC/POS counting: 0 is drawer connector pin 2.
  int kickPin = 0;
  int pulseOnMs = 50;
  int pulseOffMs = 500;
  // The printer answers the real-time status questions.
  bool statusReadBack = true;
  int cutFeedLines = 4;

  // Dots across a logo raster: 576 on paper wider than 58 mm, otherwise 384.
  [[nodiscard]] int rasterWidthDots() const { return paperMm > 58 ? 576 : 384; }

  // The built-in profile with exactly this id (case counts); "generic-80" for
  // none, an empty id or any id the till does not know.
  [[nodiscard]] static PrinterProfile byId(const QString& id);
  // The built-in profiles in the order the printer set-up offers them.
  [[nodiscard]] static const QList<PrinterProfile>& builtIn();

  friend bool operator==(const PrinterProfile&, const PrinterProfile&) = default;
};
