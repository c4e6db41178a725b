// Small builders shared by the pricing tests: products, promotions and the
// engine's view of lines, with only the fields a case needs.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/sale/domain/product.h"
#include "features/sale/domain/promotion.h"
#include "features/sale/domain/promotion_engine.h"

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

}  // namespace fixtures
