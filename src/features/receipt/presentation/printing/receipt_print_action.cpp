/*
 * Runs one print from a button press: builds the lines, sends them through the shared printing
 * object, marks the original as printed, and lets label and icon follow the busy and printed
 * flags.
 */
#include "features/receipt/presentation/printing/receipt_print_action.h"

#include <QPointer>
#include <QQuickItem>

#include "features/receipt/presentation/printing/receipt_printing.h"
#include "keelson/errors.h"

ReceiptPrintAction::ReceiptPrintAction(std::shared_ptr<ReceiptPrinting> printing, Job job, QObject* parent)
    : QObject(parent), _printing(std::move(printing)), _job(std::move(job)) {}

QString ReceiptPrintAction::label() const {
  if (_printed) return QStringLiteral("Printed");
  if (_busy) return QString::fromUtf8("Printing\u2026");
  return _job.printLabel;
}

QString ReceiptPrintAction::icon() const { return _printed ? QStringLiteral("check") : QStringLiteral("print"); }

void ReceiptPrintAction::press(QQuickItem* context) { auto pressing = run(context); }

QCoro::Task<> ReceiptPrintAction::run(QQuickItem* context) {
  if (!enabled()) co_return;
  // The dialog and this action may both be destroyed during an await, so the coroutine watches
  // `this` through a QPointer and works on its own copies of the printing object and the job.
  QPointer<ReceiptPrintAction> self(this);
  const PrintScreen screen(context);
  std::shared_ptr<ReceiptPrinting> printing = _printing;
  const Job job = _job;
  _busy = true;
  emit stateChanged();

  bool done = false;
  std::optional<ReceiptLines> lines;
  try {
    lines = co_await job.lines();
  } catch (...) {
    if (!screen.gone()) screen.failed(std::current_exception(), QStringLiteral("print receipt"));
  }
  if (lines && self && !screen.gone()) {
    done = co_await printing->printReceipt(screen.item(), std::move(*lines), job.fileName);
    if (done) co_await printing->keepOriginalPrinted(job.printKey);
  }
  if (!self || screen.gone()) co_return;
  _busy = false;
  // A failed or cancelled print leaves done false, so the button becomes enabled again.
  _printed = done;
  emit stateChanged();
  if (done) emit printSucceeded();
}
