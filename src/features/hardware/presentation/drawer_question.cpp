/*
 * Opens the question over the given screen item and waits for the controller's closed signal,
 * treating a missing window, dialog or controller as a no.
 */
#include "features/hardware/presentation/drawer_question.h"

#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

void DrawerQuestionController::answer(bool opened) {
  if (_answered) return;
  _answered = true;
  _opened = opened;
  emit closed();
}

ScreenDrawerQuestion::ScreenDrawerQuestion(QQuickItem* over) : _over(over) {}

QCoro::Task<bool> ScreenDrawerQuestion::askDrawerOpened() {
  if (!_over || !_over->window()) co_return false;
  auto* asking = new DrawerQuestionController;
  const QPointer<DrawerQuestionController> alive(asking);
  const QPointer<QQuickItem> dialog = openDialogOver(
      _over.data(), QStringLiteral("Vantrel/Hardware/presentation/DrawerQuestionDialog.qml"), asking,
      "the drawer question");
  // An answer given while the dialog was opening has already emitted closed, so waiting for it
  // then would never end.
  if (alive && !alive->answered()) co_await qCoro(asking, &DrawerQuestionController::closed);
  const bool opened = alive && alive->opened();
  if (dialog) dialog->deleteLater();
  co_return opened;
}
