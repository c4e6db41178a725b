// The statements of one write transaction, with its writes held back and sent
// to the database worker together with the next read (or at `flush`), so that
// a step writing many rows costs one trip to the worker instead of one per
// row. Reads still see every write made before them.
//
// Only for writes whose outcome the caller does not read: `execute` answers
// before the statement has run, with no rows affected and no row id, and a
// statement that fails makes the next read, the flush or the commit fail (the
// transaction is rolled back either way). The caller must `flush` or
// `finish` before the transaction's function ends; writes still held when
// this is destroyed are dropped with the transaction they belonged to.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/db/sync/sql_context.h"

class SqlConnection;
class WriteContext;

class BatchedWrites final : public SqlContext {
 public:
  explicit BatchedWrites(WriteContext& tx) : _tx(tx) {}
  BatchedWrites(const BatchedWrites&) = delete;
  BatchedWrites& operator=(const BatchedWrites&) = delete;

  QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) override;
  QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) override;
  QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) override;
  // Holds the write back; see above for what the answer means.
  QCoro::Task<ExecResult> execute(QString sql, QVariantList params = {}) override;

  // Sends the held writes and then runs `job` on the transaction's connection,
  // in one trip to the worker. `job` runs on the worker thread: it may touch
  // only the connection and what it owns.
  QCoro::Task<void> run(std::function<void(SqlConnection&)> job);
  // Sends the held writes.
  QCoro::Task<void> flush();
  // Hands the held writes to the commit, to run just before it in its own
  // trip to the worker; for the last writes of a transaction that reads
  // nothing after them. One of them failing fails the commit.
  void finish();

  [[nodiscard]] std::size_t heldWrites() const { return _held.size(); }

 private:
  WriteContext& _tx;
  std::vector<std::pair<QString, QVariantList>> _held;
};
