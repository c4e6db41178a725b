/*
 * Runs the check that lets a second person approve a guarded step. The code entry collects the ID
 * and PIN and calls back into submit, which has them verified and then applies two rules of its
 * own: the approver is not the asker, and may take the step. Each way out goes through _finish,
 * which records the answer and emits closed once. showApprovalDialog waits for that signal and
 * then reads the outcome.
 */
#include "features/sale_ops/presentation/approvals/approval_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <utility>
#include <variant>

#include <qcoro/qcorosignal.h>

#include "features/auth/data/staff_repository.h"
#include "features/staff_login/domain/staff_code_rules.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

ApprovalDialogController::ApprovalDialogController(ApprovalRequest request, std::shared_ptr<StaffRepository> staff,
                                                   QString siteId, QObject* parent)
    : QObject(parent), _request(std::move(request)), _staff(std::move(staff)), _siteId(std::move(siteId)) {
  // A typed Staff ID must belong to someone of this shop.
  _entry = std::make_unique<StaffCodeEntry>(_staff, static_cast<StaffCodeOwner&>(*this), _siteId);
  // Only people who could approve are offered by name.
  const std::optional<QString> askerId = _request.asker ? std::optional<QString>(_request.asker->id) : std::nullopt;
  // The filter takes copies of the asker's id and the check, so it needs nothing from the
  // controller while the people load. With no check given it offers nobody, and submit likewise
  // accepts nobody.
  const auto mayApprove = _request.mayApprove;
  auto loading = _entry->loadPeople(_staff, _siteId, [askerId, mayApprove](const StaffMember& person) {
    if (askerId && person.id == *askerId) return false;
    return mayApprove && mayApprove(person);
  });
}

// Clears the flag shared with any submit still waiting, so that it stops on waking and leaves the
// destroyed members alone.
ApprovalDialogController::~ApprovalDialogController() {
  *_alive = false;
  if (_entry) _entry->dispose();
}

QString ApprovalDialogController::askedBy() const {
  if (!_request.asker) return {};
  return pickerName(*_request.asker);
}

QString ApprovalDialogController::why() const {
  if (_request.why && !_request.why->isEmpty()) return *_request.why;
  return _request.actionLabel + QStringLiteral(" needs permission");
}

QString ApprovalDialogController::amount() const {
  return _request.amountPence ? formatPence(*_request.amountPence) : QString();
}

QCoro::Task<> ApprovalDialogController::submit() {
  // One check runs at a time: a second submit during verification does nothing.
  if (_closed || _entry->busy()) co_return;
  if (!_entry->filled()) {
    _entry->sayWhatIsMissing();
    co_return;
  }
  // A copy held by the coroutine itself, readable even after the controller is gone.
  const std::shared_ptr<bool> alive = _alive;
  _entry->setBusy(true);
  _entry->setError(std::nullopt, false);
  try {
    QCoro::Task<StaffCodeResult> verifying = _entry->verify(_staff, _siteId);
    const StaffCodeResult result = co_await verifying;
    // The flag must be tested before _closed, which is a member and may no longer exist. If the
    // dialog was closed during the wait, even an accepted code approves nobody.
    if (!*alive || _closed) co_return;
    if (const auto* refused = std::get_if<StaffCodeRefused>(&result)) {
      ++_wrongTries;
      _entry->showRefused(*refused);
    } else {
      const StaffMember person = std::get<StaffCodeAccepted>(result).member;
      // A valid code is not enough. These two refusals count as wrong tries just like a refused
      // code.
      if (_request.asker && person.id == _request.asker->id) {
        _wrongTry(kOwnRequest);
      } else if (!_request.mayApprove || !_request.mayApprove(person)) {
        _wrongTry(pickerName(person) + kCantApproveTail);
      } else {
        // Busy is lifted first, because _finish lets the caller take the dialog down and nothing
        // here may touch the entry after it.
        _entry->setBusy(false);
        _finish(person);
        co_return;
      }
    }
  } catch (...) {
    // A failure of the check itself shows an error but is not counted as a wrong try.
    if (!*alive || _closed) co_return;
    _entry->setError(describeError(std::current_exception(), currentStack(), QStringLiteral("approval")));
  }
  if (*alive && !_closed) _entry->setBusy(false);
}

void ApprovalDialogController::_wrongTry(const QString& message) {
  ++_wrongTries;
  _entry->setError(message);
}

void ApprovalDialogController::dismiss() { _finish(std::nullopt); }

void ApprovalDialogController::_finish(std::optional<StaffMember> approver) {
  // Only the first ending counts. The flag and the approver are set before the signal, so a
  // listener reads the final outcome and a dismiss from within it does nothing.
  if (_closed) return;
  _closed = true;
  _approver = std::move(approver);
  emit closed();
}

QCoro::Task<ApprovalOutcome> showApprovalDialog(QQuickItem* over, ApprovalRequest request,
                                                std::shared_ptr<StaffRepository> staff, QString siteId) {
  auto* controller = new ApprovalDialogController(std::move(request), std::move(staff), std::move(siteId));
  QPointer<ApprovalDialogController> alive(controller);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleOps/presentation/approvals/ApprovalDialog.qml"), controller,
                     "the approval dialog");
  co_await qCoro(controller, &ApprovalDialogController::closed);
  // If the controller has gone by now, the answer is no approver and no wrong tries.
  const ApprovalOutcome outcome = alive ? alive->outcome() : ApprovalOutcome{};
  if (dialog) dialog->deleteLater();
  co_return outcome;
}
