// What the update controller reads of the running till: who is signed in,
// whether it is enrolled, remote support, the card machine, and whether a
// sale, a card payment or a Z is under way, which no installer may cut off.
#pragma once

#include "features/support/updates/update_controller.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"

// How many Z closes are on screen now (0 or 1 in practice).
using ZClosesRunning = ValueNotifierOf<int>;
extern const Provider<ZClosesRunning> zClosesRunningProvider;

// Counts a Z close as running for its own lifetime.
class ZCloseRunning {
 public:
  explicit ZCloseRunning(ProviderContainer& container);
  ~ZCloseRunning();
  ZCloseRunning(const ZCloseRunning&) = delete;
  ZCloseRunning& operator=(const ZCloseRunning&) = delete;

 private:
  std::shared_ptr<ZClosesRunning> _running;
};

class TillUpdateSurroundings final : public UpdateSurroundings {
 public:
  // The container must outlive the surroundings.
  explicit TillUpdateSurroundings(ProviderContainer& container) : _container(container) {}

  [[nodiscard]] std::optional<QString> signedInStaffId() const override;
  [[nodiscard]] bool enrolled() const override;
  [[nodiscard]] bool remoteSupportActive() const override;
  QCoro::Task<bool> cardPending() override;
  [[nodiscard]] bool tillBusy() const override;
  void quit() override;

 private:
  ProviderContainer& _container;
};
