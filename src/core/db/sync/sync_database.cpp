// The sync client's database: the writing connection on one worker and the
// reading connection on another, the write lock and transactions on the
// caller's thread, change notices and watched queries.
#include "core/db/sync/sync_database.h"

#include <QPointer>
#include <QScopeGuard>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_core.h"
#include "core/db/sync/sync_storage.h"
#include "core/db/sync/wal_checkpointer.h"

// Everything the writer's thread owns. Only jobs on the writer's worker touch it.
struct SyncWorkerState {
  std::optional<SqlConnection> writer;
  // The writer's key, for a file attached to it.
  std::optional<QString> rawKey;
  std::unique_ptr<WalCheckpointer> checkpointer;
  // Set between a DROP and the delete of the dropped table's rows, so that
  // the authorizer lets the drop go ahead.
  bool dropping = false;
  // Why the BEGIN of the write transaction under way failed, if it did.
  std::exception_ptr beginFailure;

  void forgetChanges() { dropping = false; }
};

namespace {

// Whether the commit of a transaction must reach the disk before the caller
// hears of it. A sale that the customer has been handed a receipt for must
// survive a power cut, so every commit is synced.
const QString kSynchronous = QStringLiteral("PRAGMA synchronous = FULL");

// The tables a committed transaction changed, as the core's update hooks
// saw them (it forgets them as it tells them): a raw table announces its
// table's name; the core's bookkeeping is left out.
QSet<QString> takeChangedTables(SqlConnection& writer) {
  QSet<QString> changed;
  const auto row = writer.queryOptional(QStringLiteral("SELECT powersync_update_hooks('get') AS tables"));
  if (!row) return changed;
  const auto tables =
      nlohmann::json::parse(row->text(u"tables").value_or(QStringLiteral("[]")).toStdString(), nullptr, false);
  if (!tables.is_array()) return changed;
  for (const auto& table : tables) {
    if (!table.is_string()) continue;
    const QString name = QString::fromStdString(table.get<std::string>());
    if (!isBookkeepingTable(name)) changed.insert(changedTableName(name));
  }
  return changed;
}

// A DELETE without WHERE would otherwise empty a table in one step that the
// core's update hook never sees, and watchers of that table would miss the change.
// Answering "ignore" for the delete keeps the rows going one by one; drops
// are let through.
int authorize(void* context, int action, const char* first, const char*, const char*, const char*) {
  auto* state = static_cast<SyncWorkerState*>(context);
  switch (action) {
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_VTABLE:
      state->dropping = true;
      return SQLITE_OK;
    case SQLITE_DELETE:
      if (!first || std::strncmp(first, "sqlite_", 7) == 0) return SQLITE_OK;
      if (state->dropping) {
        state->dropping = false;
        return SQLITE_OK;
      }
      return SQLITE_IGNORE;
    default:
      return SQLITE_OK;
  }
}

void rollbackQuietly(SyncWorkerState& state) {
  try {
    if (state.writer && state.writer->inTransaction()) state.writer->exec(QStringLiteral("ROLLBACK"));
  } catch (...) {
  }
  state.forgetChanges();
}

// Statements that cannot run inside a transaction.
bool runsOutsideTransaction(const QString& sql) {
  static const QRegularExpression outside(QStringLiteral("^\\s*(PRAGMA|VACUUM)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  return outside.match(sql).hasMatch();
}

void openWriter(SyncWorkerState& state, const SyncOpenOptions& options) {
  state.writer.emplace(options.path);
  SqlConnection& writer = *state.writer;
  loadSyncCore(writer);
  applyCipher(writer, options.rawKey);
  state.rawKey = options.rawKey;
  // The first statement that reads the file: a wrong key fails here.
  writer.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
  writer.exec(kSynchronous);
  writer.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
  // A first download writes a whole catalogue in one transaction; a page
  // cache of 64 MiB keeps its index pages from being written out and read
  // back (each read and write of an encrypted page costs a cipher pass).
  writer.exec(QStringLiteral("PRAGMA cache_size = -65536"));
  // The core's own hooks tell which tables each commit changed; it refuses
  // to share the connection with hooks of ours.
  writer.exec(QStringLiteral("SELECT powersync_update_hooks('install')"));
  sqlite3_set_authorizer(writer.handle(), &authorize, &state);

  writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    applySchema(writer, options.schema);
    writer.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    rollbackQuietly(state);
    throw;
  }
  takeChangedTables(writer);
  state.forgetChanges();

  // The log is copied back on a thread of its own once it holds this many pages.
  state.checkpointer = std::make_unique<WalCheckpointer>(options.path, options.rawKey);
  state.checkpointer->watch(writer.handle(), 1000);
}

// Opened once the writer has made the file and its schema; with write-ahead
// logging it reads the last committed state while a write runs.
void openReader(std::optional<SqlConnection>& reader, const SyncOpenOptions& options) {
  reader.emplace(options.path, false);
  loadSyncCore(*reader);
  applyCipher(*reader, options.rawKey);
  reader->exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
  reader->exec(QStringLiteral("PRAGMA query_only = 1"));
  // Searches read thousands of rows, each page decrypted on every cache miss;
  // a till PC can spare 32 MiB to keep the catalogue's pages decrypted.
  reader->exec(QStringLiteral("PRAGMA cache_size = -32768"));
  // The library otherwise plans a statement afresh whenever a value bound to
  // a LIMIT or a LIKE pattern is bound again, so each run of a kept statement
  // such as a search page would be parsed and planned again. The till keeps
  // no index a bound pattern could use, and no statistics.
  if (sqlite3_db_config(reader->handle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr) != SQLITE_OK) {
    throw SqliteError(SQLITE_ERROR, "the reading connection keeps no fixed plans");
  }
}

SqlConnection& openReaderOf(std::optional<SqlConnection>& reader) {
  if (!reader) throw DatabaseClosedError();
  return *reader;
}

QString errorText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
  return QString();
}

// The statements of a write transaction run only inside it: when its BEGIN
// failed, each of them fails with the BEGIN's error.
SqlConnection& transactionWriter(SyncWorkerState& state) {
  if (state.beginFailure) std::rethrow_exception(state.beginFailure);
  return *state.writer;
}

}  // namespace

// ---- WriteContext

QCoro::Task<SqlRows> WriteContext::getAll(QString sql, QVariantList params) {
  if (!_open) throw std::logic_error("the write transaction has ended");
  auto job =
      _db->call<SqlRows>([sql, params](SyncWorkerState& state) { return transactionWriter(state).query(sql, params); });
  co_return co_await job;
}

QCoro::Task<std::optional<SqlRow>> WriteContext::getOptional(QString sql, QVariantList params) {
  if (!_open) throw std::logic_error("the write transaction has ended");
  auto job = _db->call<std::optional<SqlRow>>(
      [sql, params](SyncWorkerState& state) { return transactionWriter(state).queryOptional(sql, params); });
  co_return co_await job;
}

QCoro::Task<SqlRow> WriteContext::get(QString sql, QVariantList params) {
  std::optional<SqlRow> row = co_await getOptional(std::move(sql), std::move(params));
  if (!row) throw NoRowError();
  co_return std::move(*row);
}

QCoro::Task<ExecResult> WriteContext::execute(QString sql, QVariantList params) {
  if (!_open) throw std::logic_error("the write transaction has ended");
  auto job = _db->call<ExecResult>(
      [sql, params](SyncWorkerState& state) { return transactionWriter(state).execute(sql, params); });
  co_return co_await job;
}

QCoro::Task<void> WriteContext::runOnConnection(std::function<void(SqlConnection&)> job) {
  if (!_open) throw std::logic_error("the write transaction has ended");
  auto work = _db->call<bool>([job = std::move(job)](SyncWorkerState& state) {
    job(transactionWriter(state));
    return true;
  });
  co_await work;
}

void WriteContext::runBeforeCommit(std::function<void(SqlConnection&)> job) {
  if (!_open) throw std::logic_error("the write transaction has ended");
  _beforeCommit.push_back(std::move(job));
}

// ---- SyncDatabase

SyncDatabase::SyncDatabase(SyncOpenOptions options)
    : _path(std::move(options.path)),
      _schema(std::move(options.schema)),
      _logger(std::move(options.logger)),
      _state(std::make_unique<SyncWorkerState>()),
      _worker(std::make_unique<DbWorker>()),
      _reader(std::make_unique<std::optional<SqlConnection>>()),
      _readWorker(std::make_unique<DbWorker>()) {}

SyncDatabase::~SyncDatabase() {
  // Jobs still queued run to the end; their answers are dropped with this object.
  _readWorker->stop();
  _worker->stop();
  _reader->reset();
  _state->checkpointer.reset();
  _state->writer.reset();
}

template <typename R>
WorkerCall<R> SyncDatabase::call(std::function<R(SyncWorkerState&)> job) {
  SyncWorkerState* state = _state.get();
  return WorkerCall<R>(*_worker, this, [state, job = std::move(job)] { return job(*state); });
}

template <typename R>
WorkerCall<R> SyncDatabase::read(std::function<R(SqlConnection&)> job) {
  std::optional<SqlConnection>* reader = _reader.get();
  return WorkerCall<R>(*_readWorker, this, [reader, job = std::move(job)] { return job(openReaderOf(*reader)); });
}

QCoro::Task<std::shared_ptr<SyncDatabase>> SyncDatabase::open(SyncOpenOptions options) {
  std::shared_ptr<SyncDatabase> db(new SyncDatabase(options));
  auto opening = db->call<bool>([options](SyncWorkerState& state) {
    try {
      openWriter(state, options);
    } catch (...) {
      state.checkpointer.reset();
      state.writer.reset();
      throw;
    }
    return true;
  });
  std::optional<SqlConnection>* reader = db->_reader.get();
  auto openingReader = WorkerCall<bool>(*db->_readWorker, db.get(), [reader, options] {
    try {
      openReader(*reader, options);
    } catch (...) {
      reader->reset();
      throw;
    }
    return true;
  });
  std::exception_ptr error;
  try {
    co_await opening;
    co_await openingReader;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    db->log(SyncLogRecord::kSevere, QStringLiteral("could not open the database"), error);
    db->_closed = true;
    db->_readWorker->stop();
    db->_worker->stop();
    reader->reset();
    db->_state->checkpointer.reset();
    db->_state->writer.reset();
    std::rethrow_exception(error);
  }
  db->log(SyncLogRecord::kInfo, QStringLiteral("database opened"));
  co_return db;
}

void SyncDatabase::log(int level, const QString& message, std::exception_ptr error) const {
  if (!_logger) return;
  try {
    _logger(SyncLogRecord{level, scrubSecrets(message), std::move(error)});
  } catch (...) {
  }
}

void SyncDatabase::checkOpen() const {
  if (_closed) throw DatabaseClosedError();
}

QCoro::Task<SqlRows> SyncDatabase::getAll(QString sql, QVariantList params) {
  checkOpen();
  auto job = read<SqlRows>([sql, params](SqlConnection& reader) { return reader.query(sql, params); });
  co_return co_await job;
}

QCoro::Task<std::optional<SqlRow>> SyncDatabase::getOptional(QString sql, QVariantList params) {
  checkOpen();
  auto job =
      read<std::optional<SqlRow>>([sql, params](SqlConnection& reader) { return reader.queryOptional(sql, params); });
  co_return co_await job;
}

QCoro::Task<void> SyncDatabase::readOnConnection(std::function<void(SqlConnection&)> job) {
  checkOpen();
  auto work = read<bool>([job = std::move(job)](SqlConnection& reader) {
    job(reader);
    return true;
  });
  co_await work;
}

QCoro::Task<SqlRow> SyncDatabase::get(QString sql, QVariantList params) {
  std::optional<SqlRow> row = co_await getOptional(std::move(sql), std::move(params));
  if (!row) throw NoRowError();
  co_return std::move(*row);
}

namespace {

// Commits the write transaction under way and announces its changes.
void commitOnWorker(SyncWorkerState& state, SyncDatabase* db) {
  try {
    state.writer->exec(QStringLiteral("COMMIT"));
  } catch (...) {
    rollbackQuietly(state);
    throw;
  }
  state.forgetChanges();
  QSet<QString> changed = takeChangedTables(*state.writer);
  if (!changed.isEmpty()) {
    QMetaObject::invokeMethod(
        db, [db, changed] { Q_EMIT db->tablesChanged(changed); }, Qt::QueuedConnection);
  }
}

}  // namespace

QCoro::Task<ExecResult> SyncDatabase::execute(QString sql, QVariantList params) {
  checkOpen();
  WriteLock lock = co_await writeLock();
  checkOpen();
  auto job = call<ExecResult>([sql, params, db = this](SyncWorkerState& state) {
    if (runsOutsideTransaction(sql)) return state.writer->execute(sql, params);
    state.forgetChanges();
    state.writer->exec(QStringLiteral("BEGIN IMMEDIATE"));
    ExecResult result;
    try {
      result = state.writer->execute(sql, params);
    } catch (...) {
      rollbackQuietly(state);
      throw;
    }
    commitOnWorker(state, db);
    return result;
  });
  co_return co_await job;
}

QCoro::Task<void> SyncDatabase::writeWithAttached(QString path, QString schema, std::function<void(SqlConnection&)> job) {
  checkOpen();
  WriteLock lock = co_await writeLock();
  checkOpen();
  auto work = call<bool>([this, path, schema, job = std::move(job)](SyncWorkerState& state) {
    SqlConnection& writer = *state.writer;
    const QString name = sqlIdentifier(schema);
    // An empty key attaches a file without encryption, as this one is then.
    writer.execute(QStringLiteral("ATTACH DATABASE ? AS ") + name + QStringLiteral(" KEY ?"),
                   {path, state.rawKey.value_or(QStringLiteral(""))});
    const auto detach = qScopeGuard([&writer, &name] {
      try {
        writer.exec(QStringLiteral("DETACH DATABASE ") + name);
      } catch (...) {
      }
    });
    state.forgetChanges();
    // Deferred: an immediate BEGIN would take the attached file's write lock too.
    writer.exec(QStringLiteral("BEGIN"));
    try {
      job(writer);
    } catch (...) {
      rollbackQuietly(state);
      throw;
    }
    commitOnWorker(state, this);
    return true;
  });
  co_await work;
}

void SyncDatabase::holdCheckpoints(bool held) {
  SyncWorkerState* state = _state.get();
  _worker->post([state, held] {
    if (state->checkpointer) state->checkpointer->hold(held);
  });
}

void SyncDatabase::beginWrite() {
  SyncWorkerState* state = _state.get();
  const bool queued = _worker->post([state] {
    state->forgetChanges();
    state->beginFailure = nullptr;
    try {
      state->writer->exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
      state->beginFailure = std::current_exception();
    }
  });
  if (!queued) throw DatabaseClosedError();
}

QCoro::Task<void> SyncDatabase::endWrite(bool commit, std::vector<std::function<void(SqlConnection&)>> beforeCommit) {
  if (commit) {
    auto committing = call<bool>([this, jobs = std::move(beforeCommit)](SyncWorkerState& state) {
      try {
        for (const auto& job : jobs) job(transactionWriter(state));
      } catch (...) {
        rollbackQuietly(state);
        state.beginFailure = nullptr;
        throw;
      }
      if (state.beginFailure) std::rethrow_exception(std::exchange(state.beginFailure, nullptr));
      commitOnWorker(state, this);
      return true;
    });
    co_await committing;
    co_return;
  }
  co_await call<bool>([](SyncWorkerState& state) {
    rollbackQuietly(state);
    state.beginFailure = nullptr;
    return true;
  });
}

bool SyncDatabase::LockAwaiter::await_ready() const noexcept {
  if (db->_writeBusy) return false;
  db->_writeBusy = true;
  return true;
}

void SyncDatabase::LockAwaiter::await_suspend(std::coroutine_handle<> handle) { db->_writeWaiters.push_back(handle); }

SyncDatabase::WriteLock::~WriteLock() {
  if (_db) _db->releaseWriteLock();
}

void SyncDatabase::releaseWriteLock() {
  if (_writeWaiters.empty()) {
    _writeBusy = false;
    return;
  }
  // The lock passes straight to the next in line; it resumes from the event
  // loop, not inside the releasing coroutine.
  std::coroutine_handle<> next = _writeWaiters.front();
  _writeWaiters.pop_front();
  QMetaObject::invokeMethod(
      this, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<qint64> SyncDatabase::uploadQueueCount() {
  const SqlRow row = co_await get(QStringLiteral("SELECT count(*) AS n FROM ps_crud"));
  co_return row.integer(u"n").value_or(0);
}

QCoro::Task<std::optional<CrudTransaction>> SyncDatabase::nextCrudTransaction() {
  const SqlRows rows = co_await getAll(QStringLiteral(
      "SELECT id, tx_id, data FROM ps_crud WHERE tx_id = (SELECT tx_id FROM ps_crud ORDER BY id LIMIT 1) "
      "ORDER BY id"));
  if (rows.empty()) co_return std::nullopt;
  CrudTransaction transaction;
  transaction.transactionId = rows.front().integer(u"tx_id").value_or(0);
  for (const SqlRow& row : rows) {
    const auto data = nlohmann::ordered_json::parse(row.text(u"data").value_or(QString()).toStdString());
    CrudEntry entry;
    entry.clientId = row.integer(u"id").value_or(0);
    entry.transactionId = transaction.transactionId;
    entry.op = crudOpFromString(QString::fromStdString(data.value("op", std::string())));
    entry.table = QString::fromStdString(data.value("type", std::string()));
    entry.id = QString::fromStdString(data.value("id", std::string()));
    if (data.contains("data")) entry.data = data.at("data");
    if (data.contains("metadata") && data.at("metadata").is_string()) {
      entry.metadata = QString::fromStdString(data.at("metadata").get<std::string>());
    }
    transaction.crud.push_back(std::move(entry));
  }
  co_return transaction;
}

QCoro::Task<void> SyncDatabase::completeCrudTransaction(CrudTransaction transaction) {
  if (transaction.crud.empty()) co_return;
  QVariantList params{transaction.transactionId, transaction.crud.back().clientId};
  co_await execute(QStringLiteral("DELETE FROM ps_crud WHERE tx_id = ? AND id <= ?"), std::move(params));
}

QCoro::Task<void> SyncDatabase::close() { co_await closeConnections(true); }

QCoro::Task<void> SyncDatabase::closeForDeletion() { co_await closeConnections(false); }

QCoro::Task<void> SyncDatabase::closeConnections(bool copyLogBack) {
  if (_closed) co_return;
  WriteLock lock = co_await writeLock();
  if (_closed) co_return;
  _closed = true;
  // Reads already asked for run first; both connections are closed before
  // this returns, so the caller may remove the file.
  std::optional<SqlConnection>* reader = _reader.get();
  auto closingReader = read<bool>([reader](SqlConnection&) {
    reader->reset();
    return true;
  });
  co_await closingReader;
  _readWorker->stop();
  auto closingWriter = call<bool>([copyLogBack](SyncWorkerState& state) {
    state.checkpointer.reset();
    // The writer closes last, and the last connection to close copies the
    // log back unless told not to.
    if (!copyLogBack && state.writer && state.writer->isOpen()) {
      sqlite3_db_config(state.writer->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    state.writer.reset();
    return true;
  });
  co_await closingWriter;
  _worker->stop();
  Q_EMIT closed();
}

std::unique_ptr<WatchedQuery> SyncDatabase::watch(QString sql, QVariantList params, QStringList tables) {
  checkOpen();
  return std::unique_ptr<WatchedQuery>(new WatchedQuery(this, std::move(sql), std::move(params), std::move(tables)));
}

// ---- WatchedQuery

WatchedQuery::WatchedQuery(SyncDatabase* db, QString sql, QVariantList params, QStringList tables)
    : _db(db), _sql(std::move(sql)), _params(std::move(params)) {
  for (const QString& table : tables) _tables.insert(changedTableName(table));
  connect(db, &SyncDatabase::tablesChanged, this, &WatchedQuery::onTablesChanged);
  refresh(tables.isEmpty());
}

WatchedQuery::~WatchedQuery() { *_alive = false; }

void WatchedQuery::onTablesChanged(const QSet<QString>& changed) {
  if (!_tables.intersects(changed)) return;
  if (_running) {
    _again = true;
    return;
  }
  refresh(false);
}

namespace {

// The tables a query reads, from the cursors its program opens.
QSet<QString> tablesReadBy(SqlConnection& connection, const QString& sql, const QVariantList& params) {
  QVariantList pages;
  for (const SqlRow& step : connection.query(QStringLiteral("EXPLAIN ") + sql, params)) {
    if (step.text(u"opcode") == QLatin1String("OpenRead") && step.integer(u"p3") == 0) {
      pages << step.value(u"p2");
    }
  }
  QSet<QString> tables;
  for (const QVariant& page : pages) {
    const auto row =
        connection.queryOptional(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE rootpage = ?"), {page});
    if (row) tables.insert(changedTableName(row->text(u"tbl_name").value_or(QString())));
  }
  return tables;
}

}  // namespace

QCoro::Task<> WatchedQuery::refresh(bool findTables) {
  const std::shared_ptr<bool> alive = _alive;
  _running = true;
  do {
    _again = false;
    QPointer<SyncDatabase> db = _db;
    if (!db || db->isClosed()) break;
    QString problem;
    try {
      if (findTables) {
        auto finding = db->read<QSet<QString>>(
            [sql = _sql, params = _params](SqlConnection& reader) { return tablesReadBy(reader, sql, params); });
        QSet<QString> tables = co_await finding;
        if (!*alive) co_return;
        _tables = std::move(tables);
        findTables = false;
      }
      auto reading = db->read<SqlRows>(
          [sql = _sql, params = _params](SqlConnection& reader) { return reader.query(sql, params); });
      SqlRows rows = co_await reading;
      if (!*alive) co_return;
      _rows = std::move(rows);
      _hasResult = true;
      Q_EMIT rowsChanged(_rows);
    } catch (...) {
      if (!*alive) co_return;
      problem = errorText(std::current_exception());
      if (db) db->log(SyncLogRecord::kWarning, QStringLiteral("a watched query failed"), std::current_exception());
    }
    if (!problem.isEmpty()) Q_EMIT failed(problem);
  } while (*alive && _again);
  if (*alive) _running = false;
}
