/*
 * Reduces a promotion's type, free quantity and mix kind to one kind of deal, and that kind to a
 * slide template.
 */
#include "keelson/customer_display/promotion_facts.h"

// The empty check must come first: first() may not be called on an empty list.
QList<PromoItem> PromotionFacts::items() const { return groups.isEmpty() ? QList<PromoItem>() : groups.first().items; }

PromoKind promoKindOf(const std::optional<QString>& type, std::optional<int> freeQty,
                      const std::optional<QString>& mixKind) {
  if (type == QStringLiteral("multibuy")) return freeQty ? PromoKind::freeItem : PromoKind::multibuy;
  if (type == QStringLiteral("meal_deal")) return PromoKind::mealDeal;
  if (type == QStringLiteral("mix_and_match")) {
    if (mixKind == QStringLiteral("per_product")) return PromoKind::bundle;
    if (mixKind == QStringLiteral("buy_get")) return PromoKind::buyGet;
    // A missing or unlisted mix kind lands here, not at price off.
    return PromoKind::anyFor;
  }
  return PromoKind::priceOff;
}

DisplayTemplate defaultTemplate(PromoKind kind) {
  switch (kind) {
    case PromoKind::priceOff:
      return DisplayTemplate::roundel;
    case PromoKind::mealDeal:
      return DisplayTemplate::mealDeal;
    case PromoKind::multibuy:
    case PromoKind::freeItem:
    case PromoKind::anyFor:
    case PromoKind::bundle:
    case PromoKind::buyGet:
      // With no default label, the compiler can warn about a kind left out.
      break;
  }
  return DisplayTemplate::bigDeal;
}
