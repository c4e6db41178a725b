/*
 * Holds one yes or no and hands it to the coroutine that asked, which skips the wait if the answer
 * came while the dialog was opening.
 */
#include "features/shift/presentation/close_question.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

void CloseQuestion::answer(bool yes) {
  // Only the first tap counts.
  if (_closed) return;
  _closed = true;
  _yes = yes;
  emit closed();
}

QCoro::Task<bool> showCloseQuestion(QQuickItem* over, QString question, QString yesLabel) {
  auto* asking = new CloseQuestion(std::move(question), std::move(yesLabel));
  QPointer<CloseQuestion> alive(asking);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QString::fromUtf8("Vantrel/Shift/presentation/CloseQuestionDialog.qml"), asking, "the question");
  if (!alive->isClosed()) co_await qCoro(asking, &CloseQuestion::closed);
  // A question destroyed before it was answered gives no.
  const bool yes = alive && alive->yes();
  if (dialog) dialog->deleteLater();
  co_return yes;
}
