/*
 * Runs the dialogs of starting and leaving a training as coroutines that wait for staff between
 * steps. Starting goes through approval, question, preparation and entry in that order, and a no
 * or a vanished screen ends it quietly before anything is prepared. Since a screen or dialog can
 * be destroyed during a wait, they are held by weak pointers and tested again afterwards.
 */
#include "app/training/screens/training_steps.h"

#include <QPointer>
#include <QQuickItem>

#include <exception>

#include <qcoro/qcorosignal.h>

#include "app/permissions/pos_action.h"
#include "app/routes/till_approvals.h"
#include "app/training/container/training_providers.h"
#include "app/training/mode/training_mode_providers.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

QCoro::Task<bool> askTraining(QQuickItem* over, QString question, QString confirmLabel, QString keyPrefix) {
  auto* controller = new TrainingQuestion(std::move(question), std::move(confirmLabel), std::move(keyPrefix));
  QPointer<QQuickItem> dialog = openDialogOver(over, QStringLiteral("Vantrel/App/training/screens/TrainingQuestionDialog.qml"),
                                               controller, "the training question");
  // The controller may be gone once the wait is over; a question that no longer exists counts as a
  // no.
  QPointer<TrainingQuestion> answer(controller);
  co_await qCoro(controller, &TrainingQuestion::dialogClosed);
  const bool confirmed = answer && answer->confirmed();
  if (dialog) dialog->deleteLater();
  co_return confirmed;
}

QCoro::Task<void> startTraining(QQuickItem* over, ProviderContainer& till) {
  QPointer<QQuickItem> screen(over);
  const std::optional<StaffMember> approver = co_await approveActionOver(till, over, PosAction::trainingMode);
  if (!approver || !screen) co_return;
  const bool yes = co_await askTraining(screen, QStringLiteral("Start training mode?"),
                                        QStringLiteral("Start training"), QStringLiteral("training-start"));
  if (!yes || !screen) co_return;

  // Holding a share of the mode keeps it alive through the waits below.
  const std::shared_ptr<TrainingMode> mode = till.read(trainingProvider);
  QPointer<QQuickItem> ready;
  std::exception_ptr failure;
  try {
    ready = openDialogOver(screen, QStringLiteral("Vantrel/App/training/screens/TrainingGettingReadyDialog.qml"),
                           new TrainingGettingReady, "the training getting-ready dialog");
    std::shared_ptr<TrainingSession> session = co_await mode->prepare(*approver);
    // Deleted at once rather than later, so the dialog is gone before entering the training
    // begins.
    if (ready) delete ready.data();
    // On no the screens simply stay on the till.
    co_await mode->enter(std::move(session));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Still up if preparing failed; if entering failed it was deleted above, and the weak pointer
  // then reads null, so it is not deleted twice.
  if (ready) delete ready.data();
  reportError(failure, std::nullopt, QStringLiteral("start training mode"));
  if (screen && screen->window()) showToast(screen, TrainingException::kMessage, ToastKind::error);
}

QCoro::Task<void> askToExitTraining(QQuickItem* over, ProviderContainer& container) {
  const std::shared_ptr<std::shared_ptr<TrainingExit>> exit = container.read(trainingExitProvider);
  // Either the provider gives nothing or it holds an empty exit; in both cases there is no
  // training to leave and no question is shown.
  if (!exit || !*exit) co_return;
  // A copy of its own, so the exit asked about stays alive while the question is open, whatever
  // the provider holds by then.
  const std::shared_ptr<TrainingExit> leave = *exit;
  const bool yes = co_await askTraining(over, QStringLiteral("Exit training mode?"), QStringLiteral("Exit training"),
                                        QStringLiteral("training-exit"));
  if (yes) co_await leave->exitTraining();
}
