// Keeping downloaded operations per bucket and applying whole checkpoints to
// the storage tables.
#include "bucket_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "sql_connection.h"

namespace {

const QString kBucketTables = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS ps_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL, "
    "checksum INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ps_oplog (row_type TEXT NOT NULL, row_id TEXT NOT NULL, bucket TEXT NOT NULL, "
    "subkey TEXT NOT NULL, op_id INTEGER NOT NULL, data TEXT);"
    "CREATE UNIQUE INDEX IF NOT EXISTS ps_oplog_row ON ps_oplog (row_type, row_id, bucket, subkey);"
    "CREATE TABLE IF NOT EXISTS ps_updated_rows (row_type TEXT NOT NULL, row_id TEXT NOT NULL, "
    "PRIMARY KEY (row_type, row_id)) WITHOUT ROWID;");

const QString kLastSyncedKey = QStringLiteral("last_synced_at");
const QString kWriteCheckpointKey = QStringLiteral("write_checkpoint");
const QString kClientIdKey = QStringLiteral("client_id");

// A statement prepared for one batch of operations, bound straight from the
// parsed bytes: a first download passes a great many rows through here.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : _db(db) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text must stay alive until `run`.
  Statement& text(int index, std::string_view value) {
    check(sqlite3_bind_text64(_statement, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
  }
  Statement& integer(int index, std::int64_t value) {
    check(sqlite3_bind_int64(_statement, index, value));
    return *this;
  }
  void run() {
    int rc;
    while ((rc = sqlite3_step(_statement)) == SQLITE_ROW) {
    }
    sqlite3_reset(_statement);
    if (rc != SQLITE_DONE) throw SqliteError(sqlite3_extended_errcode(_db), sqlite3_errmsg(_db));
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw SqliteError(rc, sqlite3_errmsg(_db));
  }
  sqlite3* _db;
  sqlite3_stmt* _statement = nullptr;
};

// The statements that keep one batch of operations.
struct Stager {
  explicit Stager(sqlite3* db)
      : put(db,
            "INSERT INTO ps_oplog (row_type, row_id, bucket, subkey, op_id, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (row_type, row_id, bucket, subkey) DO UPDATE SET op_id = excluded.op_id, data = "
            "excluded.data"),
        remove(db, "DELETE FROM ps_oplog WHERE row_type = ?1 AND row_id = ?2 AND bucket = ?3 AND subkey = ?4"),
        touch(db, "INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) VALUES (?1, ?2)"),
        touchBucket(db,
                    "INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) "
                    "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?1"),
        clearBucket(db, "DELETE FROM ps_oplog WHERE bucket = ?1"),
        saveBucket(db,
                   "INSERT INTO ps_buckets (name, last_op, checksum) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (name) DO UPDATE SET last_op = excluded.last_op, checksum = excluded.checksum") {}

  Statement put;
  Statement remove;
  Statement touch;
  Statement touchBucket;
  Statement clearBucket;
  Statement saveBucket;
};

void keepOperations(Stager& stager, const BucketData& data, BucketState& state) {
  const std::string bucket = data.bucket.toStdString();
  for (const OplogEntry& op : data.ops) {
    switch (op.op) {
      case OpType::put:
        stager.put.text(1, op.objectType)
            .text(2, op.objectId)
            .text(3, bucket)
            .text(4, op.subkey)
            .integer(5, op.opId)
            .text(6, *op.data)
            .run();
        stager.touch.text(1, op.objectType).text(2, op.objectId).run();
        break;
      case OpType::remove:
        stager.remove.text(1, op.objectType).text(2, op.objectId).text(3, bucket).text(4, op.subkey).run();
        stager.touch.text(1, op.objectType).text(2, op.objectId).run();
        break;
      case OpType::move:
        break;
      case OpType::clear:
        stager.touchBucket.text(1, bucket).run();
        stager.clearBucket.text(1, bucket).run();
        break;
    }
    // A CLEAR stands for everything before it, its checksum included.
    state.checksum = op.op == OpType::clear ? op.checksum : addChecksum(state.checksum, op.checksum);
    state.lastOpId = std::max(state.lastOpId, op.opId);
  }
  if (data.nextAfter) state.lastOpId = std::max(state.lastOpId, *data.nextAfter);
}

std::optional<QString> kvValue(SqlConnection& db, const QString& key) {
  const auto row = db.queryOptional(QStringLiteral("SELECT value FROM ps_kv WHERE key = ?"), {key});
  if (!row) return std::nullopt;
  return row->text(u"value");
}

void setKv(SqlConnection& db, const QString& key, const QString& value) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO ps_kv (key, value) VALUES (?, ?)"), {key, value});
}

// The table of `rowType` that downloads write, or none for a type that is not
// a synced table of the schema: such rows are kept but never written.
const SyncTable* syncedTable(const SyncSchema& schema, const QString& rowType) {
  const SyncTable* table = schema.find(rowType);
  if (!table || table->isLocalOnly() || table->isInsertOnly()) return nullptr;
  return table;
}

void writeTouchedRows(SqlConnection& db, const SyncSchema& schema) {
  const SqlRows types = db.query(QStringLiteral("SELECT DISTINCT row_type FROM ps_updated_rows"));
  for (const SqlRow& row : types) {
    const QString rowType = row.text(u"row_type").value_or(QString());
    const SyncTable* table = syncedTable(schema, rowType);
    if (!table) continue;
    const QString storage = sqlIdentifier(table->storageTable());
    // The row a bucket holds with the latest operation wins; a row that no
    // bucket holds any more leaves the till.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) SELECT row_id, winner FROM ("
                              "SELECT u.row_id AS row_id, (SELECT o.data FROM ps_oplog o WHERE o.row_type = u.row_type "
                              "AND o.row_id = u.row_id ORDER BY o.op_id DESC LIMIT 1) AS winner "
                              "FROM ps_updated_rows u WHERE u.row_type = ?) "
                              "WHERE winner IS NOT NULL AND json_valid(winner) AND json_type(winner) = 'object'")
                   .arg(storage),
               {rowType});
    db.execute(QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT u.row_id FROM ps_updated_rows u "
                              "WHERE u.row_type = ? AND NOT EXISTS (SELECT 1 FROM ps_oplog o "
                              "WHERE o.row_type = u.row_type AND o.row_id = u.row_id))")
                   .arg(storage),
               {rowType});
  }
  db.execute(QStringLiteral("DELETE FROM ps_updated_rows WHERE 1"));
}

}  // namespace

void ensureBucketTables(SqlConnection& db) { db.exec(kBucketTables); }

std::map<QString, BucketState> readBuckets(SqlConnection& db) {
  std::map<QString, BucketState> buckets;
  for (const SqlRow& row : db.query(QStringLiteral("SELECT name, last_op, checksum FROM ps_buckets"))) {
    buckets[row.text(u"name").value_or(QString())] = BucketState{
        row.integer(u"last_op").value_or(0), static_cast<std::uint32_t>(row.integer(u"checksum").value_or(0))};
  }
  return buckets;
}

StagedLines stageLines(SqlConnection& db, const std::vector<QByteArray>& lines, std::size_t from) {
  StagedLines result;
  std::optional<Stager> stager;
  std::map<QString, BucketState> states;
  bool statesRead = false;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const QByteArray& text = lines[i];
    SyncLine line = parseSyncLine(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    ++result.consumed;
    auto* data = std::get_if<BucketData>(&line);
    if (!data) {
      result.stop = std::move(line);
      break;
    }
    if (!statesRead) {
      states = readBuckets(db);
      statesRead = true;
    }
    if (!stager) stager.emplace(db.handle());
    keepOperations(*stager, *data, states[data->bucket]);
    result.operations += data->ops.size();
    const BucketState& state = states[data->bucket];
    const std::string bucket = data->bucket.toStdString();
    stager->saveBucket.text(1, bucket).integer(2, state.lastOpId).integer(3, state.checksum).run();
  }
  return result;
}

QStringList mismatchedBuckets(const std::map<QString, BucketState>& held, const Checkpoint& checkpoint) {
  QStringList mismatched;
  for (const BucketChecksum& bucket : checkpoint.buckets) {
    const auto found = held.find(bucket.bucket);
    const std::uint32_t sum = found == held.end() ? 0 : found->second.checksum;
    if (sum != bucket.checksum) mismatched << bucket.bucket;
  }
  return mismatched;
}

void resetBuckets(SqlConnection& db, const QStringList& buckets) {
  for (const QString& bucket : buckets) {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) "
                              "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?"),
               {bucket});
    db.execute(QStringLiteral("DELETE FROM ps_oplog WHERE bucket = ?"), {bucket});
    db.execute(QStringLiteral("DELETE FROM ps_buckets WHERE name = ?"), {bucket});
  }
}

ApplyOutcome applyCheckpoint(SqlConnection& db, const SyncSchema& schema, const Checkpoint& checkpoint,
                             bool awaitingWriteCheckpoint, const QString& syncedAt) {
  // The till's own writes must not be overwritten by an older state of the
  // cloud: wait until they are sent and the checkpoint covers them.
  if (awaitingWriteCheckpoint) return ApplyOutcome::heldForUploads;
  if (db.queryOptional(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1"))) return ApplyOutcome::heldForUploads;
  const std::int64_t reached = checkpoint.writeCheckpoint.value_or(checkpoint.lastOpId);
  const std::optional<QString> target = kvValue(db, kWriteCheckpointKey);
  if (target && reached < target->toLongLong()) return ApplyOutcome::heldForUploads;

  QStringList gone;
  for (const auto& [name, state] : readBuckets(db)) {
    const bool listed = std::any_of(checkpoint.buckets.begin(), checkpoint.buckets.end(),
                                    [&name](const BucketChecksum& bucket) { return bucket.bucket == name; });
    if (!listed) gone << name;
  }
  resetBuckets(db, gone);
  writeTouchedRows(db, schema);
  if (target) db.execute(QStringLiteral("DELETE FROM ps_kv WHERE key = ?"), {kWriteCheckpointKey});
  setKv(db, kLastSyncedKey, syncedAt);
  return ApplyOutcome::applied;
}

void storeWriteCheckpoint(SqlConnection& db, std::int64_t writeCheckpoint) {
  setKv(db, kWriteCheckpointKey, QString::number(writeCheckpoint));
}

QString clientIdOf(SqlConnection& db, const QString& candidate) {
  if (const std::optional<QString> stored = kvValue(db, kClientIdKey); stored && !stored->isEmpty()) return *stored;
  setKv(db, kClientIdKey, candidate);
  return candidate;
}

std::optional<QString> lastSyncedAtOf(SqlConnection& db) { return kvValue(db, kLastSyncedKey); }

void clearSyncedData(SqlConnection& db) {
  const SqlRows tables = db.query(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ps\\_data\\_\\_%' ESCAPE '\\'"));
  for (const SqlRow& table : tables) {
    db.execute(QStringLiteral("DELETE FROM ") + sqlIdentifier(table.text(u"name").value_or(QString())) +
               QStringLiteral(" WHERE 1"));
  }
  for (const char* bookkeeping : {"ps_crud", "ps_oplog", "ps_buckets", "ps_updated_rows"}) {
    db.execute(QStringLiteral("DELETE FROM %1 WHERE 1").arg(QLatin1String(bookkeeping)));
  }
  db.execute(QStringLiteral("DELETE FROM ps_kv WHERE key IN (?, ?)"), {kLastSyncedKey, kWriteCheckpointKey});
}
