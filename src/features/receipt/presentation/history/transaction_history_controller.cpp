/*
 * Steps through a list of receipts, loads the lines of the one opened and prints it, reporting
 * each new state through the single changed signal. open() starts load(), whose lines reach the
 * paper model by that signal, and print() starts runPrint(), which can reuse them. Both are
 * coroutines that may outlive the controller, so they check a guarded pointer after waiting. While
 * a print runs, step(), open() and back() do nothing, which keeps the receipt on screen the one
 * being printed.
 */
#include "features/receipt/presentation/history/transaction_history_controller.h"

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

}  // namespace

// The list is oldest first, so the start is its last entry: index 4 of 5. An empty list gives 0,
// which current() never looks up.
TransactionHistoryController::TransactionHistoryController(QList<HistoryReceipt> entries, HistoryPrinting& printing,
                                                           QObject* parent)
    : QObject(parent),
      _entries(std::move(entries)),
      _printing(printing),
      _at(std::max(0, int(_entries.size()) - 1)),
      _paper(new ReceiptPaperModel(this)) {
  // Runs on each changed, including steps and print states; setLines() returns early when the
  // lines are equal, so the paper is not redrawn for those.
  connect(this, &TransactionHistoryController::changed, _paper, [this] { _paper->setLines(_load.lines); });
}

const HistoryReceipt* TransactionHistoryController::current() const {
  return _entries.isEmpty() ? nullptr : &_entries.at(_at);
}

QString TransactionHistoryController::title() const {
  if (!_open || !current()) return QStringLiteral("Transaction history");
  return current()->title() + u' ' + historyId(*current());
}

QString TransactionHistoryController::entryTitle() const { return current() ? current()->title() : QString(); }

QString TransactionHistoryController::entryNumber() const { return current() ? historyId(*current()) : QString(); }

QString TransactionHistoryController::entryAmount() const {
  return current() ? historyAmount(*current()).value_or(QString()) : QString();
}

QString TransactionHistoryController::entryTime() const { return current() ? historyTime(*current()) : QString(); }

void TransactionHistoryController::step(int delta) {
  if (_printing_ || _entries.isEmpty()) return;
  const int next = _at + delta;
  // The ends do not wrap: with 3 entries, a step of 1 from index 2 is ignored.
  if (next < 0 || next >= _entries.size()) return;
  _at = next;
  _printed = false;
  emit changed();
}

void TransactionHistoryController::open() {
  if (!current() || _printing_) return;
  _open = true;
  _printed = false;
  load();
}

void TransactionHistoryController::back() {
  if (_printing_) return;
  _open = false;
  emit changed();
}

// Takes the entry by value so that it stays valid while the coroutine is suspended. An entry with
// both a sale and a refund is read as a sale.
QCoro::Task<ReceiptLines> TransactionHistoryController::linesOf(HistoryReceipt entry) {
  if (entry.sale) co_return co_await _printing.saleLines(*entry.sale, true);
  if (entry.refund) co_return co_await _printing.refundLines(*entry.refund, entry.originalReceipt, true);
  throw std::invalid_argument("only sales and refunds have receipts here");
}

QCoro::Task<> TransactionHistoryController::load() {
  QPointer<TransactionHistoryController> self(this);
  // Numbers this load. If open() runs again while load 1 waits, _loads becomes 2, and the lines or
  // the error of load 1 are dropped when it resumes.
  const int load = ++_loads;
  _load.start();
  emit changed();
  try {
    ReceiptLines lines = co_await linesOf(*current());
    if (!self || load != _loads) co_return;
    _load.succeed(std::move(lines));
  } catch (...) {
    if (!self || load != _loads) co_return;
    _load.fail(std::current_exception());
  }
  emit changed();
}

void TransactionHistoryController::print() { runPrint(); }

QCoro::Task<> TransactionHistoryController::runPrint() {
  // A receipt that has printed is not printed again until step() or open() clears _printed.
  if (_printing_ || _printed || !_open || !current()) co_return;
  QPointer<TransactionHistoryController> self(this);
  const HistoryReceipt entry = *current();
  _printing_ = true;
  emit changed();
  bool printed = false;
  try {
    // A refund prints the very lines on screen; a sale's receipt is built
    // again by the printing, which knows whether it counts as a copy.
    std::optional<ReceiptLines> lines;
    if (entry.refund && !entry.sale) {
      // Without loaded lines they are built here, inside the try, so a failure to build them is
      // reported like a failed print.
      if (_load.state == ReceiptHistory::Face::Loaded)
        lines = _load.lines;
      else
        lines = co_await linesOf(entry);
    }
    printed = co_await _printing.printHistoryReceipt(entry, lines, true);
  } catch (...) {
    const QString message =
        describeError(std::current_exception(), currentStack(), QStringLiteral("print receipt"), kPrinterFallback);
    // The wait may have outlasted the controller or its dialog; a toast is emitted only while both
    // remain.
    if (self && !_closed) emit toast(message);
    printed = false;
  }
  if (!self) co_return;
  _printing_ = false;
  // False after a refusal as well as after an exception, so the user can try again.
  _printed = printed;
  emit changed();
}

double TransactionHistoryController::paperHeight(double windowHeight) const { return historyPaperHeight(windowHeight); }

void TransactionHistoryController::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showReceiptHistory(QQuickItem* over, SaleRepository& sales, HistoryPrinting& printing) {
  // The screen can be destroyed while the receipts are read; then neither the toast nor the dialog
  // is shown.
  QPointer<QQuickItem> screen(over);
  QList<HistoryReceipt> entries;
  try {
    entries = co_await sales.receiptsToday();
  } catch (...) {
    const QString message = describeError(std::current_exception(), currentStack(), QStringLiteral("receipt history"),
                                          QStringLiteral("Couldn\u2019t open today\u2019s receipts. Try again."));
    if (screen) showToast(screen, message, ToastKind::error);
    co_return;
  }
  if (!screen) co_return;
  auto* controller = new TransactionHistoryController(std::move(entries), printing);
  QPointer<QQuickItem> dialog =
      openDialogOver(screen, QStringLiteral("Vantrel/Receipt/presentation/history/TransactionHistoryDialog.qml"),
                     controller, "the transaction history");
  co_await qCoro(controller, &TransactionHistoryController::closed);
  if (dialog) dialog->deleteLater();
}
