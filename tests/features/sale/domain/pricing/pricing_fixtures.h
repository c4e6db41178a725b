// Small builders shared by the pricing tests: products, promotions and the
// engine's view of lines, with only the fields a case needs.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/promotion_engine.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"

namespace fixtures {

inline Product product(const QString& id, std::optional<std::int64_t> price = std::nullopt,
                       const QString& department = QStringLiteral("grocery")) {
  Product p;
  p.id = id;
  p.name = QStringLiteral("Item ") + id;
  p.departmentId = department;
  p.pricePence = price;
  p.active = true;
  return p;
}

inline std::shared_ptr<const Product> shared(const QString& id, const QString& department = QStringLiteral("grocery")) {
  return std::make_shared<const Product>(product(id, std::nullopt, department));
}

inline PromotionItem item(const QString& productId, std::optional<int> groupNo = std::nullopt,
                          std::optional<QString> groupName = std::nullopt, std::optional<int> qty = std::nullopt) {
  PromotionItem i;
  i.productId = productId;
  i.groupNo = groupNo;
  i.groupName = groupName;
  i.qty = qty;
  return i;
}

inline PromotionItem departmentItem(const QSet<QString>& departments) {
  PromotionItem i;
  i.departmentIds = departments;
  return i;
}

inline Promotion promotion(const QString& id, PromotionType type, const QList<PromotionItem>& items, std::int64_t value,
                           int buyQty = 0, int freeQty = 0) {
  Promotion p;
  p.id = id;
  p.name = QStringLiteral("Deal ") + id;
  p.type = type;
  p.items = items;
  p.value = value;
  p.buyQty = buyQty;
  p.freeQty = freeQty;
  return p;
}

inline PromotionLine line(const QString& id, const QString& productId, int quantity, std::int64_t unitPence,
                          std::optional<std::int64_t> linePence = std::nullopt,
                          const QString& department = QStringLiteral("grocery")) {
  return PromotionLine{id, shared(productId, department), quantity, unitPence, linePence};
}

// The engine's answer in line order: "a=p:12/1 q:5/2; b=…" (saving/units).
inline QString describe(const LineSavings& savings, const QList<PromotionLine>& lines) {
  QStringList described;
  for (const auto& l : lines) {
    const auto found = savings.constFind(l.lineId);
    if (found == savings.cend()) continue;
    QStringList parts;
    for (const auto& part : *found)
      parts << QStringLiteral("%1:%2/%3").arg(part.promotionId).arg(part.savingPence).arg(part.units.value_or(-1));
    described << l.lineId + QLatin1Char('=') + parts.join(QLatin1Char(' '));
  }
  return described.join(QStringLiteral("; "));
}

// The basket's lines in order: "l1* 4x100; l2 1x250 lp=200 by=sam; l3 void …".
// A star marks the selected line; only the fields a line has set are shown.
inline QString describe(const BasketPtr& basket) {
  QStringList described;
  for (const auto& l : basket->lines) {
    QString text = l->id;
    if (basket->selectedLineId == l->id) text += QLatin1Char('*');
    text += QStringLiteral(" %1x%2").arg(l->quantity).arg(l->unitPricePence);
    if (l->quantityMilli) text += QStringLiteral(" @%1").arg(*l->quantityMilli);
    if (l->packs != 1) text += QStringLiteral(" packs=%1").arg(l->packs);
    if (l->labelPricePence) text += QStringLiteral(" label=%1").arg(*l->labelPricePence);
    if (l->listPricePence) text += QStringLiteral(" lp=%1").arg(*l->listPricePence);
    if (l->discountPricePence) text += QStringLiteral(" dp=%1").arg(*l->discountPricePence);
    if (l->discountLinePricePence) text += QStringLiteral(" dlp=%1").arg(*l->discountLinePricePence);
    if (l->discountApprovedBy) text += QStringLiteral(" by=") + *l->discountApprovedBy;
    if (l->reductionId) text += QStringLiteral(" red=") + *l->reductionId;
    if (l->wasteReason) text += QStringLiteral(" waste=") + *l->wasteReason;
    if (l->priceNeeded) text += QStringLiteral(" price?");
    if (l->voided) text += QStringLiteral(" void");
    for (const auto& part : l->promotionParts())
      text += QStringLiteral(" %1:%2").arg(part.promotionId).arg(part.savingPence);
    described << text;
  }
  return described.join(QStringLiteral("; "));
}

// The basket after adding each product once, with ids l1, l2, … .
inline BasketPtr basketOf(const QList<Product>& products, BasketPtr start = Basket::empty()) {
  BasketPtr basket = start;
  for (const auto& p : products)
    basket = basket->add(p, {.newLineId = QStringLiteral("l%1").arg(basket->lines.size() + 1)});
  return basket;
}

// A basket with the given fields set directly, as the callers that own a
// basket's settings (the held-sale reader, the notifier) would.
inline BasketPtr withDiscountPercent(const BasketPtr& basket, int percent) {
  auto copy = std::make_shared<Basket>(*basket);
  copy->discountPercent = percent;
  return copy;
}

}  // namespace fixtures
