/*
 * Builds the display's data from the in-memory store. Every promotion that runs at `now` becomes a
 * set of facts, the facts choose a template and its figures, and the finished slide goes into both
 * the idle and the sale list. The settings are left at their defaults.
 */
#include "features/customer_display/data/demo_display_data.h"

#include <QMap>

#include <algorithm>
#include <optional>

#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/customer_display/deal_wording.h"
#include "keelson/customer_display/promotion_facts.h"
#include "keelson/customer_display/slide.h"
#include "keelson/format/shop_time.h"

namespace {

constexpr int kPromotionSeconds = 8;

// Blank text counts as missing, so "  " gives none and the caller moves on to its next source;
// other text comes back trimmed.
std::optional<QString> present(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

PromoItem itemOf(const MockStore& store, const PromotionItem& item) {
  PromoItem shown;
  // A missing, zero or negative quantity is shown as 1.
  shown.qty = std::max(1, item.qty.value_or(1));
  const auto found = item.productId ? store.products.constFind(*item.productId) : store.products.constEnd();
  // Reached both without a product id and with an unknown one. The item stays in the deal under
  // its raw id, with no price or image set.
  if (found == store.products.constEnd()) {
    shown.name = item.productId.value_or(QString());
    return shown;
  }
  const Product& product = *found;
  std::optional<QString> brand = present(product.brandName);
  // The brand row is looked up only when the product carries no brand name of its own.
  if (!brand && product.brandId) {
    const auto brandRow = store.brands.constFind(*product.brandId);
    if (brandRow != store.brands.constEnd()) brand = present(brandRow->name);
  }
  // The shop's own name stands as the product's display name.
  shown.name = present(product.customName).value_or(promoName(brand, product.name, product.size));
  shown.price = product.pricePence;
  shown.imageUrl = product.imageUrl;
  return shown;
}

PromotionFacts factsOf(const MockStore& store, const Promotion& promotion) {
  PromotionFacts facts;
  // The demo keeps no free quantity for a plain multibuy: only a positive one
  // makes it a free-item deal.
  const std::optional<int> freeQty = promotion.freeQty > 0 ? std::optional<int>(promotion.freeQty) : std::nullopt;
  facts.kind = promoKindOf(toString(promotion.type), freeQty, toString(promotion.mixKind));
  facts.value = promotion.value;
  facts.buyQty = promotion.buyQty;
  facts.freeQty = promotion.freeQty;
  if (promotion.endsAt) facts.endsAt = shopTime(*promotion.endsAt);
  // The map sorts by group number, so items of groups 2, 1, 2 give group 1 with one item, then
  // group 2 with two.
  QMap<int, PromoGroup> groups;
  for (const PromotionItem& item : promotion.items) {
    const int number = item.groupNo.value_or(1);
    PromoGroup& group = groups[number];
    // The first item of a group names it; names on later items are ignored.
    if (group.items.isEmpty()) group.groupName = item.groupName.value_or(QString());
    group.items.append(itemOf(store, item));
  }
  facts.groups = groups.values();
  // A buy-get deal with value 0 charges nothing for the items it gives.
  facts.free = facts.kind == PromoKind::buyGet && facts.value == 0;
  return facts;
}

}  // namespace

DisplayData demoDisplayData(const MockStore& store, const QString& businessName, Instant now) {
  DisplayData data;
  data.businessName = businessName;
  for (const Promotion& promotion : store.promotions) {
    if (!promotion.runsAt(now)) continue;
    const PromotionFacts facts = factsOf(store, promotion);
    Slide slide;
    slide.kind = SlideKind::promotion;
    slide.seconds = kPromotionSeconds;
    slide.headline = promotion.name;
    slide.promotionId = promotion.id;
    slide = slide.withTemplate(defaultTemplate(facts.kind), templateDataOf(facts));
    data.idle.append(slide);
    data.sale.append(slide);
  }
  return data;
}
