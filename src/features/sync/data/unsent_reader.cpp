// Reading the waiting records out of the upload queue.
#include "features/sync/data/unsent_reader.h"

#include "core/db/sync/sync_database.h"

namespace {

// Newest queue entries first, so beyond 500 the oldest are left out. '$.type' is the table and
// '$.data.type' the row's own kind. Each COALESCE takes the first field present: a sale with
// total_pence shows that, a record without it shows amount_pence. Stock movements are listed only
// when they are waste with no reference_id.
const QString kUnsentSql = QStringLiteral(
    "SELECT json_extract(data, '$.type') AS tbl, "
    "json_extract(data, '$.data.occurred_at') AS occurred_at, "
    "COALESCE(json_extract(data, '$.data.receipt_number'), json_extract(data, '$.data.return_number')) AS number, "
    "COALESCE(json_extract(data, '$.data.total_pence'), json_extract(data, '$.data.amount_pence')) AS pence, "
    "json_extract(data, '$.data.type') AS row_type "
    "FROM ps_crud WHERE json_extract(data, '$.op') = 'PUT' AND ("
    "json_extract(data, '$.type') IN ('sales', 'sale_returns', 'sale_voids', 'cash_movements') OR "
    "(json_extract(data, '$.type') = 'stock_movements' AND json_extract(data, '$.data.type') = 'waste' "
    "AND json_extract(data, '$.data.reference_id') IS NULL)) "
    "ORDER BY id DESC LIMIT 500");

// Nothing for NULL or text that is no number; a fraction is cut towards zero, so 12.9 gives 12.
std::optional<qint64> wholeNumber(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (!ok) return std::nullopt;
  return static_cast<qint64>(number);
}

}  // namespace

// An absent type equals none of the names, so a cash movement without a type, or with an unlisted
// one, falls to the general cash label. Unlisted tables, and stock movements other than waste, end
// at the last line.
QString unsentLabel(const QString& table, const std::optional<QString>& type) {
  if (table == QLatin1String("stock_movements") && type == QLatin1String("waste")) return QStringLiteral("Wastage");
  if (table == QLatin1String("cash_movements")) {
    if (type == QLatin1String("paid_in")) return QStringLiteral("Paid in");
    if (type == QLatin1String("paid_out")) return QStringLiteral("Paid out");
    if (type == QLatin1String("safe_drop")) return QStringLiteral("Safe drop");
    if (type == QLatin1String("float_top_up")) return QStringLiteral("Float top-up");
    if (type == QLatin1String("no_sale")) return QStringLiteral("No sale");
    return QStringLiteral("Cash in or out");
  }
  if (table == QLatin1String("sales")) return QStringLiteral("Sale");
  if (table == QLatin1String("sale_returns")) return QStringLiteral("Refund");
  if (table == QLatin1String("sale_voids")) return QStringLiteral("Void");
  return QStringLiteral("Till record");
}

// Takes a plain reference, so the caller must keep the database alive until the task ends;
// readUnsentOf does that.
QCoro::Task<std::vector<UnsentItem>> readUnsent(SyncDatabase& db) {
  auto reading = db.getAll(kUnsentSql);
  const SqlRows rows = co_await reading;
  std::vector<UnsentItem> items;
  items.reserve(rows.size());
  for (const SqlRow& row : rows) {
    const std::optional<QString> occurred = row.text(u"occurred_at");
    const std::optional<Instant> at = occurred ? parseIso(*occurred) : std::nullopt;
    const QVariant number = row.value(u"number");
    // A record whose time is missing or cannot be parsed is listed with the present shop time
    // instead of being dropped.
    items.push_back(UnsentItem{at ? shopTime(*at) : shopNow(),
                               unsentLabel(row.text(u"tbl").value_or(QString()), row.text(u"row_type")),
                               number.isValid() && !number.isNull() ? std::optional(number.toString()) : std::nullopt,
                               wholeNumber(row.value(u"pence"))});
  }
  co_return items;
}

// A reader that needs no database and finishes at once with an empty list.
UnsentReader emptyUnsentReader() {
  return []() -> QCoro::Task<std::vector<UnsentItem>> { co_return std::vector<UnsentItem>{}; };
}

namespace {

// Holds the database for as long as the read takes.
QCoro::Task<std::vector<UnsentItem>> readUnsentOf(std::shared_ptr<SyncDatabase> db) {
  auto reading = readUnsent(*db);
  co_return co_await reading;
}

}  // namespace

UnsentReader unsentReaderOf(std::shared_ptr<SyncDatabase> db) {
  // Each call hands its own copy of the pointer to the coroutine, so a read under way keeps the
  // database even if the reader itself is destroyed.
  return [db]() { return readUnsentOf(db); };
}
