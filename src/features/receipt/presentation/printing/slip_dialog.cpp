/*
 * Carries a cash movement, wastage or refund that was just recorded to a printed slip, a dialog or
 * nothing. The show functions pack a file name, a print key and a `lines` callback into a job and
 * hand it to finishSlip, which asks the printing object what the shop wants. The slip is built
 * only when `lines` is called, so a shop that wants no slip builds none. If the dialog is wanted,
 * the job moves into a SlipDialogController and the coroutine sleeps until closed() fires.
 */
#include "features/receipt/presentation/printing/slip_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include "features/receipt/data/printing/receipt_print_exception.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/cash_slip.h"
#include "keelson/widgets/dialog_opening.h"

QList<SlipFigure> cashSlipFigures(qint64 amountPence, const std::optional<QString>& note, const QString& label) {
  QList<SlipFigure> figures;
  // The note is searched only under the safe drop label; on other movements a can number in it
  // gives no figure. A safe drop whose note names can 12 gives two figures, the can first; without
  // one, just the amount.
  if (label == labelOf(CashMovementType::safeDrop)) {
    const CanNumberSplit split = splitCanNumber(note);
    if (split.canNumber) figures.append({QStringLiteral("Can number"), *split.canNumber, QStringLiteral("slip-can")});
  }
  figures.append({QStringLiteral("Amount"), formatPence(amountPence), QStringLiteral("slip-amount")});
  return figures;
}

SlipDialogController::SlipDialogController(QString title, QList<SlipFigure> figures,
                                           std::shared_ptr<ReceiptPrinting> printing, ReceiptPrintAction::Job job,
                                           bool closeAfterPrint, QObject* parent)
    : QObject(parent), _title(std::move(title)), _figures(std::move(figures)) {
  _printAction = new ReceiptPrintAction(std::move(printing), std::move(job), this);
  // Only printSucceeded leads to close(), so a failed print leaves the dialog up. Without this
  // connection it stays up after a success too, until close() is called.
  if (closeAfterPrint) connect(_printAction, &ReceiptPrintAction::printSucceeded, this, &SlipDialogController::close);
}

QVariantList SlipDialogController::figures() const {
  QVariantList list;
  for (const SlipFigure& figure : _figures) {
    list.append(QVariantMap{{QStringLiteral("label"), figure.label},
                            {QStringLiteral("value"), figure.value},
                            {QStringLiteral("key"), figure.key}});
  }
  return list;
}

void SlipDialogController::close() {
  // QML can call close() as well as a finished print. The flag lets closed() go out once, and it
  // is set before the signal so that a listener already sees isClosed() as true.
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showPrintSlipDialog(QQuickItem* over, std::shared_ptr<ReceiptPrinting> printing, QString title,
                                  QList<SlipFigure> figures, ReceiptPrintAction::Job job, bool closeAfterPrint) {
  auto* controller = new SlipDialogController(std::move(title), std::move(figures), std::move(printing), std::move(job),
                                              closeAfterPrint);
  QPointer<SlipDialogController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Receipt/presentation/printing/SlipDialog.qml"), controller, "the slip dialog");
  // The wait catches only a later closed(). If the controller closed or was deleted while the
  // dialog was opening, that signal would never come, hence the check first.
  if (alive && !alive->isClosed()) co_await qCoro(controller, &SlipDialogController::closed);
  // Deferred to the event loop, because one of the dialog's own handlers may have led to closed()
  // and still be running.
  if (dialog) dialog->deleteLater();
}

QCoro::Task<> finishSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, QList<SlipFigure> figures,
                         ReceiptPrintAction::Job job, QString title, bool closeAfterPrint) {
  const PrintScreen screen(context);
  const SlipWhen when = co_await printing->slipWhen();
  if (when == SlipWhen::nothing || screen.gone()) co_return;
  if (when == SlipWhen::ask) {
    // The lines are not built here; the job goes to the dialog as it is. The title is moved only
    // on this path, which returns, so the code below can still use it.
    co_await showPrintSlipDialog(screen.item(), printing, std::move(title), std::move(figures), std::move(job),
                                 closeAfterPrint);
    co_return;
  }
  std::optional<ReceiptLines> lines;
  try {
    lines = co_await job.lines();
  } catch (...) {
    // With the screen gone there is nowhere to show the failure, so it ends quietly. Either way
    // nothing prints and no print key is kept.
    if (!screen.gone()) screen.failed(std::current_exception(), QStringLiteral("print slip"));
    co_return;
  }
  if (screen.gone()) co_return;
  const QString jobTitle = job.fileName.isEmpty() ? title : job.fileName;
  const bool printed = co_await printing->printReceipt(screen.item(), std::move(*lines), jobTitle, true);
  // Kept only when printing reported success, so a failed slip is not marked as having had its
  // original printed.
  if (printed) co_await printing->keepOriginalPrinted(job.printKey);
}

namespace {

// A function rather than a coroutine lambda: its by-value parameters live in the coroutine's
// frame, while a lambda's captures would be lost if the lambda were destroyed during the wait.
QCoro::Task<ReceiptLines> newCashSlip(std::shared_ptr<ReceiptPrinting> printing, qint64 amountPence,
                                      std::optional<QString> approverId, Instant at, std::optional<QString> slipNumber,
                                      std::optional<QString> note, QString staffId, QString label) {
  co_return co_await printing->cashSlipLines(amountPence, std::move(approverId), at, std::move(slipNumber),
                                             std::move(note), std::move(staffId), std::move(label), false);
}

QCoro::Task<ReceiptLines> newWastageSlip(std::shared_ptr<ReceiptPrinting> printing, WastageSlipRecord record,
                                         bool showCost) {
  co_return co_await printing->wastageSlipLines(std::move(record), showCost, false);
}

QCoro::Task<ReceiptLines> refundSlip(std::shared_ptr<ReceiptPrinting> printing, ReturnRecord refund,
                                     std::optional<QString> originalReceipt) {
  co_return co_await printing->refundReceiptLines(std::move(refund), std::move(originalReceipt), false);
}

}  // namespace

QCoro::Task<> showCashSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, qint64 amountPence,
                           std::optional<QString> approverId, std::optional<QString> slipNumber,
                           std::optional<QString> note, QString staffId, QString label) {
  // Read once, so the file name and the slip carry the same time even if the dialog prints it
  // minutes later.
  const Instant at = tillNow();
  ReceiptPrintAction::Job job;
  job.fileName = cashSlipFileName(label, at, printing->tillNumber());
  job.printKey = slipNumber;
  job.lines = [printing, amountPence, approverId, at, slipNumber, note, staffId, label] {
    return newCashSlip(printing, amountPence, approverId, at, slipNumber, note, staffId, label);
  };
  QList<SlipFigure> figures = cashSlipFigures(amountPence, note, label);
  co_await finishSlip(context, printing, std::move(figures), std::move(job), label, true);
}

QCoro::Task<> printCashSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, qint64 amountPence,
                            std::optional<QString> approverId, std::optional<QString> slipNumber,
                            std::optional<QString> note, QString staffId, QString label) {
  co_await showCashSlip(context, std::move(printing), amountPence, std::move(approverId), std::move(slipNumber),
                        std::move(note), std::move(staffId), std::move(label));
}

QCoro::Task<> showWastageSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing,
                              std::optional<QString> approverId, int recordedLines, WastageSlipRecord record,
                              bool showCost, QString staffId) {
  // Set before the callback copies the record, or the slip would miss them. A missing approver
  // clears any approvedBy the record came with.
  record.staffId = staffId;
  record.approvedBy = approverId;
  ReceiptPrintAction::Job job;
  job.fileName = cashSlipFileName(QStringLiteral("Wastage"), record.at, printing->tillNumber());
  job.printKey = record.id;
  job.printLabel = QStringLiteral("Print wastage slip");
  job.lines = [printing, record, showCost] { return newWastageSlip(printing, record, showCost); };
  QList<SlipFigure> figures{
      {QStringLiteral("Products"), QString::number(recordedLines), QStringLiteral("slip-amount")}};
  co_await finishSlip(context, printing, std::move(figures), std::move(job), QStringLiteral("Wastage recorded"), false);
}

QCoro::Task<> showRefundSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, ReturnRecord refund,
                             std::optional<QString> originalReceipt) {
  const QString title = QStringLiteral("Refund ") + refund.returnNumber;
  ReceiptPrintAction::Job job;
  job.fileName = title;
  // The title and file name use the return number, so R7 gives "Refund R7", but the print key is
  // the refund's id.
  job.printKey = refund.id;
  job.lines = [printing, refund, originalReceipt] { return refundSlip(printing, refund, originalReceipt); };
  QList<SlipFigure> figures{
      {QStringLiteral("Refunded"), formatPence(refund.totalPence), QStringLiteral("slip-amount")}};
  co_await finishSlip(context, printing, std::move(figures), std::move(job), title, true);
}
