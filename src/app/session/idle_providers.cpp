#include "app/session/idle_providers.h"

#include "app/session/session_providers.h"

namespace {

// The signed-in person and the open shift of the session's container.
class ContainerLockSession final : public LockSession {
 public:
  explicit ContainerLockSession(ProviderContainer& container) : _container(container) {}

  [[nodiscard]] std::optional<QString> signedInId() const override {
    const auto member = _container.read(currentStaffProvider)->value();
    return member ? std::optional(member->id) : std::nullopt;
  }
  [[nodiscard]] std::optional<QString> openShiftId() const override {
    const auto shift = _container.read(currentShiftProvider)->value();
    return shift ? std::optional(shift->id) : std::nullopt;
  }
  QCoro::Task<void> journal(TillJournalEntry entry) override {
    auto sales = _container.read(saleRepositoryProvider);
    co_await sales->logJournal(std::move(entry));
  }
  void clearStaff() override { _container.read(currentStaffProvider)->set(std::nullopt); }

 private:
  ProviderContainer& _container;
};

// The payment, wastage and stored card payment have no session value yet:
// none of them can be in progress. The open sale stays in the basket's store
// as it is; nothing more is noted of it yet.
class WorkNotTrackedYet final : public WorkInProgress, public IdleSale {
 public:
  [[nodiscard]] bool paymentBusy() const override { return false; }
  [[nodiscard]] bool wastageOn() const override { return false; }
  QCoro::Task<bool> cardPaymentPending() override { co_return false; }
  void noteIdle() override {}
};

// It holds nothing, so one serves every session.
WorkNotTrackedYet& workNotTrackedYet() {
  static WorkNotTrackedYet work;
  return work;
}

const Provider<LockSession> lockSessionProvider{
    "lockSessionProvider",
    [](ProviderContainer& ref) -> std::shared_ptr<LockSession> { return std::make_shared<ContainerLockSession>(ref); }};

LockSafety sessionSafety(ProviderContainer& container) {
  return LockSafety{*container.read(lockSessionProvider), workNotTrackedYet(), *container.read(openDialogsProvider)};
}

}  // namespace

SignOutSteps sessionSignOut(ProviderContainer& container) {
  return SignOutSteps{*container.read(lockSessionProvider), workNotTrackedYet()};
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
