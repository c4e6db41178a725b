#include "app/routes/till_approvals.h"

#include "app/permissions/action_guard.h"
#include "app/permissions/pos_action.h"
#include "core/hardware/till_devices.h"

bool GuardApprovals::mayDo(const QString& step) const {
  const std::optional<PosAction> action = posActionFromText(step);
  return action && _guard->mayDo(*action);
}

QCoro::Task<std::optional<StaffMember>> GuardApprovals::approve(QString step, std::optional<std::int64_t>) {
  const std::optional<PosAction> action = posActionFromText(step);
  if (!action) co_return std::nullopt;
  co_return co_await _guard->approveAction(*action);
}

QCoro::Task<bool> DeviceDrawer::openDrawer() { co_return co_await openDrawerForCash(_devices->drawer()); }
