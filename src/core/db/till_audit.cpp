// Number-taking, the journal chain and the copy of the counters kept outside
// the database.
#include "core/db/till_audit.h"

#include <QStringList>

#include <array>
#include <stdexcept>

#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "core/till/till_store.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/security/journal_hash.h"

namespace {

// One numbered series: where its last number is stored and how to find the highest in use.
// nextNumber binds the till id and the bound `pairs` times, so the count must match the query's
// placeholders.
struct Series {
  const char* column;
  const char* highestUsed;
  int pairs;  // of till id and bound
};

// Per series: the till_counter column that holds its last number, and the
// query for the highest number already used in the data. Every "?" pair is
// the till id and kLastTillNumber: a number beyond what the till can number
// (left by a till that took a counter from outside unchecked) is passed over,
// so the series carries on from the till's own numbers.
const Series& seriesOf(TillNumber series) {
  // The entries stand in the order of TillNumber, whose value is the index, so a new series must
  // take the same place in both. Slip numbers are shared by cash_movements and wastage_slips,
  // hence two pairs and the larger of two maxima. X numbers come from a row count, capped at the
  // bound; the numbered ?1 and ?2 keep the binding as id, then bound, although the bound is
  // written first.
  static const std::array<Series, 5> all{{
      {"receipt_seq", "SELECT MAX(receipt_seq) AS n FROM sales WHERE till_id = ? AND receipt_seq <= ?", 1},
      {"return_seq", "SELECT MAX(return_seq) AS n FROM sale_returns WHERE till_id = ? AND return_seq <= ?", 1},
      {"z_number", "SELECT MAX(z_number) AS n FROM shifts WHERE till_id = ? AND z_number <= ?", 1},
      {"x_number", "SELECT MIN(COUNT(*), ?2) AS n FROM x_reads WHERE till_id = ?1", 1},
      {"slip_seq",
       "SELECT MAX(n) AS n FROM (SELECT MAX(slip_seq) AS n FROM cash_movements WHERE till_id = ? AND slip_seq <= ? "
       "UNION ALL SELECT MAX(number) AS n FROM wastage_slips WHERE till_id = ? AND number <= ?)",
       2},
  }};
  return all.at(static_cast<std::size_t>(series));
}

// A counter the till can number on from; any other counts as none.
qint64 usable(qint64 counter) { return counter >= 0 && counter <= kLastTillNumber ? counter : 0; }

// One above the highest of the counters; fails, giving no number, once a
// series has used every number it can.
qint64 oneAbove(qint64 highest, const char* series) {
  // The highest number has already been given, so kLastTillNumber itself can still be handed out,
  // from a highest of one less, and nothing after it.
  if (highest >= kLastTillNumber) {
    throw std::runtime_error(std::string("the till has used every ") + series + " number it can give");
  }
  return highest + 1;
}

// Picks the copy carried by the till identity, which is held outside the database; nextNumber
// weighs it against what the database says.
qint64 keptCounter(const TillCounters& counters, TillNumber series) {
  switch (series) {
    case TillNumber::receipt:
      return counters.receiptSeq;
    case TillNumber::refund:
      return counters.returnSeq;
    case TillNumber::z:
      return counters.zNumber;
    case TillNumber::x:
      return counters.xNumber;
    case TillNumber::slip:
      return counters.slipSeq;
  }
  return 0;
}

// Indexed by the value of TillTransactionKind, so the order must follow the enum exactly: void_ is
// the third kind and "void" the third name. The names are stored in journal rows and handed to
// their hash, so changing one would leave older rows with a name tillTransactionKindOf refuses.
const std::array<const char*, 40>& storedNames() {
  static const std::array<const char*, 40> names{
      "sale",
      "refund",
      "void",
      "paid_in",
      "paid_out",
      "safe_drop",
      "float_top_up",
      "no_sale",
      "open_till",
      "reopen_till",
      "close_till",
      "handover",
      "x_report",
      "line_void",
      "hold",
      "recall",
      "price_check",
      "drawer_opened",
      "z_missed",
      "transaction_void",
      "wastage",
      "stock_adjustment",
      "stock_count",
      "quick_add",
      "price_set",
      "product_edit",
      "sign_in",
      "sign_in_refused",
      "sign_out",
      "approval",
      "age_check",
      "x_started",
      "z_started",
      "receipt_printed",
      "safe_drop_near",
      "safe_drop_over",
      "training_start",
      "training_end",
      "practice_terminal_chosen",
      "z_rules_fallback",
  };
  return names;
}

// A missing row, a null value and a stored 0 all come out as 0, so a new till needs no special
// case.
qint64 columnOf(const std::optional<SqlRow>& row, QStringView column) {
  return row ? row->integer(column).value_or(0) : 0;
}

QCoro::Task<std::optional<SqlRow>> readRow(SqlContext& db, const QString& tillId) {
  QVariantList params{tillId};
  co_return co_await db.getOptional(QStringLiteral("SELECT * FROM till_counter WHERE id = ?"), std::move(params));
}

// Takes the highest of three sources, because each can fall behind the others: the numbers found
// in the data, the copy in the identity and the till_counter row. With 41 in the data, 45 kept and
// 44 stored, the next number is 46. Each source goes through usable on its own, so one that is out
// of range counts as 0 and does not spoil the other two.
QCoro::Task<qint64> nextNumber(SqlContext& db, const TillIdentity& identity, TillNumber series,
                               const std::optional<SqlRow>& row) {
  const Series& s = seriesOf(series);
  QVariantList params;
  for (int i = 0; i < s.pairs; ++i) params << identity.tillId << kLastTillNumber;
  const std::optional<SqlRow> used = co_await db.getOptional(QString::fromLatin1(s.highestUsed), std::move(params));
  // MAX over no rows gives NULL, which counts as 0, so a series with no counter anywhere begins at
  // 1.
  const qint64 highestUsed = usable(used ? used->integer(u"n").value_or(0) : 0);
  const qint64 kept = usable(keptCounter(identity.counters, series));
  const qint64 stored = usable(columnOf(row, QString::fromLatin1(s.column)));
  co_return oneAbove(std::max({highestUsed, kept, stored}), s.column);
}

// The highest journal number of the till's rows that the till could have given.
QCoro::Task<qint64> highestJournalSeq(SqlContext& db, const QString& tillId) {
  QVariantList params{tillId, kLastTillNumber};
  const std::optional<SqlRow> used = co_await db.getOptional(
      QStringLiteral("SELECT MAX(seq) AS n FROM till_transactions WHERE till_id = ? AND seq <= ?"), std::move(params));
  co_return usable(used ? used->integer(u"n").value_or(0) : 0);
}

// Writes the columns into the till's row, inserting the row when it is
// missing. Column names come only from this file.
QCoro::Task<void> save(SqlContext& tx, const QString& tillId, bool rowExists, QStringList columns,
                       QVariantList values) {
  QString sql;
  QVariantList params;
  if (!rowExists) {
    // One mark more than there are columns, for the id. For seq and hash the text becomes (id,
    // seq, hash) VALUES (?, ?, ?) with the till id bound first; the update binds it last, for its
    // WHERE.
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    sql = QStringLiteral("INSERT INTO till_counter (id, %1) VALUES (%2)")
              .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    params << tillId << values;
  } else {
    for (QString& column : columns) column += QStringLiteral(" = ?");
    sql = QStringLiteral("UPDATE till_counter SET %1 WHERE id = ?").arg(columns.join(QStringLiteral(", ")));
    params << values << tillId;
  }
  co_await tx.execute(std::move(sql), std::move(params));
}

}  // namespace

QString toString(TillTransactionKind kind) {
  return QString::fromLatin1(storedNames().at(static_cast<std::size_t>(kind)));
}

TillTransactionKind tillTransactionKindOf(const QString& name) {
  const auto& names = storedNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == QLatin1String(names[i])) return static_cast<TillTransactionKind>(i);
  }
  throw std::out_of_range("no journal kind is named " + name.toStdString());
}

// Reading the highest number and saving the next belong in one write transaction, or two takers
// could read the same highest number. The row is read once: its counter goes into nextNumber, and
// its presence decides between insert and update.
QCoro::Task<qint64> TillAudit::take(SqlContext& tx, TillIdentity identity, TillNumber series) {
  const std::optional<SqlRow> row = co_await readRow(tx, identity.tillId);
  const qint64 next = co_await nextNumber(tx, identity, series, row);
  QStringList columns{QString::fromLatin1(seriesOf(series).column)};
  QVariantList values{next};
  co_await save(tx, identity.tillId, row.has_value(), std::move(columns), std::move(values));
  co_return next;
}

// Nothing is reserved: a take that comes in between gets this same number, so it must not be saved
// on a record.
QCoro::Task<qint64> TillAudit::peek(SqlContext& db, TillIdentity identity, TillNumber series) {
  const std::optional<SqlRow> row = co_await readRow(db, identity.tillId);
  co_return co_await nextNumber(db, identity, series, row);
}

// Links the new row to the chain through the hash kept in the till_counter row, then moves that
// row's seq and hash on together. The two writes must commit or fail as one: a journal row without
// the counter update would let the next append use the same sequence number and previous hash
// again.
QCoro::Task<qint64> TillAudit::append(SqlContext& tx, TillIdentity identity, TillTransactionKind kind, QString recordId,
                                      std::optional<QString> staffId, JournalEntryOptions options) {
  const std::optional<SqlRow> row = co_await readRow(tx, identity.tillId);
  const qint64 kept = usable(identity.counters.seq);
  qint64 stored = columnOf(row, u"seq");
  bool chainLost = false;
  // usable gives a valid counter back unchanged and 0 for any other, so a difference means the
  // number is out of range. A stored 0 is valid and does not count as a lost chain.
  if (usable(stored) != stored) {
    // The row holds a number the till cannot go on from: the chain starts
    // again after the highest number of the journal the till could have given.
    stored = co_await highestJournalSeq(tx, identity.tillId);
    chainLost = true;
  }
  qint64 seq = 0;
  QString previousHash = kChainStart;
  // With 100 stored and 120 kept, the new row gets 121 and kChainStart, because this database has
  // no hash for row 120. When the two are equal, or the stored one is higher, the row follows the
  // stored number.
  if (stored < kept) {
    // The database lost rows the till already numbered: the chain starts again
    // after the number kept outside it.
    seq = oneAbove(kept, "journal");
  } else {
    seq = oneAbove(stored, "journal");
    // After a lost chain the row's hash belongs to the number that was passed over, so it is not
    // carried on. A row first made by take or keep has no hash yet and also begins at kChainStart.
    if (row && !chainLost) previousHash = row->text(u"hash").value_or(kChainStart);
  }
  // One Instant serves both the hash and occurred_at; reading the clock a second time could store
  // a time other than the one hashed.
  const Instant at = options.occurredAt.value_or(tillNow());

  JournalHashFields fields;
  fields.tillId = identity.tillId;
  fields.seq = seq;
  fields.kind = toString(kind);
  fields.recordId = recordId;
  fields.shiftId = options.shiftId;
  fields.staffId = staffId;
  fields.approvedBy = options.approvedBy;
  fields.amountPence = options.amountPence;
  fields.at = at;
  fields.contentHash = options.contentHash;
  fields.previousHash = previousHash;
  const QString hash = journalHash(fields);

  const auto orNull = [](const auto& value) { return value ? QVariant(*value) : QVariant(); };
  QVariantList params{newId(),
                      identity.tillId,
                      seq,
                      fields.kind,
                      recordId,
                      orNull(options.shiftId),
                      orNull(staffId),
                      orNull(options.approvedBy),
                      options.amountPence ? QVariant(*options.amountPence) : QVariant(),
                      isoNow(at),
                      previousHash,
                      hash,
                      orNull(options.contentHash)};
  co_await tx.execute(QStringLiteral("INSERT INTO till_transactions (id, till_id, seq, kind, record_id, shift_id, "
                                     "staff_id, approved_by, amount_pence, occurred_at, prev_hash, hash, content_hash) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      std::move(params));
  QStringList columns{QStringLiteral("seq"), QStringLiteral("hash"), QStringLiteral("last_at")};
  // last_at comes from isoNow() without `at`, so an entry given an earlier occurredAt does not set
  // back the mark that holdClock reads.
  QVariantList values{seq, hash, isoNow()};
  co_await save(tx, identity.tillId, row.has_value(), std::move(columns), std::move(values));
  co_return seq;
}

QCoro::Task<void> TillAudit::keep(SqlContext& tx, TillIdentity identity, qint64 zNumber) {
  const std::optional<SqlRow> row = co_await readRow(tx, identity.tillId);
  // An equal number also returns here, so repeating the call writes nothing. A missing row reads
  // as 0, so a zNumber above 0 inserts one.
  if (columnOf(row, u"z_number") >= zNumber) co_return;
  QStringList columns{QStringLiteral("z_number")};
  QVariantList values{zNumber};
  co_await save(tx, identity.tillId, row.has_value(), std::move(columns), std::move(values));
}

// Gives the stored values as they are, without usable, the kept copy or the numbers in the data,
// so a figure here can be lower than the one peek builds on.
QCoro::Task<TillCounterState> TillAudit::state(SqlContext& db, TillIdentity identity) {
  const std::optional<SqlRow> row = co_await readRow(db, identity.tillId);
  co_return TillCounterState{columnOf(row, u"seq"), columnOf(row, u"receipt_seq"), columnOf(row, u"return_seq"),
                             columnOf(row, u"z_number"), columnOf(row, u"slip_seq")};
}

// Tells a till without a row from one whose counters are all 0, which state reports alike.
QCoro::Task<bool> TillAudit::hasCounter(SqlContext& db, TillIdentity identity) {
  const std::optional<SqlRow> row = co_await readRow(db, identity.tillId);
  co_return row.has_value();
}

QCoro::Task<void> TillAudit::holdClock(SqlContext& db, TillIdentity identity) {
  try {
    const std::optional<SqlRow> row = co_await readRow(db, identity.tillId);
    if (!row) co_return;
    // When the saved text gives no time, the clock is left as it is.
    if (const auto lastAt = parseIso(row->text(u"last_at").value_or(QString()))) keepTimeAfter(*lastAt);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the latest time saved"));
  }
}

TillCounters TillAudit::countersOfRow(const SqlRow& row) {
  TillCounters counters;
  counters.seq = row.integer(u"seq").value_or(0);
  counters.receiptSeq = row.integer(u"receipt_seq").value_or(0);
  counters.returnSeq = row.integer(u"return_seq").value_or(0);
  counters.zNumber = row.integer(u"z_number").value_or(0);
  counters.xNumber = row.integer(u"x_number").value_or(0);
  counters.slipSeq = row.integer(u"slip_seq").value_or(0);
  return counters;
}

QCoro::Task<std::optional<SlipNumbering>> slipNumberingFor(SqlContext& db, TillIdentity identity) {
  QVariantList params{identity.site.id};
  const std::optional<SqlRow> site =
      co_await db.getOptional(QStringLiteral("SELECT shop_code FROM sites WHERE id = ?"), std::move(params));
  const QString shopCode = site ? site->text(u"shop_code").value_or(QString()).trimmed() : QString();
  // Training is settled before the check for an empty code, which is why it gets a numbering even
  // then. A shop code of spaces alone is trimmed to empty and counts as none.
  if (identity.training) {
    co_return TrainingNumbering(shopCode.isEmpty() ? QStringLiteral("P0000") : shopCode, identity.tillId,
                                identity.tillNumber);
  }
  if (shopCode.isEmpty()) co_return std::nullopt;
  co_return SlipNumbering{shopCode, identity.tillId, identity.tillNumber};
}

QCoro::Task<void> keepNumbersNow(SqlContext& db, TillStore& store, TillIdentity identity) {
  try {
    const std::optional<SqlRow> row = co_await readRow(db, identity.tillId);
    if (!row) co_return;
    co_await store.raiseCounters(identity.tillId, TillAudit::countersOfRow(*row));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep the till numbers outside the database"));
  }
}

// The watched query serves only as a signal: its rows are not read here, and copyOut has the
// counters fetched afresh. The database and the store are held by reference, so both must outlive
// the keeper and a copy still running.
TillNumberKeeper::TillNumberKeeper(SyncDatabase& db, TillStore& store,
                                   std::function<std::optional<TillIdentity>()> identity)
    : _db(db), _store(store), _identity(std::move(identity)) {
  _watch = db.watch(QStringLiteral("SELECT id FROM till_counter LIMIT 1"), {}, {QStringLiteral("till_counter")});
  connect(_watch.get(), &WatchedQuery::rowsChanged, this, [this] { copyOut(); });
  connect(_watch.get(), &WatchedQuery::failed, this, [](const QString& message) {
    reportError(std::make_exception_ptr(std::runtime_error(message.toStdString())), std::nullopt,
                QStringLiteral("watch the till numbers"));
  });
}

// A copyOut suspended in its await can resume after this object has gone; it holds its own share
// of the flag and finds it false.
TillNumberKeeper::~TillNumberKeeper() { *_alive = false; }

QCoro::Task<> TillNumberKeeper::copyOut() {
  // One copy at a time, in order; a change during a copy makes one more.
  if (_copying) {
    _again = true;
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  _copying = true;
  do {
    // Cleared before the copy rather than after it, so a change that arrives while the copy runs
    // sets it again and is not lost. Three such changes still cause a single extra round.
    _again = false;
    std::optional<TillIdentity> identity;
    try {
      identity = _identity();
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("watch the till numbers"));
    }
    // Without an identity this round copies nothing, and the next change of the table tries again.
    if (identity) co_await keepNumbersNow(_db, _store, *identity);
  } while (*alive && _again);
  // The members may be gone after the await, so the shared flag is tested before _again in the
  // loop condition and before _copying here.
  if (*alive) _copying = false;
}

std::unique_ptr<TillNumberKeeper> keepNumbersOutsideDatabase(SyncDatabase& db, TillStore& store,
                                                             std::function<std::optional<TillIdentity>()> identity) {
  return std::make_unique<TillNumberKeeper>(db, store, std::move(identity));
}
