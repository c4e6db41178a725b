/*
 * Connects the idle and removed-staff sign-outs to the session's container. Small adapters look
 * up, at each call, who is signed in, which shift is open and what work is in progress, so they
 * keep no copies that could go stale. The safety check and the sign-out steps are bundles of those
 * adapters, and both locks are built from them. Nothing here owns the container or what it
 * provides, so the locks and adapters must not be used after it is gone.
 */
#include "app/session/idle_providers.h"

#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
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
  // The repository is held by the task until the entry is written, so the write does not depend on
  // the container keeping it.
  QCoro::Task<void> journal(TillJournalEntry entry) override {
    auto sales = _container.read(saleRepositoryProvider);
    co_await sales->logJournal(std::move(entry));
  }
  // Emptying the holder is all this does; the values that follow the holder's change signal fall
  // back by themselves.
  void clearStaff() override { _container.read(currentStaffProvider)->set(std::nullopt); }

 private:
  ProviderContainer& _container;
};

// The work of the session's container that signing out would break: the
// payment in progress, wastage recording and a card payment stored on the
// PC; and its open sale, told it was left idle.
class ContainerWork final : public WorkInProgress, public IdleSale {
 public:
  explicit ContainerWork(ProviderContainer& container) : _container(container) {}

  // Each of the three signs is enough alone: with 400 of 1000 pence paid and the controller at
  // rest, the one tender still counts as busy.
  [[nodiscard]] bool paymentBusy() const override {
    // A payment never made holds nothing; reading it here would make one.
    if (!_container.has(paymentProvider)) return false;
    const PaymentState& state = _container.read(paymentProvider)->state();
    return state.busy() || state.cardFlow.has_value() || !state.tenders.isEmpty();
  }
  [[nodiscard]] bool wastageOn() const override { return _container.read(wastageProvider)->value().has_value(); }
  // A stored card payment of whatever kind or shift counts, unlike the cashback read of the open
  // sale, which looks for a sale of one shift.
  QCoro::Task<bool> cardPaymentPending() override {
    // Held by the task, so the read stays whole whatever becomes of the container.
    auto store = _container.read(pendingCardStoreProvider);
    auto reading = store->read();
    const std::optional<PendingCard> pending = co_await reading;
    co_return pending.has_value();
  }
  void noteIdle() override { _container.read(basketProvider)->noteIdle(); }

 private:
  ProviderContainer& _container;
};

// One object plays two parts: the work the safety check asks about and the sale that is told it
// was left idle.
const Provider<ContainerWork> containerWorkProvider{
    "containerWorkProvider", [](ProviderContainer& ref) { return std::make_shared<ContainerWork>(ref); }};

const Provider<LockSession> lockSessionProvider{
    "lockSessionProvider",
    [](ProviderContainer& ref) -> std::shared_ptr<LockSession> { return std::make_shared<ContainerLockSession>(ref); }};

// Put together afresh for each check. The pointers read here are let go at once, so the bundle
// relies on the container still holding the objects.
LockSafety sessionSafety(ProviderContainer& container) {
  return LockSafety{*container.read(lockSessionProvider), *container.read(containerWorkProvider),
                    *container.read(openDialogsProvider)};
}

}  // namespace

SignOutSteps sessionSignOut(ProviderContainer& container) {
  return SignOutSteps{*container.read(lockSessionProvider), *container.read(containerWorkProvider)};
}

const Provider<OpenDialogs> openDialogsProvider{"openDialogsProvider",
                                                [](ProviderContainer&) { return std::make_shared<OpenDialogs>(); }};

const Provider<IdleLock> idleLockProvider{"idleLockProvider", [](ProviderContainer& ref) {
                                            // Read now, so the shop's settings stay followed while the lock lives.
                                            ref.read(tillSettingsProvider);
                                            // Worked out at each call, so a changed setting counts
                                            // without a new lock: 5 gives five minutes, while
                                            // settings not yet read, or without a time, give none.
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

// The safety check is put together again at each call, while the sign-out steps are taken once,
// when the lock is made.
const Provider<RemovedStaffLock> removedStaffLockProvider{
    "removedStaffLockProvider", [](ProviderContainer& ref) {
      return std::make_shared<RemovedStaffLock>([&ref] { return safeToLock(sessionSafety(ref), false); },
                                                sessionSignOut(ref));
    }};
