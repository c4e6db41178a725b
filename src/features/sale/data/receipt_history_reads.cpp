/*
 * Reads a till's receipt history: sales and refunds through the shared reader, wastage and cash
 * slips straight from their tables. Each public read first takes the till id from the enrolled
 * identity, so an unenrolled till throws before any query. The private helpers fetch rows from a
 * given time on, and historyOf merges the kinds into one list that the callers treat as oldest
 * first. A row lacking a required value throws BrokenSaleRow, which fails the whole read instead
 * of dropping the row.
 */
#include "features/sale/data/receipt_history_reads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/db/connector/sync_log.h"
#include "keelson/format/shop_time.h"

namespace {

// These filters each bind the till id as their first argument. The refund form carries the r.
// prefix that the reader's refund query goes by, so the two cannot be swapped.
const QString kThisTill = QStringLiteral("till_id = ?");
const QString kThisTillRefunds = QStringLiteral("r.till_id = ?");
// receipt_seq settles the order of sales stored with the same time.
const QString kOldestFirst = QStringLiteral("julianday(occurred_at), receipt_seq");

// The error names the table and column, such as wastage_slips.id, so a broken row can be traced.
// Empty text passes; only null is refused.
QString requiredText(const SqlRow& row, const char* table, QStringView column) {
  std::optional<QString> value = row.text(column);
  if (!value) throw BrokenSaleRow(QStringLiteral("%1.%2 is missing").arg(QLatin1String(table), column).toStdString());
  return *value;
}

Instant requiredTime(const SqlRow& row, const char* table) {
  std::optional<Instant> time = parseIso(requiredText(row, table, u"occurred_at"));
  if (!time) throw BrokenSaleRow(QStringLiteral("%1.occurred_at is no time").arg(QLatin1String(table)).toStdString());
  return *time;
}

// Trimmed, and none when blank.
std::optional<QString> trimmed(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

QList<WastageSlipLine> wastageLinesFromJson(const std::optional<QString>& text) {
  // No text at all means a slip without lines, while text that is present but is not a JSON array
  // is an error.
  if (!text) return {};
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray())
    throw BrokenSaleRow("wastage_slips.lines is no JSON list");
  QList<WastageSlipLine> lines;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject object = value.toObject();
    // A list element that is not an object becomes an empty one in toObject, so it fails this
    // check as well.
    if (!object.value(QStringLiteral("milli")).isDouble() || !object.value(QStringLiteral("name")).isString())
      throw BrokenSaleRow("wastage_slips.lines holds a line without milli or name");
    // A missing or non-numeric price stays absent instead of becoming 0, so an unknown cost is not
    // mistaken for a free item. Fractions are cut off: 129.9 gives 129.
    const auto pence = [&object](const QString& key) -> std::optional<std::int64_t> {
      const QJsonValue v = object.value(key);
      if (!v.isDouble()) return std::nullopt;
      return static_cast<std::int64_t>(v.toDouble());
    };
    lines << WastageSlipLine{static_cast<std::int64_t>(object.value(QStringLiteral("milli")).toDouble()),
                             object.value(QStringLiteral("name")).toString(),
                             object.value(QStringLiteral("reason")).toString(), pence(QStringLiteral("costPence")),
                             pence(QStringLiteral("sellingPence"))};
  }
  return lines;
}

WastageSlipRecord wastageFromRow(const SqlRow& row) {
  WastageSlipRecord slip;
  slip.id = requiredText(row, "wastage_slips", u"id");
  slip.number = static_cast<int>(row.integer(u"number").value_or(0));
  slip.slipNumber = requiredText(row, "wastage_slips", u"slip_number");
  slip.at = requiredTime(row, "wastage_slips");
  slip.staffId = requiredText(row, "wastage_slips", u"staff_id");
  slip.approvedBy = trimmed(row.text(u"approved_by"));
  slip.lines = wastageLinesFromJson(row.text(u"lines"));
  return slip;
}

CashSlipRecord cashSlipFromRow(const SqlRow& row) {
  const QString code = requiredText(row, "cash_movements", u"type");
  const std::optional<CashMovementType> type = cashMovementTypeFromText(code);
  // A type this code does not know is refused, because the note's wording depends on it.
  if (!type) throw BrokenSaleRow(QStringLiteral("unknown cash movement type %1").arg(code).toStdString());
  CashSlipRecord slip;
  slip.type = *type;
  slip.amountPence = row.integer(u"amount_pence").value_or(0);
  slip.at = requiredTime(row, "cash_movements");
  slip.shiftId = requiredText(row, "cash_movements", u"shift_id");
  slip.staffId = requiredText(row, "cash_movements", u"staff_id");
  slip.approvedBy = trimmed(row.text(u"approved_by"));
  // picked is not a column of cash_movements but the alias that _cashSlipsSince gives to the
  // expense category's or reason's name. A query without that alias cannot feed this function.
  slip.note = cashSlipNote(*type, row.text(u"picked"), !row.isNull(u"supplier_id"), row.text(u"reason"),
                           row.text(u"reference"));
  slip.slipNumber = trimmed(row.text(u"slip_number"));
  return slip;
}

}  // namespace

// Joins up to three parts with a middle dot, skipping blank ones. A paid-out slip with picked name
// "Milk", reason "Tea round" and reference "7" reads "Milk · Tea round · Reference 7". A safe drop
// with the stock reason and reference "12" reads just "Can number 12". With no parts left the note
// is absent, not empty.
std::optional<QString> cashSlipNote(CashMovementType type, const std::optional<QString>& picked, bool hasSupplier,
                                    const std::optional<QString>& reason, const std::optional<QString>& reference) {
  QStringList parts;
  // When the movement names a supplier, the picked name is left out of the note.
  if (!hasSupplier) {
    if (auto name = trimmed(picked)) parts << *name;
  }
  if (auto text = trimmed(reason)) {
    // A safe drop given no reason is stored with this one; it says nothing.
    if (!(type == CashMovementType::safeDrop && *text == QStringLiteral("Safe drop deposit"))) parts << *text;
  }
  if (auto ref = trimmed(reference)) {
    const QString label =
        type == CashMovementType::safeDrop ? QStringLiteral("Can number") : QStringLiteral("Reference");
    parts << label + QLatin1Char(' ') + *ref;
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

ReceiptHistoryReads::ReceiptHistoryReads(std::shared_ptr<SqlContext> db, SaleReadBack& reader, IdentityReader identity)
    : _db(std::move(db)), _reader(reader), _identity(std::move(identity)) {}

TillIdentity ReceiptHistoryReads::enrolledIdentity() const {
  // An identity reader that was never set is treated like a till that is not enrolled.
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

// Returns sales and refunds newest first. A count of 0 or less asks for the last 24 hours by the
// clock, which is not the same as the shop day of receiptsToday.
QCoro::Task<QList<HistoryReceipt>> ReceiptHistoryReads::recentReceipts(int count) {
  const QString tillId = enrolledIdentity().tillId;
  if (count <= 0) {
    QList<HistoryReceipt> history = co_await _receiptsSince(tillId, isoNow(tillNow() - std::chrono::seconds(86'400)));
    std::reverse(history.begin(), history.end());
    co_return history;
  }
  const QVariantList byTill{tillId};
  const QString newestFirst = QStringLiteral("julianday(occurred_at) DESC, receipt_seq DESC");
  // Up to count rows are read of each kind, because the newest ones overall may all be sales or
  // all be refunds. With a count of 3 this can give 6 entries, of which the last 3 are kept.
  const QList<SaleRecord> sales = co_await _reader.sales(kThisTill, byTill, newestFirst, count);
  const QList<HistoryReceipt> refunds = co_await _reader.returns(kThisTillRefunds, byTill, count);
  QList<HistoryReceipt> history = historyOf(sales, refunds);
  // Cuts from the front, where the oldest are, so it must run before the reverse. With 2 entries
  // and a count of 5 the start would be -3; max makes it 0 and both stay.
  history = history.mid(std::max<qsizetype>(0, history.size() - count));
  std::reverse(history.begin(), history.end());
  co_return history;
}

QCoro::Task<QList<HistoryReceipt>> ReceiptHistoryReads::receiptsToday() {
  const QString tillId = enrolledIdentity().tillId;
  // The shop's midnight, not the PC's or UTC's: the day can be 23 or 25
  // hours long when the clocks change.
  co_return co_await _receiptsSince(tillId, isoNow(shopDayStart(tillNow())));
}

// The till id and the time are bound in the order of the two question marks. Comparing through
// julianday compares moments, not text, so times written in different forms still order correctly.
QCoro::Task<QList<HistoryReceipt>> ReceiptHistoryReads::_receiptsSince(QString tillId, QString since) {
  const QVariantList args{tillId, since};
  const QString salesSince = kThisTill + QStringLiteral(" AND julianday(occurred_at) >= julianday(?)");
  const QString refundsSince = kThisTillRefunds + QStringLiteral(" AND julianday(r.occurred_at) >= julianday(?)");
  const QList<SaleRecord> sales = co_await _reader.sales(salesSince, args, kOldestFirst);
  const QList<HistoryReceipt> refunds = co_await _reader.returns(refundsSince, args);
  co_return historyOf(sales, refunds);
}

// Unlike recentReceipts, this also considers cash slips and wastage. The newest one of each kind
// is enough, as the latest of all must be among those four.
QCoro::Task<std::optional<HistoryReceipt>> ReceiptHistoryReads::latestReceiptOnTill() {
  const QString tillId = enrolledIdentity().tillId;
  // A lower bound at the start of 1970 lets the two helpers serve here too, with only their limit
  // of 1 narrowing the result.
  const QString always = QStringLiteral("1970-01-01T00:00:00.000Z");
  const QVariantList byTill{tillId};
  const QString newestFirst = QStringLiteral("julianday(occurred_at) DESC, receipt_seq DESC");
  const QList<SaleRecord> sales = co_await _reader.sales(kThisTill, byTill, newestFirst, 1);
  const QList<HistoryReceipt> refunds = co_await _reader.returns(kThisTillRefunds, byTill, 1);
  QList<HistoryReceipt> others = co_await _cashSlipsSince(tillId, always, 1);
  others << co_await _wastageSince(tillId, always, 1);
  const QList<HistoryReceipt> history = historyOf(sales, refunds, others);
  if (history.isEmpty()) co_return std::nullopt;
  co_return history.last();
}

QCoro::Task<QList<WastageSlipRecord>> ReceiptHistoryReads::wastageSlipsSince(Instant since) {
  const QString tillId = enrolledIdentity().tillId;
  const QList<HistoryReceipt> entries = co_await _wastageSince(tillId, isoNow(since), std::nullopt);
  QList<WastageSlipRecord> slips;
  // _wastageSince fills wastage in every entry it makes, so the dereference holds; cashSlipsSince
  // relies on _cashSlipsSince in the same way.
  for (const HistoryReceipt& entry : entries) slips << *entry.wastage;
  co_return slips;
}

QCoro::Task<QList<CashSlipRecord>> ReceiptHistoryReads::cashSlipsSince(Instant since) {
  const QString tillId = enrolledIdentity().tillId;
  const QList<HistoryReceipt> entries = co_await _cashSlipsSince(tillId, isoNow(since), std::nullopt);
  QList<CashSlipRecord> slips;
  for (const HistoryReceipt& entry : entries) slips << *entry.cashSlip;
  co_return slips;
}

QCoro::Task<QList<HistoryReceipt>> ReceiptHistoryReads::_wastageSince(QString tillId, QString since,
                                                                      std::optional<int> newest) {
  const std::shared_ptr<SqlContext> db = _db;
  QString sql =
      QStringLiteral("SELECT * FROM wastage_slips WHERE till_id = ? AND julianday(occurred_at) >= julianday(?) ");
  QVariantList args{tillId, since};
  // A limit needs the newest rows first, so the order turns round with it: newest first when
  // limited, oldest first when not. A caller that asks for more than one limited row has to allow
  // for that.
  if (newest) {
    sql += QStringLiteral("ORDER BY julianday(occurred_at) DESC LIMIT ?");
    args << *newest;
  } else {
    sql += QStringLiteral("ORDER BY julianday(occurred_at)");
  }
  const SqlRows rows = co_await db->getAll(sql, args);
  QList<HistoryReceipt> entries;
  for (const SqlRow& row : rows) entries << HistoryReceipt{.wastage = wastageFromRow(row)};
  co_return entries;
}

QCoro::Task<QList<HistoryReceipt>> ReceiptHistoryReads::_cashSlipsSince(QString tillId, QString since,
                                                                        std::optional<int> newest) {
  const std::shared_ptr<SqlContext> db = _db;
  // A reason id may name a reason row or, for reasons shared across the
  // organisation, its shared key; the row's own id wins.
  QString sql = QStringLiteral(
      "SELECT c.id, c.shift_id, c.staff_id, c.approved_by, c.type, c.amount_pence, c.reference, c.reason, "
      "c.supplier_id, c.slip_number, c.occurred_at, COALESCE(e.name, r.name) AS picked "
      "FROM cash_movements c "
      "LEFT JOIN reasons r ON r.id = (SELECT x.id FROM reasons x WHERE x.id = c.reason_id OR x.shared_key = "
      "c.reason_id ORDER BY x.id = c.reason_id DESC LIMIT 1) "
      "LEFT JOIN expense_categories e ON e.id = c.expense_category_id "
      "WHERE c.till_id = ? AND julianday(c.occurred_at) >= julianday(?) "
      "AND c.type IN ('paid_in', 'paid_out', 'safe_drop', 'float_top_up') ");
  // The LIMIT 1 in the reason subquery keeps a movement to one row even if two reasons match it;
  // otherwise the slip would be listed twice. An expense category's name goes before the reason's.
  // Both joins are left joins, so a movement with neither still appears, with no picked name.
  QVariantList args{tillId, since};
  if (newest) {
    sql += QStringLiteral("ORDER BY julianday(c.occurred_at) DESC LIMIT ?");
    args << *newest;
  } else {
    sql += QStringLiteral("ORDER BY julianday(c.occurred_at)");
  }
  const SqlRows rows = co_await db->getAll(sql, args);
  QList<HistoryReceipt> entries;
  // Each entry carries a cash slip only, and one row that cashSlipFromRow refuses ends the whole
  // read.
  for (const SqlRow& row : rows) entries << HistoryReceipt{.cashSlip = cashSlipFromRow(row)};
  co_return entries;
}
