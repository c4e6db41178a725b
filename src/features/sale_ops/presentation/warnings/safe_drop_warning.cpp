/*
 * Opens the warning over a screen and suspends until its controller emits closed. Staff answers
 * pass through safeDrop or dismiss, which do nothing until the settle timer has fired; withdraw
 * goes straight to finish.
 */
#include "features/sale_ops/presentation/warnings/safe_drop_warning.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

SafeDropWarningController::SafeDropWarningController(QObject* parent) : QObject(parent) {
  _settle.setSingleShot(true);
  connect(&_settle, &SeamTimer::timeout, this, [this] {
    _settled = true;
    emit settledChanged();
  });
  _settle.start(kFirstMoment);
}

void SafeDropWarningController::safeDrop() {
  if (_settled) finish(true);
}

void SafeDropWarningController::dismiss() {
  if (_settled) finish(false);
}

void SafeDropWarningController::finish(bool safeDrop) {
  // The first answer stands: a later one neither changes the choice nor emits closed again.
  if (_closed) return;
  _closed = true;
  _safeDrop = safeDrop;
  emit closed();
}

QCoro::Task<bool> showSafeDropWarning(QQuickItem* over, QPointer<SafeDropWarningController>* shown) {
  auto* controller = new SafeDropWarningController();
  QPointer<SafeDropWarningController> alive(controller);
  if (shown) *shown = controller;
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleOps/presentation/warnings/SafeDropWarning.qml"), controller,
                     "the safe drop warning");
  co_await qCoro(controller, &SafeDropWarningController::closed);
  // If the controller is gone after the wait, the answer is false.
  const bool chosen = alive && alive->safeDropChosen();
  if (dialog) dialog->deleteLater();
  co_return chosen;
}
