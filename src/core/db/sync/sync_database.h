// Our sync client's local database: one till database file, opened with its
// key and its schema, whose SQLite work runs behind an asynchronous API on two
// worker threads: one for the writing connection (every write, the sync
// core's applies) and one for the reading connection, so that a look-up
// never queues behind a long write. Write transactions run one at a time; each
// write through a synced table's view is queued for upload in "ps_crud";
// watched queries run again when a table they read changes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/sync/crud_entry.h"
#include "core/db/sync/db_worker.h"
#include "core/db/sync/sql_context.h"
#include "core/db/sync/sync_logger.h"
#include "core/db/sync/sync_schema.h"

class SqlConnection;
class SyncDatabase;
class WatchedQuery;
struct SyncWorkerState;

struct SyncOpenOptions {
  QString path;
  // The key as the raw-key literal x'…'; none opens the file without a key.
  std::optional<QString> rawKey;
  SyncSchema schema;
  SyncLogger logger;
};

// The statements of one write transaction. Valid only until the transaction's
// function completes.
class WriteContext final : public SqlContext {
 public:
  QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) override;
  QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) override;
  QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) override;
  QCoro::Task<ExecResult> execute(QString sql, QVariantList params = {}) override;
  // Runs `job` on the database worker with the transaction's connection, for
  // bulk work that would otherwise take one worker call per statement.
  QCoro::Task<void> runOnConnection(std::function<void(SqlConnection&)> job);
  // Runs `job` with the transaction's connection just before the commit, in
  // the commit's own trip to the worker, for writes whose outcome the
  // transaction does not read. If it throws, nothing is committed and the
  // error reaches the transaction's caller. Jobs run in the order given.
  void runBeforeCommit(std::function<void(SqlConnection&)> job);

 private:
  friend class SyncDatabase;
  explicit WriteContext(SyncDatabase* db) : _db(db) {}
  SyncDatabase* _db;
  bool _open = true;
  std::vector<std::function<void(SqlConnection&)>> _beforeCommit;
};

class SyncDatabase final : public QObject, public SqlContext {
  Q_OBJECT
 public:
  // Opens the file, applies the cipher settings and the key, switches it to
  // write-ahead logging and brings it in line with the schema in one write
  // transaction. Fails (SqliteError) when the key does not open the file.
  static QCoro::Task<std::shared_ptr<SyncDatabase>> open(SyncOpenOptions options);
  ~SyncDatabase() override;

  [[nodiscard]] const QString& path() const { return _path; }
  [[nodiscard]] const SyncSchema& schema() const { return _schema; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // Reads see committed data only, and run beside a write under way rather
  // than after it; `execute` is a write transaction of its own.
  QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) override;
  QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) override;
  QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) override;
  QCoro::Task<ExecResult> execute(QString sql, QVariantList params = {}) override;
  // Runs `job` on the reading worker with its connection, for a read of many
  // statements that would otherwise take one trip to the worker each. `job`
  // runs on the worker thread: it may touch only the connection and what its
  // caller leaves alone until it ends. Each statement reads committed data
  // as `getAll` does.
  QCoro::Task<void> readOnConnection(std::function<void(SqlConnection&)> job);

  // Runs `fn(WriteContext&)` (a coroutine) inside one write transaction:
  // committed when it completes, rolled back when it throws (the exception
  // then reaches the caller). Transactions run one at a time, in the order
  // asked for; never start one from inside another.
  //
  // Capture by reference in the lambda: GCC 12 destroys the by-value captures
  // of a lambda that is a temporary inside a co_await expression twice. The
  // same holds for every lambda written inside a co_await expression, which is
  // why this client builds its worker calls as named values first.
  template <typename Fn>
  auto writeTransaction(Fn fn) -> std::invoke_result_t<Fn, WriteContext&>;

  // While held, the write-ahead log is copied back into the file only once
  // it holds 256 MiB rather than 4 MiB: a first download writes the same
  // pages again and again, and one copy after it costs far less than a copy
  // of every version on the way. Released, a copy is asked for. Commits
  // reach the disk as ever (in the log), so nothing is less durable.
  void holdCheckpoints(bool held);

  // Runs `job` on the writing connection in one write transaction, with the
  // database file at `path` attached as `schema` under this database's own
  // key, so that the engine copies rows from one file to the other without
  // them passing through the caller. Only this database's write lock is
  // taken: the attached file is read as of its last commit, its own writers
  // never wait. It is detached again whether the job worked or not.
  QCoro::Task<void> writeWithAttached(QString path, QString schema, std::function<void(SqlConnection&)> job);

  // A query that runs now and again after every committed transaction that
  // changed one of the tables it reads (found from the query itself unless
  // `tables` names them).
  std::unique_ptr<WatchedQuery> watch(QString sql, QVariantList params = {}, QStringList tables = {});

  // The upload queue.
  QCoro::Task<qint64> uploadQueueCount();
  // The oldest queued write transaction, or none when the queue is empty.
  QCoro::Task<std::optional<CrudTransaction>> nextCrudTransaction();
  // Removes an uploaded transaction's writes from the queue.
  QCoro::Task<void> completeCrudTransaction(CrudTransaction transaction);

  // Hands a record to the database's logger, as the sync client's own notes
  // (the client core's warnings) are kept with the database's.
  void logNote(int level, const QString& message) const { log(level, message); }

  // Waits for the write running now and the reads already asked for, closes
  // both connections and ends both workers.
  QCoro::Task<void> close();
  // As `close`, for a file its caller deletes straight after: the
  // write-ahead log is left as it is rather than copied back into the file
  // on the way out (every page of it decrypted, encrypted and written again).
  QCoro::Task<void> closeForDeletion();

 signals:
  // Once per committed transaction that changed tables, with the names of the
  // tables changed (a storage table announces its table's name).
  void tablesChanged(const QSet<QString>& tables);
  // The database has closed: no change is announced after this.
  void closed();

 private:
  friend class WriteContext;
  friend class WatchedQuery;

  SyncDatabase(SyncOpenOptions options);

  // A job on the writer's thread.
  template <typename R>
  WorkerCall<R> call(std::function<R(SyncWorkerState&)> job);
  // A job on the reader's thread, with the reading connection.
  template <typename R>
  WorkerCall<R> read(std::function<R(SqlConnection&)> job);

  // The write lock, handed on in the order asked for.
  class WriteLock {
   public:
    explicit WriteLock(SyncDatabase* db) : _db(db) {}
    WriteLock(WriteLock&& other) noexcept : _db(std::exchange(other._db, nullptr)) {}
    WriteLock(const WriteLock&) = delete;
    ~WriteLock();

   private:
    SyncDatabase* _db;
  };
  struct LockAwaiter {
    SyncDatabase* db;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    WriteLock await_resume() const noexcept { return WriteLock(db); }
  };
  LockAwaiter writeLock() { return LockAwaiter{this}; }
  void releaseWriteLock();

  // Sends the BEGIN ahead of the transaction's first statement without
  // waiting for its answer: the worker runs it first, and a BEGIN that fails
  // fails that statement (and every one after it) instead.
  void beginWrite();
  QCoro::Task<void> endWrite(bool commit, std::vector<std::function<void(SqlConnection&)>> beforeCommit = {});
  QCoro::Task<void> closeConnections(bool copyLogBack);
  void checkOpen() const;
  void log(int level, const QString& message, std::exception_ptr error = {}) const;

  QString _path;
  SyncSchema _schema;
  SyncLogger _logger;
  std::unique_ptr<SyncWorkerState> _state;  // touched only on the writer's worker
  std::unique_ptr<DbWorker> _worker;
  std::unique_ptr<std::optional<SqlConnection>> _reader;  // touched only on the reader's worker
  std::unique_ptr<DbWorker> _readWorker;
  bool _writeBusy = false;
  std::deque<std::coroutine_handle<>> _writeWaiters;
  bool _closed = false;
};

// A query kept up to date: `rowsChanged` after the first run and after each
// later run; `failed` when a run fails (the watch goes on).
class WatchedQuery final : public QObject {
  Q_OBJECT
 public:
  ~WatchedQuery() override;

  [[nodiscard]] bool hasResult() const { return _hasResult; }
  [[nodiscard]] const SqlRows& rows() const { return _rows; }
  // The tables whose changes make the query run again.
  [[nodiscard]] const QSet<QString>& tables() const { return _tables; }

 signals:
  void rowsChanged(const SqlRows& rows);
  void failed(const QString& message);

 private:
  friend class SyncDatabase;
  WatchedQuery(SyncDatabase* db, QString sql, QVariantList params, QStringList tables);
  void onTablesChanged(const QSet<QString>& changed);
  QCoro::Task<> refresh(bool findTables);

  QPointer<SyncDatabase> _db;
  QString _sql;
  QVariantList _params;
  QSet<QString> _tables;
  SqlRows _rows;
  bool _hasResult = false;
  bool _running = false;
  bool _again = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

template <typename Fn>
auto SyncDatabase::writeTransaction(Fn fn) -> std::invoke_result_t<Fn, WriteContext&> {
  using T = typename std::invoke_result_t<Fn, WriteContext&>::value_type;
  checkOpen();
  WriteLock lock = co_await writeLock();
  checkOpen();
  beginWrite();
  WriteContext context(this);
  // A transaction's answer, or nothing for one that answers nothing.
  using Result = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Result> result;
  std::exception_ptr failure;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await fn(context);
      result.emplace();
    } else {
      result.emplace(co_await fn(context));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  context._open = false;
  auto ending = endWrite(!failure, std::move(context._beforeCommit));
  co_await ending;
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<T>) co_return std::move(*result);
}
