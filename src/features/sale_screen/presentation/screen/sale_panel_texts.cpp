#include "features/sale_screen/presentation/screen/sale_panel_texts.h"

#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/money.h"

namespace {

QString detailOf(const BasketLine& line, bool wastage, bool waiting) {
  const SaleUnit unit = line.product.saleUnit;
  if (line.weighed()) {
    const std::int64_t milli = *line.quantityMilli;
    if (wastage) return formatQuantity(unit, milli);
    if (!line.scannedCode)
      return formatQuantity(unit, milli) + QStringLiteral(" @ ") + formatPence(line.unitPricePence) + QLatin1Char('/') +
             unitWord(unit);
    const int packs = std::max(1, line.packs);
    return formatQuantity(unit, milli / packs) + QStringLiteral(" × ") + QString::number(packs) +
           QStringLiteral(" · ") + formatPence(line.grossPence() / packs) + QStringLiteral(" each");
  }
  if (!wastage && line.quantity > 1 && !waiting) return formatPence(line.unitPricePence) + QStringLiteral(" each");
  return {};
}

}  // namespace

QVariantList saleLineRows(const Basket& basket, bool wastage) {
  QVariantList rows;
  const bool sale = !wastage;
  for (const BasketLinePtr& ptr : basket.liveLines()) {
    const BasketLine& line = *ptr;
    const bool waiting = sale && line.priceNeeded;
    const bool reduced = line.reductionId.has_value() && line.manualDiscountPence() > 0;
    const bool savingsShown = sale && (line.promoted() || reduced);
    const bool steppable = sale && line.counted() && !line.priceNeeded && !basket.isCashbackCharge(line.id);
    QVariantMap row;
    row[QStringLiteral("id")] = line.id;
    row[QStringLiteral("name")] = shownProductName(line.product.displayName());
    row[QStringLiteral("quantity")] =
        steppable ? QString::number(line.quantity)
                  : (line.counted() ? QString::number(line.quantity) + QStringLiteral("×") : QString());
    row[QStringLiteral("steppable")] = steppable;
    row[QStringLiteral("canFewer")] = steppable && line.quantity > 1;
    row[QStringLiteral("detail")] = detailOf(line, wastage, waiting);
    row[QStringLiteral("waiting")] = waiting;
    row[QStringLiteral("total")] =
        waiting ? QStringLiteral("Enter price") : formatPence(wastage ? line.grossPence() : line.totalPence());
    row[QStringLiteral("selected")] = basket.selectedLineId == line.id;
    row[QStringLiteral("overLimit")] = basket.isOverLimit(line);
    row[QStringLiteral("reduced")] = sale && reduced;
    row[QStringLiteral("promoted")] = sale && line.promoted();
    row[QStringLiteral("savingsShown")] = savingsShown;
    row[QStringLiteral("offer")] = sale && line.promotion.has_value() && !line.cashierPriced();
    QString promotionText;
    QString discountText;
    QString discountReason;
    if (savingsShown) {
      promotionText = line.promoted() ? line.promotionLabels() : QStringLiteral("Reduced");
      const auto percent = line.keyedPercent();
      discountText = (line.manualDiscountPence() > 0 && percent ? QString::number(*percent) + QStringLiteral("% off · ")
                                                                : QString()) +
                     QStringLiteral("Save ") + formatPence(line.discountPence());
      if (line.manualDiscountPence() > 0 && line.discountReason) discountReason = *line.discountReason;
    }
    row[QStringLiteral("promotionText")] = promotionText;
    row[QStringLiteral("discountText")] = discountText;
    row[QStringLiteral("discountReason")] = discountReason;
    row[QStringLiteral("wasteReason")] =
        wastage ? line.wasteReason.value_or(QStringLiteral("Choose a reason")) : QString();
    rows << row;
  }
  return rows;
}

SalePanelTexts salePanelTexts(const Basket& basket, bool wastage, const std::optional<CompletedSale>& ended) {
  SalePanelTexts texts;
  texts.title = wastage ? QStringLiteral("Wastage") : QStringLiteral("Current sale");
  const int count = basket.itemCount();
  texts.itemCount = QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  if (basket.pendingQuantity >= 2) texts.pendingNote = QStringLiteral("Next item × %1").arg(basket.pendingQuantity);
  texts.subtotal = formatPence(basket.subtotalPence());
  if (basket.savingsPence() > 0) texts.savings = formatPence(basket.savingsPence());
  if (basket.discountPercent > 0) {
    texts.discountLabel = QStringLiteral("Discount %1%").arg(basket.discountPercent);
    texts.discount = formatPence(-basket.discountPence());
  }
  texts.vat = formatPence(basket.vatPence());
  const std::int64_t total = basket.subtotalPence() - basket.discountPence();
  texts.total = formatPence(total);
  texts.charge = QStringLiteral("Charge ") + formatPence(total);
  texts.chargeEnabled = !basket.isEmpty();
  texts.wasteReady = basket.wasteReady();
  if (!wastage) {
    if (const auto nudge = basket.offerNudge()) {
      texts.offerShown = true;
      texts.offerDeal = nudge->dealType;
      texts.offerDetail = nudge->dealLabel;
      texts.offerStep = nudge->nextStep.value_or(QString());
      if (nudge->active && !nudge->nextStep) texts.offerDone = QStringLiteral("Offer added");
    }
    if (const auto limit = basket.limitReached()) {
      texts.limitShown = true;
      texts.limitName = limit->label;
      texts.limitMax = limit->max;
    }
    if (ended && basket.isEmpty()) {
      texts.endedShown = true;
      texts.endedTotalLabel = QStringLiteral("Total · ") + ended->method().toLower();
      texts.endedTotal = formatPence(ended->record.totalPence);
      texts.endedTendered = formatPence(ended->tenderedPence());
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

QVariantMap rowFor(const QVariantList& rows, const QString& lineId) {
  for (const QVariant& row : rows)
    if (row.toMap().value(QStringLiteral("id")).toString() == lineId) return row.toMap();
  return {};
}
