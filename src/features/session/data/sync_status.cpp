// The sync status value and its in-memory notifier.
#include "features/session/data/sync_status.h"

#include "keelson/copy_with.h"
#include "keelson/format/shop_time.h"

std::optional<Instant> SyncStatus::lastSync() const {
  if (live) return tillNow();
  return storedLastSync;
}

SyncStatus SyncStatus::copyWith(const Changes& changes) const {
  SyncStatus next = *this;
  takeChange(next.online, changes.online);
  takeChange(next.fallback, changes.fallback);
  // An empty optional in the changes means "leave as it is", so clearing the problem needs a flag
  // of its own.
  takeChange(next.problem, changes.problem, changes.clearProblem);
  takeChange(next.unsent, changes.unsent);
  takeChange(next.rejected, changes.rejected);
  takeChange(next.live, changes.live);
  takeChange(next.storedLastSync, changes.storedLastSync, changes.clearStoredLastSync);
  return next;
}

SyncStatusNotifier::SyncStatusNotifier(QObject* parent) : QObject(parent) {
  _status.online = true;
  _status.live = true;
}

SyncStatusNotifier::~SyncStatusNotifier() { *_alive = false; }

void SyncStatusNotifier::setStatus(SyncStatus status) {
  _status = std::move(status);
  Q_EMIT statusChanged(_status);
}

void SyncStatusNotifier::queued() {
  // The new change joins those waiting, so 2 unsent become 3, while online and live stay as they
  // were.
  setStatus(_status.copyWith({.fallback = false, .clearProblem = true, .unsent = _status.unsent + 1, .rejected = 0}));
}

QCoro::Task<> SyncStatusNotifier::queuedSendNow() {
  queued();
  co_return;
}

QCoro::Task<> SyncStatusNotifier::sendNow() {
  // This copy keeps the flag readable after the notifier is destroyed during the sleep. The
  // destructor sets it false, and it must be tested before _status is touched.
  const std::shared_ptr<bool> alive = _alive;
  co_await sleepFor(kDemoSendTime);
  // Going off line during the sleep leaves the waiting count as it was.
  if (!*alive || !_status.online) co_return;
  setStatus(_status.copyWith({.online = true,
                              .fallback = false,
                              .clearProblem = true,
                              .unsent = 0,
                              .live = true,
                              .clearStoredLastSync = true}));
}

void SyncStatusNotifier::toggleOnline() {
  if (!_status.online) {
    setStatus(_status.copyWith(
        {.online = true, .clearProblem = true, .unsent = 0, .rejected = 0, .live = true, .clearStoredLastSync = true}));
  } else {
    // The time is stored because lastSync() stops giving the till's time once live is false. The
    // unsent count is left out, so it survives until the till is on line again.
    setStatus(_status.copyWith(
        {.online = false, .clearProblem = true, .rejected = 0, .live = false, .storedLastSync = tillNow()}));
  }
}
