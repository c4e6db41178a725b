// The first-sync measurement, kept in the local-only table measure_state.
#include "core/db/local/first_sync_timer.h"

#include <QPointer>
#include <QVariantList>

#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/rounding.h"

// Times the first full download of a database and stores the seconds once in measure_state.
// start() arms the stopwatch only after the progress source says nothing has synced yet and read()
// finds no kept value; the first true status then passes through onStatus() to keep().
// SyncClientProgressOf supplies that status from the sync client. The progress object is not owned
// here.
FirstSyncTimer::FirstSyncTimer(std::shared_ptr<SyncDatabase> db, SyncClientProgress* progress, QObject* parent)
    : QObject(parent), _db(std::move(db)), _progress(progress) {}

FirstSyncTimer::~FirstSyncTimer() { stopListening(); }

void FirstSyncTimer::stopListening() {
  QObject::disconnect(_listening);
  QObject::disconnect(_failing);
  // The empty handle is what isListening() and the guards in start() test.
  _listening = {};
  _failing = {};
}

QCoro::Task<void> FirstSyncTimer::start() {
  if (!_db || !_progress || _listening) co_return;
  const std::shared_ptr<SyncDatabase> db = _db;
  QPointer<FirstSyncTimer> self(this);
  try {
    const bool synced = co_await _progress->hasSynced();
    if (!self || synced) co_return;
    const std::optional<qint64> kept = co_await read(db);
    // Checked again because two start() calls can both pass the first guard while waiting; the
    // second would otherwise connect twice and restart the stopwatch.
    if (!self || kept || _listening) co_return;
    _stopwatch.start();
    _listening = connect(_progress, &SyncClientProgress::statusChanged, this, &FirstSyncTimer::onStatus);
    _failing = connect(_progress, &SyncClientProgress::statusFailed, this, [](const QString& message) {
      reportError(message, std::nullopt, QStringLiteral("first sync timer"));
    });
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("first sync timer"));
  }
}

void FirstSyncTimer::onStatus(bool hasSynced) {
  if (!hasSynced || !_listening) return;
  // Done before the time is stored, so further statuses cannot store or signal a second time.
  // 42000 ms is kept as 42.
  stopListening();
  _stopwatch.stop();
  keep(roundedDiv(_stopwatch.elapsedMs(), 1000));
}

QCoro::Task<void> FirstSyncTimer::keep(std::int64_t seconds) {
  const std::shared_ptr<SyncDatabase> db = _db;
  QPointer<FirstSyncTimer> self(this);
  try {
    // The existence test and the insert are one statement, so a value already kept is not
    // replaced.
    const QString sql = QStringLiteral(
        "INSERT INTO measure_state (id, value) SELECT ?1, ?2 "
        "WHERE NOT EXISTS (SELECT 1 FROM measure_state WHERE id = ?1)");
    const QVariantList values{kKey, QString::number(seconds)};
    co_await db->execute(sql, values);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep the first sync time"));
  }
  if (self) Q_EMIT self->kept();
}

// Static and with its own share of the database, so a read under way does not depend on a timer.
QCoro::Task<std::optional<qint64>> FirstSyncTimer::read(std::shared_ptr<SyncDatabase> db) {
  const QString sql = QStringLiteral("SELECT value FROM measure_state WHERE id = ?");
  const QVariantList key{kKey};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, key);
  if (!row) co_return std::nullopt;
  const std::optional<QString> text = row->text(u"value");
  if (!text) co_return std::nullopt;
  bool whole = false;
  const qint64 seconds = text->toLongLong(&whole);
  // Text such as 12.5 fails the conversion and counts as nothing kept.
  if (!whole) co_return std::nullopt;
  co_return seconds;
}

SyncClientProgressOf::SyncClientProgressOf(std::shared_ptr<SyncClient> client, QObject* parent)
    : SyncClientProgress(parent), _client(std::move(client)) {
  connect(_client.get(), &SyncStatusStream::statusChanged, this,
          [this](const SyncClientStatus& status) { Q_EMIT statusChanged(status.hasSynced); });
}

QCoro::Task<bool> SyncClientProgressOf::hasSynced() {
  // The client, not this object, is what the answer needs after the wait.
  const std::shared_ptr<SyncClient> client = _client;
  co_await client->ready();
  co_return client->currentStatus().hasSynced;
}
