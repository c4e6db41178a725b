// The session's gate in front of guarded till steps, and who it asks for an
// approval: the approval dialog, over the screen that is shown. With no
// screen to ask over, nobody approves and the step does not go ahead.
#pragma once

#include <QPointer>
#include <QQuickItem>

#include "app/permissions/action_guard.h"
#include "keelson/platform/provider_container.h"

// Asks with the approval dialog (Staff ID and PIN of someone entitled).
class DialogApprovalAsker final : public ApprovalAsker {
 public:
  explicit DialogApprovalAsker(ProviderContainer& container) : _container(container) {}
  QCoro::Task<ApprovalAnswer> askApprover(PosAction action, std::optional<QString> why) override;
  // The screen the dialog opens over; none while no screen asks.
  void setScreen(QQuickItem* screen) { _screen = screen; }
  [[nodiscard]] QQuickItem* screen() const { return _screen.data(); }

 private:
  ProviderContainer& _container;
  QPointer<QQuickItem> _screen;
};

extern const Provider<ApprovalAsker> approvalAskerProvider;
extern const Provider<ActionGuard> actionGuardProvider;
