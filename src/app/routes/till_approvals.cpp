/*
 * Turns step names into guarded actions and passes them to the till's action guard, and opens the
 * cash drawer through the till's devices. An approval can also be asked over another screen, by
 * pointing the shared asker at that screen for the length of one request.
 */
#include "app/routes/till_approvals.h"

#include <QPointer>
#include <QQuickItem>

#include "app/permissions/action_guard.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "core/hardware/till_devices.h"
#include "keelson/platform/provider_container.h"

QCoro::Task<std::optional<StaffMember>> approveActionOver(ProviderContainer& container, QQuickItem* over,
                                                          PosAction action) {
  // Held across the wait, so the plain pointer cast from it below stays valid.
  const std::shared_ptr<ApprovalAsker> asker = container.read(approvalAskerProvider);
  const std::shared_ptr<ActionGuard> guard = container.read(actionGuardProvider);
  // An asker of another kind has no screen to switch; the guard is then asked just the same.
  auto* dialogs = dynamic_cast<DialogApprovalAsker*>(asker.get());
  // Guarded because the earlier screen may be destroyed during the wait, in which case null is put
  // back.
  QPointer<QQuickItem> before = dialogs ? dialogs->screen() : nullptr;
  if (dialogs) dialogs->setScreen(over);
  const std::optional<StaffMember> person = co_await guard->approveAction(action);
  // Unless another screen took the approvals over meanwhile.
  if (dialogs && (!dialogs->screen() || dialogs->screen() == over)) dialogs->setScreen(before.data());
  co_return person;
}

bool GuardApprovals::mayDo(const QString& step) const {
  const std::optional<PosAction> action = posActionFromText(step);
  // An unknown step name gives no action and is refused before the guard is asked.
  return action && _guard->mayDo(*action);
}

QCoro::Task<std::optional<StaffMember>> GuardApprovals::approve(QString step, std::optional<std::int64_t>) {
  const std::optional<PosAction> action = posActionFromText(step);
  if (!action) co_return std::nullopt;
  co_return co_await _guard->approveAction(*action);
}

QCoro::Task<bool> DeviceDrawer::openDrawer() { co_return co_await openDrawerForCash(_devices->drawer()); }
