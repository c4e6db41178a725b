/*
 * Turns a basket, its cash lines and its payment into plain row values for a table, with no
 * drawing of its own. Each function reads only its arguments and keeps nothing between calls, so
 * the rows have to be built again after a change. The cash rows are told how many basket rows
 * stand above them, so that their shading carries on from those rows.
 */
#include "features/sale_screen/domain/classic/orvik_lines.h"

#include "features/sale_screen/domain/items/offer_badges.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/money.h"

namespace {

const QColor kNoReason{0xC6, 0x28, 0x28};
const QColor kNoReasonSelected{0xFF, 0x8A, 0x80};
const QColor kReason{0xB2, 0x6A, 0x00};
const QColor kReasonSelected{0xFF, 0xD1, 0x80};

// The reduction id alone is not enough: a reduction that takes nothing off the line does not count
// as reduced.
bool reducedLine(const BasketLine& line) { return line.reductionId && line.manualDiscountPence() > 0; }

QString nameOf(const BasketLine& line) {
  QString name = line.product.displayName();
  if (line.weighed()) {
    // A scanned pack line names the weight of one pack: 1500 milli over 3 packs gives 500. The
    // floor of one keeps a pack count of zero from dividing by zero.
    const std::int64_t milli = line.scannedPack() ? *line.quantityMilli / std::max(1, line.packs) : *line.quantityMilli;
    name += QStringLiteral("  ") + formatQuantity(line.product.saleUnit, milli);
  }
  return shownProductName(name);
}

}  // namespace

QString savingNote(const BasketLine& line) {
  if (line.voided) return {};
  // A promotion wins the wording: a line that is both promoted and reduced shows its promotion
  // labels and not "Reduced".
  const bool promoted = line.promoted();
  if (!promoted && !reducedLine(line)) return {};
  QStringList parts;
  parts << (promoted ? line.promotionLabels() : QStringLiteral("Reduced"));
  parts << QStringLiteral("Save ") + formatPence(line.discountPence());
  if (line.manualDiscountPence() > 0 && line.discountReason && !line.discountReason->isEmpty())
    parts << *line.discountReason;
  return parts.join(QStringLiteral(" · "));
}

QList<OrvikLineRowFacts> orvikLineRows(const Basket& basket, const OrvikLineInputs& in) {
  QList<OrvikLineRowFacts> rows;
  // A selected cash line takes the highlight, so no basket row is marked even if the basket still
  // has a selected line.
  const BasketLinePtr chosen = in.cashLineSelected ? nullptr : basket.selectedLine();
  int position = 0;
  for (const BasketLinePtr& ptr : basket.liveLines()) {
    const BasketLine& line = *ptr;
    OrvikLineRowFacts row;
    row.id = line.id;
    // A weighed line without a scanned code shows no count, because nameOf already puts its weight
    // in the name. The same flag keeps it from being stepped up or down.
    const bool looseWeight = line.weighed() && !line.scannedCode;
    row.quantity = looseWeight ? QString() : QString::number(line.count());
    row.name = nameOf(line);
    row.selected = chosen && chosen->id == line.id;
    if (in.wastage) {
      // A wasted line shows its reason's text, or the reason's id when that text is missing or
      // empty.
      const bool hasReason = line.wasted();
      row.note = hasReason ? line.wasteReason.value_or(QString()) : QStringLiteral("Choose a reason");
      if (hasReason && row.note.isEmpty()) row.note = line.wasteReasonId.value_or(QString());
      row.noteColour =
          hasReason ? (row.selected ? kReasonSelected : kReason) : (row.selected ? kNoReasonSelected : kNoReason);
    } else {
      row.note = savingNote(line);
      row.promoted = line.promoted();
      row.reduced = reducedLine(line);
      row.badgeShown = line.promotion.has_value() && !line.cashierPriced();
      row.badge = offerKindOf(line.promotion, in.memberForm);
    }
    // A scanned pack is priced per pack in whole pence, dropping the remainder: 1000 over 3 packs
    // gives 333.
    row.price = formatPence(line.scannedPack() ? line.grossPence() / std::max(1, line.packs) : line.unitPricePence);
    // Wastage totals leave the discount in, so they show the full value of the goods.
    row.total = formatPence(in.wastage ? line.grossPence() : line.grossPence() - line.discountPence());
    row.waiting = line.priceNeeded;
    row.overLimit = basket.isOverLimit(line);
    row.odd = position % 2 == 1;
    row.steppable = !in.wastage && !looseWeight && !line.priceNeeded && !basket.isCashbackCharge(line.id);
    row.canFewer = row.steppable && line.count() > 1;
    rows << row;
    ++position;
  }
  return rows;
}

QList<OrvikCashRowFacts> orvikCashRows(const QList<CashLine>& lines, int liveLines, std::optional<int> selected) {
  QList<OrvikCashRowFacts> rows;
  for (int n = 0; n < lines.size(); ++n) {
    const CashLine& line = lines[n];
    OrvikCashRowFacts row;
    row.key = n == 0 ? QStringLiteral("orvik-cash-line") : QStringLiteral("orvik-cash-line-") + QString::number(n);
    row.name = line.name();
    row.amount = formatPence(line.amountPence);
    row.paidOut = line.type == CashMovementType::paidOut;
    // With 3 live lines the rows above are 0, 1 and 2, so the first cash row is row 3 and odd.
    row.odd = (liveLines + n) % 2 == 1;
    row.tappable = liveLines > 0;
    row.selected = row.tappable && selected == n;
    rows << row;
  }
  return rows;
}

QList<OrvikPaidRowFacts> orvikPaidRows(const OrvikPaidInputs& in) {
  const PaymentState& state = in.payment;
  if (state.done || in.paymentWindowOpen || in.wastage) return {};
  // A save or card payment under way, or a failed save, locks every paid row; card rows cannot be
  // removed at any time.
  const bool locked = state.saving || state.cardInProgress || state.saveFailures > 0;
  QList<OrvikPaidRowFacts> rows;
  for (int i = 0; i < state.tenders.size(); ++i) {
    const Tender& tender = state.tenders[i];
    OrvikPaidRowFacts row;
    row.key = QStringLiteral("orvik-paid-") + QString::number(i);
    switch (tender.method) {
      case PaymentMethod::cash:
        row.words = QStringLiteral("Cash paid");
        break;
      case PaymentMethod::card:
        row.words = QStringLiteral("Card paid");
        break;
      case PaymentMethod::voucher:
        row.words = in.voucherName + QStringLiteral(" paid");
        break;
    }
    row.amount = formatPence(tender.amountPence);
    row.removable = tender.method != PaymentMethod::card && !locked;
    rows << row;
  }
  return rows;
}
