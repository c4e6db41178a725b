// Who may take a guarded step on the sale screen, and the drawer the actions
// open: the till's action guard (asking an approver where the signed-in
// person may not) and the till's cash drawer.
#pragma once

#include <memory>
#include <optional>

#include "app/permissions/pos_action.h"
#include "features/sale_screen/session/till_collaborators.h"

class ActionGuard;
class ProviderContainer;
class QQuickItem;
class TillDevices;

// The session's gate for `action`, with any approval asked over `over` (a
// screen other than the sale screen, such as the open-till screen or a count
// shown over the sale screen); the screen approvals were asked over before is
// asked over again afterwards. The person the step goes ahead for, or none.
QCoro::Task<std::optional<StaffMember>> approveActionOver(ProviderContainer& container, QQuickItem* over,
                                                          PosAction action);

class GuardApprovals : public Approvals {
 public:
  explicit GuardApprovals(std::shared_ptr<ActionGuard> guard) : _guard(std::move(guard)) {}

  // Steps are named by their stored names; an unknown name may not be taken.
  [[nodiscard]] bool mayDo(const QString& step) const override;
  QCoro::Task<std::optional<StaffMember>> approve(QString step, std::optional<std::int64_t> amountPence) override;

 private:
  std::shared_ptr<ActionGuard> _guard;
};

class DeviceDrawer : public Drawer {
 public:
  explicit DeviceDrawer(std::shared_ptr<TillDevices> devices) : _devices(std::move(devices)) {}

  QCoro::Task<bool> openDrawer() override;

 private:
  std::shared_ptr<TillDevices> _devices;
};
