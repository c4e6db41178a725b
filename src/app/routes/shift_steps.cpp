/*
 * Carries out the sale screen's shift requests by reading session providers from the place's
 * container and showing dialogs over its item. Steps that need a dialog answer false when there is
 * no item to show it over. The rest set or read provider values directly, so they work without
 * one. The safe-drop warning spans two methods, which share a guarded pointer to the controller on
 * show.
 */
#include "app/routes/shift_steps.h"

#include "app/idle/idle_lock.h"
#include "app/routes/screen_controllers.h"
#include "app/session/day_end_providers.h"
#include "app/session/idle_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "features/sale_ops/presentation/warnings/safe_drop_warning.h"
#include "features/shift/data/z_rules_reads.h"
#include "features/shift/presentation/change_cashier_controller.h"
#include "keelson/platform/provider_container.h"

QCoro::Task<bool> ScreenShiftSteps::changeCashierCount() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  auto counting = showChangeCashierDialog(item, countScreenInputsOf(_place.container()));
  const std::optional<bool> handedOver = co_await std::move(counting);
  // A count that closes without an answer is treated as no hand-over.
  co_return handedOver.value_or(false);
}

void ScreenShiftSteps::endShiftSignOut() {
  ProviderContainer& c = _place.container();
  const std::optional<Shift> shift = c.read(currentShiftProvider)->value();
  const std::optional<StaffMember> person = c.read(currentStaffProvider)->value();
  // Both ids are read and noted before the sign-out starts; with no shift or no staff member the
  // note is skipped and the sign-out still goes ahead.
  if (shift && person) c.read(shiftEndedByProvider)->set(ShiftEndedBy{shift->id, person->id});
  signOutIdle(sessionSignOut(c));
}

void ScreenShiftSteps::holdOpenByHand() { _place.container().read(openByHandProvider)->hold(); }

void ScreenShiftSteps::clearShift() { _place.container().read(currentShiftProvider)->set(std::nullopt); }

void ScreenShiftSteps::xFinishing(bool on) { _place.container().read(xFinishingProvider)->set(on); }

QCoro::Task<bool> ScreenShiftSteps::safeDropWarning() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  // The address of the member is handed over so that withdrawSafeDropWarning can reach the
  // controller while this call is still waiting.
  co_return co_await showSafeDropWarning(item, &_safeDropWarning);
}

void ScreenShiftSteps::withdrawSafeDropWarning() {
  // The QPointer turns null when the controller is destroyed, so a withdrawal after that does
  // nothing.
  if (_safeDropWarning) _safeDropWarning->withdraw();
}

std::optional<ZRules> ScreenShiftSteps::cached() const {
  const std::shared_ptr<ZRulesCache> cache = _place.container().read(zRulesCacheProvider);
  // An empty answer means the rules have not loaded yet; read() is the call that waits for them.
  if (!cache->loaded()) return std::nullopt;
  return cache->value();
}

void ScreenShiftSteps::refresh() { _place.container().read(zRulesCacheProvider)->refresh(); }

QCoro::Task<ZRules> ScreenShiftSteps::read() {
  ProviderContainer& c = _place.container();
  co_return co_await readZRulesWithin(zRulesLoadOf(c), c.read(zRulesFallbackNoteProvider));
}
