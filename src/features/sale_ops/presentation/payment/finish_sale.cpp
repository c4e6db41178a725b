/*
 * Winds up a paid sale in a fixed order: finishSale announces the sale as ended, tries the drawer
 * if a payment calls for it, then reads the receipt setting and prints, asks or does neither. A
 * drawer failure is shown and the receipt step still runs. When the setting is to ask,
 * showReceiptAskDialog waits for the closed signal of a SaleCompleteQuestion, which follows a
 * dismissal or a successful print.
 */
#include "features/sale_ops/presentation/payment/finish_sale.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "features/sale/session/sale_ended.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

// One matching payment is enough, so in a split sale the others don't matter. Cashback counts
// whatever the method: 500 pence of it opens the drawer, 0 does not.
bool drawerNeeded(const SaleRecord& sale, const VoucherTender& voucher) {
  for (const PaymentRecord& payment : sale.payments) {
    if (payment.method == PaymentMethod::cash || payment.method == PaymentMethod::card) return true;
    if (payment.cashbackPence > 0) return true;
    if (payment.method == PaymentMethod::voucher && voucher.opensDrawer) return true;
  }
  return false;
}

QCoro::Task<> finishSale(QQuickItem* over, FinishSaleServices services, CompletedSale sale) {
  // The item can be destroyed during an await; the QPointer then reads null, where the raw pointer
  // would dangle.
  QPointer<QQuickItem> screen(over);
  services.saleEnded.set(sale);
  if (drawerNeeded(sale.record, services.voucher.voucherTender())) {
    try {
      auto opening = services.drawer.openForSale();
      co_await opening;
      services.saleEnded.drawerOpened();
    } catch (...) {
      if (screen) {
        showToast(screen,
                  describeError(std::current_exception(), std::nullopt, QStringLiteral("open drawer"),
                                QStringLiteral("The drawer didn’t open. Open it with its key.")),
                  ToastKind::error, true);
      }
    }
  }
  try {
    auto reading = services.receipts.receiptPrint();
    const ReceiptPrint print = co_await reading;
    // With the screen gone the receipt step ends here, even when the setting is to print always.
    if (!screen) co_return;
    if (print == ReceiptPrint::always) {
      auto printing = services.receipts.printReceipt(sale.record, true);
      co_await printing;
    } else if (print == ReceiptPrint::ask) {
      auto asking = showReceiptAskDialog(screen, services.receipts, sale);
      co_await asking;
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("print receipt by itself"));
  }
}

SaleCompleteQuestion::SaleCompleteQuestion(CompletedSale sale, SaleReceipts& receipts, QObject* parent)
    : QObject(parent), _sale(std::move(sale)), _receipts(receipts) {}

QString SaleCompleteQuestion::totalText() const { return formatPence(_sale.record.totalPence); }

QString SaleCompleteQuestion::changeText() const {
  const qint64 change = _sale.changePence();
  return change > 0 ? formatPence(change) : QString();
}

void SaleCompleteQuestion::print() {
  if (_busy || _closed) return;
  auto printing = runPrint();
}

QCoro::Task<> SaleCompleteQuestion::runPrint() {
  // Tested again because runPrint can also be called directly, without going through print().
  if (_busy || _closed) co_return;
  QPointer<SaleCompleteQuestion> self(this);
  _busy = true;
  emit changed();
  bool printed = false;
  try {
    auto printing = _receipts.printReceipt(_sale.record, false);
    printed = co_await printing;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("print receipt"));
  }
  if (!self) co_return;
  // Must be cleared before dismiss() below, which refuses while busy and would leave the dialog
  // open after a good print.
  _busy = false;
  emit changed();
  // A failed print leaves the dialog open to try again.
  if (printed) dismiss();
}

void SaleCompleteQuestion::dismiss() {
  if (_closed || _busy) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showReceiptAskDialog(QQuickItem* over, SaleReceipts& receipts, CompletedSale sale) {
  auto* question = new SaleCompleteQuestion(std::move(sale), receipts);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/payment/SaleCompleteDialog.qml"), question, "sale complete");
  co_await qCoro(question, &SaleCompleteQuestion::closed);
  if (dialog) dialog->deleteLater();
}
