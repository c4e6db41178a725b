/*
 * Splits whole pence without losing any and counts the kits a stock can make. splitKit picks the
 * weights and leaves the division to sharePence; each KitShare can then work out its own VAT
 * through vatIn. sharePence and vatIn form their products in WideInt before dividing, so a large
 * amount times a weight or rate does not overflow on the way.
 */
#include "keelson/catalogue/kit_share.h"

#include <algorithm>
#include <numeric>

#include "keelson/rounding.h"

std::int64_t vatIn(std::int64_t grossPence, int ratePercent) {
  // A rate of -100 or below would make the divisor zero or negative.
  if (ratePercent + 100 <= 0) return 0;
  // At 20 percent, 600 pence gross holds 600 * 20 / 120 = 100 pence of VAT.
  return roundedDiv(WideInt(grossPence) * ratePercent, ratePercent + 100);
}

QList<std::int64_t> sharePence(std::int64_t pence, const QList<std::int64_t>& weights) {
  if (weights.isEmpty()) return {};
  QList<std::int64_t> used = weights;
  const bool allBelowOne = std::all_of(weights.begin(), weights.end(), [](std::int64_t w) { return w < 1; });
  // With no weight of 1 or more the total could be 0 and the division below would fail; a weight
  // of 1 each keeps it positive.
  for (auto& weight : used) weight = allBelowOne ? 1 : std::max<std::int64_t>(weight, 0);
  const WideInt total = std::accumulate(used.begin(), used.end(), WideInt(0));

  QList<std::int64_t> parts;
  QList<WideInt> remainders;
  WideInt handedOut = 0;
  for (const auto weight : used) {
    const WideInt share = WideInt(weight) * pence;
    // 100 pence over weights 1, 1, 1 floors to 33 each with remainder 1, and the penny left goes
    // to the first: 34, 33, 33. For -100 the floors are -34, two pennies are left, and the result
    // is -33, -33, -34.
    const std::int64_t part = flooredDiv(share, total);
    parts << part;
    remainders << share - WideInt(part) * total;  // 0 ≤ remainder < total, also for negative amounts
    handedOut += part;
  }

  // The floors leave fewer pennies than there are parts; the largest remainders
  // take one each, earlier positions first among equals.
  QList<qsizetype> order(parts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return remainders[a] > remainders[b]; });
  // The remainders add up to left * total and each is below total, so left is smaller than the
  // number of parts and one pass hands out everything.
  auto left = static_cast<std::int64_t>(WideInt(pence) - handedOut);
  for (const auto position : order) {
    if (left <= 0) break;
    ++parts[position];
    --left;
  }
  return parts;
}

QList<KitShare> splitKit(const QList<KitComponent>& components, std::int64_t kitQuantity, std::int64_t linePence) {
  QList<std::int64_t> weights;
  // A part without a price weighs 0 and gets no money as long as another part has a weight above
  // 0.
  for (const auto& component : components) weights << component.pricePence.value_or(0) * component.quantity;
  if (std::none_of(weights.begin(), weights.end(), [](std::int64_t w) { return w > 0; })) {
    weights.clear();
    for (const auto& component : components) weights << component.quantity;
  }
  const QList<std::int64_t> parts = sharePence(linePence, weights);
  QList<KitShare> shares;
  for (qsizetype i = 0; i < components.size(); ++i)
    shares << KitShare{components[i], kitQuantity * components[i].quantity, parts[i]};
  return shares;
}

std::optional<std::int64_t> kitsInStock(const QList<KitComponent>& components) {
  std::optional<std::int64_t> fewest;
  for (const auto& component : components) {
    if (!component.trackStock || component.quantity < 1) continue;
    // 5000 thousandths on hand at 2 units a kit make 5000 / 2000 = 2 kits; -500 floors to -1. A
    // tracked part with no stock figure counts as 0.
    const std::int64_t kits = flooredDiv(component.onHandMilli.value_or(0), WideInt(component.quantity) * 1000);
    if (!fewest || kits < *fewest) fewest = kits;
  }
  return fewest;
}
