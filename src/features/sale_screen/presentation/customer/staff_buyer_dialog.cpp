/*
 * Asks a buyer other than the signed-in person for a PIN and turns the outcome into one yes or no.
 * confirmStaffBuyer makes the controller, opens the dialog and waits for closed(); submit and
 * dismiss both end in _finish, which emits it. The controller can close or be destroyed while a
 * PIN is being verified, so submit checks both before it touches the entry again.
 */
#include "features/sale_screen/presentation/customer/staff_buyer_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <variant>

#include <qcoro/qcorosignal.h>

#include "features/auth/data/staff_repository.h"
#include "features/staff_login/domain/staff_code_rules.h"
#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

StaffBuyerDialogController::StaffBuyerDialogController(StaffMember buyer, StaffBuyerServices services, QObject* parent)
    : QObject(parent), _buyer(std::move(buyer)), _services(std::move(services)) {
  // The cast works only inside the class, as the base is private; through it the entry calls
  // codeSubmitted, which starts submit.
  _entry = std::make_unique<StaffCodeEntry>(_services.staff, static_cast<StaffCodeOwner&>(*this));
  // The buyer's own Staff ID is filled in; they type only their PIN.
  _entry->typeStaffId(QString::number(_buyer.staffNumber));
  _entry->next();
}

// A submit still waiting holds its own share of the flag, reads false when it resumes and leaves
// the freed members alone.
StaffBuyerDialogController::~StaffBuyerDialogController() {
  *_alive = false;
  if (_entry) _entry->dispose();
}

QCoro::Task<> StaffBuyerDialogController::submit() {
  if (_closed || _entry->busy()) co_return;
  if (!_entry->filled()) {
    _entry->sayWhatIsMissing();
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  _entry->setBusy(true);
  _entry->setError(std::nullopt, false);
  try {
    QCoro::Task<StaffCodeResult> verifying = _entry->verify(_services.staff, _services.siteId);
    const StaffCodeResult result = co_await verifying;
    if (!*alive || _closed) co_return;
    if (const auto* refused = std::get_if<StaffCodeRefused>(&result)) {
      _entry->showRefused(*refused);
    } else if (std::get<StaffCodeAccepted>(result).member.id == _buyer.id) {
      // Cleared here because this path returns before the last line, which also skips a closed
      // dialog.
      _entry->setBusy(false);
      _finish(true);
      co_return;
    } else {
      // Somebody else's right PIN does not make this person the buyer.
      _entry->setError(kWrongPerson);
    }
  } catch (...) {
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("staff purchase PIN"));
    if (!*alive || _closed) co_return;
    _entry->setError(told);
  }
  if (*alive && !_closed) _entry->setBusy(false);
}

void StaffBuyerDialogController::dismiss() { _finish(false); }

// The first answer stands: a later dismiss cannot undo a confirmation. The result is stored before
// the signal, since the waiting coroutine reads it on waking.
void StaffBuyerDialogController::_finish(bool confirmed) {
  if (_closed) return;
  _closed = true;
  _confirmed = confirmed;
  emit closed();
}

QCoro::Task<bool> confirmStaffBuyer(QQuickItem* over, StaffBuyerServices services, StaffMember buyer) {
  const std::optional<StaffMember> signedIn = services.person.signedIn();
  // Staff buy for themselves without a PIN.
  if (signedIn && signedIn->id == buyer.id) co_return true;
  auto* controller = new StaffBuyerDialogController(std::move(buyer), std::move(services));
  const QPointer<StaffBuyerDialogController> alive(controller);
  const QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleScreen/presentation/customer/StaffBuyerDialog.qml"), controller,
                     "the staff purchase dialog");
  co_await qCoro(controller, &StaffBuyerDialogController::closed);
  // A controller that is already gone counts as not confirmed.
  const bool confirmed = alive && alive->confirmed();
  if (dialog) dialog->deleteLater();
  co_return confirmed;
}
