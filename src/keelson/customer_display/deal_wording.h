// The words and figures of a promotion slide, worked out from what the
// promotion is: the deal in a line, the big figure and the words over it, what
// the items are worth and what the deal saves, the products it lists and when
// it ends. Also the short price form and the product naming slides use. Pure
// functions; the only outside state read is the till's currency.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/customer_display/promotion_facts.h"
#include "keelson/customer_display/template_data.h"
#include "keelson/format/shop_time.h"

// The template data of the deal.
[[nodiscard]] TemplateData templateDataOf(const PromotionFacts& facts);

// "Ends Friday 3 January", with English day and month names whatever the
// PC's language; none without an end.
[[nodiscard]] std::optional<QString> promoEnds(const std::optional<ShopDateTime>& endsAt);

// The name of a product that has no display name: the brand in front unless
// the name already begins with it, and the size after unless the name already
// holds it ("Sunny Oat Bars 6 x 30g").
[[nodiscard]] QString promoName(const std::optional<QString>& brand, const QString& name,
                                const std::optional<QString>& size);

// A price as short as it reads: "£5" for whole pounds, "50p" under a pound
// (in pounds only), else the full money text ("£1.50").
[[nodiscard]] QString shortPrice(std::int64_t pence);
