#include "features/sale_screen/domain/items/offer_badges.h"

OfferKind offerKindOf(const std::optional<LinePromotion>& promotion, bool memberForm) {
  if (!promotion || !promotion->group || promotion->group->isEmpty()) return OfferKind::promotion();
  // A group price comes from a tier or member price, not from a deal.
  const bool groupPrice = promotion->tier || promotion->memberPriceId.has_value();
  return groupPrice ? OfferKind::typePrice(*promotion->group, memberForm)
                    : OfferKind::typePromo(*promotion->group, memberForm);
}

OfferKind nudgeKindOf(const OfferNudge& nudge, bool memberForm) {
  if (!nudge.group || nudge.group->isEmpty()) return OfferKind::promotion();
  return OfferKind::typePromo(*nudge.group, memberForm);
}
