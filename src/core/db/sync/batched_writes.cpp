/*
 * Queues a transaction's writes in `_held` and runs them in order on the worker ahead of whatever
 * needs the connection next. Reads and `flush` all go through `run`, which empties the queue into
 * a job and waits for it, while `finish` leaves the queue to the commit instead.
 */
#include "core/db/sync/batched_writes.h"

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"

QCoro::Task<void> BatchedWrites::run(std::function<void(SqlConnection&)> job) {
  // The held writes move into the job, which owns them on the worker.
  std::vector<std::pair<QString, QVariantList>> writes = std::exchange(_held, {});
  // The writes run before `job` on the same connection, so a read sees them; a write that throws
  // keeps `job` from running.
  auto work = [writes = std::move(writes), job = std::move(job)](SqlConnection& connection) {
    for (const auto& [sql, params] : writes) connection.execute(sql, params);
    if (job) job(connection);
  };
  auto running = _tx.runOnConnection(std::move(work));
  co_await running;
}

QCoro::Task<void> BatchedWrites::flush() {
  if (_held.empty()) co_return;
  auto running = run({});
  co_await running;
}

void BatchedWrites::finish() {
  if (_held.empty()) return;
  // The exchange leaves `_held` empty, so a later `flush` does not send the same writes twice.
  std::vector<std::pair<QString, QVariantList>> writes = std::exchange(_held, {});
  _tx.runBeforeCommit([writes = std::move(writes)](SqlConnection& connection) {
    for (const auto& [sql, params] : writes) connection.execute(sql, params);
  });
}

QCoro::Task<SqlRows> BatchedWrites::getAll(QString sql, QVariantList params) {
  // Shared by this coroutine and the job: the worker fills it, and it is moved out only after the
  // wait.
  auto rows = std::make_shared<SqlRows>();
  auto running = run([rows, sql = std::move(sql), params = std::move(params)](SqlConnection& connection) {
    *rows = connection.query(sql, params);
  });
  co_await running;
  co_return std::move(*rows);
}

QCoro::Task<std::optional<SqlRow>> BatchedWrites::getOptional(QString sql, QVariantList params) {
  auto row = std::make_shared<std::optional<SqlRow>>();
  auto running = run([row, sql = std::move(sql), params = std::move(params)](SqlConnection& connection) {
    *row = connection.queryOptional(sql, params);
  });
  co_await running;
  co_return std::move(*row);
}

QCoro::Task<SqlRow> BatchedWrites::get(QString sql, QVariantList params) {
  std::optional<SqlRow> row = co_await getOptional(std::move(sql), std::move(params));
  if (!row) throw NoRowError();
  co_return std::move(*row);
}

QCoro::Task<ExecResult> BatchedWrites::execute(QString sql, QVariantList params) {
  _held.emplace_back(std::move(sql), std::move(params));
  co_return ExecResult{};
}
