// Keeping downloaded operations per bucket and applying whole checkpoints to
// the storage tables.
#include "core/db/sync/bucket_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/db/sync/sql_connection.h"

namespace {

// Kept in the database: which bucket holds which row (at which op id), each
// bucket's state as of the last checkpoint applied, and rows that left a
// bucket and may have to leave the till.
const QString kBucketTables = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS ps_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL, "
    "checksum INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ps_oplog (row_type TEXT NOT NULL, row_id TEXT NOT NULL, bucket TEXT NOT NULL, "
    "subkey TEXT NOT NULL, op_id INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS ps_oplog_row ON ps_oplog (row_type, row_id, bucket, subkey);"
    "CREATE TABLE IF NOT EXISTS ps_updated_rows (row_type TEXT NOT NULL, row_id TEXT NOT NULL, "
    "PRIMARY KEY (row_type, row_id)) WITHOUT ROWID;");

// Waiting for their checkpoint, on the writing connection only: each row's
// latest operation per bucket (a null `data` for a REMOVE), and each bucket's
// state counting them (`cleared` when a CLEAR arrived).
const QString kStagingTables = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS ps_stage (row_type TEXT NOT NULL, row_id TEXT NOT NULL, bucket TEXT NOT NULL, "
    "subkey TEXT NOT NULL, op_id INTEGER NOT NULL, data TEXT, PRIMARY KEY (row_type, row_id, bucket, subkey));"
    // Applying looks for the waiting REMOVEs twice; a first download has
    // none, and without this it would read every waiting row to find that out.
    "CREATE INDEX IF NOT EXISTS temp.ps_stage_removed ON ps_stage (row_type, row_id, bucket, subkey) "
    "WHERE data IS NULL;"
    "CREATE TEMP TABLE IF NOT EXISTS ps_stage_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL, "
    "checksum INTEGER NOT NULL, cleared INTEGER NOT NULL);");

const QString kLastSyncedKey = QStringLiteral("last_synced_at");
const QString kWriteCheckpointKey = QStringLiteral("write_checkpoint");
const QString kClientIdKey = QStringLiteral("client_id");

// A statement prepared for one batch of operations, bound straight from the
// parsed bytes: a first download passes a great many rows through here.
class Statement {
 public:
  // If preparing fails, the constructor throws and the destructor does not run, but SQLite leaves
  // `_statement` null then, so nothing is left to finalize.
  Statement(sqlite3* db, const char* sql) : _db(db) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text must stay alive until `run`.
  Statement& text(int index, std::string_view value) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text.
    check(sqlite3_bind_text64(_statement, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
  }
  Statement& integer(int index, std::int64_t value) {
    check(sqlite3_bind_int64(_statement, index, value));
    return *this;
  }
  // Steps to the end and resets even after a failure, so the statement can be bound again. The
  // reset keeps the old bindings, and their text may be gone by the next use, so each use must
  // bind every parameter anew.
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
  // Both inserts overwrite the waiting entry of the same row, bucket and subkey without comparing
  // op ids, so the operation staged last wins. A REMOVE stays as an entry with null `data` instead
  // of being deleted, because `ps_oplog` may still hold the row from an earlier checkpoint and
  // applying has to find it.
  explicit Stager(sqlite3* db)
      : keep(
            db,
            "INSERT INTO temp.ps_stage (row_type, row_id, bucket, subkey, op_id, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (row_type, row_id, bucket, subkey) DO UPDATE SET op_id = excluded.op_id, data = "
            "excluded.data"),
        keepRemove(db,
                   "INSERT INTO temp.ps_stage (row_type, row_id, bucket, subkey, op_id, data) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, NULL) ON CONFLICT (row_type, row_id, bucket, subkey) "
                   "DO UPDATE SET op_id = excluded.op_id, data = NULL"),
        clear(db, "DELETE FROM temp.ps_stage WHERE bucket = ?1"),
        saveBucket(db,
                   "INSERT INTO temp.ps_stage_buckets (name, last_op, checksum, cleared) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (name) DO UPDATE SET last_op = excluded.last_op, checksum = excluded.checksum, "
                   "cleared = excluded.cleared") {}

  Statement keep;
  Statement keepRemove;
  Statement clear;
  Statement saveBucket;
};

struct StagedBucket {
  BucketState state;
  bool cleared = false;
};

// Stages one line's operations and moves the bucket's state along in memory; saving that state is
// left to `stageLines`. The order of the operations matters: a CLEAR drops what was staged before
// it, and a PUT after it stays.
void keepOperations(Stager& stager, const BucketData& data, StagedBucket& bucket) {
  const std::string name = data.bucket.toStdString();
  for (const OplogEntry& op : data.ops) {
    switch (op.op) {
      case OpType::put:
        stager.keep.text(1, op.objectType)
            .text(2, op.objectId)
            .text(3, name)
            .text(4, op.subkey)
            .integer(5, op.opId)
            .text(6, *op.data)
            .run();
        break;
      case OpType::remove:
        stager.keepRemove.text(1, op.objectType)
            .text(2, op.objectId)
            .text(3, name)
            .text(4, op.subkey)
            .integer(5, op.opId)
            .run();
        break;
      case OpType::move:
        // A MOVE stages no row, but its checksum and op id are still counted below, since the
        // checkpoint's sum for the bucket is compared with this one.
        break;
      case OpType::clear:
        // This reaches only the waiting operations. The rows held since earlier checkpoints stay
        // until `writeWaitingRows` sees the `cleared` flag, so the till keeps its data until the
        // checkpoint is applied.
        stager.clear.text(1, name).run();
        bucket.cleared = true;
        break;
    }
    // A CLEAR stands for everything before it, its checksum included.
    bucket.state.checksum = op.op == OpType::clear ? op.checksum : addChecksum(bucket.state.checksum, op.checksum);
    bucket.state.lastOpId = std::max(bucket.state.lastOpId, op.opId);
  }
  // The position can lie past the last operation received: with op ids 4 and 9 and a `nextAfter`
  // of 12, it becomes 12. Taking the maximum keeps it from moving back.
  if (data.nextAfter) bucket.state.lastOpId = std::max(bucket.state.lastOpId, *data.nextAfter);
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

// Dropping the waiting operations is far quicker than deleting them one by
// one; the tables are made again when operations next arrive.
void dropStaging(SqlConnection& db) {
  // Looks in the temp schema first because either table may not exist. Dropping `ps_stage` takes
  // its partial index with it.
  for (const QString& table : {QStringLiteral("ps_stage"), QStringLiteral("ps_stage_buckets")}) {
    if (db.queryOptional(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?"),
                         {table})) {
      db.exec(QStringLiteral("DROP TABLE temp.") + table);
    }
  }
}

// Takes a bucket's rows off the till's books: each may have to leave.
void forgetBucketRows(SqlConnection& db, const QString& bucket) {
  // Must run before the delete below, which removes the entries it reads. Being listed in
  // `ps_updated_rows` does not yet delete a row; that happens only if no other bucket holds it
  // when a checkpoint is applied.
  db.execute(QStringLiteral("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) "
                            "SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?"),
             {bucket});
  db.execute(QStringLiteral("DELETE FROM ps_oplog WHERE bucket = ?"), {bucket});
}

// Brings `ps_oplog` up to date first, then derives the storage tables from it, and clears the
// bookkeeping last. The staging tables must exist, and the whole belongs in one transaction:
// stopping halfway would leave the storage tables and `ps_oplog` disagreeing.
void writeWaitingRows(SqlConnection& db, const SyncSchema& schema) {
  // Buckets that were cleared start again from what followed the CLEAR.
  for (const SqlRow& row : db.query(QStringLiteral("SELECT name FROM temp.ps_stage_buckets WHERE cleared = 1"))) {
    // Has to come before the waiting PUTs enter `ps_oplog`, or the rows that followed the CLEAR
    // would be forgotten along with the old ones.
    forgetBucketRows(db, row.text(u"name").value_or(QString()));
  }
  db.execute(
      QStringLiteral("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) "
                     "SELECT row_type, row_id FROM temp.ps_stage WHERE data IS NULL"));
  db.execute(
      QStringLiteral("DELETE FROM ps_oplog WHERE (row_type, row_id, bucket, subkey) IN "
                     "(SELECT row_type, row_id, bucket, subkey FROM temp.ps_stage WHERE data IS NULL)"));
  // The new op ids must be in place before the storage tables are written, because a waiting
  // version is written only if its op id is the highest for the row. If bucket A has the row
  // waiting at op 8 and bucket B already holds it at op 12, the highest is 12 and A's data is not
  // written.
  db.execute(
      QStringLiteral("INSERT INTO ps_oplog (row_type, row_id, bucket, subkey, op_id) "
                     "SELECT row_type, row_id, bucket, subkey, op_id FROM temp.ps_stage WHERE data IS NOT NULL "
                     "ON CONFLICT (row_type, row_id, bucket, subkey) DO UPDATE SET op_id = excluded.op_id"));

  // Both sources are needed: when a bucket was cleared or dropped and nothing of that type
  // followed, the type appears only in `ps_updated_rows`.
  const SqlRows types =
      db.query(QStringLiteral("SELECT row_type FROM temp.ps_stage UNION SELECT row_type FROM ps_updated_rows"));
  for (const SqlRow& row : types) {
    const QString rowType = row.text(u"row_type").value_or(QString());
    const SyncTable* table = syncedTable(schema, rowType);
    if (!table) continue;
    const QString storage = sqlIdentifier(table->storageTable());
    // The version put with the latest operation of any bucket wins.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) SELECT s.row_id, s.data FROM temp.ps_stage s "
                              "WHERE s.row_type = ? AND s.data IS NOT NULL AND s.op_id = (SELECT max(m.op_id) "
                              "FROM ps_oplog m WHERE m.row_type = s.row_type AND m.row_id = s.row_id) "
                              "AND json_valid(s.data)")
                   .arg(storage),
               {rowType});
    // A row that left bucket A but is still held by bucket B has an entry in `ps_oplog` and stays;
    // it is deleted once the last entry is gone. A row put again in this same checkpoint is kept
    // for the same reason.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT u.row_id FROM ps_updated_rows u "
                              "WHERE u.row_type = ? AND NOT EXISTS (SELECT 1 FROM ps_oplog m "
                              "WHERE m.row_type = u.row_type AND m.row_id = u.row_id))")
                   .arg(storage),
               {rowType});
  }
  // Replaces the state of the buckets that received something; the others keep the state they had.
  db.execute(
      QStringLiteral("INSERT OR REPLACE INTO ps_buckets (name, last_op, checksum) "
                     "SELECT name, last_op, checksum FROM temp.ps_stage_buckets WHERE 1"));
  db.execute(QStringLiteral("DELETE FROM ps_updated_rows WHERE 1"));
  dropStaging(db);
}

}  // namespace

// The staging tables are temporary, so they belong to this connection alone, and waiting
// operations vanish when it closes. `ps_buckets` then still holds the last applied state, from
// which the download can go on.
void ensureBucketTables(SqlConnection& db) {
  db.exec(kBucketTables);
  db.exec(kStagingTables);
}

std::map<QString, BucketState> readBuckets(SqlConnection& db) {
  // The query below names the staging tables, which the last applied checkpoint has dropped.
  db.exec(kStagingTables);
  std::map<QString, BucketState> buckets;
  // A bucket with waiting operations is reported with its staged state instead of its applied one:
  // applied up to op 40 and staged up to 55, it reads 55.
  for (const SqlRow& row :
       db.query(QStringLiteral("SELECT name, last_op, checksum FROM temp.ps_stage_buckets UNION ALL "
                               "SELECT name, last_op, checksum FROM ps_buckets WHERE name NOT IN (SELECT name FROM "
                               "temp.ps_stage_buckets)"))) {
    buckets[row.text(u"name").value_or(QString())] = BucketState{
        row.integer(u"last_op").value_or(0), static_cast<std::uint32_t>(row.integer(u"checksum").value_or(0))};
  }
  return buckets;
}

// Stages data lines until the first line of another kind, which is handed back in `stop` and
// counted as consumed. For data, data, checkpoint, data, `consumed` is 3 and the fourth line is
// left untouched for the caller.
StagedLines stageLines(SqlConnection& db, std::vector<ReadLine>& lines) {
  StagedLines result;
  std::optional<Stager> stager;
  std::map<QString, StagedBucket> buckets;
  // Loads a bucket's state once per batch, preferring the staged one, and then keeps counting in
  // the map. The returned reference stays valid while other buckets are added, because a
  // `std::map` does not move its entries.
  auto bucketOf = [&db, &buckets](const QString& name) -> StagedBucket& {
    const auto found = buckets.find(name);
    if (found != buckets.end()) return found->second;
    StagedBucket bucket;
    const auto row = db.queryOptional(
        QStringLiteral("SELECT last_op, checksum, cleared FROM temp.ps_stage_buckets WHERE name = ?1 UNION ALL "
                       "SELECT last_op, checksum, 0 FROM ps_buckets WHERE name = ?1 LIMIT 1"),
        {name});
    if (row) {
      bucket.state = BucketState{row->integer(u"last_op").value_or(0),
                                 static_cast<std::uint32_t>(row->integer(u"checksum").value_or(0))};
      bucket.cleared = row->integer(u"cleared").value_or(0) != 0;
    }
    return buckets.emplace(name, bucket).first->second;
  };
  for (ReadLine& slot : lines) {
    // An error is raised only when its slot is reached: the lines before it are already staged,
    // and one behind a `stop` line is not seen in this call.
    if (slot.error) std::rethrow_exception(slot.error);
    SyncLine& line = *slot.line;
    ++result.consumed;
    auto* data = std::get_if<BucketData>(&line);
    if (!data) {
      result.stop = std::move(line);
      break;
    }
    // The tables must exist before the statements are prepared and before `bucketOf` queries them.
    // A batch without data lines creates neither.
    if (!stager) {
      db.exec(kStagingTables);
      stager.emplace(db.handle());
    }
    StagedBucket& bucket = bucketOf(data->bucket);
    keepOperations(*stager, *data, bucket);
    result.operations += data->ops.size();
    // The binding does not copy the text, so this string has to outlive `run`.
    const std::string name = data->bucket.toStdString();
    // Saved after every line, so the stored position and checksum match the operations staged so
    // far.
    stager->saveBucket.text(1, name)
        .integer(2, bucket.state.lastOpId)
        .integer(3, bucket.state.checksum)
        .integer(4, bucket.cleared ? 1 : 0)
        .run();
  }
  return result;
}

QStringList mismatchedBuckets(const std::map<QString, BucketState>& held, const Checkpoint& checkpoint) {
  QStringList mismatched;
  for (const BucketChecksum& bucket : checkpoint.buckets) {
    const auto found = held.find(bucket.bucket);
    // A bucket not held counts as checksum 0, so it matches only if the checkpoint expects 0. Held
    // buckets that the checkpoint does not list are not reported here; `applyCheckpoint` drops
    // those.
    const std::uint32_t sum = found == held.end() ? 0 : found->second.checksum;
    if (sum != bucket.checksum) mismatched << bucket.bucket;
  }
  return mismatched;
}

// Forgets the buckets but leaves the storage tables alone. Their rows stay visible until the next
// checkpoint is applied, and those downloaded again by then are not deleted at all.
void resetBuckets(SqlConnection& db, const QStringList& buckets) {
  db.exec(kStagingTables);
  for (const QString& bucket : buckets) {
    forgetBucketRows(db, bucket);
    db.execute(QStringLiteral("DELETE FROM ps_buckets WHERE name = ?"), {bucket});
    db.execute(QStringLiteral("DELETE FROM temp.ps_stage WHERE bucket = ?"), {bucket});
    db.execute(QStringLiteral("DELETE FROM temp.ps_stage_buckets WHERE name = ?"), {bucket});
  }
}

// Checksums are not compared here; that is the work of `mismatchedBuckets`, before this call. A
// held checkpoint changes nothing and leaves the operations waiting, so it can be tried again
// later.
ApplyOutcome applyCheckpoint(SqlConnection& db, const SyncSchema& schema, const Checkpoint& checkpoint,
                             bool awaitingWriteCheckpoint, const QString& syncedAt) {
  // The till's own writes must not be overwritten by an older state of the
  // cloud: wait until they are sent and the checkpoint covers them.
  if (awaitingWriteCheckpoint) return ApplyOutcome::heldForUploads;
  if (db.queryOptional(QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1"))) return ApplyOutcome::heldForUploads;
  // With a stored target of 120, a checkpoint that reached 118 is held and one that reached 120 is
  // applied. Without a write checkpoint of its own, its last op id is compared instead.
  const std::int64_t reached = checkpoint.writeCheckpoint.value_or(checkpoint.lastOpId);
  const std::optional<QString> target = kvValue(db, kWriteCheckpointKey);
  if (target && reached < target->toLongLong()) return ApplyOutcome::heldForUploads;

  QStringList gone;
  for (const auto& [name, state] : readBuckets(db)) {
    const bool listed = std::any_of(checkpoint.buckets.begin(), checkpoint.buckets.end(),
                                    [&name](const BucketChecksum& bucket) { return bucket.bucket == name; });
    if (!listed) gone << name;
  }
  // Comes before `writeWaitingRows`, so that waiting rows of the dropped buckets are not written
  // and the rows they held can be deleted in the same pass.
  resetBuckets(db, gone);
  writeWaitingRows(db, schema);
  // The target has been reached, so later checkpoints need not be measured against it.
  if (target) db.execute(QStringLiteral("DELETE FROM ps_kv WHERE key = ?"), {kWriteCheckpointKey});
  setKv(db, kLastSyncedKey, syncedAt);
  return ApplyOutcome::applied;
}

void storeWriteCheckpoint(SqlConnection& db, std::int64_t writeCheckpoint) {
  setKv(db, kWriteCheckpointKey, QString::number(writeCheckpoint));
}

// The first candidate is stored and returned from then on, whatever later calls offer; an empty
// stored value counts as none.
QString clientIdOf(SqlConnection& db, const QString& candidate) {
  if (const std::optional<QString> stored = kvValue(db, kClientIdKey); stored && !stored->isEmpty()) return *stored;
  setKv(db, kClientIdKey, candidate);
  return candidate;
}

std::optional<QString> lastSyncedAtOf(SqlConnection& db) { return kvValue(db, kLastSyncedKey); }

void clearSyncedData(SqlConnection& db) {
  // An underscore is a wildcard in LIKE, hence the escapes. Reading the names from the database
  // instead of the schema also finds tables whose type the schema no longer has.
  const SqlRows tables = db.query(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ps\\_data\\_\\_%' ESCAPE '\\'"));
  for (const SqlRow& table : tables) {
    db.execute(QStringLiteral("DELETE FROM ") + sqlIdentifier(table.text(u"name").value_or(QString())) +
               QStringLiteral(" WHERE 1"));
  }
  dropStaging(db);
  // Emptying `ps_crud` also discards the till's own writes that were not uploaded yet.
  for (const char* bookkeeping : {"ps_crud", "ps_oplog", "ps_buckets", "ps_updated_rows"}) {
    db.execute(QStringLiteral("DELETE FROM %1 WHERE 1").arg(QLatin1String(bookkeeping)));
  }
  // The client id is not among these keys, so it survives and `clientIdOf` goes on returning it.
  db.execute(QStringLiteral("DELETE FROM ps_kv WHERE key IN (?, ?)"), {kLastSyncedKey, kWriteCheckpointKey});
}
