// A reason staff pick for a cash movement, a no sale, a hold, a void, wastage
// or a refund, as the shop set it up.
#pragma once

#include <QString>

#include <optional>

#include "keelson/cash/table_row.h"

struct CashReason {
  QString id{};
  QString name{};
  QString sharedKey{};              // the reason's shared key, or its id when it has none
  std::optional<int> maxPercent{};  // the largest discount the reason allows
  bool returnToStock = true;        // a refund for this reason puts the goods back

  bool operator==(const CashReason&) const = default;

  // From a reasons row; a row without an id or a name throws JsonTypeError.
  [[nodiscard]] static CashReason fromRow(const TableRow& row);
};
