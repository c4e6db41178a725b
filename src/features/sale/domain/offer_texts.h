// The few fixed words every promotion is shown in: the kind of deal, its
// terms, the two joined as a basket line's label, and, while a deal is not
// complete, what the customer should add next.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/catalogue/promotion.h"

// "Multibuy", "Meal deal", "Bundle", "Free item", … .
[[nodiscard]] QString offerDealType(const Promotion& promotion);
// "3 for £5.00", "Buy 1 get 1 free", "£3.99"; empty for plain price reductions.
[[nodiscard]] QString offerDealLabel(const Promotion& promotion);
// "Multibuy · 3 for £5.00", or "Price off" for plain price reductions.
[[nodiscard]] QString offerLineLabel(const Promotion& promotion);
// offerLineLabel remembered per kind of deal and currency, for callers that
// label every line on every scan.
[[nodiscard]] QString rememberedOfferLineLabel(const Promotion& promotion);
// What to add to complete the next deal with these lines on the sale, or none.
[[nodiscard]] std::optional<QString> offerNextStep(const Promotion& promotion, const QList<PromotionLine>& lines);
