#include "app/session/idle_providers.h"

#include "app/session/session_providers.h"

namespace {

LockSafety sessionSafety(ProviderContainer& container) {
  LockSafety safety;
  safety.someoneSignedIn = [&container] { return container.read(currentStaffProvider)->value().has_value(); };
  safety.shiftOpen = [&container] { return container.read(currentShiftProvider)->value().has_value(); };
  // The payment, wastage and stored card payment have no session value yet:
  // none of them can be in progress.
  safety.paymentBusy = [] { return false; };
  safety.wastageOn = [] { return false; };
  safety.openDialogs = [&container] { return container.read(openDialogsProvider)->count(); };
  safety.cardPaymentPending = []() -> QCoro::Task<bool> { co_return false; };
  return safety;
}

}  // namespace

SignOutSteps sessionSignOut(ProviderContainer& container) {
  SignOutSteps steps;
  steps.signedInId = [&container]() -> std::optional<QString> {
    const auto member = container.read(currentStaffProvider)->value();
    return member ? std::optional(member->id) : std::nullopt;
  };
  steps.openShiftId = [&container]() -> std::optional<QString> {
    const auto shift = container.read(currentShiftProvider)->value();
    return shift ? std::optional(shift->id) : std::nullopt;
  };
  steps.journal = [&container](TillJournalEntry entry) -> QCoro::Task<void> {
    auto sales = container.read(saleRepositoryProvider);
    co_await sales->logJournal(std::move(entry));
  };
  // The open sale stays in the basket's store as it is; nothing more is noted of it yet.
  steps.noteIdle = [] {};
  steps.clearStaff = [&container] { container.read(currentStaffProvider)->set(std::nullopt); };
  return steps;
}

const Provider<OpenDialogs> openDialogsProvider{"openDialogsProvider",
                                                [](ProviderContainer&) { return std::make_shared<OpenDialogs>(); }};

const Provider<IdleLock> idleLockProvider{"idleLockProvider", [](ProviderContainer& ref) {
                                            // Read now, so the shop's settings stay followed while the lock lives.
                                            ref.read(tillSettingsProvider);
                                            const auto timeout = [&ref]() -> IdleLock::Timeout {
                                              const auto settings = ref.read(tillSettingsProvider)->value();
                                              if (!settings || !settings->autoSignOutMinutes) return std::nullopt;
                                              return std::chrono::minutes(*settings->autoSignOutMinutes);
                                            };
                                            return std::make_shared<IdleLock>(
                                                [] { return clockSeam().pcNow(); },
                                                [&ref] { return safeToLock(sessionSafety(ref), true); },
                                                [&ref] { signOutIdle(sessionSignOut(ref)); }, timeout);
                                          }};

const Provider<RemovedStaffLock> removedStaffLockProvider{
    "removedStaffLockProvider", [](ProviderContainer& ref) {
      return std::make_shared<RemovedStaffLock>([&ref] { return safeToLock(sessionSafety(ref), false); },
                                                sessionSignOut(ref));
    }};
