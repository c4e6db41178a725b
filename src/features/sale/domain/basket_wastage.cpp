/*
 * Walks the basket once, turns each live waste line into stock amounts in thousandths of a unit,
 * and folds them into the result through merge, so a product wasted twice for the same reason
 * comes out as one line.
 */
#include "features/sale/domain/basket_wastage.h"

#include "features/sale/domain/basket.h"

namespace {
void merge(QList<WastageLine>& lines, WastageLine line) {
  for (auto& known : lines) {
    if (known.productId == line.productId && known.reasonId == line.reasonId && known.reason == line.reason) {
      // Amounts add up, while name and price are taken from the line merged last.
      known.milli += line.milli;
      known.count += line.count;
      known.name = line.name;
      known.sellingPence = line.sellingPence;
      return;
    }
  }
  lines.append(std::move(line));
}
}  // namespace

QList<WastageLine> wastageLines(const Basket& basket) {
  QList<WastageLine> result;
  for (const auto& ptr : basket.lines) {
    const BasketLine& line = *ptr;
    if (line.voided || !line.wasted()) continue;
    const std::int64_t count = line.counted() ? line.quantity : 1;
    const std::int64_t milli = line.weighed() ? *line.quantityMilli : std::int64_t(line.quantity) * 1000;
    const Product& product = line.product;
    if (!product.isKit) {
      if (!product.trackStock) continue;
      // A missing or zero catalogue price falls back to the price on the basket line.
      const bool priced = product.pricePence && *product.pricePence != 0;
      merge(result, {product.id, milli, line.wasteReasonId, line.wasteReason, product.displayName(),
                     priced ? product.pricePence : std::optional<std::int64_t>(line.unitPricePence), count});
      continue;
    }
    // Stock moves by the kit's parts, not the kit.
    for (const auto& part : product.kitComponents) {
      if (!part.trackStock) continue;
      // Two kits holding 3 of a part give milli 2000 * 3 = 6000 and count 2 * 3 = 6.
      merge(result, {part.productId, milli * part.quantity, line.wasteReasonId, line.wasteReason, part.name,
                     part.pricePence, count * part.quantity});
    }
  }
  return result;
}
