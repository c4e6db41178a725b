/*
 * Opens the PIN dialog over an item and suspends the caller until finish() emits done or the
 * dialog is gone, then deletes the dialog item.
 */
#include "features/back_office/presentation/users/pin_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

PinDialog::PinDialog(QString name, QString pin, std::int64_t staffNumber, QObject* parent)
    : QObject(parent), _name(std::move(name)), _staffId(QString::number(staffNumber)), _pin(std::move(pin)) {}

void PinDialog::finish() {
  // A repeated call stops here, so done is emitted at most once.
  if (_done) return;
  _done = true;
  emit done();
}

QCoro::Task<> showPin(QQuickItem* over, QString name, QString pin, std::int64_t staffNumber) {
  auto* dialog = new PinDialog(std::move(name), std::move(pin), staffNumber);
  // Guarded pointers turn null if either object is deleted during the wait.
  QPointer<PinDialog> alive(dialog);
  QPointer<QQuickItem> shown = openDialogOver(
      over, QStringLiteral("Vantrel/BackOffice/presentation/users/PinDialog.qml"), dialog, "the new PIN");
  // The dialog owns its controller: when the dialog goes first, so does the wait.
  if (alive && !alive->isDone()) co_await qCoro(dialog, &PinDialog::done);
  if (shown) shown->deleteLater();
}
