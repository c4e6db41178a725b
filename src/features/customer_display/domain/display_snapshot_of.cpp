/*
 * Turns the basket and its tenders into the snapshot for the display, testing in a fixed order:
 * thanks once the sale is done, idle when no live line remains, otherwise sale. In a sale each
 * live line gives a priced row followed by its saving rows, and the whole basket's discount comes
 * last. Savings are negative pence, so a receiver gets the total by adding the rows.
 */
#include "features/customer_display/domain/display_snapshot_of.h"

#include "keelson/catalogue/sale_unit.h"

namespace {

const QString kDiscount = QStringLiteral("Discount");

// A reduced-price label fixes the whole line's price; a weighed line is
// priced by its weight.
std::int64_t linePence(const BasketLine& line) {
  // The label price is tested first and is not multiplied by the quantity. Without a label or a
  // weight, 3 at 250 pence gives 750.
  if (line.labelPricePence) return *line.labelPricePence;
  if (!line.quantityMilli) return line.quantity * line.unitPricePence;
  return priceOf(line.unitPricePence, *line.quantityMilli);
}

// Takes the saving as a positive amount and negates it, so 50 pence off becomes a row of -50.
DisplayLine savingRow(const QString& name, std::int64_t pence) {
  return DisplayLine{.name = name, .qty = 0, .pence = -pence, .saving = true};
}

void addLine(QList<DisplayLine>& rows, const BasketLine& line) {
  rows.append(DisplayLine{.name = line.product.displayName(), .qty = line.quantity, .pence = linePence(line),
                          .saving = false});
  // The cashier's discount replaces the line's promotions, so only one of
  // them is shown.
  if (const std::int64_t manual = line.manualDiscountPence(); manual >= 1) {
    rows.append(savingRow(kDiscount, manual));
    return;
  }
  for (const LinePromotion& part : line.promotionParts())
    if (part.savingPence > 0) rows.append(savingRow(part.name, part.savingPence));
}

std::optional<DisplayOffer> offerOf(const Basket& basket) {
  const std::optional<ShortOffer> offer = basket.shortOffer();
  if (!offer) return std::nullopt;
  // With both a member and a customer on the basket, prk is false.
  return DisplayOffer{.product = offer->productName,
                      .deal = offer->nudge.dealLabel,
                      .step = offer->nudge.nextStep.value_or(QString()),
                      .group = offer->nudge.group,
                      .prk = basket.member.has_value() && !basket.customer.has_value()};
}

}  // namespace

QString displayTenderLabel(const Tender& tender, const QString& voucherName) {
  switch (tender.method) {
    case PaymentMethod::card:
      if (tender.card && tender.card->last4 && !tender.card->last4->isEmpty())
        return QStringLiteral("Card ••") + *tender.card->last4;
      return QStringLiteral("Card");
    case PaymentMethod::voucher:
      return voucherName;
    case PaymentMethod::cash:
      break;
  }
  return QStringLiteral("Cash");
}

DisplaySnapshot displaySnapshotOf(const Basket& basket, const QList<Tender>& tenders, bool paying,
                                  const std::optional<QString>& receiptLink, bool done, const QString& voucherName) {
  // A saved sale thanks the customer even while its lines are still in the
  // basket.
  if (done) {
    DisplaySnapshot thanks;
    thanks.phase = DisplayPhase::thanks;
    thanks.qr = receiptLink;
    return thanks;
  }
  const BasketLines live = basket.liveLines();
  // Tested before the tenders are read, so a basket without live lines shows idle whatever has
  // been paid.
  if (live.empty()) return DisplaySnapshot::idleSnapshot();

  DisplaySnapshot snapshot;
  snapshot.phase = DisplayPhase::sale;
  for (const BasketLinePtr& line : live) addLine(snapshot.lines, *line);
  if (const std::int64_t wide = basket.discountPence(); wide > 0) snapshot.lines.append(savingRow(kDiscount, wide));
  // Once money is being taken the nudge would only confuse the customer.
  if (tenders.isEmpty() && !paying) snapshot.offer = offerOf(basket);
  for (const Tender& tender : tenders) {
    // Cash counts as what was handed over: 2000 pence given for 1550 is sent as 2000, and
    // basketScreenFacts turns the excess into 450 change.
    const std::int64_t pence =
        tender.method == PaymentMethod::cash && tender.tenderedPence ? *tender.tenderedPence : tender.amountPence;
    snapshot.payments.append(DisplayPayment{.method = displayTenderLabel(tender, voucherName), .pence = pence});
  }
  return snapshot;
}
