// The shift steps over the sale screen: counting the till at a change of
// cashier, ending the shift and signing out, a shift closed elsewhere, the
// flag that keeps the router off the till while a count finishes, the
// safe-drop warning, and who may run the Z here.
#pragma once

#include <QPointer>

#include "app/routes/screen_place.h"
#include "features/sale_ops/presentation/warnings/safe_drop_warning.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenShiftSteps : public ShiftSteps, public ZRuleSource {
 public:
  explicit ScreenShiftSteps(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<bool> changeCashierCount() override;
  void endShiftSignOut() override;
  void holdOpenByHand() override;
  void clearShift() override;
  void xFinishing(bool on) override;
  QCoro::Task<bool> safeDropWarning() override;
  void withdrawSafeDropWarning() override;

  [[nodiscard]] std::optional<ZRules> cached() const override;
  void refresh() override;
  QCoro::Task<ZRules> read() override;

 private:
  const ScreenPlace& _place;
  QPointer<SafeDropWarningController> _safeDropWarning;
};
