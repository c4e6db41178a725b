/*
 * Keeps the till's shifts in the local database: opening, hand-overs, cash movements, X and Z
 * reports and the Z close. Rows that belong together, such as a count, the closed shift, the next
 * shift and their journal entries, are written in one transaction so they stand or fall together.
 * What the writes leave behind is read back as state: the kind and instant of a hand-over, the Z
 * number and the close reason later decide which shifts a Z covers and whether an X count still
 * holds. Questions for the cloud go through `_calls`, and reasons, tenders, suppliers and settings
 * are passed on to `ShiftLists`.
 */
#include "features/shift/data/powersync_shift_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVariantList>

#include <chrono>
#include <stdexcept>

#include "core/bounded_step.h"
#include "core/db/cash_movement_row.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/db/watched_rows.h"
#include "features/shift/data/shift_totals_query.h"
#include "keelson/cash/z_reminders.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

using namespace std::chrono_literals;

namespace {

// Kept report copies are printed again from the till for this long.
constexpr std::chrono::seconds kReportKeeping{2'592'000};
// How long a check of the cloud's open shift may hold up the X and Z screens.
constexpr Millis kCloudCheckLimit{3000};

const QString kNotEnrolled = QStringLiteral("This till is not enrolled");

// The till's newest open shift. Times are compared as times, not as text: a
// row from the cloud may write its time in another form.
const QString kOpenShiftSql = QStringLiteral(
    "SELECT id, opened_by, opened_at, float_pence FROM shifts WHERE till_id = ? AND closed_at IS NULL "
    "ORDER BY julianday(opened_at) DESC, id DESC LIMIT 1");

// The ids of a list of shifts as one parameter, expanded in SQL with json_each.
const QString kInShifts = QStringLiteral("(SELECT value FROM json_each(?))");

// An empty optional is bound as SQL NULL, which keeps "not counted" apart from a count of 0 pence.
QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
QVariant orNull(const std::optional<std::int64_t>& number) {
  return number ? QVariant::fromValue(qint64(*number)) : QVariant();
}
// The cast matters where `std::int64_t` is `long` while `qint64` is `long long`: the value then
// reaches `QVariant` as the type Qt knows.
QVariant whole(std::int64_t number) { return QVariant::fromValue(qint64(number)); }

// Two ids become ["s1","s2"], one bound text for a list of any length. An empty list becomes [],
// which matches no row.
QString idsJson(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// Throws rather than return a half-filled shift. An opening time that cannot be parsed counts as
// missing too.
Shift shiftOfRow(const SqlRow& row) {
  const std::optional<QString> id = row.text(u"id");
  const std::optional<QString> openedBy = row.text(u"opened_by");
  const std::optional<QString> openedAtText = row.text(u"opened_at");
  const std::optional<qint64> floatPence = row.integer(u"float_pence");
  const std::optional<Instant> openedAt = openedAtText ? parseIso(*openedAtText) : std::nullopt;
  if (!id || !openedBy || !openedAt || !floatPence) throw std::runtime_error("a shift row is missing a column");
  return Shift{*id, *openedBy, *openedAt, *floatPence, false};
}

// Whether a sale (and, when asked, a refund) or a cash movement other than a
// no sale happened on the shift after the time.
QCoro::Task<bool> tradedSince(SqlContext& db, QString shiftId, QString at, bool refunds) {
  // The comparison is strictly "after", so a sale or movement at the very instant of a count does
  // not count as trading since it.
  QString sql = QStringLiteral(
      "SELECT EXISTS (SELECT 1 FROM sales WHERE shift_id = ? AND julianday(occurred_at) > julianday(?)) "
      "OR EXISTS (SELECT 1 FROM cash_movements WHERE shift_id = ? AND type <> 'no_sale' "
      "AND julianday(occurred_at) > julianday(?))");
  QVariantList params{shiftId, at, shiftId, at};
  // The extra clause and its two values are both added at the end, which keeps the placeholders
  // and the parameters in the same order.
  if (refunds) {
    sql += QStringLiteral(
        " OR EXISTS (SELECT 1 FROM sale_returns WHERE shift_id = ? AND julianday(occurred_at) > julianday(?))");
    params << shiftId << at;
  }
  sql += QStringLiteral(" AS traded");
  const SqlRow row = co_await db.get(sql, params);
  co_return row.integer(u"traded").value_or(0) != 0;
}

// Gives a count and a sum as a two-item array, for example [3, 1250]. The query must name its
// columns `n` and `pence`; a NULL reads as 0.
nlohmann::ordered_json pair(const SqlRow& row) {
  return nlohmann::ordered_json::array({row.integer(u"n").value_or(0), row.integer(u"pence").value_or(0)});
}

}  // namespace

PowerSyncShiftRepository::PowerSyncShiftRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity,
                                                   ShiftCloudCalls calls)
    : _db(std::move(db)), _identity(std::move(identity)), _calls(std::move(calls)) {}

// Read on each call rather than kept, so enrolling the till takes effect without making a new
// repository. An empty reader counts as not enrolled.
std::optional<TillIdentity> PowerSyncShiftRepository::identity() const {
  return _identity ? _identity() : std::nullopt;
}

// For methods that cannot go on without a till id. The error is thrown before they touch the
// database.
TillIdentity PowerSyncShiftRepository::enrolledIdentity() const {
  std::optional<TillIdentity> till = identity();
  if (!till) throw StateError(kNotEnrolled.toStdString());
  return *till;
}

// --- The open shift ---

QCoro::Task<std::optional<Shift>> PowerSyncShiftRepository::currentShift() {
  // The local copy of the pointer keeps the database alive while the coroutine waits, even if this
  // repository is destroyed meanwhile. The other coroutines here that copy `_db` rely on the same.
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<TillIdentity> till = identity();
  // Before enrolment there is no till to look up, so the answer is "no shift open" and not an
  // error.
  if (!till) co_return std::nullopt;
  const QVariantList params{till->tillId};
  const std::optional<SqlRow> row = co_await db->getOptional(kOpenShiftSql, params);
  if (!row) co_return std::nullopt;
  co_return shiftOfRow(*row);
}

// On a till that is not enrolled the listener hears "none" once, before this returns, and the
// handle watches nothing; a watch that follows the shift has to be started again after enrolment.
// Otherwise the query is the one `currentShift` uses, so both pick the same shift.
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchOpenShift(ShiftListener<std::optional<Shift>> onShift,
                                                                     ShiftErrorListener onError) {
  const std::optional<TillIdentity> till = identity();
  if (!till) {
    onShift(std::nullopt);
    return std::make_unique<ShiftWatch>();
  }
  std::function<std::optional<Shift>(const SqlRows&)> read = [](const SqlRows& rows) -> std::optional<Shift> {
    if (rows.empty()) return std::nullopt;
    return shiftOfRow(rows.front());
  };
  return watchQueryRows<ShiftWatch>(_db->watch(kOpenShiftSql, {till->tillId}), std::move(read), std::move(onShift),
                                    std::move(onError));
}

// Asks the cloud and leaves the local database alone. It sets no time limit itself; callers that
// must not wait long go through `cloudOpenShiftWithinLimit`.
QCoro::Task<std::optional<Shift>> PowerSyncShiftRepository::cloudOpenShift() {
  CloudOpenShift& cloud = _calls.openShift;
  co_return co_await cloud.openShift();
}

QCoro::Task<Shift> PowerSyncShiftRepository::openShift(QString openedBy, std::int64_t floatPence,
                                                       std::optional<CashCount> floatCount,
                                                       std::optional<FloatReason> floatReason,
                                                       std::optional<QString> reopenedFrom,
                                                       std::optional<QString> reopenApprovedBy) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // The id and the time are fixed once, so the shift row, its journal entry and the returned shift
  // agree.
  const QString id = newId();
  const Instant now = tillNow();

  // The lambda refers to locals of this coroutine, which stay alive because the transaction is
  // awaited before the coroutine ends.
  auto write = [&](WriteContext& tx) -> QCoro::Task<Shift> {
    const QVariantList byTill{till.tillId};
    // Looking inside the transaction is what stops two openings from both adding a shift: the
    // later one finds the row of the earlier one and returns it. Its own float, count and reason
    // are then not written.
    if (const std::optional<SqlRow> open = co_await tx.getOptional(kOpenShiftSql, byTill)) co_return shiftOfRow(*open);

    const QString sql = QStringLiteral(
        "INSERT INTO shifts (id, site_id, till_id, opened_by, opened_at, float_pence, float_count, float_reason_id, "
        "float_reason, float_approved_by, reopened_from_shift_id, reopen_approved_by) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)");
    // An approver is stored only together with the shift being reopened. Given without one it is
    // dropped, both here and in the journal entry.
    const QVariantList values{id,
                              till.site.id,
                              till.tillId,
                              openedBy,
                              isoNow(now),
                              whole(floatPence),
                              orNull(countJson(floatCount)),
                              floatReason ? orNull(floatReason->id) : QVariant(),
                              floatReason ? QVariant(floatReason->text) : QVariant(),
                              orNull(reopenedFrom),
                              reopenedFrom ? orNull(reopenApprovedBy) : QVariant()};
    co_await tx.execute(sql, values);

    // Written in the same transaction as the shift row, so no shift is opened without its entry.
    // The amount is the opening float.
    JournalEntryOptions journal;
    journal.shiftId = id;
    journal.approvedBy = reopenedFrom ? reopenApprovedBy : std::nullopt;
    journal.amountPence = floatPence;
    journal.occurredAt = now;
    // Carrying on from a closed shift is journalled as a reopening, though the shift itself is a
    // new row with its own id.
    const TillTransactionKind kind = reopenedFrom ? TillTransactionKind::reopenTill : TillTransactionKind::openTill;
    co_await TillAudit::append(tx, till, kind, id, openedBy, journal);
    co_return Shift{id, openedBy, now, floatPence, false};
  };
  co_return co_await db->writeTransaction(write);
}

namespace {

// A shift an X count handed over is part of a day that is still running,
// not a closed day to reopen.
const QString kClosedTodaySql = QStringLiteral(
    "SELECT s.id FROM shifts s WHERE s.till_id = ? AND s.closed_at IS NOT NULL "
    "AND julianday(s.opened_at) >= julianday(?) "
    "AND NOT (s.z_number IS NULL AND s.z_shift_id IS NULL "
    "AND EXISTS (SELECT 1 FROM shift_handovers h WHERE h.shift_id = s.id AND h.kind = 'x')) "
    "ORDER BY julianday(s.closed_at) DESC LIMIT 1");

}  // namespace

QCoro::Task<std::optional<QString>> PowerSyncShiftRepository::closedTodayShiftId() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // The query tests when the shift was opened, not when it was closed. A shift opened before the
  // start of the shop's day and closed after it is therefore not returned.
  const QVariantList params{till.tillId, isoNow(shopDayStart(tillNow()))};
  const std::optional<SqlRow> row = co_await db->getOptional(kClosedTodaySql, params);
  co_return row ? row->text(u"id") : std::nullopt;
}

// Runs the same query as `closedTodayShiftId`, so both give the same shift. On a till that is not
// enrolled the listener hears "none" once, before this returns, and the handle watches nothing.
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchClosedToday(ShiftListener<std::optional<QString>> onClosed,
                                                                       ShiftErrorListener onError) {
  const std::optional<TillIdentity> till = identity();
  if (!till) {
    onClosed(std::nullopt);
    return std::make_unique<ShiftWatch>();
  }
  std::function<std::optional<QString>(const SqlRows&)> read = [](const SqlRows& rows) -> std::optional<QString> {
    if (rows.empty()) return std::nullopt;
    return rows.front().text(u"id");
  };
  return watchQueryRows<ShiftWatch>(_db->watch(kClosedTodaySql, {till->tillId, isoNow(shopDayStart(tillNow()))}),
                                    std::move(read), std::move(onClosed), std::move(onError));
}

// Shifts closed without a float figure are passed over, so the answer may come from an earlier
// one: if the last shift has none and the one before left 10000, the result is 10000. None means
// no closed shift of this till has a figure.
QCoro::Task<std::optional<std::int64_t>> PowerSyncShiftRepository::lastFloatLeftPence() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const QString sql = QStringLiteral(
      "SELECT float_left_pence FROM shifts WHERE till_id = ? AND closed_at IS NOT NULL "
      "AND float_left_pence IS NOT NULL ORDER BY julianday(closed_at) DESC LIMIT 1");
  const QVariantList params{till.tillId};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return std::nullopt;
  co_return row->integer(u"float_left_pence");
}

// The type check is needed because SQLite orders text above numbers, so a stray text value could
// pass `> 0` on its own. A float of 0 counts as not set.
QCoro::Task<std::optional<std::int64_t>> PowerSyncShiftRepository::tillFloatPence() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const QString sql = QStringLiteral(
      "SELECT float_pence FROM tills WHERE id = ? AND typeof(float_pence) = 'integer' AND float_pence > 0");
  const QVariantList params{till.tillId};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return std::nullopt;
  co_return row->integer(u"float_pence");
}

// --- Hand-overs, counts and the Z close ---

QCoro::Task<std::optional<Shift>> PowerSyncShiftRepository::recordHandover(Shift shift, std::int64_t expectedCashPence,
                                                                           QString staffId, HandoverOptions options) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const QString handoverId = newId();
  // One instant serves the count, the safe drop, the end of this shift and the start of the next.
  // Later reads match the count to the opened shift by equal times, so these must not be taken
  // separately.
  const Instant now = tillNow();
  const QString at = isoNow(now);

  // Only a hand-over that would end the shift is held back, and only where the site's setting is
  // exactly 1. No settings row means no such rule. The check comes before the transaction, so a
  // refusal writes nothing, not even the count.
  if (options.endShift && zDue(now, shift.openedAt)) {
    const QString settingSql = QStringLiteral("SELECT z_every_day FROM site_settings WHERE site_id = ?");
    const QVariantList bySite{till.site.id};
    const std::optional<SqlRow> settings = co_await db->getOptional(settingSql, bySite);
    if (settings && settings->integer(u"z_every_day") == 1) {
      throw ShiftException(QStringLiteral("Run the Z report first."));
    }
  }

  // The count itself is kept whatever became of the shift: it is what was in
  // the drawer when this person left it.
  auto keepCount = [&](WriteContext& tx) -> QCoro::Task<void> {
    // Runs within the caller's transaction and is used by both ways through `write`. The counted
    // amount stays NULL when nothing was counted, so a hand-over without a count is not read as an
    // empty drawer.
    const QString handoverSql = QStringLiteral(
        "INSERT INTO shift_handovers (id, site_id, till_id, shift_id, staff_id, expected_cash_pence, "
        "counted_cash_pence, cash_count, kind, occurred_at, float_left_pence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)");
    const QVariantList handover{handoverId,
                                till.site.id,
                                till.tillId,
                                shift.id,
                                staffId,
                                whole(expectedCashPence),
                                orNull(options.countedPence),
                                orNull(countJson(options.counts)),
                                toText(options.kind),
                                at,
                                orNull(options.floatLeftPence)};
    co_await tx.execute(handoverSql, handover);
    JournalEntryOptions journal;
    journal.shiftId = shift.id;
    journal.amountPence = options.countedPence;
    journal.occurredAt = now;
    co_await TillAudit::append(tx, till, TillTransactionKind::handover, handoverId, staffId, journal);
  };

  // Set inside the transaction but acted on after it. Throwing from within `write` would undo the
  // transaction and with it the count that has to be kept, so `write` ends normally and the
  // exception follows once the count is saved.
  bool closedElsewhere = false;
  auto write = [&](WriteContext& tx) -> QCoro::Task<std::optional<Shift>> {
    // Checked before anything is written: a shift closed elsewhere (a
    // shop-wide Z, the back office) takes no safe drop and opens no next
    // shift, whether the hand-over would have ended it or not; the count is
    // still kept and the hand-over refused.
    const QString openSql = QStringLiteral("SELECT 1 AS open FROM shifts WHERE id = ? AND closed_at IS NULL");
    const QVariantList byShift{shift.id};
    // A shift id that is not in the local database gives no row either and is treated like a shift
    // closed elsewhere.
    if (!co_await tx.getOptional(openSql, byShift)) {
      co_await keepCount(tx);
      closedElsewhere = true;
      co_return std::nullopt;
    }

    // An amount of 0 or less writes no movement. The drop carries the time of the count itself,
    // and `tradedSince` looks for later times only, so the drop does not make the count it belongs
    // to out of date.
    if (options.safeDrop && options.safeDrop->pence > 0) {
      CashMovementRow drop;
      drop.amountPence = options.safeDrop->pence;
      drop.approvedBy = options.safeDropApprovedBy;
      drop.at = now;
      drop.shiftId = shift.id;
      drop.staffId = staffId;
      drop.type = CashMovementType::safeDrop;
      drop.reference = options.safeDrop->reference;
      co_await writeCashMovementRow(tx, till, drop);
    }
    co_await keepCount(tx);

    // The shift goes on, so there is no next shift to return. None here means the hand-over was
    // saved, not that it failed.
    if (!options.endShift) co_return std::nullopt;

    const bool counted = options.countedPence || options.floatLeftPence;
    // The next float is the first figure known: the float left, else the counted cash, else the
    // expected cash but not below 0, else the opening float. Counted 15000 with 10000 left gives
    // 10000; with no count and -250 expected it gives 0.
    const std::int64_t nextFloat = options.floatLeftPence.value_or(options.countedPence.value_or(
        std::max<std::int64_t>(0, options.shiftExpectedPence.value_or(shift.floatPence))));
    std::optional<std::int64_t> countedCash;
    std::optional<std::int64_t> variance;
    std::optional<std::int64_t> floatLeft;
    // When only the float left was given, it stands in for the counted cash. Counted 14950 against
    // 15000 expected gives a variance of -50. Without either figure all three stay NULL, so
    // `lastFloatLeftPence` passes over this shift instead of taking an assumed float for a counted
    // one.
    if (counted) {
      countedCash = options.countedPence ? options.countedPence : options.floatLeftPence;
      if (options.shiftExpectedPence) variance = *countedCash - *options.shiftExpectedPence;
      floatLeft = nextFloat;
    }
    // No Z number is written. That gap, together with an X hand-over, is how `earlierShiftIds`
    // later finds this shift as one the day's Z still has to cover.
    const QString closeSql = QStringLiteral(
        "UPDATE shifts SET closed_at = ?, closed_by = ?, counted_cash_pence = ?, expected_cash_pence = ?, "
        "variance_pence = ?, float_left_pence = ? WHERE id = ? AND closed_at IS NULL");
    const QVariantList close{
        at,      staffId, orNull(countedCash), orNull(options.shiftExpectedPence), orNull(variance), orNull(floatLeft),
        shift.id};
    co_await tx.execute(closeSql, close);

    // The next shift opens at the very instant of the count, which is how an
    // X count that opened a shift is recognised later.
    const QString nextId = newId();
    const QString openSqlInsert = QStringLiteral(
        "INSERT INTO shifts (id, site_id, till_id, opened_by, opened_at, float_pence) VALUES (?, ?, ?, ?, ?, ?)");
    const QVariantList next{nextId, till.site.id, till.tillId, staffId, at, whole(nextFloat)};
    co_await tx.execute(openSqlInsert, next);
    // The opening entry of the next shift carries the float passed on to it, under the name of the
    // person who handed over.
    JournalEntryOptions opening;
    opening.shiftId = nextId;
    opening.amountPence = nextFloat;
    opening.occurredAt = now;
    co_await TillAudit::append(tx, till, TillTransactionKind::openTill, nextId, staffId, opening);
    co_return Shift{nextId, staffId, now, nextFloat, false};
  };
  std::optional<Shift> next = co_await db->writeTransaction(write);
  if (closedElsewhere) throw ShiftClosedElsewhereException();
  co_return next;
}

QCoro::Task<std::optional<QString>> PowerSyncShiftRepository::recordCashMovement(
    std::int64_t amountPence, std::optional<QString> approvedBy, std::optional<QString> reason, QString shiftId,
    QString staffId, CashMovementType type, CashMovementOptions options) {
  // A shop with no paid-out reasons still pays out: a typed reason says what for.
  const bool typedReason = reason && !reason->trimmed().isEmpty();
  // A paid out needs one of four things: an expense category, a reason, a supplier or a typed text
  // that is not just spaces.
  if (type == CashMovementType::paidOut && !options.expenseCategoryId && !options.reasonId && !options.supplierId &&
      !typedReason) {
    throw ShiftException(QStringLiteral("Pick what the paid out was for."));
  }
  // Amounts are given as positive pence for each type, since the type says which way the money
  // goes. A no sale is let through because it has no amount.
  if (type != CashMovementType::noSale && amountPence <= 0) throw ShiftException(QStringLiteral("Enter an amount."));
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();

  CashMovementRow row;
  // Whatever amount came with a no sale is replaced by 0, so it cannot change the cash figures.
  row.amountPence = type == CashMovementType::noSale ? 0 : amountPence;
  row.approvedBy = approvedBy;
  row.at = tillNow();
  row.expenseCategoryId = options.expenseCategoryId;
  row.reason = reason;
  row.reasonId = options.reasonId;
  row.shiftId = shiftId;
  row.staffId = staffId;
  row.type = type;
  row.reference = options.reference;
  row.supplierId = options.supplierId;
  // The movement is written in a transaction of its own, and the text `writeCashMovementRow`
  // answers is handed back unchanged.
  auto write = [&](WriteContext& tx) -> QCoro::Task<std::optional<QString>> {
    co_return co_await writeCashMovementRow(tx, till, row);
  };
  co_return co_await db->writeTransaction(write);
}

QCoro::Task<void> PowerSyncShiftRepository::closeShift(Shift shift, ZClose close) {
  // The float is part of the counted cash, so it cannot be larger: 5000 counted with 10000 left is
  // refused. This comes before any read or write.
  if (close.countedCashPence < close.floatLeftPence) {
    throw ShiftException(QStringLiteral("The float left is more than the cash in the till. Check the count."));
  }
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const Instant now = tillNow();
  const QString at = isoNow(now);

  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QString rowSql = QStringLiteral("SELECT closed_at FROM shifts WHERE id = ?");
    const QVariantList byShift{shift.id};
    const std::optional<SqlRow> row = co_await tx.getOptional(rowSql, byShift);
    // Without this check the update below would match no row, and a report would be stored for a
    // shift that was not closed.
    if (!row) throw ShiftException(QStringLiteral("This till is still getting ready. Please try again in a moment."));
    // Closing again would lose this Z: its report, its count and its number.
    if (!row->isNull(u"closed_at")) {
      throw ShiftException(QStringLiteral("This shift is already closed, so this Z was not saved."));
    }

    // A shop-wide list counts only from two shifts up; otherwise the start is this shift alone.
    // Earlier shifts are added without repeats: s1 and s2 with earlier s2 and s3 gives s1, s2, s3.
    // With no earlier shifts the list stays at one and the report stores no list of ids.
    QStringList covered = close.storeZShiftIds.size() >= 2 ? close.storeZShiftIds : QStringList(shift.id);
    for (const QString& earlier : close.earlierShiftIds) {
      if (!covered.contains(earlier)) covered << earlier;
    }
    const bool several = covered.size() >= 2;
    const QStringList figuresOf = several ? covered : QStringList(shift.id);
    // Worked out through the same transaction that closes the shift, so the stored figures and the
    // close see the same sales.
    const nlohmann::ordered_json figures = co_await zFigures(tx, figuresOf);
    std::optional<QStringList> storedIds;
    if (several) storedIds = covered;
    co_await insertReport(tx, till, close.report, figures, storedIds, false, now);

    const QString closeSql = QStringLiteral(
        "UPDATE shifts SET closed_at = ?, closed_by = ?, counted_cash_pence = ?, expected_cash_pence = ?, "
        "variance_pence = ?, cash_count = ?, z_number = ?, float_left_pence = ?, float_left_count = NULL, "
        "safe_drop_reference = NULL, close_approved_by = ? WHERE id = ? AND closed_at IS NULL");
    // The variance is counted less expected: 20150 against 20000 is 150 over. The Z number written
    // here marks the shift as covered, and `earlierShiftIds` starts its search after the latest
    // close that has one.
    const QVariantList values{at,
                              close.closedBy,
                              whole(close.countedCashPence),
                              whole(close.expectedCashPence),
                              whole(close.countedCashPence - close.expectedCashPence),
                              orNull(countJson(close.count)),
                              whole(close.zNumber),
                              whole(close.floatLeftPence),
                              orNull(close.approvedBy),
                              shift.id};
    co_await tx.execute(closeSql, values);

    // `nextZNumber` only looks at the number, so the one printed on this Z is handed to the audit
    // here, in the same transaction as the close.
    co_await TillAudit::keep(tx, till, close.zNumber);
    JournalEntryOptions journal;
    journal.shiftId = shift.id;
    journal.amountPence = close.countedCashPence;
    journal.occurredAt = now;
    co_await TillAudit::append(tx, till, TillTransactionKind::closeTill, shift.id, close.closedBy, journal);

    // The till's other open shifts are ended too, so that none of them comes up as the open shift
    // after the Z. They are taken oldest first, which puts their journal entries in the order they
    // were opened.
    const QString leftOpenSql = QStringLiteral(
        "SELECT id FROM shifts WHERE till_id = ? AND closed_at IS NULL AND id <> ? ORDER BY julianday(opened_at), id");
    const QVariantList leftOpenParams{till.tillId, shift.id};
    const SqlRows leftOpen = co_await tx.getAll(leftOpenSql, leftOpenParams);
    // No count and no Z number are set. The close reason keeps these shifts out of
    // `earlierShiftIds`, so a later Z does not take them in.
    const QString closeLeftSql = QStringLiteral(
        "UPDATE shifts SET closed_at = ?, closed_by = ?, close_reason = 'Left open, closed with a later Z' "
        "WHERE id = ? AND closed_at IS NULL");
    for (const SqlRow& other : leftOpen) {
      const QString otherId = other.text(u"id").value_or(QString());
      const QVariantList closeLeft{at, close.closedBy, otherId};
      co_await tx.execute(closeLeftSql, closeLeft);
      // The entry has no amount because nobody counted these shifts.
      JournalEntryOptions closing;
      closing.shiftId = otherId;
      closing.occurredAt = now;
      co_await TillAudit::append(tx, till, TillTransactionKind::closeTill, otherId, close.closedBy, closing);
    }
  };
  co_await db->writeTransaction(write);
}

// --- X and Z numbers and stored reports ---

QCoro::Task<std::int64_t> PowerSyncShiftRepository::nextXNumber() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Looks without taking: the number is used up only when `recordXRead` saves the report, so a
  // report that is built and dropped costs none.
  co_return co_await TillAudit::peek(*db, till, TillNumber::x);
}

QCoro::Task<std::int64_t> PowerSyncShiftRepository::nextZNumber() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Only a look as well; `closeShift` settles the number together with the close.
  co_return co_await TillAudit::peek(*db, till, TillNumber::z);
}

QCoro::Task<void> PowerSyncShiftRepository::recordXRead(PrintedShiftReport report, bool shiftOpen) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const Instant now = tillNow();

  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    // The number is taken with the record, so a report that fails to save
    // leaves no gap in the X numbers; one built on a number another report
    // has since taken would print a repeat, and is refused.
    const qint64 number = co_await TillAudit::take(tx, till, TillNumber::x);
    if (number != report.number) {
      throw StateError(QStringLiteral("X report %1 was built after X report %2 was taken")
                           .arg(report.number)
                           .arg(number)
                           .toStdString());
    }
    // `shift_open` decides what the read is worth later: `xDoneSince` takes 0 or NULL and passes
    // over 1.
    const QString readSql =
        QStringLiteral("INSERT INTO x_reads (id, till_id, read_at, shift_open) VALUES (?, ?, ?, ?)");
    const QVariantList read{newId(), till.tillId, isoNow(now), whole(shiftOpen ? 1 : 0)};
    co_await tx.execute(readSql, read);
    // The figures and the list of shifts are left out here; of the two callers, only the Z close
    // stores them.
    const QString reportId = co_await insertReport(tx, till, report, std::nullopt, std::nullopt, shiftOpen, now);
    JournalEntryOptions journal;
    journal.shiftId = report.shiftId;
    journal.amountPence = report.takingsPence;
    journal.occurredAt = now;
    // The journal entry points at the stored report by its id and gives the takings as its amount,
    // in the same transaction as the number and the report.
    co_await TillAudit::append(tx, till, TillTransactionKind::xReport, reportId, report.printedBy, journal);
  };
  co_await db->writeTransaction(write);
}

// Stores a report twice: in `shift_reports` with shortened lines, and in `printed_reports` with
// the full lines for printing again. It opens no transaction of its own, so the caller must pass
// the one that holds the rest of the X or Z. The id returned is that of the first row.
QCoro::Task<QString> PowerSyncShiftRepository::insertReport(SqlContext& tx, TillIdentity identity,
                                                            PrintedShiftReport report,
                                                            std::optional<nlohmann::ordered_json> figures,
                                                            std::optional<QStringList> shiftIds, bool shiftOpen,
                                                            Instant now) {
  const QString id = newId();
  const QString kind = report.z ? QStringLiteral("z") : QStringLiteral("x");
  nlohmann::ordered_json shortLines = nlohmann::ordered_json::array();
  // Both lists are built in one pass and keep the order of the printed lines; only the first goes
  // through `shortLine`.
  nlohmann::ordered_json storedLines = nlohmann::ordered_json::array();
  for (const nlohmann::ordered_json& line : report.lines) {
    shortLines.push_back(shortLine(line));
    storedLines.push_back(line);
  }
  const QString printedAt = isoNow(report.printedAt);

  const QString reportSql = QStringLiteral(
      "INSERT INTO shift_reports (id, shift_id, kind, number, report_number, printed_at, printed_by, width, lines, "
      "takings_pence, figures, shift_ids, shift_open) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // NULL figures and NULL shift ids mean "not given", which is different from an empty object or
  // an empty list.
  const QVariantList reportRow{id,
                               report.shiftId,
                               kind,
                               whole(report.number),
                               report.reportNumber,
                               printedAt,
                               report.printedBy,
                               whole(report.width),
                               QString::fromStdString(shortLines.dump()),
                               whole(report.takingsPence),
                               figures ? QVariant(QString::fromStdString(figures->dump())) : QVariant(),
                               shiftIds ? QVariant(idsJson(*shiftIds)) : QVariant(),
                               whole(shiftOpen ? 1 : 0)};
  co_await tx.execute(reportSql, reportRow);

  // Old copies are cleared whenever a report is saved, not on a timer. The limit of 2,592,000
  // seconds is 30 days, counted back from `now`. Rows in `shift_reports` are not touched.
  const QString pruneSql = QStringLiteral("DELETE FROM printed_reports WHERE julianday(printed_at) < julianday(?)");
  const QVariantList cutOff{isoNow(now - kReportKeeping)};
  co_await tx.execute(pruneSql, cutOff);

  const QString copySql = QStringLiteral(
      "INSERT INTO printed_reports (id, till_id, shift_id, kind, number, report_number, printed_at, printed_by, "
      "width, lines, takings_pence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The copy has an id of its own and also the till's id, which `printedReports` filters by.
  const QVariantList copy{newId(),
                          identity.tillId,
                          report.shiftId,
                          kind,
                          whole(report.number),
                          report.reportNumber,
                          printedAt,
                          report.printedBy,
                          whole(report.width),
                          QString::fromStdString(storedLines.dump()),
                          whole(report.takingsPence)};
  co_await tx.execute(copySql, copy);
  co_return id;
}

// Builds the figures stored with a Z, for one shift or several together. All queries take the same
// single parameter, the JSON list of ids, and run in the caller's transaction. The ordered JSON
// type keeps the keys in the order they are added here.
QCoro::Task<nlohmann::ordered_json> PowerSyncShiftRepository::zFigures(SqlContext& tx, QStringList shiftIds) {
  const QVariantList ids{idsJson(shiftIds)};
  nlohmann::ordered_json figures = nlohmann::ordered_json::object();

  // Voided sales are not taken out: a sale of 500 that was voided is counted here and again under
  // "voids".
  const QString salesSql =
      QStringLiteral("SELECT count(*) AS n, coalesce(sum(total_pence), 0) AS pence FROM sales WHERE shift_id IN %1")
          .arg(kInShifts);
  figures["sales"] = pair(co_await tx.get(salesSql, ids));

  const QString refundsSql = QStringLiteral(
                                 "SELECT count(*) AS n, coalesce(sum(total_pence), 0) AS pence FROM sale_returns "
                                 "WHERE shift_id IN %1")
                                 .arg(kInShifts);
  figures["refunds"] = pair(co_await tx.get(refundsSql, ids));

  // A void counts even when its sale is not in the local database; the LEFT JOIN then gives no
  // total and it adds 0 pence.
  const QString voidsSql = QStringLiteral(
                               "SELECT count(*) AS n, coalesce(sum(s.total_pence), 0) AS pence FROM sale_voids v "
                               "LEFT JOIN sales s ON s.id = v.sale_id WHERE v.shift_id IN %1")
                               .arg(kInShifts);
  figures["voids"] = pair(co_await tx.get(voidsSql, ids));

  // Sales cancelled before payment are only told apart on the shift's own journal.
  if (shiftIds.size() == 1) {
    // With several shifts the key is left out altogether, so a reader can tell "not known" from
    // [0, 0].
    const QString cancelledSql = QStringLiteral(
                                     "SELECT count(*) AS n, coalesce(sum(amount_pence), 0) AS pence FROM shift_journal "
                                     "WHERE event = 'transaction_void' AND shift_id IN %1")
                                     .arg(kInShifts);
    figures["cancelled"] = pair(co_await tx.get(cancelledSql, ids));
  }

  // Adds up sale payments by method, for example card 5400 and cash 1250. Refund payments are not
  // in this sum, and a method nobody used has no key.
  const QString paymentsSql = QStringLiteral(
                                  "SELECT p.method AS method, coalesce(sum(p.amount_pence), 0) AS pence "
                                  "FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
                                  "WHERE s.shift_id IN %1 GROUP BY p.method ORDER BY p.method")
                                  .arg(kInShifts);
  nlohmann::ordered_json payments = nlohmann::ordered_json::object();
  const SqlRows paymentRows = co_await tx.getAll(paymentsSql, ids);
  for (const SqlRow& row : paymentRows) {
    payments[row.text(u"method").value_or(QString()).toStdString()] = row.integer(u"pence").value_or(0);
  }
  figures["payments"] = payments;

  // Amounts are summed as stored, without a sign for money going out; the type used as the key
  // tells the direction. Four no sales of 0 pence give [4, 0].
  const QString movesSql = QStringLiteral(
                               "SELECT type, count(*) AS n, coalesce(sum(amount_pence), 0) AS pence "
                               "FROM cash_movements WHERE shift_id IN %1 GROUP BY type ORDER BY type")
                               .arg(kInShifts);
  nlohmann::ordered_json moves = nlohmann::ordered_json::object();
  const SqlRows moveRows = co_await tx.getAll(movesSql, ids);
  for (const SqlRow& row : moveRows) {
    moves[row.text(u"type").value_or(QString()).toStdString()] = pair(row);
  }
  figures["moves"] = moves;

  // Loyalty figures count voided sales too, as the cloud's Z figures do.
  const QString tier =
      QStringLiteral("CASE WHEN s.loyalty_group IN ('colleague', 'vip') THEN s.loyalty_group ELSE 'member' END");
  // A sale belongs to a member when it has a tier or a group. The group decides the key:
  // "colleague" and "vip" stand for themselves, while another group, or none beside a tier, falls
  // under "member".
  const QString memberSale = QStringLiteral("(s.loyalty_tier IS NOT NULL OR s.loyalty_group IS NOT NULL)");
  const QString prkSalesSql = QStringLiteral(
                                  "SELECT %1 AS tier, count(*) AS n, coalesce(sum(s.total_pence), 0) AS pence "
                                  "FROM sales s WHERE s.shift_id IN %2 AND %3 GROUP BY tier ORDER BY tier")
                                  .arg(tier, kInShifts, memberSale);
  nlohmann::ordered_json prkSales = nlohmann::ordered_json::object();
  const SqlRows memberSaleRows = co_await tx.getAll(prkSalesSql, ids);
  for (const SqlRow& row : memberSaleRows) {
    prkSales[row.text(u"tier").value_or(QString()).toStdString()] = pair(row);
  }
  // Adds up discounts from lines without a parent line, and only those given by the tier or priced
  // through a price group. Other discounts on a member's sale are left out.
  const QString prkDiscountSql =
      QStringLiteral(
          "SELECT %1 AS tier, coalesce(sum(l.discount_pence), 0) AS pence FROM sale_lines l "
          "JOIN sales s ON s.id = l.sale_id WHERE s.shift_id IN %2 AND %3 AND l.parent_line_id IS NULL "
          "AND (l.discount_source = 'tier' OR l.price_group IS NOT NULL) GROUP BY tier ORDER BY tier")
          .arg(tier, kInShifts, memberSale);
  nlohmann::ordered_json prkDiscount = nlohmann::ordered_json::object();
  const SqlRows memberDiscountRows = co_await tx.getAll(prkDiscountSql, ids);
  for (const SqlRow& row : memberDiscountRows) {
    prkDiscount[row.text(u"tier").value_or(QString()).toStdString()] = row.integer(u"pence").value_or(0);
  }
  // Both maps use the same tier keys. A tier without sales has no key, and with no member sales
  // both maps are empty objects.
  figures["prk"] = nlohmann::ordered_json{{"sales", prkSales}, {"discount", prkDiscount}};
  co_return figures;
}

QCoro::Task<QList<PrintedShiftReport>> PowerSyncShiftRepository::printedReports(Instant since, bool z) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Reads this till's copies only. Copies past the keeping time are gone once a later report has
  // been saved, so an older `since` does not bring them back.
  const QString sql = QStringLiteral(
      "SELECT * FROM printed_reports WHERE till_id = ? AND kind = ? AND julianday(printed_at) >= julianday(?) "
      "ORDER BY julianday(printed_at) DESC");
  const QVariantList params{till.tillId, z ? QStringLiteral("z") : QStringLiteral("x"), isoNow(since)};
  const SqlRows rows = co_await db->getAll(sql, params);
  QList<PrintedShiftReport> reports;
  for (const SqlRow& row : rows) {
    const std::optional<Instant> printedAt = parseIso(row.text(u"printed_at").value_or(QString()));
    // One copy without a readable time fails the whole read; it is not skipped.
    if (!printedAt) throw std::runtime_error("a kept report copy has no print time");
    PrintedShiftReport report;
    report.shiftId = row.text(u"shift_id").value_or(QString());
    report.z = z;
    report.number = row.integer(u"number").value_or(0);
    report.reportNumber = row.text(u"report_number").value_or(QString());
    report.printedAt = *printedAt;
    report.printedBy = row.text(u"printed_by").value_or(QString());
    // A NULL `lines` gives a report with no lines, while text that is not valid JSON makes the
    // parser throw.
    const nlohmann::ordered_json lines =
        nlohmann::ordered_json::parse(row.text(u"lines").value_or(QStringLiteral("[]")).toStdString());
    for (const nlohmann::ordered_json& line : lines) report.lines << line;
    report.takingsPence = row.integer(u"takings_pence").value_or(0);
    report.width = static_cast<int>(row.integer(u"width").value_or(42));
    reports << report;
  }
  co_return reports;
}

// --- Figures (worked out by the shift totals query) ---

QCoro::Task<ShiftTotals> PowerSyncShiftRepository::totals(Shift shift, TotalsOptions options) {
  // The query object and the window live in this coroutine until the figures are ready. The window
  // copies just the shift's id, opener, opening time and float.
  const ShiftTotalsQuery query(_db, _identity);
  const ShiftWindow window{shift.id, shift.openedBy, shift.openedAt, shift.floatPence};
  co_return co_await query.totals(window, options);
}

// --- Where the till's day stands ---

QCoro::Task<QStringList> PowerSyncShiftRepository::earlierShiftIds(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Finds shifts this Z has to cover besides its own: ended by an X hand-over, opened before this
  // shift and closed after the till's latest Z. If X counts ended s1 and s2 since that Z and s3 is
  // open, the answer is s1, s2. A till without a Z so far compares with 0, so its whole past
  // qualifies. A close reason rules a shift out.
  const QString sql = QStringLiteral(
      "SELECT s.id FROM shifts s WHERE s.till_id = ? AND s.id <> ? AND s.closed_at IS NOT NULL "
      "AND s.z_number IS NULL AND s.z_shift_id IS NULL AND s.close_reason IS NULL "
      "AND julianday(s.opened_at) < julianday(?) "
      "AND julianday(s.closed_at) > coalesce((SELECT max(julianday(z.closed_at)) FROM shifts z WHERE z.till_id = ? "
      "AND (z.z_number IS NOT NULL OR z.z_shift_id IS NOT NULL)), 0) "
      "AND EXISTS (SELECT 1 FROM shift_handovers h WHERE h.shift_id = s.id AND h.kind = 'x') "
      "ORDER BY julianday(s.opened_at), s.id");
  const QVariantList params{till.tillId, shift.id, isoNow(shift.openedAt), till.tillId};
  QStringList ids;
  const SqlRows earlierRows = co_await db->getAll(sql, params);
  for (const SqlRow& row : earlierRows) ids << row.text(u"id").value_or(QString());
  co_return ids;
}

QCoro::Task<std::optional<XCount>> PowerSyncShiftRepository::usableXCount(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // A count is of use only while the X itself still stands, so this is settled before any count is
  // looked up.
  if (!co_await xDoneSince(shift)) co_return std::nullopt;

  // The newest X count on the shift itself comes first. Both the counted cash and the float left
  // must be there, as a count with one of them missing cannot be carried on.
  const QString ownSql = QStringLiteral(
      "SELECT occurred_at, float_left_pence FROM shift_handovers WHERE shift_id = ? AND kind = 'x' "
      "AND counted_cash_pence IS NOT NULL AND float_left_pence IS NOT NULL "
      "ORDER BY julianday(occurred_at) DESC LIMIT 1");
  const QVariantList byShift{shift.id};
  std::optional<SqlRow> count = co_await db->getOptional(ownSql, byShift);
  if (!count) {
    // An X count that opened this shift is stored under the shift it ended, so it is looked up by
    // till and time. `recordHandover` writes the same instant to the count and to the new shift,
    // which is why an equal time is enough.
    const QString openingSql = QStringLiteral(
        "SELECT occurred_at, float_left_pence FROM shift_handovers WHERE till_id = ? AND kind = 'x' "
        "AND julianday(occurred_at) = julianday(?) AND counted_cash_pence IS NOT NULL "
        "AND float_left_pence IS NOT NULL LIMIT 1");
    const QVariantList opening{till.tillId, isoNow(shift.openedAt)};
    count = co_await db->getOptional(openingSql, opening);
  }
  if (!count) co_return std::nullopt;
  const QString at = count->text(u"occurred_at").value_or(QString());
  const std::optional<Instant> when = parseIso(at);
  // Without a readable time there is no telling what happened after the count, so it is not used.
  if (!when) co_return std::nullopt;
  // Refunds are included here, unlike in `xDoneSince`: cash paid back after the count changes what
  // is in the drawer.
  if (co_await tradedSince(*db, shift.id, at, true)) co_return std::nullopt;
  co_return XCount{count->integer(u"float_left_pence").value_or(0), *when};
}

QCoro::Task<std::optional<Shift>> PowerSyncShiftRepository::cloudOpenShiftWithinLimit() {
  // Both callers catch what this throws, so a cloud that cannot be reached turns into a plain "no"
  // for them.
  co_return co_await withinLimit(cloudOpenShift(), kCloudCheckLimit);
}

QCoro::Task<bool> PowerSyncShiftRepository::xDoneSince(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Only reads since this shift was opened count. Those marked as taken with the shift open are
  // passed over, and a row without that mark is accepted.
  const QString sql = QStringLiteral(
      "SELECT read_at FROM x_reads WHERE till_id = ? AND julianday(read_at) >= julianday(?) "
      "AND (shift_open = 0 OR shift_open IS NULL) ORDER BY julianday(read_at) DESC LIMIT 1");
  const QVariantList params{till.tillId, isoNow(shift.openedAt)};
  const std::optional<SqlRow> read = co_await db->getOptional(sql, params);
  // With no read on this till the cloud may still know of one. Its answer counts only for the very
  // same shift, and a failure is reported and read as "not done".
  if (!read) {
    try {
      const std::optional<Shift> cloud = co_await cloudOpenShiftWithinLimit();
      co_return cloud && cloud->id == shift.id && cloud->xDone;
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("x report check"));
      co_return false;
    }
  }
  // A sale or cash movement after the X makes it out of date. A refund alone does not, since the
  // last argument leaves refunds out.
  co_return !co_await tradedSince(*db, shift.id, read->text(u"read_at").value_or(QString()), false);
}

QCoro::Task<std::optional<TillJournalEvent>> PowerSyncShiftRepository::unfinishedCount(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // Only the newest start matters: an X begun after a Z was begun is judged as an X.
  const QString sql = QStringLiteral(
      "SELECT event, occurred_at FROM shift_journal WHERE shift_id = ? AND event IN ('x_started', 'z_started') "
      "ORDER BY julianday(occurred_at) DESC LIMIT 1");
  const QVariantList params{shift.id};
  const std::optional<SqlRow> started = co_await db->getOptional(sql, params);
  if (!started) co_return std::nullopt;
  // A started Z is answered at once, without looking for a finished one; only a started X is
  // checked against the counts.
  if (started->text(u"event") == QStringLiteral("z_started")) co_return TillJournalEvent::zStarted;
  // An X is finished once a count at or after its start exists. A start at 18:00 with a count at
  // 18:05 gives none, while a count at 17:50 leaves the X unfinished.
  const QString countSql = QStringLiteral(
      "SELECT 1 AS counted FROM shift_handovers WHERE shift_id = ? AND kind = 'x' "
      "AND julianday(occurred_at) >= julianday(?) LIMIT 1");
  const QVariantList countParams{shift.id, started->text(u"occurred_at").value_or(QString())};
  if (co_await db->getOptional(countSql, countParams)) co_return std::nullopt;
  co_return TillJournalEvent::xStarted;
}

QCoro::Task<bool> PowerSyncShiftRepository::cloudSaysXMissing(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  try {
    // The cloud cannot know of an X still waiting to go up.
    if (co_await db->getOptional(QStringLiteral("SELECT 1 AS queued FROM ps_crud LIMIT 1"))) co_return false;
    // True needs a clear answer: the cloud knows this same shift as open and has no X for it. No
    // shift, another shift or a failed call all give false, so a poor connection does not report
    // an X as missing.
    const std::optional<Shift> cloud = co_await cloudOpenShiftWithinLimit();
    co_return cloud && cloud->id == shift.id && !cloud->xDone;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("x report check (cloud)"));
    co_return false;
  }
}

namespace {

// The staff id of the X count whose float is still to be counted: the X count
// that opened the shift, while the shift has no float count; else an X count
// on the shift itself with no later count after it.
const QString kXByFloatDueSql = QStringLiteral(
    "SELECT staff_id FROM ("
    "SELECT 1 AS priority, h.staff_id AS staff_id FROM shifts s JOIN shift_handovers h ON h.till_id = s.till_id "
    "AND h.kind = 'x' AND julianday(h.occurred_at) = julianday(s.opened_at) WHERE s.id = ? "
    "AND NOT EXISTS (SELECT 1 FROM shift_handovers f WHERE f.shift_id = s.id AND f.kind = 'float') "
    "UNION ALL "
    "SELECT 2 AS priority, h.staff_id AS staff_id FROM shift_handovers h WHERE h.shift_id = ? AND h.kind = 'x' "
    "AND NOT EXISTS (SELECT 1 FROM shift_handovers later WHERE later.shift_id = h.shift_id "
    "AND later.kind IN ('x', 'float') AND julianday(later.occurred_at) > julianday(h.occurred_at))"
    ") ORDER BY priority LIMIT 1");

}  // namespace

// The float is due when the query finds an X count, whoever made it. The shift id is bound twice,
// once for each half of the UNION.
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchFloatDue(QString shiftId, ShiftListener<bool> onDue,
                                                                    ShiftErrorListener onError) {
  std::function<bool(const SqlRows&)> read = [](const SqlRows& rows) { return !rows.empty(); };
  return watchQueryRows<ShiftWatch>(_db->watch(kXByFloatDueSql, {shiftId, shiftId}), std::move(read), std::move(onDue),
                                    std::move(onError));
}

// Uses the same query as `watchFloatDue`, so the two agree. An X count without a staff id gives an
// empty text rather than none, which still says that a float is due.
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchXBy(QString shiftId,
                                                               ShiftListener<std::optional<QString>> onStaff,
                                                               ShiftErrorListener onError) {
  std::function<std::optional<QString>(const SqlRows&)> read = [](const SqlRows& rows) -> std::optional<QString> {
    if (rows.empty()) return std::nullopt;
    return rows.front().text(u"staff_id").value_or(QString());
  };
  return watchQueryRows<ShiftWatch>(_db->watch(kXByFloatDueSql, {shiftId, shiftId}), std::move(read),
                                    std::move(onStaff), std::move(onError));
}

// --- The shop-wide Z ---

QCoro::Task<bool> PowerSyncShiftRepository::isMasterTill() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  // Only the master till offers the reconciliation of every till's money, so
  // a till that cannot tell it is the master is not treated as one.
  try {
    const QString sql = QStringLiteral("SELECT is_master FROM tills WHERE id = ?");
    const QVariantList params{till.tillId};
    const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
    if (!row) co_return false;
    // Compared as text so that a number 1, a text "1" and a boolean all work; a true boolean reads
    // as "true".
    const QVariant value = row->value(u"is_master");
    co_return value.toString() == QStringLiteral("1") || value.toString() == QStringLiteral("true");
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("master till check"));
    co_return false;
  }
}

// Counts the rows of `tills` apart from this one. A failed read is reported and answered as 0, the
// same as in a shop with a single till.
QCoro::Task<int> PowerSyncShiftRepository::otherTillCount() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  try {
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM tills WHERE id <> ?");
    const QVariantList params{till.tillId};
    const SqlRow row = co_await db->get(sql, params);
    co_return static_cast<int>(row.integer(u"n").value_or(0));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("count the other tills"));
    co_return 0;
  }
}

QCoro::Task<StoreZStatus> PowerSyncShiftRepository::storeZStatus(std::optional<QString> shiftId) {
  StoreZCloud& cloud = _calls.storeZ;
  co_return co_await cloud.storeZStatus(std::move(shiftId));
}

// Asks for the status without naming a shift and keeps only its list of tills.
QCoro::Task<QList<StoreZTill>> PowerSyncShiftRepository::storeZTills() {
  const StoreZStatus status = co_await storeZStatus(std::nullopt);
  co_return status.tills;
}

QCoro::Task<StoreZCloseAnswer> PowerSyncShiftRepository::closeStoreZ(std::optional<QString> approvedBy,
                                                                     Instant closedAt, QString closedBy,
                                                                     QList<StoreZClose> tills, QString zShiftId) {
  // With no tills to close the cloud is not called, and the answer is an empty one.
  if (tills.isEmpty()) co_return StoreZCloseAnswer{};
  StoreZCloud& cloud = _calls.storeZ;
  // The approver's key is left out when there is none instead of being sent as null. The closing
  // time goes as text in the same form as the times in the database.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["zShiftId"] = zShiftId.toStdString();
  body["closedBy"] = closedBy.toStdString();
  if (approvedBy) body["approvedBy"] = approvedBy->toStdString();
  body["closedAt"] = isoNow(closedAt).toStdString();
  nlohmann::ordered_json counts = nlohmann::ordered_json::array();
  for (const StoreZClose& close : tills) counts.push_back(close.toJson());
  body["tills"] = counts;
  co_return co_await cloud.storeZClose(std::move(body));
}

QCoro::Task<void> PowerSyncShiftRepository::keepStoreZAnswer(Shift shift, QString staffId,
                                                           StoreZCloseAnswer answer) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // A z_started row of its own: the Z still reads as started and unfinished,
  // and its answer cannot be seen without it. It stays on this till.
  const QString sql = QStringLiteral(
      "INSERT INTO shift_journal (id, shift_id, staff_id, event, occurred_at, details) VALUES (?, ?, ?, ?, ?, ?)");
  // The event text has to stay the one that `unfinishedCount` and `keptStoreZAnswer` search for,
  // "z_started". The answer itself is kept as JSON in `details`.
  const QVariantList values{newId(),
                            shift.id,
                            staffId,
                            toText(TillJournalEvent::zStarted),
                            isoNow(tillNow()),
                            QString::fromStdString(answer.toJson().dump())};
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> { co_await tx.execute(sql, values); };
  co_await db->writeTransaction(write);
}

QCoro::Task<std::optional<StoreZCloseAnswer>> PowerSyncShiftRepository::keptStoreZAnswer(Shift shift) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // The first answer is the one the cloud acted on; a later one only skips.
  const QString sql = QStringLiteral(
      "SELECT details FROM shift_journal WHERE shift_id = ? AND event = 'z_started' AND details IS NOT NULL "
      "ORDER BY julianday(occurred_at), id LIMIT 1");
  const QVariantList params{shift.id};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return std::nullopt;
  const std::string text = row->text(u"details").value_or(QString()).toStdString();
  co_return StoreZCloseAnswer::fromJson(nlohmann::ordered_json::parse(text));
}

std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchClosedByStoreZ(
    QString shiftId, ShiftListener<std::optional<ClosedByStoreZ>> onClosed, ShiftErrorListener onError) {
  // A row appears once the shift is closed and either has a Z till number or was closed from the
  // back office. `closeShift` sets neither, so this till's own Z does not show up here as closed
  // from elsewhere.
  const QString sql = QStringLiteral(
      "SELECT z_till_number, closed_by, counted_cash_pence, closed_from FROM shifts WHERE id = ? "
      "AND closed_at IS NOT NULL AND (z_till_number IS NOT NULL OR closed_from = 'back_office')");
  std::function<std::optional<ClosedByStoreZ>(const SqlRows&)> read =
      [](const SqlRows& rows) -> std::optional<ClosedByStoreZ> {
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows.front();
    ClosedByStoreZ closed;
    // A close from the back office may come without a till number, which then stays unset.
    if (const std::optional<qint64> number = row.integer(u"z_till_number")) closed.zTillNumber = int(*number);
    closed.inBackOffice = row.text(u"closed_from") == QStringLiteral("back_office");
    closed.closedBy = row.text(u"closed_by");
    closed.countedCashPence = row.integer(u"counted_cash_pence");
    return closed;
  };
  return watchQueryRows<ShiftWatch>(_db->watch(sql, {shiftId}), std::move(read), std::move(onClosed),
                                    std::move(onError));
}

QCoro::Task<void> PowerSyncShiftRepository::recordClosedByStoreZ(Shift shift, ClosedByStoreZ closed) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity till = enrolledIdentity();
  const Instant now = tillNow();
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    // Makes a second call harmless: if a closing entry for this shift is already in the journal,
    // from an earlier call or from `closeShift`, nothing is added. The check sits in the write
    // transaction so that two calls cannot both find it missing. The shift row itself is not
    // changed here.
    const QString sql = QStringLiteral(
        "SELECT 1 AS journalled FROM till_transactions WHERE till_id = ? AND kind = 'close_till' AND record_id = ? "
        "LIMIT 1");
    const QVariantList params{till.tillId, shift.id};
    if (co_await tx.getOptional(sql, params)) co_return;
    JournalEntryOptions journal;
    journal.shiftId = shift.id;
    journal.amountPence = closed.countedCashPence;
    journal.occurredAt = now;
    co_await TillAudit::append(tx, till, TillTransactionKind::closeTill, shift.id, closed.closedBy, journal);
  };
  co_await db->writeTransaction(write);
}

// --- Reasons, tenders, suppliers and settings (read by the shift lists) ---

ShiftLists PowerSyncShiftRepository::lists() const { return ShiftLists(_db, _identity, _calls.suppliers); }

// The `ShiftLists` made here is gone when the statement ends. What stays is the watch it returned
// and a static function that turns rows into reasons, so neither needs that object. The other list
// watches below are built the same way.
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchReasons(ReasonKind kind,
                                                                   ShiftListener<QList<CashReason>> onList,
                                                                   ShiftErrorListener onError) {
  return watchQueryRows<ShiftWatch>(lists().watchReasons(kind), std::function(&ShiftLists::reasonsOf),
                                    std::move(onList), std::move(onError));
}

std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchHiddenTenders(ShiftListener<QSet<TenderKind>> onSet,
                                                                         ShiftErrorListener onError) {
  return watchQueryRows<ShiftWatch>(lists().watchHiddenTenders(), std::function(&ShiftLists::hiddenTendersOf),
                                    std::move(onSet), std::move(onError));
}
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchVoucherTender(ShiftListener<VoucherTender> onTender,
                                                                         ShiftErrorListener onError) {
  return watchQueryRows<ShiftWatch>(lists().watchVoucherTender(), std::function(&ShiftLists::voucherTenderOf),
                                    std::move(onTender), std::move(onError));
}
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchSuppliers(ShiftListener<QList<TillSupplier>> onList,
                                                                     ShiftErrorListener onError) {
  return watchQueryRows<ShiftWatch>(lists().watchSuppliers(), std::function(&ShiftLists::suppliersOf),
                                    std::move(onList), std::move(onError));
}
QCoro::Task<TillSupplier> PowerSyncShiftRepository::addSupplier(std::optional<QString> approvedBy, QString name,
                                                                QString staffId) {
  // Held in a local so that it lives until the awaited call is done; `cashCounting` does the same.
  ShiftLists shiftLists = lists();
  co_return co_await shiftLists.addSupplier(approvedBy, name, staffId);
}
QCoro::Task<CashCounting> PowerSyncShiftRepository::cashCounting() {
  const ShiftLists shiftLists = lists();
  co_return co_await shiftLists.cashCounting();
}
std::unique_ptr<ShiftWatch> PowerSyncShiftRepository::watchTillSettings(ShiftListener<TillSettings> onSettings,
                                                                        ShiftErrorListener onError) {
  return watchQueryRows<ShiftWatch>(lists().watchTillSettings(), std::function(&ShiftLists::tillSettingsOf),
                                    std::move(onSettings), std::move(onError));
}
