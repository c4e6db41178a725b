// The REST fall-back's runs and pages, the last-sync time and the shop's zone.
#include "core/db/connector/cloud_fallback.h"

#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/connector/sync_status_log.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/local_store.h"

using Json = nlohmann::ordered_json;

namespace {

// Changing this id makes the next pull start without a cursor; the first page then written deletes
// the row kept under the former id.
const QString kCursorId = QStringLiteral("cursor-v8");
// Present while a pull that began without a cursor still has pages to come.
const QString kFirstPullId = QStringLiteral("first-pull");
const QString kFallbackSource = QStringLiteral("cloud fallback");

// The storage table of a table that cloud rows may be written to, or none.
std::optional<QString> storageOf(const SyncDatabase& db, const std::string& name) {
  // The name comes from the answer as text. One the schema does not know, or a local-only or
  // insert-only table, gives none, and the callers skip its rows.
  const SyncTable* table = db.schema().find(QString::fromStdString(name));
  if (!table || table->isLocalOnly() || table->isInsertOnly()) return std::nullopt;
  return sqlIdentifier(table->storageTable());
}

// A row without its id, as the JSON text its storage row keeps.
QString dataOf(const Json& row) {
  Json data = row;
  // The storage row has its own id column: {"id":"a","name":"Tea"} is kept as {"name":"Tea"} under
  // the id a.
  data.erase("id");
  return QString::fromStdString(data.dump());
}

// The `contains` check must come before the indexing, because reading a missing key of a const
// JSON object is undefined.
bool hasTextId(const Json& row) { return row.is_object() && row.contains("id") && row["id"].is_string(); }

// A row written here that the till did not have is left for the sync
// client's core to look at when the service next completes a checkpoint:
// it keeps the row (with the service's data) when a bucket holds it and
// deletes it otherwise, so a row the service has since dropped does not stay
// on the till for good. Rows the till had already are not marked: they came
// from the service or from the till's own writes.
const QString kCheckAtNextCheckpoint =
    QStringLiteral("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) VALUES (?, ?)");

// Takes the site's id, then the organisation's. An empty site zone counts as missing and gives way
// to the organisation's. With no FROM on the outer SELECT there is always one row, holding null
// when neither has a zone.
const QString kShopZoneSql = QStringLiteral(
    "SELECT COALESCE(NULLIF((SELECT timezone FROM sites WHERE id = ?), ''), "
    "(SELECT timezone FROM organisation_settings WHERE organisation_id = ?)) AS timezone");

}  // namespace

// A pull exactly kFreshFor old is no longer fresh, and without a pull nothing is.
bool FallbackState::isFresh(Instant now) const { return lastPull && now - *lastPull < kFreshFor; }

bool FallbackState::fresh() const { return isFresh(tillNow()); }

void FallbackStateNotifier::setState(FallbackState state) {
  // An equal state is dropped, so listeners hear only of real changes.
  if (state == _state) return;
  _state = std::move(state);
  Q_EMIT stateChanged(_state);
}

// Sets the timers up without starting them. The first fires once and hands over to the periodic
// one through runNow.
CloudFallback::CloudFallback(ApiClient& api, PosConnector& connector, std::shared_ptr<SyncDatabase> db,
                             TillStore& tillStore, SyncStatusStream& status, QObject* parent)
    : QObject(parent),
      _api(api),
      _connector(connector),
      _db(std::move(db)),
      _tillStore(tillStore),
      _status(status),
      _firstRun(new SeamTimer(this)),
      _periodic(new SeamTimer(this)) {
  _firstRun->setSingleShot(true);
  _firstRun->setInterval(kFirstRunAfter);
  _periodic->setInterval(kInterval);
  connect(_firstRun, &SeamTimer::timeout, this, &CloudFallback::runNow);
  connect(_periodic, &SeamTimer::timeout, this, [this] { tick(); });
}

// The flag is cleared first: tick and pullOnce hold their own copy of the pointer and, finding it
// false after a wait, leave without touching this object.
CloudFallback::~CloudFallback() {
  *_alive = false;
  stop();
}

void CloudFallback::start() {
  // Without this, a second start would overwrite the handle of the earlier subscription, and stop
  // could no longer disconnect it.
  stop();
  _firstRun->start();
  _subscription = connect(&_status, &SyncStatusStream::statusChanged, this, [this](const SyncClientStatus& status) {
    // Qt does not support exceptions leaving a slot, so one thrown here is reported instead.
    try {
      logPowerSyncStatus(status);
      onConnection(status.connected, status.downloadError);
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("sync status"));
    }
  });
}

void CloudFallback::stop() {
  _firstRun->stop();
  _periodic->stop();
  _running = false;
  disconnect(_subscription);
  _downloadErrors = 0;
  _lastDownloadError = nullptr;
  setState(FallbackState{});
}

// Reached from the first timer, or earlier from onConnection; stopping that timer keeps an early
// run from being started a second time.
void CloudFallback::runNow() {
  _firstRun->stop();
  _running = true;
  _periodic->start();
  tick();
}

void CloudFallback::onConnection(bool connected, const std::exception_ptr& downloadError) {
  if (connected) {
    _downloadErrors = 0;
    _lastDownloadError = nullptr;
    return;
  }
  // The same exception pointer means a repeated status, not a new failure: errors A, A, B count as
  // two.
  if (!downloadError || downloadError == _lastDownloadError) return;
  _lastDownloadError = downloadError;
  ++_downloadErrors;
  // An exact match, so only the error that reaches the limit brings a run forward. Later ones
  // leave the pace to the periodic timer until a connection resets the count.
  if (_downloadErrors != kErrorsBeforeRunningAtOnce) return;
  if (_running) {
    tick();
  } else {
    runNow();
  }
}

// One run. While the sync client is connected the fallback only switches itself off; otherwise it
// sends what waits and then pulls page after page. A call made during a run returns at once.
QCoro::Task<> CloudFallback::tick() {
  if (_busy) co_return;
  _busy = true;
  const std::shared_ptr<bool> alive = _alive;
  // Clears the busy flag on every way out, but only while the fallback still exists; its own copy
  // of the pointer keeps the flag readable after that.
  struct Idle {
    CloudFallback* fallback;
    std::shared_ptr<bool> alive;
    ~Idle() {
      if (*alive) fallback->_busy = false;
    }
  } idle{this, alive};

  const SyncClientStatus status = _status.currentStatus();
  if (status.connected) {
    if (state().on) setState(FallbackState{});
    // Being connected is not enough to clear the first-pull mark; a sync must have completed as
    // well.
    if (status.hasSynced) {
      try {
        auto deleting = _db->execute(QStringLiteral("DELETE FROM rest_pull_state WHERE id = ?"), {kFirstPullId});
        co_await deleting;
      } catch (...) {
        reportError(std::current_exception(), currentStack(), QStringLiteral("cloud fallback"));
      }
    }
    co_return;
  }
  const std::optional<QString> authorization = co_await _tillStore.authorization();
  if (!*alive || !authorization) co_return;

  // The previous error is carried over, so it stays visible until a run has succeeded.
  const FallbackState before = state();
  setState(FallbackState{true, before.lastPull, before.error});
  // The failure is carried out of the handler so that the alive check comes before anything is
  // logged or set.
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    // Sending comes first because pullOnce writes no page while the queue holds rows.
    auto uploading = _connector.uploadPending(*_db);
    co_await uploading;
    // Each page stores its own cursor, so a run ended by the page limit is continued by the next
    // one.
    for (int page = 0; page < kMostPagesARun && *alive; ++page) {
      auto pulling = pullOnce();
      if (!co_await pulling) break;
    }
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  if (!*alive) co_return;
  if (failure) {
    logSyncError(kFallbackSource, failure, stack);
    // The last pull's time is kept, so freshness is still measured from the last run that worked.
    setState(FallbackState{true, state().lastPull, friendlyError(failure)});
    co_return;
  }
  setState(FallbackState{true, tillNow(), std::nullopt});
  logSyncRecovered(kFallbackSource);
}

// Fetches the page after the stored cursor and writes it together with the new cursor. True means
// that the page was written and another is waiting.
QCoro::Task<bool> CloudFallback::pullOnce() {
  // The fallback may be destroyed while a page is on its way: nothing of it
  // is touched after a wait once it is gone.
  const std::shared_ptr<bool> alive = _alive;
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<QString> authorization = co_await _tillStore.authorization();
  if (!*alive || !authorization) co_return false;

  // With nothing waiting to be sent, the till's own stock movements have all
  // reached the cloud and come back with the pull.
  QVariantList movements;
  auto queuedCheck = db->getOptional(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1"));
  // The ids are listed before the request goes out, so a movement made while it is under way is
  // not among those deleted below.
  if (!co_await queuedCheck) {
    auto reading = db->getAll(QStringLiteral("SELECT id FROM stock_movements"));
    for (const SqlRow& row : co_await reading) movements << row.value(u"id");
  }
  auto cursorRead = db->getOptional(QStringLiteral("SELECT value FROM rest_pull_state WHERE id = ?"), {kCursorId});
  const std::optional<SqlRow> cursorRow = co_await cursorRead;
  if (!*alive) co_return false;
  const std::optional<QString> cursor = cursorRow ? cursorRow->text(u"value") : std::nullopt;

  ApiGetOptions options;
  if (cursor) options.query.addQueryItem(QStringLiteral("cursor"), *cursor);
  auto call = _api.get(QStringLiteral("/sync/pull"), authorization, std::move(options));
  const Json answer = co_await call;
  if (!*alive) co_return false;
  // Checked before anything is written: the cursor stays where it was, and the next run asks for
  // the same page.
  if (!answer.is_object() || !answer.contains("cursor") || !answer["cursor"].is_string() ||
      !answer.contains("tables") || !answer["tables"].is_object()) {
    throw ApiException(QStringLiteral("internal_error"), QStringLiteral("The sync answer was not understood"));
  }
  const QString nextCursor = QString::fromStdString(answer["cursor"].get<std::string>());
  // A missing `more`, or one that is not true, ends the pull.
  const bool more = answer.contains("more") && answer["more"] == true;

  // Set at the very end of the write, because a page dropped for queued rows also finishes without
  // an error; false then ends the run's loop.
  bool wrote = false;
  auto writePage = [&](WriteContext& tx) -> QCoro::Task<> {
    // A write made while the page was on its way must not be overwritten:
    // the page is asked for again after the upload.
    auto queuedNow = tx.getOptional(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1"));
    if (co_await queuedNow) co_return;
    for (const auto& [name, rows] : answer["tables"].items()) {
      const std::optional<QString> storage = storageOf(*db, name);
      if (!storage || !rows.is_array()) continue;
      for (const Json& row : rows) {
        if (!hasTextId(row)) continue;
        const QString id = QString::fromStdString(row["id"].get<std::string>());
        const QString data = dataOf(row);
        auto finding = tx.getOptional(QStringLiteral("SELECT 1 FROM ") + *storage + QStringLiteral(" WHERE id = ?"),
                                      QVariantList{id});
        const bool exists = static_cast<bool>(co_await finding);
        const QString sql =
            exists ? QStringLiteral("UPDATE ") + *storage + QStringLiteral(" SET data = ? WHERE id = ?")
                   : QStringLiteral("INSERT INTO ") + *storage + QStringLiteral(" (data, id) VALUES (?, ?)");
        auto writingRow = tx.execute(sql, QVariantList{data, id});
        co_await writingRow;
        if (exists) continue;
        auto marking = tx.execute(kCheckAtNextCheckpoint, QVariantList{QString::fromStdString(name), id});
        co_await marking;
      }
    }
    QList<QPair<QString, QVariantList>> steps;
    // Deleted in the page's own transaction, so the pulled rows and the movements that came back
    // with them change over together.
    for (const QVariant& id : movements) {
      steps.append({QStringLiteral("DELETE FROM ps_data__stock_movements WHERE id = ?"), {id}});
    }
    // Rows and cursor are written in one transaction: if a step fails, neither stays and the page
    // is asked for again.
    steps.append({cursor ? QStringLiteral("UPDATE rest_pull_state SET value = ? WHERE id = ?")
                         : QStringLiteral("INSERT INTO rest_pull_state (value, id) VALUES (?, ?)"),
                  {nextCursor, kCursorId}});
    steps.append({QStringLiteral("DELETE FROM rest_pull_state WHERE id NOT IN (?, ?)"), {kCursorId, kFirstPullId}});
    // In a first pull of three pages, the first adds the mark, the second leaves it and the third
    // deletes it. With a single page it is not added at all.
    if (!more) {
      steps.append({QStringLiteral("DELETE FROM rest_pull_state WHERE id = ?"), {kFirstPullId}});
    } else if (!cursor) {
      steps.append({QStringLiteral("INSERT INTO rest_pull_state (value, id) VALUES (?, ?)"),
                    {QStringLiteral("1"), kFirstPullId}});
    }
    for (const auto& [sql, params] : steps) {
      auto step = tx.execute(sql, params);
      co_await step;
    }
    wrote = true;
  };
  auto writing = db->writeTransaction(writePage);
  co_await writing;
  co_return wrote&& more;
}

// Sends at once, without looking at the connection or changing the fallback's state. The answer is
// the failure's text, or none when the upload went through or the till has no authorization.
QCoro::Task<std::optional<QString>> CloudFallback::sendUnsent() {
  auto reading = _tillStore.authorization();
  if (!co_await reading) co_return std::nullopt;
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto uploading = _connector.uploadPending(*_db);
    co_await uploading;
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  if (failure) {
    logSyncError(QStringLiteral("send now"), failure, stack);
    co_return friendlyError(failure);
  }
  logSyncRecovered(QStringLiteral("send now"));
  co_return std::nullopt;
}

// True with no time means connected and not downloading. Otherwise the later time counts: last
// synced at 10:00 and last pulled at 10:05 gives 10:05 and false.
std::pair<std::optional<Instant>, bool> lastSyncOf(const SyncClientStatus& status, const FallbackState& state) {
  if (status.connected && !status.downloading) return {std::nullopt, true};
  std::optional<Instant> time = status.lastSyncedAt;
  if (state.lastPull && (!time || *state.lastPull > *time)) time = state.lastPull;
  return {time, false};
}

// Remembers the latest sync time and answers it. An earlier time, or none, changes nothing and
// only reads what is known.
QCoro::Task<std::optional<Instant>> LastSyncKeeper::note(std::optional<Instant> time) {
  if (!_loaded) {
    const std::optional<LocalDocument> document = co_await _store.readJson(QStringLiteral("last_sync"));
    // Checked again after the wait: an overlapping call may have loaded the document and taken a
    // newer time, which this older reading must not replace.
    if (!_loaded) {
      _loaded = true;
      if (document && document->contains("at") && (*document)["at"].is_string()) {
        _known = parseIso(QString::fromStdString((*document)["at"].get<std::string>()));
        _written = _known;
      }
    }
  }
  if (!time || (_known && *time <= *_known)) co_return _known;
  _known = time;
  // Spares the store a write for each sync, so the stored time may lag behind the known one by
  // less than kWriteEvery.
  if (!_written || *time - *_written >= kWriteEvery) {
    // Noted before the wait, so an overlapping call does not write again for the same interval.
    _written = time;
    const LocalDocument document = {{"at", isoNow(*time).toStdString()}};
    co_await _store.writeJson(QStringLiteral("last_sync"), document);
  }
  co_return _known;
}

// Adds the rows the till lacks and answers how many. Unlike pullOnce it leaves a row that exists
// as it is. All the tables go through one transaction.
QCoro::Task<int> keepSyncedRows(SyncDatabase& db, Json tables) {
  if (!tables.is_object()) co_return 0;
  int kept = 0;
  // The captured locals live in this coroutine's frame, which lasts until the transaction has been
  // awaited.
  auto keep = [&db, &tables, &kept](WriteContext& tx) -> QCoro::Task<> {
    for (const auto& [name, rows] : tables.items()) {
      const std::optional<QString> storage = storageOf(db, name);
      if (!storage || !rows.is_array()) continue;
      for (const Json& row : rows) {
        if (!hasTextId(row)) continue;
        const QString id = QString::fromStdString(row["id"].get<std::string>());
        auto finding = tx.getOptional(QStringLiteral("SELECT 1 FROM ") + *storage + QStringLiteral(" WHERE id = ?"),
                                      QVariantList{id});
        if (co_await finding) continue;
        auto inserting =
            tx.execute(QStringLiteral("INSERT INTO ") + *storage + QStringLiteral(" (data, id) VALUES (?, ?)"),
                       QVariantList{dataOf(row), id});
        co_await inserting;
        auto marking = tx.execute(kCheckAtNextCheckpoint, QVariantList{QString::fromStdString(name), id});
        co_await marking;
        ++kept;
      }
    }
  };
  auto keeping = db.writeTransaction(keep);
  co_await keeping;
  co_return kept;
}

// The subquery picks at most one shop row, so a product with two of them does not double the outer
// row. Both arguments become SQL text as they stand: an alias and an expression, not values.
QString shopRowJoin(const QString& alias, const QString& productExpression) {
  return QStringLiteral("LEFT JOIN site_products ") + alias + QStringLiteral(" ON ") + alias +
         QStringLiteral(".id = (SELECT r.id FROM site_products r WHERE r.product_id = ") + productExpression +
         QStringLiteral(" LIMIT 1)");
}

// Belongs in a query whose alias `c` has a `reason_id`. The comparison gives 1 or 0, so sorting it
// downwards puts an exact id before a row matched by its shared key.
QString reasonRowOf() {
  return QStringLiteral(
      "(SELECT x.id FROM reasons x WHERE x.id = c.reason_id OR x.shared_key = c.reason_id "
      "ORDER BY x.id = c.reason_id DESC LIMIT 1)");
}

// The zone query answers a row even when no zone is known, so a null or empty text counts as none,
// just like no rows.
std::optional<QString> shopZoneOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  const std::optional<QString> zone = rows.front().text(u"timezone");
  if (!zone || zone->isEmpty()) return std::nullopt;
  return zone;
}

// Falls back to the zone in the till's identity. A failure is reported rather than thrown, so the
// caller carries on.
QCoro::Task<> useShopZone(SyncDatabase& db, TillIdentity identity) {
  try {
    auto reading = db.getAll(kShopZoneSql, {identity.site.id, identity.organisationId});
    const SqlRows rows = co_await reading;
    auto using_ = useTimeZone(shopZoneOf(rows).value_or(identity.locale.timezone));
    co_await using_;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("use the shop's time zone"));
  }
}

// Shares its query and parameters with useShopZone, so the watched rows can be read with
// shopZoneOf.
std::unique_ptr<WatchedQuery> watchShopZone(SyncDatabase& db, const TillIdentity& identity) {
  return db.watch(kShopZoneSql, {identity.site.id, identity.organisationId});
}
