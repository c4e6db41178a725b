// The till journal in the till database (each entry's journal row, its
// shift-journal row for shift events and its audit row), whole-sale voids
// with the void sales kept on the till, receipt prints, and parked sales.
#include <QVariantList>

#include <chrono>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/db/watched_rows.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/data/sql_values.h"
#include "features/sale/domain/sale_exception.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/void_sale_record.h"

namespace {

// Voided sales are kept on the till for the void report this long.
constexpr std::chrono::seconds kVoidKeeping{2'592'000};

// Writes the till_journal row alone, with no shift row and no audit row. _journal adds those; the
// item entries of a void come straight here.
QCoro::Task<void> insertJournal(SqlContext& tx, QString id, const TillJournalEntry& entry) {
  const QString sql = QStringLiteral(
      "INSERT INTO till_journal (id, shift_id, staff_id, approved_by, event, sale_id, held_sale_id, product_id, name, "
      "quantity_milli, amount_pence, reason_id, reason, outcome, id_shown, min_age, left_by, occurred_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The values follow the order of the column list above, so a new column needs its name, its mark
  // and its value in the same position. Fields the entry leaves unset become NULL.
  const QVariantList values{id,
                            orNull(entry.shiftId),
                            orNull(entry.staffId),
                            orNull(entry.approvedBy),
                            toText(entry.event),
                            orNull(entry.saleId),
                            orNull(entry.heldSaleId),
                            orNull(entry.productId),
                            orNull(entry.name),
                            orNull(entry.quantityMilli),
                            orNull(entry.amountPence),
                            orNull(entry.reasonId),
                            orNull(entry.reason),
                            orNull(entry.outcome),
                            orNull(entry.idShown),
                            orNull(entry.minAge),
                            orNull(entry.leftBy),
                            isoNow(entry.occurredAt)};
  co_await tx.execute(sql, values);
}

QString linesJson(const QList<TillJournalEntry>& items) {
  // Starts as an array, so a void without items still stores a list, which is the form
  // voidSaleOfRow insists on when it reads the text back.
  OrderedJson lines = OrderedJson::array();
  for (const VoidSaleLine& line : VoidSaleLine::fromEntries(items)) lines.push_back(line.toJson());
  return QString::fromStdString(lines.dump());
}

// Blank text reads as none, so a stored approver or reason of only spaces doesn't show up as one.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

// Builds what it can from the row: a NULL number becomes 0, and an unreadable time becomes the
// default Instant. Trouble with the items is reported and not thrown, so one bad row doesn't cost
// the void report its other rows.
VoidSaleRecord voidSaleOfRow(const SqlRow& row) {
  VoidSaleRecord record;
  record.occurredAt = parseIso(row.text(u"occurred_at").value_or(QString())).value_or(Instant{});
  record.staffId = row.text(u"staff_id").value_or(QString());
  record.approvedBy = trimmedOrNone(row.text(u"approved_by"));
  record.itemCount = row.integer(u"item_count").value_or(0);
  record.amountPence = row.integer(u"amount_pence").value_or(0);
  record.reason = trimmedOrNone(row.text(u"reason"));
  const QVariant lines = row.value(u"lines");
  // A row without item text is returned without lines, and nothing is reported for it.
  if (lines.typeId() != QMetaType::QString || lines.toString().isEmpty()) return record;
  try {
    const OrderedJson list = OrderedJson::parse(lines.toString().toStdString());
    if (!list.is_array()) throw JsonTypeError("the items of a void sale are not a list");
    // Lines are gathered apart and handed over only once all of them are read. If the third of
    // five fails, the record has no lines instead of the first two.
    QList<VoidSaleLine> read;
    for (const OrderedJson& line : list) read << VoidSaleLine::fromJson(line);
    record.lines = read;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("reading the items of a void sale"));
  }
  return record;
}

}  // namespace

// Decides whether _journal also writes a shift_journal row. The events named here stay out of the
// shift journal.
bool isShiftEvent(TillJournalEvent event) {
  switch (event) {
    case TillJournalEvent::signIn:
    case TillJournalEvent::signInRefused:
    case TillJournalEvent::signOut:
    case TillJournalEvent::approval:
    case TillJournalEvent::ageCheck:
    case TillJournalEvent::receiptPrinted:
    case TillJournalEvent::safeDropNear:
    case TillJournalEvent::safeDropOver:
    case TillJournalEvent::trainingStart:
    case TillJournalEvent::trainingEnd:
    case TillJournalEvent::practiceTerminalChosen:
    case TillJournalEvent::zRulesFallback:
      return false;
    // An event not named above counts as a shift event, holds and recalls among them. A new event
    // therefore lands in the shift journal unless it is added to the list.
    default:
      return true;
  }
}

// Stricter than voidSaleOfRow: a basket that can't be parsed, or isn't a JSON object, throws. A
// recall must not hand back a sale without its items.
HeldSale heldSaleOfRow(const SqlRow& row) {
  HeldSale held;
  held.id = row.text(u"id").value_or(QString());
  held.tillId = row.text(u"till_id").value_or(QString());
  held.staffId = row.text(u"staff_id").value_or(QString());
  held.label = row.text(u"label");
  held.totalPence = row.integer(u"total_pence").value_or(0);
  held.heldAt = parseIso(row.text(u"held_at").value_or(QString())).value_or(Instant{});
  if (const std::optional<QString> basket = row.text(u"basket")) {
    held.basket = OrderedJson::parse(basket->toStdString());
    if (!held.basket.is_object()) throw std::runtime_error("a held sale's basket is not a JSON object");
  }
  // The count comes from the basket, as held_sales has no count filled in when a sale is parked.
  held.itemCount = heldItemCount(held.basket);
  return held;
}

// Writes up to three rows for one entry: the shift row if the event calls for it, the journal row
// and the audit row. The caller supplies the transaction, so these stand or fall together with
// whatever else it writes.
QCoro::Task<void> PowerSyncSaleRepository::_journal(SqlContext& tx, TillJournalEntry entry) const {
  // Made up front because two rows need it: the journal row takes it as its id and the audit row
  // points to it. The shift row gets an id of its own.
  const QString journalId = newId();
  if (isShiftEvent(entry.event)) {
    const QString sql = QStringLiteral(
        "INSERT INTO shift_journal (id, shift_id, staff_id, event, amount_pence, occurred_at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    const QVariantList values{newId(),
                              orNull(entry.shiftId),
                              orNull(entry.staffId),
                              toText(entry.event),
                              orNull(entry.amountPence),
                              isoNow(entry.occurredAt)};
    co_await tx.execute(sql, values);
  }
  co_await insertJournal(tx, journalId, entry);

  const TillIdentity identity = enrolledIdentity();
  // Item entries of a void have no journal kind: passed alone they fail here.
  const TillTransactionKind kind = tillTransactionKindOf(toText(entry.event));
  JournalEntryOptions journal;
  journal.shiftId = entry.shiftId;
  journal.approvedBy = entry.approvedBy;
  // An entry without an amount leaves the audit amount unset, which is different from an amount of
  // 0.
  if (entry.amountPence) journal.amountPence = qint64(*entry.amountPence);
  // The audit row takes the entry's own time, so the rows of one event agree even when they are
  // written later.
  journal.occurredAt = entry.occurredAt;
  co_await TillAudit::append(tx, identity, kind, journalId, entry.staffId, journal);
}

// Stores a whole-sale void: the items, the void itself, then the copy kept for the void report.
// The caller's transaction holds them together, so the report can't show a void the journal lacks.
QCoro::Task<void> PowerSyncSaleRepository::_storeVoid(SqlContext& tx, TillJournalEntry voidEntry,
                                                      QList<TillJournalEntry> items) const {
  // The items go through insertJournal because their events have no audit kind and _journal would
  // fail on them. The sale's single audit row comes from the void entry below.
  for (const TillJournalEntry& item : items) co_await insertJournal(tx, newId(), item);
  co_await _journal(tx, voidEntry);

  // Pruned only when a void is kept, measured from the new void's time.
  const QString pruneSql = QStringLiteral("DELETE FROM void_sales WHERE julianday(occurred_at) < julianday(?)");
  // 2,592,000 seconds at 86,400 a day is 30 days, so a void on 31 March removes those from before
  // the same time on 1 March. One exactly 30 days old stays.
  const QVariantList cutOff{isoNow(voidEntry.occurredAt - kVoidKeeping)};
  co_await tx.execute(pruneSql, cutOff);

  const TillIdentity identity = enrolledIdentity();
  const QString sql = QStringLiteral(
      "INSERT INTO void_sales (id, till_id, sale_id, staff_id, approved_by, item_count, amount_pence, reason, "
      "occurred_at, lines) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The quantity is in thousandths, so 3000 is stored as an item count of 3. Without a quantity or
  // an amount the record holds 0.
  const QVariantList values{newId(),
                            identity.tillId,
                            orNull(voidEntry.saleId),
                            orNull(voidEntry.staffId),
                            orNull(voidEntry.approvedBy),
                            whole(voidEntry.quantityMilli.value_or(0) / 1000),
                            whole(voidEntry.amountPence.value_or(0)),
                            orNull(voidEntry.reason),
                            isoNow(voidEntry.occurredAt),
                            linesJson(items)};
  co_await tx.execute(sql, values);
}

// Guards the recall and the void of a parked sale. It has to run in the same transaction as the
// update that closes the row, or two calls could both find the sale open. The row comes back as it
// was before that update.
QCoro::Task<SqlRow> PowerSyncSaleRepository::_openHeldRow(SqlContext& tx, QString heldSaleId) {
  const QString sql =
      QStringLiteral("SELECT * FROM held_sales WHERE id = ? AND resumed_at IS NULL AND cancelled_at IS NULL");
  const QVariantList byId{heldSaleId};
  const std::optional<SqlRow> row = co_await tx.getOptional(sql, byId);
  // An id that isn't in the table ends here too, since the query can't tell it from a closed sale.
  if (!row) throw SaleException(QStringLiteral("This held sale was already recalled or cancelled."));
  co_return *row;
}

// Gives a single entry a transaction of its own. Item entries of a void belong in
// logTransactionVoid or voidHeld, because _journal can't take them alone.
QCoro::Task<void> PowerSyncSaleRepository::logJournal(TillJournalEntry entry) {
  const std::shared_ptr<SyncDatabase> db = _db;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> { co_await _journal(tx, entry); };
  co_await db->writeTransaction(write);
}

// Nothing is added here: the caller's entry says which limit event it is. The near and over events
// aren't shift events, so they get no shift row.
QCoro::Task<void> PowerSyncSaleRepository::recordSafeDropLimit(TillJournalEntry entry) {
  co_await logJournal(std::move(entry));
}

// For a sale that isn't parked, so no held_sales row is closed; voidHeld does that as well.
QCoro::Task<void> PowerSyncSaleRepository::logTransactionVoid(TillJournalEntry voidEntry,
                                                              QList<TillJournalEntry> items) {
  const std::shared_ptr<SyncDatabase> db = _db;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> { co_await _storeVoid(tx, voidEntry, items); };
  co_await db->writeTransaction(write);
}

QCoro::Task<void> PowerSyncSaleRepository::recordReceiptPrinted(TillJournalEntry entry,
                                                                std::optional<QString> printKey) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // A given print key wins over the sale id. With neither, the print isn't counted but is still
  // journalled.
  const std::optional<QString> key = printKey ? printKey : entry.saleId;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    if (key) {
      const QString sql = QStringLiteral("INSERT INTO receipt_prints (id, sale_id, printed_at) VALUES (?, ?, ?)");
      // The key goes into the sale_id column whatever it names, and receiptPrints looks there, so
      // both must be given the same key.
      const QVariantList values{newId(), *key, isoNow(entry.occurredAt)};
      co_await tx.execute(sql, values);
    }
    co_await _journal(tx, entry);
  };
  co_await db->writeTransaction(write);
}

// Counts a print without journalling it. Each call adds a row with a new id, so printing twice
// under one key gives a count of 2.
QCoro::Task<void> PowerSyncSaleRepository::markPrinted(QString printKey) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = QStringLiteral("INSERT INTO receipt_prints (id, sale_id, printed_at) VALUES (?, ?, ?)");
  const QVariantList values{newId(), printKey, isoNow()};
  co_await db->execute(sql, values);
}

// The count is the number of rows stored under the key, so a key that was never printed gives 0.
QCoro::Task<qint64> PowerSyncSaleRepository::receiptPrints(QString printKey) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM receipt_prints WHERE sale_id = ?");
  const QVariantList byKey{printKey};
  const SqlRow row = co_await db->get(sql, byKey);
  co_return row.integer(u"n").value_or(0);
}

// Returns this till's voids from the given time on, that time included, oldest first. _storeVoid
// prunes the table, so a start more than 30 days back may find fewer voids than were made.
QCoro::Task<QList<VoidSaleRecord>> PowerSyncSaleRepository::voidSalesSince(Instant since) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString sql = QStringLiteral(
      "SELECT * FROM void_sales WHERE till_id = ? AND julianday(occurred_at) >= julianday(?) "
      "ORDER BY julianday(occurred_at)");
  const QVariantList values{identity.tillId, isoNow(since)};
  const SqlRows rows = co_await db->getAll(sql, values);
  QList<VoidSaleRecord> voids;
  for (const SqlRow& row : rows) voids << voidSaleOfRow(row);
  co_return voids;
}

// Stores the basket as a held sale and journals the hold in one transaction. A basket with no live
// lines is left alone: no row, no journal entry and no error.
QCoro::Task<void> PowerSyncSaleRepository::park(BasketPtr basket, std::optional<QString> approvedBy,
                                                QList<CashLine> cashLines, std::optional<QString> label,
                                                std::optional<QString> reason, std::optional<QString> reasonId,
                                                QString shiftId, QString staffId) {
  if (basket->liveLines().empty()) co_return;
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  // The id, the time and the total are fixed before the transaction, so the held row and its
  // journal entry carry the same ones.
  const QString heldId = newId();
  const Instant at = tillNow();
  // With a subtotal of 1000 pence and a discount of 150, the sale is parked at 850.
  const std::int64_t total = basket->subtotalPence() - basket->discountPence();

  // Voided lines are left out of the stored basket, so they don't come back when the sale is
  // recalled.
  OrderedJson document = basket->withoutVoided()->toHeldJson();
  // The key is added only when there are cash lines to keep; otherwise the document has no
  // cashLines entry at all.
  if (const std::optional<OrderedJson> cash = heldCashLines(cashLines)) document["cashLines"] = *cash;

  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QString sql = QStringLiteral(
        "INSERT INTO held_sales (id, site_id, till_id, staff_id, label, basket, total_pence, held_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariantList values{heldId,       identity.site.id, identity.tillId,
                              staffId,      orNull(label),    QString::fromStdString(document.dump()),
                              whole(total), isoNow(at)};
    co_await tx.execute(sql, values);

    TillJournalEntry hold;
    hold.event = TillJournalEvent::hold;
    hold.shiftId = shiftId;
    hold.staffId = staffId;
    hold.occurredAt = at;
    hold.approvedBy = approvedBy;
    // The journal ties the basket's own sale id to the held sale. A recall gets a new sale id, so
    // the held sale's id is what joins the two entries.
    hold.saleId = basket->id;
    hold.heldSaleId = heldId;
    hold.amountPence = total;
    hold.reasonId = reasonId;
    hold.reason = reason;
    co_await _journal(tx, hold);
  };
  co_await db->writeTransaction(write);
}

// Closes the held sale, journals the recall and returns the basket, all in one transaction. A sale
// that is no longer open throws before anything is written.
QCoro::Task<HeldSale> PowerSyncSaleRepository::resume(QString heldSaleId, std::optional<QString> approvedBy,
                                                      QString shiftId, QString staffId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();

  auto write = [&](WriteContext& tx) -> QCoro::Task<HeldSale> {
    const SqlRow row = co_await _openHeldRow(tx, heldSaleId);
    const Instant at = tillNow();
    const QString sql =
        QStringLiteral("UPDATE held_sales SET resumed_at = ?, resumed_by = ?, resumed_till_id = ? WHERE id = ?");
    // This till is recorded as the one that recalled the sale; till_id still names the till that
    // parked it.
    const QVariantList values{isoNow(at), staffId, identity.tillId, heldSaleId};
    co_await tx.execute(sql, values);

    // Another till may recall the same held sale before this recall reaches
    // it; each recall must still become a sale of its own, so the basket
    // comes back under a new sale id and the held sale's id stays the link.
    HeldSale held = heldSaleOfRow(row);
    const QString saleId = newId();
    // The new id must be in the basket itself as well as in the journal entry, because the sale
    // carries on from this document.
    held.basket["id"] = jsonText(saleId);

    TillJournalEntry recall;
    recall.event = TillJournalEvent::recall;
    recall.shiftId = shiftId;
    recall.staffId = staffId;
    recall.occurredAt = at;
    recall.approvedBy = approvedBy;
    recall.saleId = saleId;
    recall.heldSaleId = heldSaleId;
    // The amount is the total stored when the sale was parked; it isn't worked out again from the
    // basket.
    recall.amountPence = held.totalPence;
    co_await _journal(tx, recall);
    co_return held;
  };
  co_return co_await db->writeTransaction(write);
}

// Voids a parked sale without recalling it: the held row is closed, then the void is stored as for
// any other sale. If storing the void fails, the sale stays parked.
QCoro::Task<void> PowerSyncSaleRepository::voidHeld(QString heldSaleId, QString staffId, QList<TillJournalEntry> items,
                                                    TillJournalEntry voidEntry) {
  const std::shared_ptr<SyncDatabase> db = _db;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    // Called only for its check, so the row it returns is dropped. Without it, a sale already
    // recalled could still be cancelled and voided.
    co_await _openHeldRow(tx, heldSaleId);
    const QString sql = QStringLiteral("UPDATE held_sales SET cancelled_at = ?, cancelled_by = ? WHERE id = ?");
    // The cancellation takes the time of the void entry, so the held row and the journal agree.
    const QVariantList values{isoNow(voidEntry.occurredAt), staffId, heldSaleId};
    co_await tx.execute(sql, values);
    co_await _storeVoid(tx, voidEntry, items);
  };
  co_await db->writeTransaction(write);
}

std::unique_ptr<SaleWatch> PowerSyncSaleRepository::watchParked(SaleListener<QList<HeldSale>> onList,
                                                                SaleErrorListener onError) {
  // Every till's parked sales: a sale parked on one till is recalled on another.
  const QString sql = QStringLiteral(
      "SELECT * FROM held_sales WHERE resumed_at IS NULL AND cancelled_at IS NULL ORDER BY held_at DESC LIMIT 100");
  // Runs on each result of the query and turns all its rows into held sales again, baskets
  // included.
  std::function<QList<HeldSale>(const SqlRows&)> read = [](const SqlRows& rows) {
    QList<HeldSale> held;
    for (const SqlRow& row : rows) held << heldSaleOfRow(row);
    return held;
  };
  return watchQueryRows<SaleWatch, QList<HeldSale>>(_db->watch(sql), std::move(read), std::move(onList),
                                                    std::move(onError));
}

// Counts the open held sales without the limit watchParked has: with 130 parked, the count is 130
// while the list shows the newest 100.
std::unique_ptr<SaleWatch> PowerSyncSaleRepository::watchParkedCount(SaleListener<qint64> onCount,
                                                                     SaleErrorListener onError) {
  const QString sql =
      QStringLiteral("SELECT COUNT(*) AS n FROM held_sales WHERE resumed_at IS NULL AND cancelled_at IS NULL");
  std::function<qint64(const SqlRows&)> read = [](const SqlRows& rows) -> qint64 {
    // An empty result or a NULL count is passed on as 0, so the listener gets a number either way.
    return rows.empty() ? 0 : rows.front().integer(u"n").value_or(0);
  };
  return watchQueryRows<SaleWatch, qint64>(_db->watch(sql), std::move(read), std::move(onCount), std::move(onError));
}
