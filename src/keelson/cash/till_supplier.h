// A supplier that the till can pay out to from the drawer.
#pragma once

#include <QString>

struct TillSupplier {
  QString id{};
  QString name{};

  bool operator==(const TillSupplier&) const = default;
};
