// One verified item of the shared product catalogue that the till keeps a
// copy of, and what it proposes for a product the shop has not set up yet.
#pragma once

#include <QString>

#include <optional>

#include "features/sale/domain/online_price.h"

struct SharedItem {
  QString name{};
  std::optional<QString> brandName{};
  std::optional<QString> size{};
  std::optional<QString> vatCode{};  // "S" standard, "R" reduced, "Z" zero
  bool soldByWeight = false;
  bool ageRestricted = false;

  bool operator==(const SharedItem&) const = default;
};

// The item's name, brand and size; the VAT rate of its code (20, 5 or 0, else
// none) following the category; 18 as the minimum age when it is
// age-restricted; no price, category or tax rate; found in the shared catalogue.
FoundOnline foundFromShared(const SharedItem& item);
