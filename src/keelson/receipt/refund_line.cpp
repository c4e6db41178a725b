/*
 * Builds refund lines from the lines of a sale, scaling money and quantities to the part being
 * returned. Quantities arrive in thousandths, so 1000 is one unit. A kit is first refunded like a
 * plain line, and its total is then shared among its components, whose own VAT makes up the kit's
 * VAT.
 */
#include "keelson/receipt/refund_line.h"

#include <utility>

#include "keelson/catalogue/kit_share.h"
#include "keelson/rounding.h"

namespace {
// Puts counted and measured lines on one scale: a count of 3 becomes 3000.
std::int64_t lineMilli(const SaleLineRecord& line) {
  return line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
}
}  // namespace

RefundLine RefundLine::fromSale(const SaleRecord& sale, const SaleLineRecord& line, std::int64_t milli) {
  if (line.isKit) return ofKitLine(line, sale.componentsOf(line.id), milli);
  return ofSaleLine(line, milli);
}

RefundLine RefundLine::ofSaleLine(const SaleLineRecord& line, std::int64_t milli) {
  RefundLine refund;
  refund.saleLineId = line.id;
  refund.productId = line.productId;
  refund.name = line.name;
  refund.description = line.description;
  refund.barcode = line.barcode;
  refund.departmentId = line.departmentId;
  refund.saleUnit = line.saleUnit;
  refund.unitPricePence = line.unitPricePence;
  refund.vatRate = line.vatRate;
  refund.taxRateId = line.taxRateId;
  refund.tracksStock = line.tracksStock;
  if (line.quantityMilli) {
    refund.quantity = 1;
    refund.quantityMilli = milli;
    // The refund is a share of what was charged, not a new price calculation: 500 of 1500 sold for
    // 300 pence gives 100. WideInt holds the product before the division.
    refund.fixedTotalPence =
        *line.quantityMilli == 0 ? 0 : roundedDiv(WideInt(milli) * line.totalPence, *line.quantityMilli);
  } else {
    refund.quantity = int(milli / 1000);
  }
  const std::int64_t sold = lineMilli(line);
  // Returning 1 of 3 items that had 90 pence off gives 1000 * 90 / 3000 = 30.
  if (line.discountPence != 0 && sold != 0)
    refund.discountPence = roundedDiv(WideInt(milli) * line.discountPence, sold);
  return refund;
}

RefundLine RefundLine::ofKitLine(const SaleLineRecord& kit, const QList<SaleLineRecord>& components,
                                 std::int64_t milli) {
  const RefundLine kitRefund = ofSaleLine(kit, milli);
  QList<std::int64_t> weights;
  for (const auto& component : components) weights << component.totalPence;
  // The components' sale totals are the weights for sharing out the kit's refund.
  const QList<std::int64_t> shares = sharePence(kitRefund.totalPence(), weights);
  const std::int64_t kitMilli = lineMilli(kit);
  std::vector<RefundLine> parts;
  for (qsizetype i = 0; i < components.size(); ++i) {
    // If 2 kits held 6 of a component, returning 1 kit gives 6000 * 1000 / 2000 = 3000; a fraction
    // is cut off.
    const std::int64_t partMilli =
        kitMilli == 0 ? 0 : std::int64_t(WideInt(lineMilli(components[i])) * milli / kitMilli);
    // The share becomes the fixed total, which overrides the component's own price and discount.
    parts.push_back(ofSaleLine(components[i], partMilli)._copyWith(std::nullopt, std::nullopt, shares[i]));
  }
  return kitRefund._copyWith(true, std::move(parts), std::nullopt);
}

std::int64_t RefundLine::totalPence() const {
  // A fixed total is final, so discountPence is not taken off again.
  if (fixedTotalPence) return *fixedTotalPence;
  if (quantityMilli) return priceOf(unitPricePence, *quantityMilli) - discountPence;
  return unitPricePence * quantity - discountPence;
}

std::int64_t RefundLine::vatPence() const {
  // Components may have different VAT rates, so a kit's VAT is their sum rather than one rate on
  // its total.
  if (!isKit) return vatIn(totalPence(), vatRate);
  std::int64_t vat = 0;
  for (const auto& component : components) vat += component.vatPence();
  return vat;
}

RefundLine RefundLine::withQuantity(int newQuantity) const {
  RefundLine line = *this;
  line.quantity = newQuantity;
  return line;
}

RefundLine RefundLine::withReason(const QString& newReason, const std::optional<QString>& id) const {
  RefundLine line = *this;
  line.reason = newReason;
  line.reasonId = id;
  // Components receive the same reason, so a kit and its contents agree.
  for (auto& component : line.components) component = component.withReason(newReason, id);
  return line;
}

// An empty argument keeps the current value, so this cannot clear a fixed total.
RefundLine RefundLine::_copyWith(std::optional<bool> newIsKit, std::optional<std::vector<RefundLine>> newComponents,
                                 std::optional<std::int64_t> newFixedTotalPence) const {
  RefundLine line = *this;
  if (newIsKit) line.isKit = *newIsKit;
  if (newComponents) line.components = std::move(*newComponents);
  if (newFixedTotalPence) line.fixedTotalPence = newFixedTotalPence;
  return line;
}
