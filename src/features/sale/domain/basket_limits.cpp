// Pack limits (most units of a product, or of a department, in one sale) and
// the age answers a sale keeps so later products need no new check.
#include <algorithm>

#include "features/sale/domain/basket.h"

namespace {
QString limitLabel(const PackLimit& limit, const Product& product) {
  if (limit.key.startsWith(QLatin1String("product:"))) return product.displayName();
  return product.categoryName.value_or(QStringLiteral("These items"));
}
}  // namespace

// The key prefix keeps a product id and a department id from meeting in the same set. A missing,
// zero or negative maximum sets no limit.
QList<PackLimit> packLimitsOf(const Product& product) {
  QList<PackLimit> limits;
  if (product.maxPerSale && *product.maxPerSale > 0)
    limits.append({QStringLiteral("product:") + product.id, *product.maxPerSale});
  if (product.categoryMaxPerSale && *product.categoryMaxPerSale > 0)
    limits.append({QStringLiteral("category:") + product.departmentId, *product.categoryMaxPerSale});
  return limits;
}

// Reaching the maximum is allowed and only passing it breaks the limit: with 3 counted and a
// maximum of 4, one more unit fits and two do not.
QSet<QString> Basket::limitsBrokenBy(const Product& product, int units) const {
  QSet<QString> broken;
  for (const auto& limit : packLimitsOf(product))
    if (packsCounted(limit.key) + units > limit.max) broken.insert(limit.key);
  return broken;
}

// Limits already marked stay marked, and the pending quantity goes back to 1 even when no key is
// added.
BasketPtr Basket::refusedOver(const QSet<QString>& keys) const {
  QSet<QString> refused = overLimit;
  // A limit passed by the very first units is refused but not kept: there
  // is nothing on the sale to mark.
  for (const auto& key : keys)
    if (packsCounted(key) >= 1) refused.insert(key);
  return copyWith({.pendingQuantity = 1, .overLimit = refused});
}

bool Basket::isOverLimit(const BasketLine& line) const {
  if (line.voided) return false;
  const auto limits = packLimitsOf(line.product);
  return std::any_of(limits.begin(), limits.end(), [&](const PackLimit& l) { return overLimit.contains(l.key); });
}

// The smallest maximum wins, and between equal ones the earliest line gives the label.
std::optional<LimitReached> Basket::limitReached() const {
  std::optional<LimitReached> tightest;
  for (const auto& line : lines) {
    if (line->voided) continue;
    for (const auto& limit : packLimitsOf(line->product)) {
      if (!overLimit.contains(limit.key)) continue;
      if (!tightest || limit.max < tightest->max) tightest = LimitReached{limit.max, limitLabel(limit, line->product)};
    }
  }
  return tightest;
}

std::optional<QuantityLimit> Basket::quantityLimitOf(const BasketLine& line) const {
  if (line.weighed()) return std::nullopt;
  std::optional<QuantityLimit> tightest;
  for (const auto& limit : packLimitsOf(line.product)) {
    // Room is the maximum less what the rest of the sale uses. With a maximum of 6, 5 counted and
    // 2 on this line it is 3. With a maximum of 4 the sum gives 1, which is lifted to 2 so the
    // answer never falls below the line's present quantity.
    const int room = std::max(limit.max + line.quantity - packsCounted(limit.key), line.quantity);
    if (!tightest || room < tightest->quantity)
      tightest = QuantityLimit{room, limit.max, limitLabel(limit, line.product)};
  }
  return tightest;
}

// A checked age that covers minAge is enough by itself; otherwise lookAge, when given, is held
// against the looked age. An unset age counts as 0.
bool Basket::ageCheckDoneFor(int minAge, std::optional<int> lookAge) const {
  if (!ageChecksLive()) return false;
  if (ageChecked.value_or(0) >= minAge) return true;
  if (lookAge) return lookedAge.value_or(0) >= *lookAge;
  return false;
}

// A refusal outranks both a completed check and any looked age.
bool Basket::bornBanCheckDone(int lookAge) const {
  if (!ageChecksLive() || bornBanRefused) return false;
  if (bornBanChecked) return true;
  return lookedAge.value_or(0) >= lookAge;
}
