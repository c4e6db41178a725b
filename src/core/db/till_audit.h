// The till's numbers and its tamper-evident journal. TillAudit is the only
// way the till takes receipt, refund, slip, X and Z numbers and the only
// writer of `till_transactions`, a hash chain in which each row's hash covers
// the row and the hash of the row before it. Numbers and journal rows are
// taken inside the caller's write transaction, so a save that fails uses no
// number and leaves no row; the numbers are also copied out of the database
// so that a lost or replaced database never hands one out again.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "core/db/sync/sql_row.h"
#include "core/till/till_identity.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/slip_numbering.h"

class TillStore;
class SyncDatabase;
class WatchedQuery;

// The till's numbered series, in the order of the fields of TillCounters.
enum class TillNumber { receipt, refund, z, x, slip };

// The kind of a journal row, stored by name.
enum class TillTransactionKind {
  sale,
  refund,
  void_,
  paidIn,
  paidOut,
  safeDrop,
  floatTopUp,
  noSale,
  openTill,
  reopenTill,
  closeTill,
  handover,
  xReport,
  lineVoid,
  hold,
  recall,
  priceCheck,
  drawerOpened,
  zMissed,
  transactionVoid,
  wastage,
  stockAdjustment,
  stockCount,
  quickAdd,
  priceSet,
  productEdit,
  signIn,
  signInRefused,
  signOut,
  approval,
  ageCheck,
  xStarted,
  zStarted,
  receiptPrinted,
  safeDropNear,
  safeDropOver,
  trainingStart,
  trainingEnd,
  practiceTerminalChosen,
  zRulesFallback,
};

// The stored name ("sale", "paid_in", …).
QString toString(TillTransactionKind kind);
// The kind of a stored name; fails with std::out_of_range for any other text.
TillTransactionKind tillTransactionKindOf(const QString& name);

// What the heartbeat reports of the till_counter row (no X number).
struct TillCounterState {
  qint64 seq = 0;
  qint64 receiptSeq = 0;
  qint64 returnSeq = 0;
  qint64 zNumber = 0;
  qint64 slipSeq = 0;
  bool operator==(const TillCounterState&) const = default;
};

// The optional fields of a journal row. Name the value before awaiting
// `append`: GCC 12 destroys a braced temporary inside a co_await expression twice.
struct JournalEntryOptions {
  std::optional<QString> shiftId = std::nullopt;
  std::optional<QString> approvedBy = std::nullopt;
  std::optional<qint64> amountPence = std::nullopt;
  // Defaults to the till time.
  std::optional<Instant> occurredAt = std::nullopt;
  // For a sale or refund, the digest of the stored record.
  std::optional<QString> contentHash = std::nullopt;
};

// The previous hash of the first row of a chain.
inline const QString kChainStart = QString(64, QLatin1Char('0'));

class TillAudit {
 public:
  // The next number of the series, saved as its last number. Must run inside
  // the caller's write transaction.
  static QCoro::Task<qint64> take(SqlContext& tx, TillIdentity identity, TillNumber series);
  // The number `take` would give now, saving nothing.
  static QCoro::Task<qint64> peek(SqlContext& db, TillIdentity identity, TillNumber series);
  // Appends one journal row after the rows it describes and gives its
  // sequence number. Must run inside the caller's write transaction.
  static QCoro::Task<qint64> append(SqlContext& tx, TillIdentity identity, TillTransactionKind kind, QString recordId,
                                    std::optional<QString> staffId, JournalEntryOptions options = {});
  // Raises the stored Z number to at least `zNumber`; never lowers it.
  static QCoro::Task<void> keep(SqlContext& tx, TillIdentity identity, qint64 zNumber);
  // The counters of the till's row, all zero when there is none.
  static QCoro::Task<TillCounterState> state(SqlContext& db, TillIdentity identity);
  static QCoro::Task<bool> hasCounter(SqlContext& db, TillIdentity identity);
  // Keeps the till time from going back before the last saved journal row.
  // Failures are reported, never passed on.
  static QCoro::Task<void> holdClock(SqlContext& db, TillIdentity identity);
  // TillCounters of a till_counter row; a missing or null column counts as 0.
  static TillCounters countersOfRow(const SqlRow& row);
};

// The numbering of the till's receipts, refunds and slips, from the trimmed
// shop code of its shop's `sites` row. A live till has none when the shop has
// no shop code (its callers then use the older plain numbers); the training
// till always numbers, with the practice shop code "P0000" when the shop has none.
QCoro::Task<std::optional<SlipNumbering>> slipNumberingFor(SqlContext& db, TillIdentity identity);

// Copies the counters of the till's row into the till identity document once.
// Failures are reported, never passed on.
QCoro::Task<void> keepNumbersNow(SqlContext& db, TillStore& store, TillIdentity identity);

// Watches `till_counter` and, after each change, copies the counters of the
// till that `identity` names at that moment out of the database. Stops when
// the returned object goes.
class TillNumberKeeper : public QObject {
  Q_OBJECT
 public:
  TillNumberKeeper(SyncDatabase& db, TillStore& store, std::function<std::optional<TillIdentity>()> identity);
  ~TillNumberKeeper() override;

 private:
  QCoro::Task<> copyOut();

  SyncDatabase& _db;
  TillStore& _store;
  std::function<std::optional<TillIdentity>()> _identity;
  std::unique_ptr<WatchedQuery> _watch;
  bool _copying = false;
  bool _again = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

std::unique_ptr<TillNumberKeeper> keepNumbersOutsideDatabase(SyncDatabase& db, TillStore& store,
                                                             std::function<std::optional<TillIdentity>()> identity);
