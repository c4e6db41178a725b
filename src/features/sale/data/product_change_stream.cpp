/*
 * Turns database table changes and the start of scheduled prices into one changed() signal. A
 * table change starts a single-shot throttle, whose end emits the signal and calls arm(); arm()
 * reads the next start and sets a timer that calls arm() again. The generation counter lets a
 * newer arm() or a cancel() retire one still waiting for its read, and the shared alive flag tells
 * code resuming after an emit or an await whether the object still exists. cancel() lets go of the
 * database, so a later listen() reports failure.
 */
#include "features/sale/data/product_change_stream.h"

#include <QVariantList>

#include <algorithm>

#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

ProductChangeStream::ProductChangeStream(std::shared_ptr<SyncDatabase> db,
                                         std::function<std::optional<QString>()> siteId, std::function<Instant()> now,
                                         QObject* parent)
    : QObject(parent),
      _db(std::move(db)),
      _siteId(std::move(siteId)),
      _now(std::move(now)),
      _throttle(new SeamTimer(this)),
      _timer(new SeamTimer(this)) {
  for (const QString& table : PowerSyncCatalogueRepository::productTableNames()) _tables.insert(table);
  _throttle->setSingleShot(true);
  _throttle->setInterval(kThrottle);
  _timer->setSingleShot(true);
  connect(_throttle, &SeamTimer::timeout, this, &ProductChangeStream::onThrottleEnd);
  connect(_timer, &SeamTimer::timeout, this, [this] { arm(); });
}

ProductChangeStream::~ProductChangeStream() {
  *_alive = false;
  cancel();
}

void ProductChangeStream::listen() {
  if (_listening) return;
  _listening = true;
  if (_db && !_db->isClosed()) {
    _subscription = connect(_db.get(), &SyncDatabase::tablesChanged, this, &ProductChangeStream::onTablesChanged);
    _closing = connect(_db.get(), &SyncDatabase::closed, this, &ProductChangeStream::onDatabaseClosed);
  } else {
    // A listener may delete this object while failed() is being emitted, so the flag is copied
    // first and read before any member is touched again.
    const std::shared_ptr<bool> alive = _alive;
    onDatabaseClosed();
    if (!*alive) return;
  }
  arm();
}

void ProductChangeStream::cancel() {
  _listening = false;
  // Moves the generation on, so an arm() suspended at its read finds a different number when it
  // resumes and sets no timer.
  ++_generation;
  _timer->stop();
  _throttle->stop();
  disconnect(_subscription);
  disconnect(_closing);
  // A stream let go through the event loop holds the database no longer than needed.
  _db.reset();
}

void ProductChangeStream::onTablesChanged(const QSet<QString>& tables) {
  if (!_listening || !_tables.intersects(tables)) return;
  // Changes that arrive while the throttle runs are told with the one at its end.
  if (!_throttle->isActive()) _throttle->start();
}

void ProductChangeStream::onDatabaseClosed() {
  if (!_listening) return;
  Q_EMIT failed(std::make_exception_ptr(DatabaseClosedError()));
}

void ProductChangeStream::onThrottleEnd() {
  if (!_listening) return;
  const std::shared_ptr<bool> alive = _alive;
  Q_EMIT changed();
  if (*alive) arm();
}

QCoro::Task<void> ProductChangeStream::arm() {
  const std::shared_ptr<bool> alive = _alive;
  // Each call takes a new number, so of several overlapping calls only the latest gets to set the
  // timer.
  const quint64 generation = ++_generation;
  _timer->stop();
  if (!_listening) co_return;
  const Instant now = _now();
  // nextStart looks only for starts after now, so a start that has just passed would not be found
  // again; the remembered one is what reveals it.
  if (_awaitedStart && now >= *_awaitedStart) {
    // A scheduled price has started, so prices may have changed.
    _awaitedStart.reset();
    Q_EMIT changed();
    if (!*alive || !_listening || _generation != generation) co_return;
  }
  std::optional<Instant> next;
  try {
    next = co_await nextStart(now);
  } catch (...) {
    if (!*alive) co_return;
    reportError(std::current_exception(), currentStack(), QStringLiteral("scheduled prices"));
    next = now + kLongestWait;
  }
  if (!*alive || _generation != generation || !_listening) co_return;
  _awaitedStart = next;
  if (!next) co_return;
  // Rounding up keeps the timer from firing just before the start. A start 95 s ahead is reached
  // in waits of 30, 30, 30 and 5 s.
  const Millis wait = std::clamp(std::chrono::ceil<Millis>(*next - now), Millis(0), kLongestWait);
  _timer->start(wait);
}

QCoro::Task<std::optional<Instant>> ProductChangeStream::nextStart(Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return std::nullopt;
  const std::optional<QString> site = _siteId();
  const QString sql = QStringLiteral(
      "SELECT starts_at FROM scheduled_prices "
      "WHERE applied_at IS NULL AND cancelled_at IS NULL AND price_pence IS NOT NULL "
      "AND (?1 IS NULL OR site_id = ?1) AND julianday(starts_at) > julianday(?2) "
      "ORDER BY julianday(starts_at) LIMIT 1");
  // A null site makes the ?1 test true for every row, so starts of all shops are considered.
  const QVariantList params{site ? QVariant(*site) : QVariant(), isoNow(now)};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return std::nullopt;
  const std::optional<QString> startsAt = row->text(u"starts_at");
  co_return startsAt ? parseIso(*startsAt) : std::nullopt;
}
