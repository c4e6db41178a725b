/*
 * Runs the amount keypad from opening to answer. Each key press goes through _set, whose signal
 * makes the dialog read its text, validity and problem again; confirm stores the answer, and
 * showAmountDialog waits for the closing signal before returning it.
 */
#include "features/sale_screen/presentation/actions/amount_dialog_controller.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

AmountDialogController::AmountDialogController(Setup setup, QObject* parent)
    : QObject(parent), _setup(std::move(setup)) {}

bool AmountDialogController::valid() const {
  const std::optional<std::int64_t> value = _value();
  return value && amountInRange(_setup.kind, *value);
}

void AmountDialogController::_set(const QString& keyed) {
  if (keyed == _keyed) return;
  _keyed = keyed;
  emit keyedChanged();
}

void AmountDialogController::key(const QString& key) { _set(amountAfterKey(_setup.kind, _setup.unit, _keyed, key)); }

// On an empty box the length passed is -1, for which QString::left returns the whole string, so
// nothing changes.
void AmountDialogController::backspace() { _set(_keyed.left(_keyed.size() - 1)); }

void AmountDialogController::clear() { _set(QString()); }

// Storing the answer does not close the dialog. Closing without a successful confirm leaves it
// empty, which the caller receives as none.
bool AmountDialogController::confirm() {
  if (!valid()) return false;
  _answer = _value();
  return true;
}

QCoro::Task<std::optional<std::int64_t>> showAmountDialog(QQuickItem* over, QString actionLabel, AmountKind kind,
                                                          QString subtitle, QString title, bool clearKey,
                                                          SaleUnit unit) {
  AmountDialogController::Setup setup;
  setup.actionLabel = std::move(actionLabel);
  setup.kind = kind;
  setup.subtitle = std::move(subtitle);
  setup.title = std::move(title);
  setup.clearKey = clearKey;
  setup.unit = unit;
  auto* controller = new AmountDialogController(std::move(setup));
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleScreen/presentation/actions/AmountDialog.qml"), controller,
                     "the amount keypad");
  // The pointer turns null if the controller is destroyed during the wait, and the answer is then
  // none.
  QPointer<AmountDialogController> answer(controller);
  co_await qCoro(controller, &AmountDialogController::dialogClosed);
  const std::optional<std::int64_t> value = answer ? answer->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return value;
}
