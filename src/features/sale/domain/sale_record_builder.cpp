/*
 * Checks a paid basket and its tenders, then copies them into plain records ready to store.
 * buildSaleRecord refuses bad input before it fills anything in, so a caller gets either a whole
 * record or an exception. It then passes each live basket line through saleLinesOf, which picks
 * one of two shapes: one record per promotion part, or one whole record followed by the parts of a
 * kit. Both shapes start from productLine, so product facts are copied in one place. Amounts are
 * whole pence throughout, and the pence that rounding leaves over are given to a named field
 * instead of being lost.
 */
#include "features/sale/domain/sale_record_builder.h"

#include <stdexcept>

#include "features/customers/domain/customer_groups.h"
#include "keelson/catalogue/kit_share.h"
#include "keelson/ids.h"

namespace {
// Does not return, so the code after a failed check can rely on the check having passed.
[[noreturn]] void refuse(const QString& message) { throw std::invalid_argument(message.toStdString()); }

std::optional<QString> noneIfEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A product without a price of its own was priced at the till.
bool openPriceOf(const Product& product) {
  // A missing price and a price of 0 count the same here; a day-priced product counts as open even
  // when it has a price.
  if (!product.pricePence || *product.pricePence == 0) return true;
  return product.dayPriced;
}

// The fields every stored line of a basket line takes from its product.
SaleLineRecord productLine(const BasketLine& line) {
  const Product& product = line.product;
  SaleLineRecord record;
  // A new id on every call, so the parts of a split line can be told apart once stored.
  record.id = newId();
  record.productId = product.id;
  record.name = product.displayName();
  record.description = product.customName;
  record.barcode = product.barcode;
  record.departmentId = noneIfEmpty(product.departmentId);
  record.vatRate = product.vatRate;
  record.taxRateId = product.taxRateId;
  record.saleUnit = product.saleUnit;
  // A kit's own line leaves stock alone; its part lines carry the stock flag of their components
  // instead.
  record.tracksStock = product.trackStock && !product.isKit;
  record.openPrice = openPriceOf(product);
  record.scannedCode = line.scannedCode;
  return record;
}

// Three units at 200 with a saving of 100 on two of them give two records: 2 units totalling 300
// and 1 unit totalling 200.
QList<SaleLineRecord> splitByPromotion(const BasketLine& line) {
  QList<SaleLineRecord> records;
  std::int64_t vatGiven = 0;
  const QList<PromotionPart> parts = _promotionParts(line);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const PromotionPart& part = parts[i];
    SaleLineRecord record = productLine(line);
    record.quantity = part.units;
    record.unitPricePence = line.unitPricePence;
    if (const auto& promotion = part.promotion) {
      record.discountPence = promotion->savingPence;
      record.discountSource = promotion->tier ? QStringLiteral("tier") : QStringLiteral("promotion");
      // A tier price keeps its name, group and member price but no promotion id; the discount
      // source tells the two apart.
      if (!promotion->tier) record.promotionId = promotion->promotionId;
      record.promotionName = promotion->name;
      record.priceGroup = promotion->group;
      record.memberPriceId = promotion->memberPriceId;
    }
    record.totalPence = line.unitPricePence * part.units - record.discountPence;
    // The last part takes what is left of the line's VAT, so the parts add up to it.
    record.vatPence = i + 1 < parts.size() ? vatIn(record.totalPence, record.vatRate) : line.vatPence() - vatGiven;
    // The running sum must include every earlier part, because the last part's VAT is the line's
    // VAT less this sum: with 100 for the line and 67 given, the last part gets 33.
    vatGiven += record.vatPence;
    records << record;
  }
  return records;
}

// Used for every line that is not split, and for the kit line itself. The amounts are taken from
// the basket line as it worked them out, not calculated again here.
SaleLineRecord wholeLine(const BasketLine& line) {
  SaleLineRecord record = productLine(line);
  const std::int64_t manual = line.manualDiscountPence();
  // A reduced-price label counts only when it really took at least a penny off; otherwise no
  // reduction id is stored.
  const bool reducedLabel = line.reductionId && manual >= 1;
  record.isKit = line.product.isKit;
  record.quantity = line.quantity;
  record.quantityMilli = line.quantityMilli;
  record.unitPricePence = line.unitPricePence;
  // The list price is stored only when it is below the price charged, so its presence marks a line
  // sold above list. kitParts relies on this.
  if (line.listPricePence && *line.listPricePence < line.unitPricePence) record.listPricePence = line.listPricePence;
  record.totalPence = line.totalPence();
  record.vatPence = line.vatPence();
  record.discountPence = line.discountPence();
  record.discountSource = line.discountSourceCode();
  record.discountPercent = line.keyedPercent();
  // A reason belongs to a discount given by hand. A line carrying a reduction stores its reduction
  // id instead.
  if (manual >= 1 && !line.reductionId) {
    record.discountReasonId = line.discountReasonId;
    record.discountReason = line.discountReason;
  }
  if (reducedLabel) record.reductionId = line.reductionId;
  if (line.promoted()) {
    const LinePromotion& main = *line.promotion;
    if (!main.tier) record.promotionId = main.promotionId;
    record.promotionName = main.name;
    record.priceGroup = main.group;
    record.memberPriceId = main.memberPriceId;
  }
  // The approver is left out for a reduced-price label, even though staff may count as having
  // priced the line.
  if (line.cashierPriced() && !reducedLabel) record.approvedBy = line.discountApprovedBy;
  return record;
}

QList<SaleLineRecord> kitParts(const BasketLine& line, const SaleLineRecord& kit) {
  QList<SaleLineRecord> parts;
  // A kit sold above its list price gives its parts the source "none", whatever the basket line
  // says.
  const QString source = kit.listPricePence ? QStringLiteral("none") : line.discountSourceCode();
  for (const KitShare& share : line.kitShares()) {
    const KitComponent& component = share.component;
    const std::int64_t q = share.quantity;
    const std::int64_t p = share.pence;
    SaleLineRecord record;
    record.id = newId();
    record.productId = component.productId;
    record.name = component.name;
    record.departmentId = component.departmentId;
    record.taxRateId = component.taxRateId;
    record.vatRate = component.vatRate;
    record.saleUnit = SaleUnit::each;
    // The parent id ties a part to its kit, so the kit's record must have its id before this runs.
    record.parentLineId = kit.id;
    record.tracksStock = component.trackStock;
    record.quantity = int(q);
    record.totalPence = p;
    // A whole-penny unit price, rounded up; the pennies over go as discount.
    record.unitPricePence = q > 0 ? (p + q - 1) / q : 0;
    // For 100 pence over 3 units the unit price is 34, which makes 102, so 2 goes here and the
    // total stays 100. The rounding up keeps this from going negative when there are units.
    record.discountPence = q * record.unitPricePence - p;
    record.vatPence = vatIn(p, component.vatRate);
    record.discountSource = source;
    parts << record;
  }
  return parts;
}
}  // namespace

// A line of 5 with promotions covering 2 and 2 gives parts of 2, 2 and 1. Promotions without units
// are skipped, and no remainder is added once the whole quantity is covered.
QList<PromotionPart> _promotionParts(const BasketLine& line) {
  QList<PromotionPart> parts;
  int covered = 0;
  for (const LinePromotion& promotion : line.promotionParts()) {
    const int units = promotion.units.value_or(0);
    if (units <= 0) continue;
    parts << PromotionPart{units, promotion};
    covered += units;
  }
  if (covered < line.quantity) parts << PromotionPart{line.quantity - covered, std::nullopt};
  return parts;
}

QList<SaleLineRecord> saleLinesOf(const BasketLine& line) {
  // A kit is never split, since its parts point to a single parent line. One promotion also needs
  // no split: wholeLine can hold it.
  if (line.promoted() && line.promotionParts().size() > 1 && !line.product.isKit && line.counted())
    return splitByPromotion(line);
  const SaleLineRecord kit = wholeLine(line);
  QList<SaleLineRecord> records{kit};
  if (line.product.isKit) records << kitParts(line, kit);
  return records;
}

SaleRecord buildSaleRecord(const Basket& basket, const std::optional<SlipNumbering>& numbering, Instant soldAt,
                           std::int64_t receiptSeq, const QString& shiftId, const QString& staffId,
                           const QList<Tender>& tenders, int tillNumber, const std::optional<QString>& receiptToken) {
  if (basket.isEmpty()) refuse(QStringLiteral("Cannot record an empty basket"));
  if (tenders.isEmpty()) refuse(QStringLiteral("A sale needs a payment"));
  // Cash without a tendered amount counts as handed over exactly. Cash of 400 towards an amount of
  // 500 is refused, as is any amount below 0; an amount of 0 passes.
  for (const Tender& tender : tenders) {
    const bool shortCash =
        tender.method == PaymentMethod::cash && tender.tenderedPence.value_or(tender.amountPence) < tender.amountPence;
    if (tender.amountPence < 0 || shortCash) refuse(QStringLiteral("A payment can’t be negative"));
  }
  const std::int64_t total = basket.subtotalPence() - basket.discountPence();
  // Anything other than 0 left refuses the sale. With a total of 1000 and 200 left, the message
  // says the payments come to 800.
  if (const std::int64_t left = leftToPay(total, tenders); left != 0)
    refuse(QStringLiteral("Payments come to %1, not the total %2").arg(total - left).arg(total));

  SaleRecord sale;
  // The basket's own id is kept when it has one, so journal entries written under that id while
  // the sale was open belong to this record.
  sale.id = basket.id.value_or(newId());
  sale.shiftId = shiftId;
  sale.staffId = staffId;
  sale.receiptSeq = receiptSeq;
  sale.receiptNumber = numbering ? numbering->receipt(receiptSeq) : receiptNumber(tillNumber, receiptSeq);
  sale.subtotalPence = basket.subtotalPence();
  sale.discountPercent = basket.discountPercent;
  sale.discountPence = basket.discountPence();
  sale.vatPence = basket.vatPence();
  sale.totalPence = total;
  sale.soldAt = soldAt;

  if (basket.customer) {
    sale.customerId = basket.customer->customerId;
    sale.organisationCustomerId = basket.customer->id;
  }
  if (basket.staffBuyer) sale.staffPurchaseFor = basket.staffBuyer->id;
  const std::optional<PrkMember>& member = basket.member;
  // A member without a code still has the reference and scan time stored, but gets no tier and
  // adds no groups.
  const bool memberWithCode = member && member->code;
  if (member) {
    sale.loyaltyMemberCode = member->code;
    sale.loyaltyMemberRef = member->memberRef;
    sale.loyaltyScannedAt = member->scannedAt;
    if (memberWithCode) sale.loyaltyTier = toText(member->tier);
  }
  // Without a customer, a colleague or a member with a code, the loyalty group stays unset.
  // Otherwise the groups of all who apply are pooled and the highest is stored.
  if (basket.customer || memberWithCode || basket.staffBuyer) {
    QList<QString> groups;
    if (basket.customer) groups << basket.customer->groups;
    if (basket.staffBuyer) groups << QStringLiteral("colleague");
    if (memberWithCode) groups << member->groups;
    sale.loyaltyGroup = highestCustomerGroup(groups);
  }

  for (const BasketLinePtr& line : basket.liveLines()) sale.lines << saleLinesOf(*line);

  for (const Tender& tender : tenders) {
    PaymentRecord payment{
        .id = newId(), .method = tender.method, .amountPence = tender.amountPence, .card = tender.card};
    if (tender.method == PaymentMethod::cash) {
      // For an amount of 1550 paid with 2000, tendered is 2000 and change is 450; the amount
      // itself stays 1550, so payments still add up to the total.
      payment.tenderedPence = tender.tenderedPence.value_or(tender.amountPence);
      payment.changePence = *payment.tenderedPence - tender.amountPence;
    }
    // Cashback on a tender of another method is not stored.
    if (tender.method == PaymentMethod::card) payment.cashbackPence = tender.cashbackPence;
    sale.payments << payment;
  }

  sale.receiptToken = receiptToken;
  return sale;
}

QList<SalePaidOut> salePaidOutsOf(const QList<CashLine>& cashLines) {
  QList<SalePaidOut> paidOuts;
  for (const CashLine& line : cashLines) {
    // Other kinds of cash movement are passed over, so the result can be empty.
    if (line.type != CashMovementType::paidOut) continue;
    paidOuts << SalePaidOut{.amountPence = line.amountPence,
                            .reasonId = line.reasonId,
                            .categoryId = line.categoryId,
                            .reason = line.reason,
                            .approvedById = line.approvedById};
  }
  return paidOuts;
}
