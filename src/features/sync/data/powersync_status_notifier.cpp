// Counting what waits and what was refused, and reading the sync client's
// and the fall-back's state into one sync status.
#include "features/sync/data/powersync_status_notifier.h"

#include <coroutine>

#include "core/bounded_step.h"
#include "core/db/connector/cloud_fallback.h"
#include "core/db/sync/sync_client_status.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// Lets a second caller of refresh() wait for the one under way. It does not suspend when no
// refresh runs; otherwise the caller is parked in _waiting until finishRefreshing resumes it.
struct PowerSyncStatusNotifier::RefreshDone {
  PowerSyncStatusNotifier* notifier;
  bool await_ready() const noexcept { return !notifier->_refreshing; }
  void await_suspend(std::coroutine_handle<> handle) {
    notifier->_waiting.push_back([handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

PowerSyncStatusNotifier::PowerSyncStatusNotifier(std::shared_ptr<SyncDatabase> db, SyncStatusStream& client,
                                                 CloudFallback& fallback, std::unique_ptr<LastSyncKeeper> keeper,
                                                 QObject* parent)
    : SyncStatusNotifier(parent),
      _db(std::move(db)),
      _client(client),
      _fallback(fallback),
      _keeper(std::move(keeper)),
      _timer(new SeamTimer(this)) {
  SyncStatus first;
  first.online = _client.currentStatus().connected;
  setStatus(first);

  connect(&_client, &SyncStatusStream::statusChanged, this, [this] { refresh(); });
  _refusals = _db->watch(QStringLiteral("SELECT COUNT(*) AS n FROM upload_errors"));
  connect(_refusals.get(), &WatchedQuery::rowsChanged, this, [this] { refresh(); });
  _timer->setInterval(kRefreshEvery);
  connect(_timer, &SeamTimer::timeout, this, [this] { refresh(); });
  _timer->start();
  connect(&_fallback.stateNotifier(), &FallbackStateNotifier::stateChanged, this, [this] { refresh(); });
  // Queued, so the first refresh starts from the event loop, after the constructor has returned.
  QMetaObject::invokeMethod(
      this, [this] { refresh(); }, Qt::QueuedConnection);
}

PowerSyncStatusNotifier::~PowerSyncStatusNotifier() = default;

QCoro::Task<> PowerSyncStatusNotifier::refresh() {
  if (_refreshing) {
    _again = true;
    RefreshDone done{this};
    co_await done;
    co_return;
  }
  // A copy that outlives the notifier: after a co_await the members may be gone, and this flag is
  // what can still be read.
  const std::shared_ptr<bool> alive = _alive;
  _refreshing = true;
  do {
    // Cleared before the pass, not after it, so a trigger that arrives while the pass waits is
    // kept. Three triggers during one pass set the same flag and cost one more pass.
    _again = false;
    auto once = refreshOnce();
    co_await once;
  } while (*alive && _again);
  if (*alive) finishRefreshing();
}

void PowerSyncStatusNotifier::finishRefreshing() {
  _refreshing = false;
  // The list is taken out whole, so a resumed caller that waits again joins a new one. Resuming
  // through the queue keeps callers from running inside this loop.
  for (std::function<void()>& resume : std::exchange(_waiting, {})) {
    QMetaObject::invokeMethod(this, std::move(resume), Qt::QueuedConnection);
  }
}

namespace {

// The keeper's note, holding the keeper until it ends: the refresh stops
// waiting for a slow note, and the notifier may go before the note does.
QCoro::Task<std::optional<Instant>> noteKept(std::shared_ptr<LastSyncKeeper> keeper, std::optional<Instant> time) {
  co_return co_await keeper->note(time);
}

// While the download waits after a row too large for this till: what
// happened, when the till tries again on the shop's clock (the client keeps
// the PC clock's time), and that sales go meanwhile.
QString refusedLineWords(Instant retryAt) {
  // Carries the remaining wait over to the till's clock: with the PC at 10:00, the till at 10:05
  // and a retry at 10:10 PC time, ten minutes remain and the words say 10:15.
  const Instant shown = tillNow() + (retryAt - clockSeam().pcNow());
  return QStringLiteral("Some shop data is too big for this till to download. It tries again at %1; sales still send.")
      .arg(shopTime(shown).toQDateTime().toString(QStringLiteral("HH:mm")));
}

}  // namespace

QCoro::Task<> PowerSyncStatusNotifier::refreshOnce() {
  const std::shared_ptr<bool> alive = _alive;
  try {
    // Counts transactions, not rows: three queue rows with one tx_id are one unsent item. Training
    // records are left out of the count.
    auto countingUnsent = _db->get(QStringLiteral(
        "SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud WHERE json_extract(data, '$.type') <> 'training_records'"));
    const SqlRow unsentRow = co_await countingUnsent;
    // The notifier may have gone with its session while the first count ran.
    if (!*alive) co_return;
    // Refused rows that share a created_at count as one refusal.
    auto countingRefused = _db->get(QStringLiteral("SELECT COUNT(DISTINCT created_at) AS n FROM upload_errors"));
    const SqlRow refusedRow = co_await countingRefused;
    if (!*alive) co_return;

    const SyncClientStatus client = _client.currentStatus();
    const FallbackState state = _fallback.state();
    // The fall-back counts only while the client is disconnected, and only if its state is both on
    // and fresh.
    const bool fallback = !client.connected && state.on && state.fresh();
    auto [time, live] = lastSyncOf(client, state);
    if (live) time = tillNow();

    // Starts as the time just worked out, so a keeper that throws is reported and the status is
    // still published.
    std::optional<Instant> lastSync = time;
    try {
      auto noting = boundedStep<std::optional<Instant>>(QStringLiteral("keep last sync"), noteKept(_keeper, time), time,
                                                        kKeeperLimit);
      lastSync = co_await noting;
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("keep last sync"));
    }
    if (!*alive) co_return;

    std::optional<QString> problem;
    // One problem is shown, by rank. Connected, a failed send at staff's request goes before the
    // client's upload error; disconnected, the fall-back's error goes before the refused line.
    if (client.connected) {
      if (_sendNowFailure) {
        problem = _sendNowFailure;
      } else if (client.uploadError) {
        problem = friendlyError(client.uploadError);
      }
    } else if (state.error) {
      problem = state.error;
    } else if (client.retryAfterRefusedLine) {
      problem = refusedLineWords(*client.retryAfterRefusedLine);
    }
    SyncStatus next;
    next.online = client.connected || fallback;
    next.fallback = fallback;
    next.problem = problem;
    next.unsent = static_cast<int>(unsentRow.integer(u"n").value_or(0));
    next.rejected = static_cast<int>(refusedRow.integer(u"n").value_or(0));
    next.live = live;
    next.storedLastSync = lastSync;
    // The last step of the try, so a count that throws leaves the previous status standing.
    setStatus(next);
  } catch (...) {
    if (*alive) reportError(std::current_exception(), currentStack(), QStringLiteral("sync status"));
  }
}

QCoro::Task<> PowerSyncStatusNotifier::sendNow() {
  const std::shared_ptr<bool> alive = _alive;
  try {
    auto sending = _fallback.sendUnsent();
    const std::optional<QString> failure = co_await sending;
    if (!*alive) co_return;
    // Kept for later refreshes too, until another send replaces it; a send without failure clears
    // it.
    _sendNowFailure = failure;
    auto running = _fallback.tick();
    co_await running;
  } catch (...) {
    if (*alive) reportError(std::current_exception(), currentStack(), QStringLiteral("send now"));
  }
  if (!*alive) co_return;
  // Reached after a caught error as well, so a caller that waits for sendNow() resumes once the
  // status has been worked out again.
  auto refreshing = refresh();
  co_await refreshing;
}

// Starts a refresh without waiting for it; if one is running, this asks it for another pass.
void PowerSyncStatusNotifier::queued() { refresh(); }

QCoro::Task<> PowerSyncStatusNotifier::queuedSendNow() {
  auto sending = sendNow();
  co_await sending;
}
