/*
 * Reads one slip's lines and prints a copy of it, as two coroutines that both work on the row's
 * copy object. Opening the page starts the read, which ends with either the paper filled or a
 * failure text, and linesChanged then moves the page to its new face. Printing has its own flags
 * and signal, so it does not wait for the read.
 */
#include "features/back_office/presentation/slips/slip_page_controller.h"

#include <QPointer>

#include "keelson/errors.h"
#include "keelson/widgets/toasts.h"

namespace {

const QString kPrinterFailed = QStringLiteral("The receipt printer isn’t working. Check it, then try again.");

}  // namespace

SlipPageController::SlipPageController(SlipRow row, QString areaTitle, QObject* parent)
    : QObject(parent), _row(std::move(row)), _areaTitle(std::move(areaTitle)), _paper(this) {}

QString SlipPageController::title() const { return slipPageTitle(_row); }

SlipPageController::Face SlipPageController::face() const {
  if (_failure) return Face::Failed;
  return _ready ? Face::Ready : Face::Loading;
}

QString SlipPageController::printLabel() const {
  if (_busy) return QStringLiteral("Printing…");
  return _printed ? QStringLiteral("Printed") : QStringLiteral("Print");
}

QString SlipPageController::printIcon() const { return _printed ? QStringLiteral("check") : QStringLiteral("print"); }

void SlipPageController::open() {
  if (_opened) return;
  _opened = true;
  readLines();
}

QCoro::Task<> SlipPageController::readLines() {
  QPointer<SlipPageController> self(this);
  // Held by value because the controller, and _row with it, may be destroyed while the lines are
  // awaited.
  const std::shared_ptr<SlipCopy> copy = _row.copy;
  ReceiptLines lines;
  try {
    lines = co_await copy->lines();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    _failure = describeError(failure, std::nullopt, QStringLiteral("slip"));
    emit linesChanged();
    co_return;
  }
  if (!self) co_return;
  _paper.setLines(std::move(lines));
  _ready = true;
  emit linesChanged();
}

void SlipPageController::_print(QQuickItem* context) { runPrint(context); }

QCoro::Task<> SlipPageController::runPrint(QQuickItem* context) {
  // printEnabled leaves out printable(), so it is checked here as well.
  if (_busy || _printed || !_row.copy->printable()) co_return;
  QPointer<SlipPageController> self(this);
  QPointer<QQuickItem> screen(context);
  const std::shared_ptr<SlipCopy> copy = _row.copy;
  _busy = true;
  emit printChanged();
  // Stays false when print() throws or yields false, so _printed is left unset and the button
  // offers another try.
  bool printed = false;
  try {
    printed = co_await copy->print(context);
  } catch (...) {
    const QString message =
        describeError(std::current_exception(), std::nullopt, QStringLiteral("print slip"), kPrinterFailed);
    // Needs only the screen, so a failed print is still told after this controller has gone.
    if (screen) showToast(screen, message, ToastKind::error, true);
  }
  if (!self) co_return;
  _busy = false;
  _printed = printed;
  emit printChanged();
}
