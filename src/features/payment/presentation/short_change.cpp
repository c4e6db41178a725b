/*
 * Asks staff what to do about cash held back for lack of change, and acts on it once they have
 * answered. A button records one choice on the question and emits closed, which wakes the waiting
 * coroutine. That takes the payment steps off the question, so they outlive it, and runs the step
 * chosen.
 */
#include "features/payment/presentation/short_change.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

void ShortChangeQuestion::finish(Choice choice) {
  // The first press counts: a later one neither changes the choice nor emits closed again.
  if (_closed) return;
  _closed = true;
  _choice = choice;
  emit closed();
}

QCoro::Task<> showShortChangeDialog(QQuickItem* over, PaymentDialogServices services) {
  if (!services.payment.state().shortfall) co_return;
  // The payment window's own wording and steps, shown on their own.
  auto* steps = new PaymentDialogController(services);
  auto* question = new ShortChangeQuestion(steps->shortText());
  steps->setParent(question);
  QPointer<ShortChangeQuestion> alive(question);
  QPointer<PaymentDialogController> alsoAlive(steps);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Payment/presentation/ShortChangeDialog.qml"), question, "not enough change");
  co_await qCoro(question, &ShortChangeQuestion::closed);
  // A question already destroyed counts as none, so no step runs.
  const ShortChangeQuestion::Choice choice = alive ? alive->choice() : ShortChangeQuestion::Choice::none;
  // The steps outlive the dialog: they run after it has closed.
  if (alsoAlive) alsoAlive->setParent(nullptr);
  // Owned from here on, so the steps are deleted even when one throws.
  std::unique_ptr<PaymentDialogController> owned(alsoAlive.data());
  if (dialog) dialog->deleteLater();
  if (!owned) co_return;
  switch (choice) {
    case ShortChangeQuestion::Choice::topUp: {
      auto topping = owned->runTopUp();
      co_await topping;
      break;
    }
    case ShortChangeQuestion::Choice::takeLess:
      owned->takeLess();
      break;
    case ShortChangeQuestion::Choice::goAhead: {
      auto going = owned->runGoAhead();
      co_await going;
      break;
    }
    case ShortChangeQuestion::Choice::none:
      break;
  }
}
