// The in-memory sync status the demo runs on.
#include "features/sync/session/sync_status_notifier.h"

#include "keelson/format/shop_time.h"

// Acts out syncing in memory, starting online and live. Later changes are built as copies and pass
// through setStatus, which stores the value before emitting it, so a listener calling the getters
// sees the new status.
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
  setStatus(_status.copyWith({.fallback = false, .clearProblem = true, .unsent = _status.unsent + 1, .rejected = 0}));
}

QCoro::Task<> SyncStatusNotifier::queuedSendNow() {
  queued();
  co_return;
}

QCoro::Task<> SyncStatusNotifier::sendNow() {
  const std::shared_ptr<bool> alive = _alive;
  co_await sleepFor(kDemoSendTime);
  // The till may have gone off line during the wait; the unsent count then stays as it was.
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
    // Once live is false, lastSync() answers from the stored time, so the moment of going off line
    // is recorded here.
    setStatus(_status.copyWith(
        {.online = false, .clearProblem = true, .rejected = 0, .live = false, .storedLastSync = tillNow()}));
  }
}
