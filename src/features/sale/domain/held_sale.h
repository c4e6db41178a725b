// A parked sale as the tills of the shop see it: who parked it where and
// when, what it comes to, and the basket document the sale is rebuilt from
// when it is recalled.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

struct HeldSale {
  QString id{};
  QString tillId{};
  QString staffId{};
  std::optional<QString> label{};
  std::int64_t totalPence = 0;
  std::int64_t itemCount = 0;
  Instant heldAt{};
  // The held-sale document (Basket::toHeldJson, with "cashLines" when the
  // sale carried paid-ins or paid-outs).
  OrderedJson basket = OrderedJson::object();

  bool operator==(const HeldSale&) const = default;
};

// The units in a held-sale document: each line's "quantity", 1 for a line
// without one; 0 without lines.
[[nodiscard]] std::int64_t heldItemCount(const OrderedJson& basket);
