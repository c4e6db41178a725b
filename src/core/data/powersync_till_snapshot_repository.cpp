// Reading the upload queue, the refused rows, the last journal row sent and
// the database's size from the till database.
#include "core/data/powersync_till_snapshot_repository.h"

#include "core/db/sync/sync_database.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kWaiting = QStringLiteral(
    "SELECT tx_id,\n"
    "  COUNT(*) AS row_count,\n"
    "  MIN(json_extract(data, '$.data.occurred_at')) AS at,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') IN ('sales', 'sale_returns', 'sale_voids', 'cash_movements', "
    "'shifts', 'held_sales')\n"
    "      THEN json_extract(data, '$.type') END) AS money_type,\n"
    "  GROUP_CONCAT(DISTINCT json_extract(data, '$.type')) AS types,\n"
    "  MAX(COALESCE(json_extract(data, '$.data.receipt_number'), json_extract(data, '$.data.return_number'))) AS "
    "number,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') IN ('sales', 'sale_returns', 'cash_movements')\n"
    "      THEN COALESCE(json_extract(data, '$.data.total_pence'), json_extract(data, '$.data.amount_pence')) END) "
    "AS pence,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') = 'till_transactions' THEN json_extract(data, '$.data.seq') END) "
    "AS seq,\n"
    "  MAX(json_extract(data, '$.data.staff_id')) AS staff_id\n"
    "FROM ps_crud\n"
    "GROUP BY tx_id\n"
    "ORDER BY MIN(id)\n"
    "LIMIT 100\n");
const QString kWaitingCount = QStringLiteral("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud");
const QString kNotAccepted = QStringLiteral(
    "SELECT created_at, table_name, row_id, code, message\n"
    "FROM upload_errors ORDER BY created_at DESC LIMIT 50\n");
const QString kLastSent = QStringLiteral(
    "SELECT MAX(occurred_at) AS at FROM till_transactions\n"
    "WHERE id NOT IN (SELECT json_extract(data, '$.id') FROM ps_crud WHERE json_extract(data, '$.type') = "
    "'till_transactions')\n");
// Kept when the uploaded journal rows are deleted (see last_sent_journal.h).
const QString kLastSentKept = QStringLiteral("SELECT value AS at FROM measure_state WHERE id = 'last_sent_journal_at'");
const QString kDatabaseSize =
    QStringLiteral("SELECT page_count * page_size AS bytes FROM pragma_page_count(), pragma_page_size()");

}  // namespace

PowerSyncTillSnapshotRepository::PowerSyncTillSnapshotRepository(std::shared_ptr<SyncDatabase> db)
    : _db(std::move(db)) {}

// Each read keeps its own hold on the database, so a repository thrown away
// while a read waits leaves nothing dangling.

QCoro::Task<QList<QueuedTransaction>> PowerSyncTillSnapshotRepository::waiting() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kWaiting);
  QList<QueuedTransaction> queued;
  for (const SqlRow& row : rows) {
    QueuedTransaction transaction;
    transaction.at = row.value(u"at");
    transaction.moneyType = row.text(u"money_type").value_or(QString());
    transaction.types = row.text(u"types").value_or(QString());
    transaction.number = row.value(u"number");
    transaction.pence = row.value(u"pence");
    transaction.seq = row.value(u"seq");
    transaction.rows = row.integer(u"row_count").value_or(0);
    transaction.staffId = row.text(u"staff_id");
    queued << std::move(transaction);
  }
  co_return queued;
}

QCoro::Task<qint64> PowerSyncTillSnapshotRepository::waitingCount() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kWaitingCount);
  co_return rows.empty() ? 0 : rows.front().integer(u"n").value_or(0);
}

QCoro::Task<QList<RefusedUpload>> PowerSyncTillSnapshotRepository::refusedUploads() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kNotAccepted);
  QList<RefusedUpload> refused;
  for (const SqlRow& row : rows) {
    refused << RefusedUpload{row.value(u"created_at"), row.value(u"table_name"), row.value(u"row_id"),
                             row.value(u"code"), row.value(u"message")};
  }
  co_return refused;
}

// The uploaded journal rows are deleted from the till, so the query alone
// finds only rows that came down from the cloud; the time kept when rows are
// deleted stands beside it, and the later of the two counts.
QCoro::Task<std::optional<QString>> PowerSyncTillSnapshotRepository::lastSentJournalAt() {
  const std::shared_ptr<SyncDatabase> db = _db;
  std::optional<QString> latest;
  std::optional<Instant> latestTime;
  for (const QString* sql : {&kLastSent, &kLastSentKept}) {
    const SqlRows rows = co_await db->getAll(*sql);
    if (rows.empty()) continue;
    const std::optional<QString> at = rows.front().text(u"at");
    if (!at) continue;
    const std::optional<Instant> time = parseIso(*at);
    if (!latest || (time && (!latestTime || *time > *latestTime))) {
      latest = at;
      latestTime = time;
    }
  }
  co_return latest;
}

QCoro::Task<std::optional<qint64>> PowerSyncTillSnapshotRepository::databaseBytes() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kDatabaseSize);
  co_return rows.empty() ? std::nullopt : rows.front().integer(u"bytes");
}
