/*
 * Works out a line's money figures and makes changed copies of it. The figures are not stored but
 * derived on each call: the gross comes first, the cashier's discount is taken from it, and
 * promotion savings count only when that discount is zero. The copying methods leave the original
 * untouched, which matters because baskets share their lines through const pointers. A price
 * change goes through withDiscount when lowering and _raisedTo when raising, and both measure from
 * the normal price, so repeated changes do not build on each other.
 */
#include "features/sale/domain/basket_line.h"

#include <algorithm>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/rounding.h"

namespace {
// Clamps to 0 … top; a top below 0 gives 0.
std::int64_t within(std::int64_t value, std::int64_t top) { return std::max<std::int64_t>(0, std::min(value, top)); }
}  // namespace

// A label price overrides everything else. Reading quantityMilli on the last step is valid only
// because counted lines have already returned.
std::int64_t BasketLine::grossPence() const {
  if (labelPricePence) return *labelPricePence;
  if (counted()) return unitPricePence * quantity;
  return priceOf(unitPricePence, *quantityMilli);
}

// The first form found decides, in the order line price, unit price, flat amount, percent; they
// never add up. The first three are held between 0 and the gross, so a price above the gross gives
// no discount rather than a negative one.
std::int64_t BasketLine::manualDiscountPence() const {
  const std::int64_t gross = grossPence();
  // A loose weighed line has no whole-line price: its weight decides its price.
  if (discountLinePricePence && !(weighed() && !scannedCode)) return within(gross - *discountLinePricePence, gross);
  if (discountPricePence) {
    const std::int64_t discountedGross =
        counted() ? *discountPricePence * quantity : priceOf(*discountPricePence, *quantityMilli);
    return within(gross - discountedGross, gross);
  }
  if (discountFlatPence >= 1) return within(discountFlatPence, gross);
  return roundedDiv(WideInt(gross) * discountPercent, 100);
}

std::int64_t BasketLine::discountPence() const {
  const std::int64_t manual = manualDiscountPence();
  if (manual > 0) return manual;
  std::int64_t savings = 0;
  if (promotion) savings += promotion->savingPence;
  for (const auto& part : others) savings += part.savingPence;
  // Several offers together can save more than the line costs, so the sum is capped at the gross
  // and the total cannot go below zero.
  return within(savings, grossPence());
}

QList<LinePromotion> BasketLine::promotionParts() const {
  QList<LinePromotion> parts;
  if (promotion) parts.append(*promotion);
  parts.append(others);
  return parts;
}

QString BasketLine::promotionLabels() const {
  QStringList labels;
  for (const auto& part : promotionParts()) labels << part.label.value_or(part.name);
  return labels.join(QStringLiteral(", "));
}

// An offer that covers the line without saving anything does not count as promoted.
bool BasketLine::promoted() const { return !discounted() && promotion && discountPence() >= 1; }

bool BasketLine::reduced() const { return reductionId && manualDiscountPence() >= 1; }

std::int64_t BasketLine::normalEachPence() const {
  if (scannedPack()) return packGrossPence();
  return normalPricePence();
}

std::int64_t BasketLine::packGrossPence() const { return packs > 0 ? grossPence() / packs : grossPence(); }

QList<std::int64_t> BasketLine::unitPrices() const {
  QList<std::int64_t> prices;
  if (!counted() || quantity < 1) return prices;
  if (!discounted()) {
    prices.fill(unitPricePence, quantity);
    return prices;
  }
  const std::int64_t net = grossPence() - manualDiscountPence();
  const std::int64_t each = net / quantity;
  // The division remainder is handed out a penny at a time: 1000 over three units is 333 each with
  // 1 left, so 334, 333, 333. The unit prices therefore add up exactly to the net price.
  const std::int64_t left = net - each * quantity;
  for (int i = 0; i < quantity; ++i) prices.append(i < left ? each + 1 : each);
  return prices;
}

std::optional<int> BasketLine::keyedPercent() const {
  if (discountPercent > 0 && !discountPricePence && !discountLinePricePence && discountFlatPence == 0 &&
      discountSourceCode() == QLatin1String("manual"))
    return discountPercent;
  return std::nullopt;
}

QString BasketLine::discountSourceCode() const {
  const std::int64_t manual = manualDiscountPence();
  // A reduction also shows up as a manual discount, so it has to be tested before the plain price
  // and manual cases.
  if (reductionId && manual > 0) return QStringLiteral("reduction");
  if (raised()) return QStringLiteral("price");
  if (manual > 0)
    return discountPricePence || discountLinePricePence ? QStringLiteral("price") : QStringLiteral("manual");
  if (promoted()) return promotion->tier ? QStringLiteral("tier") : QStringLiteral("promotion");
  return QStringLiteral("none");
}

QList<KitShare> BasketLine::kitShares() const {
  if (!product.isKit) return {};
  return splitKit(product.kitComponents, quantity, totalPence());
}

std::int64_t BasketLine::vatPence() const {
  // A kit's VAT is the sum of its components' shares. A kit without components falls through to
  // the product's own rate.
  if (product.isKit && !product.kitComponents.isEmpty()) {
    std::int64_t vat = 0;
    for (const auto& share : kitShares()) vat += share.vatPence();
    return vat;
  }
  return vatIn(totalPence(), product.vatRate);
}

// The line price is scaled with the quantity, so three units for 900 become two for 600. If no
// price change is left after that, the approver and reason are cleared too.
BasketLine BasketLine::copyWith(int newQuantity) const {
  BasketLine line = *this;
  line.discountLinePricePence = _linePriceFor(newQuantity);
  line.quantity = newQuantity;
  if (!line.cashierPriced()) return line._withoutReason();
  return line;
}

BasketLine BasketLine::_with(const std::optional<LinePromotion>& newPromotion, const QList<LinePromotion>& newOthers,
                             std::optional<bool> newVoided) const {
  BasketLine line = *this;
  line.promotion = newPromotion;
  line.others = newOthers;
  if (newVoided) line.voided = *newVoided;
  return line;
}

// Leaves unitPricePence and listPricePence alone, so it does not undo a raise; withDiscount resets
// both before calling it.
BasketLine BasketLine::_withoutReason() const {
  BasketLine line = *this;
  line.discountPercent = 0;
  line.discountFlatPence = 0;
  line.discountPricePence.reset();
  line.discountLinePricePence.reset();
  line.discountReasonId.reset();
  line.discountReason.reset();
  line.discountApprovedBy.reset();
  line.reductionId.reset();
  return line;
}

std::optional<std::int64_t> BasketLine::_linePriceFor(int newQuantity) const {
  if (discountLinePricePence && newQuantity != quantity && quantity > 0)
    return roundedDiv(WideInt(newQuantity) * *discountLinePricePence, quantity);
  return discountLinePricePence;
}

// Weight and gross are worked out per pack and multiplied up: three packs weighing 1500 become
// four weighing 2000. The new gross is fixed as a label price, so it is no longer computed from
// the weight.
BasketLine BasketLine::_withPacks(int newPacks) const {
  if (!scannedPack() || newPacks == packs || packs < 1) return *this;
  const std::int64_t packWeight = *quantityMilli / packs;
  const std::int64_t packPrice = grossPence() / packs;
  BasketLine line = *this;
  line.packs = newPacks;
  line.quantityMilli = newPacks * packWeight;
  line.labelPricePence = newPacks * packPrice;
  if (discountLinePricePence)
    line.discountLinePricePence = roundedDiv(WideInt(newPacks) * *discountLinePricePence, packs);
  return line;
}

BasketLine BasketLine::withDiscount(std::optional<std::int64_t> newPricePence,
                                    std::optional<std::int64_t> linePricePence,
                                    const std::optional<QString>& approvedBy) const {
  const std::int64_t normal = normalPricePence();
  // A weighed line may be raised from here, but not when a label price or a reduction sets its
  // price; then it comes back unchanged.
  if (weighed() && newPricePence && *newPricePence > normal) {
    if (!labelPricePence && !reductionId) return _raisedTo(*newPricePence, approvedBy);
    return *this;
  }
  // manualDiscountPence ignores a line price on a loose weighed line, so it is dropped here and a
  // unit price given with it can apply.
  if (weighed() && !scannedCode) linePricePence.reset();

  BasketLine line = *this;
  // Must come before the figures below, since grossPence and manualDiscountPence read the unit
  // price and would otherwise start from a raised one.
  line.unitPricePence = normal;
  line.listPricePence.reset();
  line.discountPercent = 0;
  line.discountFlatPence = 0;
  line.discountApprovedBy = approvedBy;
  line.discountReasonId.reset();
  line.discountReason.reset();
  line.reductionId.reset();
  line.discountPricePence =
      !linePricePence && newPricePence ? std::optional<std::int64_t>(within(*newPricePence, normal)) : std::nullopt;
  line.discountLinePricePence.reset();
  if (linePricePence) {
    const std::int64_t top = counted() ? normal * quantity : line.grossPence();
    line.discountLinePricePence = within(*linePricePence, top);
  }
  // A new price that saves nothing leaves no trace, not even the approver.
  if (line.manualDiscountPence() < 1) return line._withoutReason();
  return line;
}

// Starts from an empty line and copies only what is named here, so discounts, promotions,
// reduction, waste reason and label price all fall away. The list price comes from
// normalPricePence: 300 raised to 350 and then to 400 still remembers 300.
BasketLine BasketLine::_raisedTo(std::int64_t newPricePence, const std::optional<QString>& approvedBy) const {
  BasketLine line;
  line.id = id;
  line.product = product;
  line.quantity = quantity;
  line.quantityMilli = quantityMilli;
  line.scannedCode = scannedCode;
  line.packs = packs;
  line.voided = voided;
  line.unitPricePence = newPricePence;
  line.listPricePence = normalPricePence();
  line.discountApprovedBy = approvedBy;
  line.priceNeeded = false;
  return line;
}
