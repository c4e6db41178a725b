// Splitting money over parts: the VAT inside a gross amount, an amount shared
// by weights with the pennies left over handed out by largest remainder, a kit
// line's total shared over the kit's parts, and a kit's stock from its parts.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/product.h"

// The VAT inside a gross amount at a rate in percent, rounded half away from zero.
std::int64_t vatIn(std::int64_t grossPence, int ratePercent);

// `pence` shared in proportion to `weights`, one part per weight, in order; the
// parts always add up to `pence`. When no weight is 1 or more the split is
// equal; otherwise negative weights count as 0.
QList<std::int64_t> sharePence(std::int64_t pence, const QList<std::int64_t>& weights);

// One part's share of a kit line.
struct KitShare {
  KitComponent component{};
  std::int64_t quantity = 0;  // units of the part in the line
  std::int64_t pence = 0;     // the part's share of the line total

  bool operator==(const KitShare&) const = default;

  [[nodiscard]] std::int64_t vatPence() const { return vatIn(pence, component.vatRate); }
};

// A kit line's total shared over its parts by their prices (by their
// quantities when none has a price), one share per part in kit order.
QList<KitShare> splitKit(const QList<KitComponent>& components, std::int64_t kitQuantity, std::int64_t linePence);

// How many whole kits the stock of the stock-tracked parts makes (negative when
// a part's stock is); none when no part tracks stock. A part with no units in
// a kit sets no limit.
std::optional<std::int64_t> kitsInStock(const QList<KitComponent>& components);
