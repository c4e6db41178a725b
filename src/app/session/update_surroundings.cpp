/*
 * Answers the update controller's questions about the running till from the container's shared
 * values, read at each call. Z closes are counted by objects that add one while they live, and
 * that count, the basket and the card window together decide whether the till is busy.
 */
#include "app/session/update_surroundings.h"

#include "app/exit/till_close_guard.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/payment_controller.h"

const Provider<ZClosesRunning> zClosesRunningProvider{
    "zClosesRunningProvider", [](ProviderContainer&) { return std::make_shared<ZClosesRunning>(0); }};

// Holds the counter itself, not the container, so the count can still be taken back when the
// container goes first.
ZCloseRunning::ZCloseRunning(ProviderContainer& container) : _running(container.read(zClosesRunningProvider)) {
  _running->set(_running->value() + 1);
}

// Never goes below zero, so a counter reset meanwhile cannot turn negative and hide a later Z
// close.
ZCloseRunning::~ZCloseRunning() { _running->set(std::max(0, _running->value() - 1)); }

std::optional<QString> TillUpdateSurroundings::signedInStaffId() const {
  const std::optional<StaffMember>& staff = _container.read(currentStaffProvider)->value();
  if (!staff) return std::nullopt;
  return staff->id;
}

bool TillUpdateSurroundings::enrolled() const { return _container.read(tillIdentityProvider)->value().has_value(); }

bool TillUpdateSurroundings::remoteSupportActive() const { return _container.read(remoteSupportProvider)->active(); }

QCoro::Task<bool> TillUpdateSurroundings::cardPending() {
  std::shared_ptr<PendingCardStore> pending = _container.read(pendingCardStoreProvider);
  const auto card = co_await pending->read();
  co_return card.has_value();
}

bool TillUpdateSurroundings::tillBusy() const {
  // One running Z close is enough, whatever the basket holds; the payment controller is read only
  // when the first two checks find nothing.
  if (_container.read(zClosesRunningProvider)->value() > 0) return true;
  if (!_container.read(basketProvider)->empty()) return true;
  return _container.read(paymentProvider)->cardWindowOpen();
}

void TillUpdateSurroundings::quit() { TillCloseGuard::instance().quit(); }
