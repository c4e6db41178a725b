// The exit question and leaving the till program.
#include "app/exit/exit_till.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

QCoro::Task<bool> askToExitTill(QQuickItem* over, bool shiftOpen) {
  auto* controller = new ExitTillController(shiftOpen);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/App/exit/ExitTillDialog.qml"), controller, "the exit question");
  QPointer<ExitTillController> answer(controller);
  co_await qCoro(controller, &ExitTillController::dialogClosed);
  const bool confirmed = answer && answer->confirmed();
  if (dialog) dialog->deleteLater();
  co_return confirmed;
}

QCoro::Task<void> exitTill(QQuickItem* over, ExitTillSteps steps) {
  QPointer<QQuickItem> screen(over);
  const bool yes = co_await askToExitTill(over, steps.shiftOpen());
  if (!yes || !screen || !screen->window()) co_return;
  try {
    co_await steps.lockTill();
    steps.quit();
  } catch (...) {
    const QString message = describeError(std::current_exception(), currentStack(), QStringLiteral("exit"),
                                          QStringLiteral("Couldn\u2019t close the till. Try again."));
    if (screen && screen->window()) showToast(screen, message, ToastKind::error);
  }
}
