/*
 * Writes wastage and stock counts to the till database. Both operations first take the till's
 * identity, one timestamp and a new id, then do their inserts inside a single write transaction,
 * where that id ties the rows together. Wastage also reads cost settings beforehand, and within
 * the transaction the journal row and slip number come before the movements, which carry that
 * number. A count stores its lines as it goes and adds the journal row last.
 */
#include "features/stock/data/powersync_stock_repository.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QVariantList>

#include <chrono>

#include "core/db/connector/sync_log.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

// Wastage slips are reprinted from the till for this long.
constexpr std::chrono::seconds kSlipKeeping{2'592'000};

// An absent value becomes an invalid QVariant, which Qt binds as SQL NULL; text that is present
// but empty stays text.
QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
QVariant orNull(const std::optional<std::int64_t>& number) {
  return number ? QVariant::fromValue(qint64(*number)) : QVariant();
}
// std::int64_t is long on some platforms and QVariant has no constructor of its own for that, so
// the value is cast to qint64 first.
QVariant whole(std::int64_t number) { return QVariant::fromValue(qint64(number)); }

// Absent reasons, prices and costs are written as JSON null instead of being left out, so each
// line object has the same five keys.
QString slipLinesJson(const QList<WastageSlipLine>& lines) {
  QJsonArray array;
  for (const WastageSlipLine& line : lines) {
    QJsonObject object;
    object.insert(QStringLiteral("milli"), qint64(line.milli));
    object.insert(QStringLiteral("name"), line.name);
    object.insert(QStringLiteral("reason"), line.reason ? QJsonValue(*line.reason) : QJsonValue());
    object.insert(QStringLiteral("sellingPence"),
                  line.sellingPence ? QJsonValue(qint64(*line.sellingPence)) : QJsonValue());
    object.insert(QStringLiteral("costPence"), line.costPence ? QJsonValue(qint64(*line.costPence)) : QJsonValue());
    array.append(object);
  }
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

PowerSyncStockRepository::PowerSyncStockRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

TillIdentity PowerSyncStockRepository::enrolledIdentity() const {
  // An empty reader function counts as not enrolled, just like a reader that answers nothing. The
  // caller gets a copy, so one record keeps the same site and till across its awaits.
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

QCoro::Task<WastageRecord> PowerSyncStockRepository::recordWastage(std::optional<QString> approvedBy,
                                                                   QList<WastageLine> lines, QString staffId) {
  // This copy keeps the database alive while the coroutine is suspended, even if the repository
  // goes away. After the identity is read, only locals and parameters are used; keep it so when
  // adding steps.
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  // One instant serves the journal row, the movements, the shift entries and the slip, so their
  // times agree.
  const Instant now = tillNow();
  const QString at = isoNow(now);
  const QString wastageId = newId();

  // Costs are read before the transaction: a failure here writes nothing.
  const QString settingSql = QStringLiteral("SELECT wastage_slip_cost FROM site_settings WHERE site_id = ?");
  const QVariantList bySite{identity.site.id};
  const std::optional<SqlRow> settings = co_await db->getOptional(settingSql, bySite);
  // A site without a settings row gets no costs. The map then stays unset, which is different from
  // a map that is set but has no entry for a product.
  const bool withCosts = settings && sqlBool(settings->value(u"wastage_slip_cost"));
  std::optional<QHash<QString, std::int64_t>> costs;
  if (withCosts) {
    costs.emplace();
    QSet<QString> asked;
    const QString costSql =
        QStringLiteral("SELECT avg_cost_pence FROM stock_levels WHERE site_id = ? AND product_id = ?");
    for (const WastageLine& line : lines) {
      // A product on several lines is looked up once. It is marked before the query, so one
      // without a cost is not asked for again either.
      if (asked.contains(line.productId)) continue;
      asked.insert(line.productId);
      const QVariantList byProduct{identity.site.id, line.productId};
      const std::optional<SqlRow> level = co_await db->getOptional(costSql, byProduct);
      // A missing stock row and a NULL cost both leave the product out of the map; neither is
      // turned into a cost of 0.
      if (const std::optional<qint64> cost = level ? level->integer(u"avg_cost_pence") : std::nullopt) {
        costs->insert(line.productId, *cost);
      }
    }
  }
  const QList<WastageSlipLine> slipLines = wastageSlipLines(lines, costs);

  // The lambda holds references to this coroutine's locals, and its own body is a coroutine that
  // reads them after suspending. Both stay valid only because the transaction is awaited below
  // before this frame ends.
  auto write = [&](WriteContext& tx) -> QCoro::Task<WastageRecord> {
    JournalEntryOptions journal;
    journal.approvedBy = approvedBy;
    journal.occurredAt = now;
    // The journal row goes first because the record built next needs its sequence.
    const qint64 sequence =
        co_await TillAudit::append(tx, identity, TillTransactionKind::wastage, wastageId, staffId, journal);

    WastageRecord record{wastageId, sequence, now, std::nullopt, slipLines, withCosts};
    // This must come before the movements, which store the number and slip number. Without a
    // numbering no number is taken, the slip number stays empty and no slip is kept below.
    if (const std::optional<SlipNumbering> numbering = co_await slipNumberingFor(tx, identity)) {
      record.number = co_await TillAudit::take(tx, identity, TillNumber::slip);
      record.slipNumber = numbering->slip(SlipKind::wastage, record.number);
    }

    const QString movementSql = QStringLiteral(
        "INSERT INTO stock_movements (id, site_id, product_id, staff_id, approved_by, type, quantity_delta, "
        "quantity_delta_milli, reason_id, reason, wastage_id, wastage_no, slip_number, selling_price_pence, "
        "occurred_at) VALUES (?, ?, ?, ?, ?, 'waste', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The values follow the column order, with the type fixed in the SQL, so 14 values fill 15
    // columns. Stock leaves, so quantities are negated: 1500 thousandths wasted is stored as
    // -1500.
    for (const WastageLine& line : lines) {
      const QVariantList values{newId(),
                                identity.site.id,
                                line.productId,
                                staffId,
                                orNull(approvedBy),
                                whole(-wholeUnits(line.milli)),
                                whole(-line.milli),
                                orNull(line.reasonId),
                                orNull(line.reason),
                                wastageId,
                                whole(record.number),
                                orNull(record.slipNumber),
                                orNull(line.sellingPence),
                                at};
      co_await tx.execute(movementSql, values);
    }

    const QString shiftSql =
        QStringLiteral("SELECT id FROM shifts WHERE till_id = ? AND closed_at IS NULL ORDER BY opened_at DESC LIMIT 1");
    const QVariantList byTill{identity.tillId};
    // The most recently opened shift still open on this till takes the entries. With none open
    // they are skipped and the wastage is recorded all the same.
    const std::optional<SqlRow> shift = co_await tx.getOptional(shiftSql, byTill);
    if (const std::optional<QString> shiftId = shift ? shift->text(u"id") : std::nullopt) {
      const QString journalSql = QStringLiteral(
          "INSERT INTO shift_journal (id, shift_id, staff_id, event, amount_pence, quantity, occurred_at) "
          "VALUES (?, ?, ?, 'wastage', ?, ?, ?)");
      for (const WastageLine& line : lines) {
        // Quantities are positive here, unlike in the movements, and an unpriced line counts as
        // amount 0.
        const std::int64_t amount = line.sellingPence ? priceOf(*line.sellingPence, line.milli) : 0;
        const QVariantList values{newId(), *shiftId, staffId, whole(amount), whole(wholeUnits(line.milli)), at};
        co_await tx.execute(journalSql, values);
      }
    }

    if (record.slipNumber) {
      const QString pruneSql = QStringLiteral("DELETE FROM wastage_slips WHERE julianday(occurred_at) < julianday(?)");
      // The keeping time of 2,592,000 seconds is 30 days of 86,400. Old slips are cleared only
      // when a new one is about to be stored, and julianday compares the times as numbers, not as
      // text.
      const QVariantList cutOff{isoNow(now - kSlipKeeping)};
      co_await tx.execute(pruneSql, cutOff);
      const QString slipSql = QStringLiteral(
          "INSERT INTO wastage_slips (id, till_id, number, slip_number, staff_id, approved_by, lines, occurred_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      // The slip's id is the wastage id, so it matches the wastage_id of its movements.
      const QVariantList values{wastageId, identity.tillId,    whole(record.number),     *record.slipNumber,
                                staffId,   orNull(approvedBy), slipLinesJson(slipLines), at};
      co_await tx.execute(slipSql, values);
    }
    co_return record;
  };
  co_return co_await db->writeTransaction(write);
}

QCoro::Task<void> PowerSyncStockRepository::submitCount(QList<CountLine> lines, QString staffId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString countId = newId();
  const Instant now = tillNow();
  const QString at = isoNow(now);

  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QString countSql = QStringLiteral(
        "INSERT INTO stock_counts (id, site_id, till_id, staff_id, note, counted_at) VALUES (?, ?, ?, ?, NULL, ?)");
    const QVariantList count{countId, identity.site.id, identity.tillId, staffId, at};
    // The count row is written even when there are no lines, and its id goes into the lines, the
    // movements and the journal row.
    co_await tx.execute(countSql, count);

    const QString lineSql = QStringLiteral(
        "INSERT INTO stock_count_lines (id, site_id, count_id, product_id, expected, counted, variance, "
        "expected_milli, counted_milli, variance_milli) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString movementSql = QStringLiteral(
        "INSERT INTO stock_movements (id, site_id, product_id, staff_id, type, quantity_delta, quantity_delta_milli, "
        "reason, reference_id, occurred_at) VALUES (?, ?, ?, ?, 'count', ?, ?, 'Stock count', ?, ?)");
    for (const CountLine& line : lines) {
      // Empty when the line was counted without thousandths; the column is then NULL, not 0.
      const std::optional<std::int64_t> varianceMilli = line.varianceMilli();
      const QVariantList values{newId(),
                                identity.site.id,
                                countId,
                                line.productId,
                                whole(line.expected),
                                whole(line.counted),
                                whole(line.variance()),
                                orNull(line.expectedMilli),
                                orNull(line.countedMilli),
                                orNull(varianceMilli)};
      co_await tx.execute(lineSql, values);
      // The line itself is already stored, so a matching product still shows as counted; only a
      // difference adds a movement.
      if (line.matches()) continue;
      const QVariantList movement{
          newId(), identity.site.id, line.productId, staffId, whole(line.variance()), orNull(varianceMilli), countId,
          at};
      co_await tx.execute(movementSql, movement);
    }

    JournalEntryOptions journal;
    journal.occurredAt = now;
    // Unlike wastage, nothing here needs the journal sequence, so the row can come last. It is
    // still inside the transaction.
    co_await TillAudit::append(tx, identity, TillTransactionKind::stockCount, countId, staffId, journal);
  };
  co_await db->writeTransaction(write);
}
