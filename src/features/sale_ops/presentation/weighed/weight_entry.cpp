/*
 * Fills in the options with which the amount keypad opens for a weight; the sale and refund
 * versions differ only in the subtitle.
 */
#include "features/sale_ops/presentation/weighed/weight_entry.h"

#include "keelson/format/money.h"

AmountEntry::Options saleWeightKeypad(const Product& product, std::optional<std::int64_t> unitPricePence,
                                      bool wastage) {
  const std::optional<std::int64_t> perUnit = unitPricePence ? unitPricePence : product.pricePence;
  QString subtitle;
  // The keyed or read price wins over the product's own, so 250 pence on a kilogram product reads
  // "£2.50/kg". In wastage mode, or with no price from either source, the subtitle stays empty.
  if (!wastage && perUnit) subtitle = formatPence(*perUnit) + QLatin1Char('/') + unitWord(product.saleUnit);
  return AmountEntry::Options{.title = product.displayName(),
                              .subtitle = subtitle,
                              .kind = AmountKind::weight,
                              .confirmLabel = QStringLiteral("Add"),
                              .unit = product.saleUnit};
}

AmountEntry::Options refundWeightKeypad(const Product& product) {
  return AmountEntry::Options{.title = product.displayName(),
                              .subtitle = unitWord(product.saleUnit),
                              .kind = AmountKind::weight,
                              .confirmLabel = QStringLiteral("Add"),
                              .unit = product.saleUnit};
}
