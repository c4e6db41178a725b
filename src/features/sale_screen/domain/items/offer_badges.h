// The badge shown beside a promoted basket line and on the offer bar, picked
// from the line's promotion and whether the sale is in the loyalty scheme's
// own colours (a member on the sale and no shop customer).
#pragma once

#include <optional>

#include "keelson/catalogue/promotion.h"
#include "keelson/widgets/offer_kind.h"

[[nodiscard]] OfferKind offerKindOf(const std::optional<LinePromotion>& promotion, bool memberForm);
[[nodiscard]] OfferKind nudgeKindOf(const OfferNudge& nudge, bool memberForm);
