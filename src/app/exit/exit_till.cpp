// The exit question and leaving the till program.
#include "app/exit/exit_till.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "app/exit/till_close_guard.h"
#include "app/session/idle_providers.h"
#include "app/session/session_providers.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

// Runs the exit as a chain of coroutines: exitRunningTill supplies the steps, exitTill asks
// through askToExitTill, and on a yes it signs out and then quits. The screen, dialog and
// controller can be destroyed while a coroutine is suspended, so they are held in QPointers and
// checked after the wait. The answer is read once dialogClosed arrives, so the dialog must call
// confirm() before closed(); a controller that has gone counts as no.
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

QCoro::Task<void> exitTill(QQuickItem* over, ExitTillSteps& steps) {
  QPointer<QQuickItem> screen(over);
  const bool yes = co_await askToExitTill(over, steps.shiftOpen());
  if (!yes || !screen || !screen->window()) co_return;
  try {
    // Signing out comes first because quit ends the program. If it throws, quit is skipped.
    co_await steps.lockTill();
    steps.quit();
  } catch (...) {
    const QString message = describeError(std::current_exception(), currentStack(), QStringLiteral("exit"),
                                          QStringLiteral("Couldn\u2019t close the till. Try again."));
    // Checked again, since the screen may have gone while lockTill was awaited.
    if (screen && screen->window()) showToast(screen, message, ToastKind::error);
  }
}

namespace {

class SessionExitSteps final : public ExitTillSteps {
 public:
  explicit SessionExitSteps(ProviderContainer& container) : _container(container) {}

  [[nodiscard]] bool shiftOpen() const override { return _container.read(currentShiftProvider)->value().has_value(); }
  QCoro::Task<void> lockTill() override {
    signOutIdle(sessionSignOut(_container));
    co_return;
  }
  void quit() override { TillCloseGuard::instance().quit(); }

 private:
  ProviderContainer& _container;
};

}  // namespace

QCoro::Task<void> exitRunningTill(QQuickItem* over, ProviderContainer& container) {
  // The steps live in this coroutine's frame, which lasts until the awaited exitTill is done.
  SessionExitSteps steps(container);
  co_await exitTill(over, steps);
}
