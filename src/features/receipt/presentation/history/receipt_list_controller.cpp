/*
 * Shows recent receipts in a list with a preview of the selected one, and prints that one on
 * request. The opening function reads the entries first and hands them to the controller, whose
 * list then stays fixed; what changes is the selection and the printing flag. A print checks for
 * earlier prints, asks for approval where needed, and closes the dialog on success. While it runs,
 * the selection is locked.
 */
#include "features/receipt/presentation/history/receipt_list_controller.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "features/receipt/domain/history/history_entry_texts.h"
#include "features/sale/data/sale_repository.h"
#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

namespace {

const QString kPrinterFallback = QStringLiteral("The receipt printer isn\u2019t working. Check it, then try again.");

QVariantMap rowMap(const PreviewRow& row) { return {{"label", row.label}, {"amount", row.amount}}; }

}  // namespace

ReceiptListController::ReceiptListController(QList<HistoryReceipt> entries, QString voucherName, SaleRepository& sales,
                                             HistoryPrinting& printing, QObject* parent)
    : QObject(parent),
      _entries(std::move(entries)),
      _voucherName(std::move(voucherName)),
      _sales(sales),
      _printing(printing) {}

QVariantList ReceiptListController::rows() const {
  QVariantList rows;
  for (int n = 0; n < _entries.size(); ++n) {
    const HistoryReceipt& entry = _entries.at(n);
    rows << QVariantMap{{"key", QStringLiteral("receipt-list-row-%1").arg(n)},
                        {"time", listTime(entry)},
                        {"paidBy", listPaidBy(entry, _voucherName)},
                        {"amount", listAmount(entry)},
                        {"refund", entry.refund.has_value() && !entry.sale}};
  }
  return rows;
}

QVariantMap ReceiptListController::preview() const {
  // The selection is 0 even for an empty list, so this check must come before the lookup by index.
  if (_entries.isEmpty()) return {};
  const std::optional<ReceiptPreviewModel> model = ReceiptPreviewModel::of(_entries.at(_selected), _voucherName);
  if (!model) return {};
  QVariantList items;
  for (const PreviewItem& item : model->items) {
    QVariantList savings;
    for (const PreviewRow& saving : item.savings) savings << rowMap(saving);
    items << QVariantMap{{"name", item.name},
                         {"quantity", item.quantity},
                         {"amount", item.amount},
                         {"notes", item.notes},
                         {"savings", savings}};
  }
  QVariantList payments;
  for (const PreviewRow& payment : model->payments) payments << rowMap(payment);
  return {{"kind", model->kind},
          {"number", model->number},
          {"items", items},
          {"discount", model->discount ? QVariant(rowMap(*model->discount)) : QVariant()},
          {"total", rowMap(model->total)},
          {"payments", payments}};
}

void ReceiptListController::select(int index) {
  // Refused during a print so that the preview keeps showing the receipt being printed.
  // Reselecting the current row is ignored too, which saves rebuilding the preview.
  if (_printing_ || index < 0 || index >= _entries.size() || index == _selected) return;
  _selected = index;
  emit changed();
}

void ReceiptListController::step(int delta) {
  if (_printing_ || _entries.isEmpty()) return;
  // With three entries and the last selected, a step of 1 clamps 3 to 2, equals the selection and
  // emits nothing. The empty check above matters here, as std::clamp needs an upper bound no lower
  // than 0.
  const int next = std::clamp(_selected + delta, 0, int(_entries.size()) - 1);
  if (next == _selected) return;
  _selected = next;
  emit changed();
}

double ReceiptListController::scrollFor(double offset, double visibleHeight, double contentHeight) const {
  return keepRowInView(_selected, rowHeight(), offset, visibleHeight, contentHeight);
}

void ReceiptListController::print() { runPrint(); }

QCoro::Task<> ReceiptListController::runPrint() {
  if (_printing_ || _entries.isEmpty()) co_return;
  QPointer<ReceiptListController> self(this);
  // A copy held in the coroutine frame, so the entry stays valid across the awaits below.
  const HistoryReceipt entry = _entries.at(_selected);
  _printing_ = true;
  emit changed();
  try {
    const std::optional<QString> key = printKeyOf(entry);
    // An entry without a print key has no count to look up, so it is treated as already printed
    // and needs approval. With a key, a count of 0 skips the approval and 1 or more asks for it.
    const bool printedBefore = !key || co_await _sales.receiptPrints(*key) > 0;
    bool allowed = true;
    if (printedBefore) allowed = co_await _printing.allowReprint();
    // A refused approval or a print that returns false falls through to the reset at the end: the
    // dialog stays open, with no toast, and the button is ready again.
    if (allowed && co_await _printing.printHistoryReceipt(entry, std::nullopt, false)) {
      if (self) {
        _printing_ = false;
        emit changed();
        dismiss();
      }
      co_return;
    }
  } catch (...) {
    const QString message =
        describeError(std::current_exception(), currentStack(), QStringLiteral("print receipt"), kPrinterFallback);
    if (self && !_closed) emit toast(message);
  }
  if (!self) co_return;
  _printing_ = false;
  emit changed();
}

void ReceiptListController::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showReceiptList(QQuickItem* over, SaleRepository& sales, HistoryPrinting& printing, QString voucherName,
                              bool classicLook) {
  // The screen can be destroyed while the receipts are read, so it is tracked and checked again
  // before a toast or dialog is put over it.
  QPointer<QQuickItem> screen(over);
  QList<HistoryReceipt> entries;
  try {
    const int count = co_await sales.receiptListCount();
    entries = co_await sales.recentReceipts(count);
  } catch (...) {
    const QString message = describeError(std::current_exception(), currentStack(), QStringLiteral("receipt list"),
                                          QStringLiteral("Couldn\u2019t open the receipts. Try again."));
    if (screen) showToast(screen, message, ToastKind::error);
    co_return;
  }
  if (!screen) co_return;
  auto* controller = new ReceiptListController(std::move(entries), std::move(voucherName), sales, printing);
  // The QML property is declared CONSTANT, so the look must be set before the dialog binds to it.
  controller->setClassicLook(classicLook);
  QPointer<QQuickItem> dialog =
      openDialogOver(screen, QStringLiteral("Vantrel/Receipt/presentation/history/ReceiptListDialog.qml"), controller,
                     "the receipt list");
  co_await qCoro(controller, &ReceiptListController::closed);
  // The tracked pointer is null if the item was already destroyed, for instance along with its
  // screen.
  if (dialog) dialog->deleteLater();
}
