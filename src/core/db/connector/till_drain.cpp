// The drain's passes and the checks around setting the PC up again.
#include "core/db/connector/till_drain.h"

#include <coroutine>

#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"

namespace {

// Empties the upload queue of a previous till in passes, then clears the sync data and ends the
// drain. The timer, start() and beforeSetUp() all go through run(), which lets one pass() work at
// a time and gives its result to callers that came meanwhile. The drain record in the till store
// decides whether there is anything to do, and a stuck record stops the sending. afterSetUp()
// settles what is left once the PC has its new till.
const QString kDrainSource = QStringLiteral("till drain");

// Suspends a caller of run() while a pass is under way. The caller's handle is stored in the
// drain's waiting list, and nothing else resumes it.
struct PassDone {
  std::vector<std::function<void()>>& waiting;
  bool running;
  bool await_ready() const noexcept { return !running; }
  void await_suspend(std::coroutine_handle<> handle) {
    waiting.push_back([handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

TillDrain::TillDrain(SyncClient& client, PosConnector& connector, TillStore& tillStore, QObject* parent)
    : QObject(parent), _client(client), _connector(connector), _tillStore(tillStore), _timer(new SeamTimer(this)) {
  _timer->setInterval(kInterval);
  connect(_timer, &SeamTimer::timeout, this, [this] { run(); });
}

// Coroutines hold their own copy of this flag, so after an await they can tell that the drain is
// gone before they touch a member.
TillDrain::~TillDrain() { *_alive = false; }

void TillDrain::start() {
  if (_timer->isActive()) return;
  // The timer starts before the pass, because a pass that finds no drain stops it; in the other
  // order it would go on ticking.
  _timer->start();
  run();
}

void TillDrain::stop() { _timer->stop(); }

bool TillDrain::started() const { return _timer->isActive(); }

QCoro::Task<bool> TillDrain::run() {
  if (_running) {
    PassDone done{_waiting, _running};
    co_await done;
    co_return _lastResult.value_or(false);
  }
  const std::shared_ptr<bool> alive = _alive;
  _running = true;
  auto passing = pass();
  const bool finished = co_await passing;
  if (!*alive) co_return finished;
  // Both members are set before the waiting callers are resumed, since those read _lastResult and
  // may call run() again.
  _running = false;
  _lastResult = finished;
  // The list is emptied first, so callers that wait for a later pass go into a fresh one. Queued
  // calls resume the waiters from the event loop rather than inside this coroutine.
  for (std::function<void()>& resume : std::exchange(_waiting, {})) {
    QMetaObject::invokeMethod(this, std::move(resume), Qt::QueuedConnection);
  }
  co_return finished;
}

QCoro::Task<bool> TillDrain::pass() {
  const std::shared_ptr<bool> alive = _alive;
  // The failure is carried out of the try because C++ allows no co_await in a catch block, and
  // marking the drain stuck has to be awaited.
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto reading = _tillStore.drain();
    const std::optional<TillDrainRecord> record = co_await reading;
    if (!*alive) co_return false;
    if (!record) {
      stop();
      co_return true;
    }
    if (record->stuck) co_return false;
    SyncDatabase& db = *_client.database();
    if (co_await db.uploadQueueCount() > 0) {
      auto sending = _connector.uploadPending(db);
      co_await sending;
      // The queue is counted again because the upload's return does not show that it is empty.
      // With 3 changes queued and 1 left, the pass gives false and the data stay for the next one.
      if (co_await db.uploadQueueCount() > 0) co_return false;
    }
    // Clearing comes before ending the drain: if it throws, the record is still there and a later
    // pass tries again.
    auto clearing = _client.disconnectAndClear();
    co_await clearing;
    auto ending = _tillStore.endDrain();
    co_await ending;
    if (*alive) stop();
    co_return true;
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  if (!*alive) co_return false;
  bool refused = false;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& error) {
    // Only a 401 counts as a refusal of the credential. Other failures, such as a status 500,
    // leave the timer running for another try.
    refused = error.status() == 401;
  } catch (...) {
  }
  if (!refused) {
    logSyncError(kDrainSource, failure, stack);
    co_return false;
  }
  // The old credential is refused too: what is left waits for set-up.
  logSyncError(kDrainSource, failure, stack, QStringLiteral("refused: what is left is kept for set-up"));
  try {
    auto marking = _tillStore.markDrainStuck();
    co_await marking;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), kDrainSource);
  }
  if (*alive) stop();
  co_return false;
}

QCoro::Task<> TillDrain::beforeSetUp() {
  auto reading = _tillStore.drain();
  const std::optional<TillDrainRecord> record = co_await reading;
  // A stuck drain does not hold up set-up, as no pass would send its changes; afterSetUp() deals
  // with them.
  if (!record || record->stuck) co_return;
  auto running = run();
  if (!co_await running) {
    throw StaffMessageException(
        QStringLiteral("This PC is still sending its last sales. Connect it to the internet, then try again."));
  }
}

QCoro::Task<> TillDrain::afterSetUp(QString tillId, QString organisationId) {
  auto readingDrain = _tillStore.drain();
  const std::optional<TillDrainRecord> record = co_await readingDrain;
  // The drain's record is asked first, then the recorded owner, and the shifts only when no owner
  // is known.
  bool anotherTill = record && record->tillId != tillId;
  if (!anotherTill) {
    auto readingOwner = _tillStore.databaseOwner();
    const std::optional<DatabaseOwner> owner = co_await readingOwner;
    if (owner) {
      anotherTill = owner->tillId != tillId || owner->organisationId != organisationId;
    } else {
      // In SQLite, IS NOT also compares NULL, so a shift without a till counts as another till's;
      // with <> it would be passed over.
      auto finding = _client.database()->getOptional(
          QStringLiteral("SELECT 1 FROM shifts WHERE till_id IS NOT ? LIMIT 1"), {tillId});
      anotherTill = (co_await finding).has_value();
    }
  }
  if (anotherTill) {
    // Counted before clearing, because the queue is gone afterwards.
    auto counting = _client.database()->uploadQueueCount();
    const qint64 unsent = co_await counting;
    if (unsent > 0) {
      reportError(std::make_exception_ptr(StateError(
                      (QString::number(unsent) + QStringLiteral(" unsent changes from the previous till were left out"))
                          .toStdString())),
                  std::nullopt, QStringLiteral("till set up for another till"));
    }
    auto clearing = _client.disconnectAndClear();
    co_await clearing;
    auto forgetting = _tillStore.forgetTillData();
    co_await forgetting;
  }
  if (record) {
    auto ending = _tillStore.endDrain();
    co_await ending;
    stop();
  }
  // The owner is recorded last, so a failure in an earlier step does not put the new till's name
  // on data that were not cleared.
  auto owning = _tillStore.setDatabaseOwner(organisationId, tillId);
  co_await owning;
}
