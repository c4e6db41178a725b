/*
 * Puts a question over the till and waits for its answer: the coroutine opens the dialog on a new
 * controller, and recall() or dismiss() emits closed(), which resumes the wait. Whichever is
 * called first settles the answer.
 */
#include "features/sale_ops/presentation/hold/till_menu_dialogs.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

QString holdLimitText(qint64 held) {
  if (held == 1) return QStringLiteral("There is already a sale on hold.");
  return QStringLiteral("There are already ") + QString::number(held) + QStringLiteral(" sales on hold.");
}

HoldLimitController::HoldLimitController(qint64 held, QObject* parent) : QObject(parent), _held(held) {}

void HoldLimitController::recall() {
  if (_closed) return;
  // Both flags are set before closed() goes out, because showHoldLimitDialog reads the choice once
  // that signal resumes it.
  _recall = true;
  _closed = true;
  emit closed();
}

void HoldLimitController::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<bool> showHoldLimitDialog(QQuickItem* over, qint64 held) {
  auto* controller = new HoldLimitController(held);
  QPointer<HoldLimitController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/hold/HoldLimitDialog.qml"), controller, "the hold limit");
  co_await qCoro(controller, &HoldLimitController::closed);
  const bool recall = alive && alive->recallChosen();
  if (dialog) dialog->deleteLater();
  co_return recall;
}
