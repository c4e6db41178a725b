/*
 * Connects the sign-in screen to the session by reading and setting the container's shared values.
 * Most calls look their provider up afresh, so they act on whatever object the container holds at
 * that moment. Signing in and writing the journal are handed to the free functions of the session
 * operations, which get the places they work on from here.
 */
#include "app/session/till_login_session.h"

#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "features/sale/session/session_operations.h"

namespace {

SessionPlaces placesOf(ProviderContainer& container) {
  auto shift = container.read(currentShiftProvider);
  return SessionPlaces{
      .currentStaff = *container.read(currentStaffProvider),
      .openShiftId = [shift]() -> std::optional<QString> {
        if (!shift->value()) return std::nullopt;
        return shift->value()->id;
      },
      .shiftEndedBy = *container.read(shiftEndedByProvider),
      .sales = container.read(saleRepositoryProvider),
  };
}

}  // namespace

TillLoginSession::TillLoginSession(ProviderContainer& container, QObject* parent)
    : LoginSession(parent), _container(container) {
  connect(container.read(tillIdentityProvider).get(), &ValueNotifier::changed, this, &LoginSession::identityChanged);
}

std::optional<TillIdentity> TillLoginSession::identity() const {
  return _container.read(tillIdentityProvider)->value();
}

void TillLoginSession::finishTillSetup(const TillSetup& setup) {
  auto guide = _container.read(gettingStartedProvider);
  ::finishTillSetup([guide] { guide->set(true); }, *_container.read(tillIdentityProvider), setup);
}

std::optional<QString> TillLoginSession::openShiftId() const {
  const auto& shift = _container.read(currentShiftProvider)->value();
  if (!shift) return std::nullopt;
  return shift->id;
}

QCoro::Task<> TillLoginSession::loadOpenShift() {
  auto shifts = _container.read(shiftRepositoryProvider);
  auto holder = _container.read(currentShiftProvider);
  auto task = shifts->currentShift();
  std::optional<Shift> shift = co_await std::move(task);
  // Finding no open shift leaves the holder as it is; this call can set a shift but does not clear
  // one.
  if (shift) holder->set(std::move(shift));
}

void TillLoginSession::clearShiftEndedBy() { _container.read(shiftEndedByProvider)->set(std::nullopt); }

// All the work is done at once; it is a coroutine only because the base class asks for a task.
QCoro::Task<> TillLoginSession::signIn(StaffMember member) {
  ::signIn(placesOf(_container), member);
  co_return;
}

void TillLoginSession::logTillJournal(TillJournalEntry entry) {
  ::logTillJournal(_container.read(saleRepositoryProvider), entry);
}

void TillLoginSession::signInShown() { _container.read(updateControllerProvider)->signInShown(); }
