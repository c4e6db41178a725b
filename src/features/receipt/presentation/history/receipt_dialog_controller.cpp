/*
 * Runs the dialog for one saved receipt: it loads the lines, passes them to the paper model and
 * prints them on request. Loading starts in the constructor, and printing is refused until it has
 * succeeded. Every state change goes out through one signal, which refreshes both the QML bindings
 * and the paper. The opening function then waits for the closed signal before it removes the
 * dialog.
 */
#include "features/receipt/presentation/history/receipt_dialog_controller.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

const QString kPrinterFallback = QStringLiteral("The receipt printer isn\u2019t working. Check it, then try again.");

}  // namespace

ReceiptDialogController::ReceiptDialogController(QString title, LoadLines load, HistoryPrinting& printing,
                                                 QObject* parent)
    : QObject(parent), _title(std::move(title)), _printing(printing), _paper(new ReceiptPaperModel(this)) {
  // Connected before the load starts, since a load that finishes without suspending emits changed
  // inside this constructor.
  connect(this, &ReceiptDialogController::changed, _paper, [this] { _paper->setLines(_load.lines); });
  _load.start();
  this->load(std::move(load));
}

QCoro::Task<> ReceiptDialogController::load(LoadLines load) {
  // The dialog can go away while the lines load, so members are touched after the await only if
  // this still exists.
  QPointer<ReceiptDialogController> self(this);
  try {
    ReceiptLines lines = co_await load();
    if (!self) co_return;
    _load.succeed(std::move(lines));
  } catch (...) {
    if (!self) co_return;
    _load.fail(std::current_exception());
  }
  emit changed();
}

void ReceiptDialogController::print() { runPrint(); }

QCoro::Task<> ReceiptDialogController::runPrint() {
  // Once a print has succeeded, _printed blocks another from this dialog; a failed one leaves it
  // false, so staff can try again.
  if (_printing_ || _printed || _load.state != ReceiptHistory::Face::Loaded) co_return;
  QPointer<ReceiptDialogController> self(this);
  _printing_ = true;
  emit changed();
  bool printed = false;
  try {
    co_await _printing.printLines(_title, _load.lines);
    printed = true;
  } catch (...) {
    const QString message =
        describeError(std::current_exception(), currentStack(), QStringLiteral("print receipt"), kPrinterFallback);
    if (self) emit toast(message);
  }
  if (!self) co_return;
  _printing_ = false;
  _printed = printed;
  emit changed();
}

void ReceiptDialogController::dismiss() {
  if (_closed) return;
  // Set before the signal, so a second dismiss, even from a slot of closed, emits nothing.
  _closed = true;
  emit closed();
}

QCoro::Task<> showSaleReceipt(QQuickItem* over, SaleRecord sale, HistoryPrinting& printing) {
  const QString title = QStringLiteral("Receipt ") + sale.receiptNumber + QStringLiteral(" \u00b7 copy");
  auto* controller = new ReceiptDialogController(
      title, [&printing, sale]() { return printing.saleLines(sale, true); }, printing);
  QPointer<ReceiptDialogController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Receipt/presentation/history/ReceiptDialog.qml"), controller, "the receipt");
  co_await qCoro(controller, &ReceiptDialogController::closed);
  if (dialog) dialog->deleteLater();
}
