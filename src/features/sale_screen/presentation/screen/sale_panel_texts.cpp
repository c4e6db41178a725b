/*
 * Turns a basket into the finished strings and flags of the sale panel. A row is made in two
 * steps: what follows from the line, the wastage mode and the cashback flag, then what the rest of
 * the sale decides. saleLineRows makes each row afresh, while SaleLineRowsKept reuses the first
 * step between calls and repeats only the second. The header, amounts and bars come from
 * salePanelTexts, which reads the basket without looking at the rows.
 */
#include "features/sale_screen/presentation/screen/sale_panel_texts.h"

#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/money.h"

namespace {

// A weighed line shows its bare amount as wastage, amount and unit price when it has no scanned
// code, and one pack's amount and price when it has. Other lines show a unit price only in a sale,
// from two items up and once the price is known.
QString detailOf(const BasketLine& line, bool wastage, bool waiting) {
  const SaleUnit unit = line.product.saleUnit;
  if (line.weighed()) {
    const std::int64_t milli = *line.quantityMilli;
    if (wastage) return formatQuantity(unit, milli);
    if (!line.scannedCode)
      return formatQuantity(unit, milli) + QStringLiteral(" @ ") + formatPence(line.unitPricePence) + QLatin1Char('/') +
             unitWord(unit);
    // The line holds the sum of its packs, so both figures are divided back: 1000 milli and 700
    // pence over 2 packs show 500 milli at £3.50 each. The minimum of 1 prevents a division by
    // zero.
    const int packs = std::max(1, line.packs);
    return formatQuantity(unit, milli / packs) + QStringLiteral(" × ") + QString::number(packs) +
           QStringLiteral(" · ") + formatPence(line.grossPence() / packs) + QStringLiteral(" each");
  }
  if (!wastage && line.quantity > 1 && !waiting) return formatPence(line.unitPricePence) + QStringLiteral(" each");
  return {};
}

// A line's row, but for what the sale around it decides (its selection and
// pack limits), which `withSale` adds.
SaleLineRow lineRow(const BasketLine& line, bool wastage, bool cashback) {
  const bool sale = !wastage;
  const bool waiting = sale && line.priceNeeded;
  // A reduction counts only while it takes money off; an id with no manual discount shows nothing.
  const bool reduced = line.reductionId.has_value() && line.manualDiscountPence() > 0;
  const bool savingsShown = sale && (line.promoted() || reduced);
  const bool steppable = sale && line.counted() && !line.priceNeeded && !cashback;
  SaleLineRow row;
  row.id = line.id;
  row.name = shownProductName(line.product.displayName());
  row.quantity = steppable ? QString::number(line.quantity)
                           : (line.counted() ? QString::number(line.quantity) + QStringLiteral("×") : QString());
  row.steppable = steppable;
  row.canFewer = steppable && line.quantity > 1;
  row.detail = detailOf(line, wastage, waiting);
  row.waiting = waiting;
  // Wastage shows the gross amount rather than the line total. `waiting` is false there, so "Enter
  // price" appears only in a sale.
  row.total = waiting ? QStringLiteral("Enter price") : formatPence(wastage ? line.grossPence() : line.totalPence());
  row.reduced = sale && reduced;
  row.promoted = sale && line.promoted();
  row.savingsShown = savingsShown;
  row.offer = sale && line.promotion.has_value() && !line.cashierPriced();
  if (savingsShown) {
    // A line that is both promoted and reduced carries the promotion's labels; "Reduced" is for
    // one with no promotion.
    row.promotionText = line.promoted() ? line.promotionLabels() : QStringLiteral("Reduced");
    const auto percent = line.keyedPercent();
    // The percentage needs a manual discount as well as a keyed percent, while the saving is the
    // line's whole discount. 10 percent keyed with 120 pence off gives "10% off · Save £1.20"; a
    // promotion alone with the same saving gives "Save £1.20".
    row.discountText =
        (line.manualDiscountPence() > 0 && percent ? QString::number(*percent) + QStringLiteral("% off · ")
                                                   : QString()) +
        QStringLiteral("Save ") + formatPence(line.discountPence());
    if (line.manualDiscountPence() > 0 && line.discountReason) row.discountReason = *line.discountReason;
  }
  if (wastage) row.wasteReason = line.wasteReason.value_or(QStringLiteral("Choose a reason"));
  return row;
}

// Selecting another line or passing a limit can change these while the line itself stays the same,
// so they must stay out of the kept part of a row.
void withSale(SaleLineRow& row, const Basket& basket, const BasketLine& line) {
  row.selected = basket.selectedLineId == line.id;
  row.overLimit = basket.isOverLimit(line);
}

}  // namespace

QList<SaleLineRow> saleLineRows(const Basket& basket, bool wastage) {
  QList<SaleLineRow> rows;
  const auto& live = basket.liveLines();
  rows.reserve(static_cast<qsizetype>(live.size()));
  for (const BasketLinePtr& line : live) {
    SaleLineRow row = lineRow(*line, wastage, basket.isCashbackCharge(line->id));
    withSale(row, basket, *line);
    rows << row;
  }
  return rows;
}

QList<SaleLineRow> SaleLineRowsKept::rows(const Basket& basket, bool wastage) {
  QList<SaleLineRow> rows;
  // Built new on each call and swapped in at the end, which drops the rows of lines that are no
  // longer live.
  QHash<QString, Kept> kept;
  const auto& live = basket.liveLines();
  rows.reserve(static_cast<qsizetype>(live.size()));
  kept.reserve(static_cast<qsizetype>(live.size()));
  for (const BasketLinePtr& line : live) {
    const bool cashback = basket.isCashbackCharge(line->id);
    auto was = _byLine.constFind(line->id);
    // All the inputs of lineRow are compared, not just the line: the same line reads differently
    // as wastage or as a cashback charge.
    Kept now = was != _byLine.cend() && was->line == line && was->wastage == wastage && was->cashback == cashback
                   ? *was
                   : Kept{line, wastage, cashback, lineRow(*line, wastage, cashback)};
    // A copy, so the selection and limit set below do not end up in the kept row. It has to be
    // taken before `now` is moved away.
    SaleLineRow row = now.row;
    withSale(row, basket, *line);
    rows << row;
    kept.insert(line->id, std::move(now));
  }
  _byLine = std::move(kept);
  return rows;
}

SalePanelTexts salePanelTexts(const Basket& basket, bool wastage, const std::optional<CompletedSale>& ended) {
  SalePanelTexts texts;
  texts.title = wastage ? QStringLiteral("Wastage") : QStringLiteral("Current sale");
  const int count = basket.itemCount();
  texts.itemCount = QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  // A pending quantity of 1 is the ordinary case and gets no note.
  if (basket.pendingQuantity >= 2) texts.pendingNote = QStringLiteral("Next item × %1").arg(basket.pendingQuantity);
  texts.subtotal = formatPence(basket.subtotalPence());
  if (basket.savingsPence() > 0) texts.savings = formatPence(basket.savingsPence());
  if (basket.discountPercent > 0) {
    texts.discountLabel = QStringLiteral("Discount %1%").arg(basket.discountPercent);
    texts.discount = formatPence(-basket.discountPence());
  }
  texts.vat = formatPence(basket.vatPence());
  // The basket discount comes off here: a subtotal of 1200 with 120 off makes 1080, shown as
  // £10.80 both as the total and on the Charge key.
  const std::int64_t total = basket.subtotalPence() - basket.discountPence();
  texts.total = formatPence(total);
  texts.charge = QStringLiteral("Charge ") + formatPence(total);
  texts.chargeEnabled = !basket.isEmpty();
  texts.wasteReady = basket.wasteReady();
  // In wastage the offer, limit and ended-sale flags keep their false defaults, so none of those
  // bars is shown.
  if (!wastage) {
    if (const auto nudge = basket.offerNudge()) {
      texts.offerShown = true;
      texts.offerDeal = nudge->dealType;
      texts.offerDetail = nudge->dealLabel;
      texts.offerStep = nudge->nextStep.value_or(QString());
      // The offer reads as done only when it is active and has no next step left.
      if (nudge->active && !nudge->nextStep) texts.offerDone = QStringLiteral("Offer added");
    }
    if (const auto limit = basket.limitReached()) {
      texts.limitShown = true;
      texts.limitName = limit->label;
      texts.limitMax = limit->max;
    }
    // The last sale's figures give way as soon as the basket holds something again.
    if (ended && basket.isEmpty()) {
      texts.endedShown = true;
      texts.endedTotalLabel = QStringLiteral("Total · ") + ended->method().toLower();
      texts.endedTotal = formatPence(ended->record.totalPence);
      texts.endedTendered = formatPence(ended->tenderedPence());
      // Change and cashback are handed over as one sum: 200 pence change with 2000 cashback shows
      // £22.00 under "Change and cashback".
      texts.changeLabel =
          ended->cashbackPence() >= 1 ? QStringLiteral("Change and cashback") : QStringLiteral("Change");
      texts.change = formatPence(ended->changePence() + ended->cashbackPence());
    }
  }
  if (wastage) {
    texts.emptyTitle = QStringLiteral("Nothing thrown away yet");
    texts.emptyMessage = QStringLiteral("Scan, search or tap what is being thrown away.");
  } else {
    texts.emptyTitle = QStringLiteral("Ready for the next customer");
    texts.emptyMessage = QStringLiteral("Scan a barcode, search, or tap a product.");
  }
  return texts;
}

SaleLineRow rowFor(const QList<SaleLineRow>& rows, const QString& lineId) {
  for (const SaleLineRow& row : rows)
    if (row.id == lineId) return row;
  // The empty row has an empty id, which tells it from a line that was found.
  return {};
}
