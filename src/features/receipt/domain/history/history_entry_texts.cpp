/*
 * Turns past receipts into the texts, sort of amounts and preview model that a history view shows.
 * An entry may hold a sale, a refund, a wastage or a cash slip, and where both a sale and a refund
 * are present the sale decides. The preview first builds the same kind of receipt document for
 * sales and refunds, then reshapes its items, totals and payments into rows. Refund amounts get
 * their minus sign here, as a prefix to the formatted amount.
 */
#include "features/receipt/domain/history/history_entry_texts.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstdlib>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/sale_receipt.h"

namespace {

// The true minus sign rather than a hyphen, put in front of amounts already formatted.
const QString kMinus = QStringLiteral("\u2212");

// The locale is fixed, so month names stay English whatever language the PC is set to.
QString shopText(Instant at, const QString& pattern) {
  return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(shopTime(at).toQDateTime(), pattern);
}

// The label a card payment carries on the receipt: "Visa ••1234".
std::optional<QString> cardLabel(const PaymentRecord& payment) {
  // The last four digits alone give no label; a card type is needed.
  if (!payment.card || !payment.card->cardType) return std::nullopt;
  const QString type = *payment.card->cardType;
  return payment.card->last4 ? type + QStringLiteral(" \u2022\u2022") + *payment.card->last4 : type;
}

// Collects every label a card payment of this sale may carry, so that the document's rows can be
// brought back to plain "Card". Cashback and change are summed over all payments and follow as one
// row each.
QList<PreviewRow> salePayments(const SaleRecord& sale, const ReceiptDoc& doc) {
  QSet<QString> cardLabels;
  // Starts false for a sale without payments, as the loop could not clear it.
  bool allCash = !sale.payments.isEmpty();
  for (const PaymentRecord& payment : sale.payments) {
    if (payment.knownMethod() == PaymentMethod::card) {
      cardLabels << QStringLiteral("Card");
      if (const auto label = cardLabel(payment)) cardLabels << *label;
    }
    if (payment.knownMethod() != PaymentMethod::cash) allCash = false;
  }
  QList<PreviewRow> rows;
  std::int64_t cashback = 0;
  std::int64_t change = 0;
  for (const ReceiptPayment& payment : doc.payments) {
    const QString label = cardLabels.contains(payment.label) ? QStringLiteral("Card") : payment.label;
    rows << PreviewRow{label, formatPence(payment.amountPence)};
    cashback += payment.cashbackPence;
    change += payment.changePence;
  }
  if (cashback > 0) rows << PreviewRow{QStringLiteral("Cashback"), formatPence(cashback)};
  // Zero change is still shown for a sale paid wholly in cash without paid-outs; with a card among
  // the payments the row appears only above zero.
  if (change > 0 || (sale.paidOuts.isEmpty() && allCash)) {
    rows << PreviewRow{QStringLiteral("Change"), formatPence(change)};
  }
  return rows;
}

QList<PreviewRow> refundPayments(const ReturnRecord& refund, const QString& voucherName) {
  QList<ReceiptPayment> payments;
  for (const PaymentRecord& payment : refund.payments) {
    ReceiptPayment shown;
    shown.label = paymentMethodName(payment, voucherName);
    shown.amountPence = payment.amountPence;
    payments << shown;
  }
  QList<PreviewRow> rows;
  for (const ReceiptPayment& payment : mergePayments(payments)) {
    rows << PreviewRow{payment.label, kMinus + formatPence(payment.amountPence)};
  }
  return rows;
}

}  // namespace

QString historyId(const HistoryReceipt& entry) { return entry.number().value_or(QString()); }

// Wastage and cash slips give no amount here, unlike listAmount, which shows a slip's amount and
// zero for wastage.
std::optional<QString> historyAmount(const HistoryReceipt& entry) {
  if (entry.sale) return formatPence(entry.sale->totalPence);
  if (entry.refund) return kMinus + formatPence(entry.refund->totalPence);
  return std::nullopt;
}

QString historyTime(const HistoryReceipt& entry) { return shopText(entry.at(), QStringLiteral("d MMM yyyy, HH:mm")); }

// A window 800 high leaves 526 for the paper; below 534 the paper stays at 260, above 1274 at
// 1000.
double historyPaperHeight(double windowHeight) { return std::clamp(windowHeight - 48 - 226, 260.0, 1000.0); }

std::optional<QString> printKeyOf(const HistoryReceipt& entry) {
  if (entry.sale) return entry.sale->id;
  if (entry.refund) return entry.refund->id;
  if (entry.wastage) return entry.wastage->id;
  // A cash slip without a number is counted under nothing.
  if (entry.cashSlip && entry.cashSlip->slipNumber && !entry.cashSlip->slipNumber->isEmpty()) {
    return entry.cashSlip->slipNumber;
  }
  return std::nullopt;
}

QString listTime(const HistoryReceipt& entry) { return shopText(entry.at(), QStringLiteral("dd/MM/yyyy HH:mm")); }

// Payments with the same name are listed once, in the order they first occur. Entries with neither
// sale nor refund give an empty text.
QString listPaidBy(const HistoryReceipt& entry, const QString& voucherName) {
  const QList<PaymentRecord> payments = entry.sale     ? entry.sale->payments
                                        : entry.refund ? entry.refund->payments
                                                       : QList<PaymentRecord>{};
  QStringList labels;
  for (const PaymentRecord& payment : payments) {
    const QString label = paymentMethodName(payment, voucherName);
    if (!labels.contains(label)) labels << label;
  }
  const QString text = labels.join(QStringLiteral(" + "));
  return entry.refund && !entry.sale ? QStringLiteral("Refund \u00b7 ") + text : text;
}

QString listAmount(const HistoryReceipt& entry) {
  std::int64_t pence = 0;
  if (entry.sale)
    pence = entry.sale->totalPence;
  else if (entry.refund)
    pence = entry.refund->totalPence;
  else if (entry.cashSlip)
    pence = entry.cashSlip->amountPence;
  // The sign is dropped first, so a refund shows exactly one minus whichever sign its total is
  // stored with.
  const QString amount = formatPence(std::llabs(pence));
  return entry.refund && !entry.sale ? kMinus + amount : amount;
}

// Returns the scroll offset that brings a row fully into view with the least movement. With rows
// of 40, offset 100 and 200 visible, row 2 (top 80) scrolls to 80, row 7 (bottom 320) to 120, and
// row 5 leaves it at 100.
double keepRowInView(int index, double rowHeight, double offset, double visibleHeight, double contentHeight) {
  const double top = index * rowHeight;
  if (top < offset) return top;
  if (top + rowHeight > offset + visibleHeight) {
    // The inner maximum keeps the upper bound from going below zero when the content is shorter
    // than the view, which std::clamp requires.
    return std::clamp(top + rowHeight - visibleHeight, 0.0, std::max(0.0, contentHeight - visibleHeight));
  }
  return offset;
}

QString previewQuantity(const ReceiptItem& item) {
  const bool ownDetails = std::any_of(item.details.cbegin(), item.details.cend(),
                                      [](const QString& line) { return !line.startsWith(QStringLiteral("@ ")); });
  // Items with detail lines of their own show those as notes instead of a quantity. The zero check
  // also guards the division below.
  if (ownDetails || item.quantity == 0) return {};
  const QString quantity = QString::number(item.quantity) + QStringLiteral(" \u00d7");
  // A unit price appears only when it comes out in whole pence: 3 for 300 gives 100 each, while 3
  // for 250 shows the quantity alone.
  if (item.amountPence % item.quantity != 0) return quantity;
  return quantity + u' ' + formatPence(item.amountPence / item.quantity);
}

std::optional<ReceiptPreviewModel> ReceiptPreviewModel::of(const HistoryReceipt& entry, const QString& voucherName) {
  if (!entry.sale && !entry.refund) return std::nullopt;
  ReceiptDoc doc;
  if (entry.sale) {
    SaleDocOptions options;
    options.voucherName = voucherName;
    doc = saleDoc(*entry.sale, 0, options);
  } else {
    RefundDocOptions options;
    options.voucherName = voucherName;
    options.originalReceipt = entry.originalReceipt;
    doc = refundDoc(*entry.refund, 0, options);
  }
  ReceiptPreviewModel model;
  model.kind = entry.sale ? QStringLiteral("Sale") : QStringLiteral("Refund");
  model.number = entry.number().value_or(QString());
  for (const ReceiptItem& item : doc.items) {
    PreviewItem shown;
    shown.name = item.name;
    shown.quantity = previewQuantity(item);
    shown.amount = formatPence(item.amountPence);
    for (const QString& line : item.details) {
      // Lines starting with "@ " are left out because previewQuantity already states the quantity
      // and, where it divides evenly, the unit price.
      if (!line.startsWith(QStringLiteral("@ "))) shown.notes << line;
    }
    shown.notes << item.parts;
    for (const ReceiptSaving& saving : item.savings) {
      shown.savings << PreviewRow{saving.label, kMinus + formatPence(saving.pence)};
    }
    model.items << shown;
  }
  // The discount is the gap between subtotal and total: 500 against 450 gives a row of minus 50
  // pence, and equal figures give none.
  if (doc.subtotalPence > doc.totalPence) {
    model.discount = PreviewRow{QStringLiteral("Discount"), kMinus + formatPence(doc.subtotalPence - doc.totalPence)};
  }
  const QString total = formatPence(std::llabs(doc.totalPence));
  model.total =
      entry.sale ? PreviewRow{QStringLiteral("Total"), total} : PreviewRow{QStringLiteral("Refunded"), kMinus + total};
  model.payments = entry.sale ? salePayments(*entry.sale, doc) : refundPayments(*entry.refund, voucherName);
  return model;
}
