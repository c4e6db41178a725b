/*
 * Holds the small steps the till actions share. Toasts and focus requests leave as signals of the
 * owner, which also answers whether a sale blocks a step, while settings and sign-in are read from
 * the session at each call.
 */
#include "features/sale_screen/session/action_part.h"

#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"

namespace {

const QString kTendered = TenderTakenException().message();

}  // namespace

TillSettings ActionPart::_settings() const { return settingsOrFallback(_with.session.tillSettings()); }

std::optional<QString> ActionPart::_signedInId() const {
  const std::optional<StaffMember> person = _with.session.signedIn();
  return person ? std::optional<QString>(person->id) : std::nullopt;
}

void ActionPart::_toast(const QString& message, ToastKind kind, bool always) {
  emit _owner.toast(message, kind, always);
}

void ActionPart::_refocus() { emit _owner.refocus(); }

void ActionPart::_refuse(const QString& message, ToastKind kind) {
  _toast(message, kind);
  _refocus();
}

bool ActionPart::_refuseWhileTendered() {
  if (!_tendersTaken()) return false;
  _refuse(kTendered);
  return true;
}

bool ActionPart::_refuseWhileSelling() { return _owner.refuseWhileSelling(); }

// An answer with the screen still mounted goes on; no answer gives the focus back and stops; an
// unmounted screen stops without a focus request.
bool ActionPart::_stopped(bool answered) {
  if (answered && _mounted()) return false;
  if (_mounted()) _refocus();
  return true;
}

void ActionPart::_failed(const QString& phrase, const std::optional<QString>& fallback) {
  // Call this only from inside a catch block, since it describes the exception being handled.
  const QString message = describeError(std::current_exception(), currentStack(), phrase, fallback);
  if (_mounted()) _toast(message, ToastKind::error);
}

QCoro::Task<std::optional<StaffMember>> ActionPart::_approve(QString step, std::optional<std::int64_t> amountPence) {
  co_return co_await _with.approvals.approve(std::move(step), amountPence);
}
