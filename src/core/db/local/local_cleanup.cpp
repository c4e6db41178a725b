// The clean-up's steps and its daily job.
#include "core/db/local/local_cleanup.h"

#include <QStringList>

#include <stdexcept>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

// The storage table behind a table of the client schema. Rows deleted there
// leave this till's copy only: the upload queue never hears of them.
QString storageOf(const char* table) {
  const SyncTable* found = clientSchema().find(QString::fromLatin1(table));
  // Thrown while the steps are being built, so a wrong table name stops the clean-up before it
  // deletes anything.
  if (!found || found->isInsertOnly()) throw std::logic_error(std::string("no storage table for ") + table);
  return found->storageTable();
}

// ?1 is the cut-off time throughout.
const QString kOld = QStringLiteral("julianday(%1) < julianday(?1)");
// A row without a shift needs its own test: while any shift is open, NULL NOT IN (...) is not true
// in SQL and would hold the row back. A shift id absent from shifts counts as not open.
const QString kNotInOpenShift =
    QStringLiteral("(%1.shift_id IS NULL OR %1.shift_id NOT IN (SELECT id FROM shifts WHERE closed_at IS NULL))");
// The cloud kept no copy of a refused row, so this till's copy is the only one.
const QString kNotRefused = QStringLiteral("%1.id NOT IN (SELECT row_id FROM upload_errors WHERE row_id IS NOT NULL)");

// All three tests must hold. julianday gives NULL for a time it cannot read, so such a row is
// never due and stays.
QString recordDue(const QString& alias) {
  return kOld.arg(alias + QStringLiteral(".occurred_at")) + QStringLiteral(" AND ") + kNotInOpenShift.arg(alias) +
         QStringLiteral(" AND ") + kNotRefused.arg(alias);
}

QString refundDue() {
  return QStringLiteral("SELECT r.id FROM sale_returns r WHERE ") + recordDue(QStringLiteral("r"));
}

// A sale stays while a return still points to it. With 7 days kept, a sale of 10 days ago returned
// 2 days ago keeps its row, lines and payments until the return is cleared. Leaving NULL out of
// the list matters: one NULL in it would make NOT IN true for no sale.
QString saleDue() {
  return QStringLiteral("SELECT s.id FROM sales s WHERE ") + recordDue(QStringLiteral("s")) +
         QStringLiteral(
             " AND s.id NOT IN (SELECT original_sale_id FROM sale_returns WHERE original_sale_id IS NOT NULL)");
}

// Parts go by the age of their owner, not their own, and a refused part stays. The texts go into
// one arg() call, so a place marker inside an inserted text is not filled in again.
QString partsOf(const char* table, const char* key, const QString& dueOwners) {
  return QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT x.id FROM %2 x WHERE x.%3 IN (%4) AND %5)")
      .arg(storageOf(table), QString::fromLatin1(table), QString::fromLatin1(key), dueOwners,
           kNotRefused.arg(QStringLiteral("x")));
}

QString recordsOf(const char* table) {
  return QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT x.id FROM %2 x WHERE %3)")
      .arg(storageOf(table), QString::fromLatin1(table), recordDue(QStringLiteral("x")));
}

struct Step {
  QString name;
  QString sql;
};

// Each step sees what the earlier ones left. The last clears a closed shift only when no sale,
// return, void or cash movement names it, and keeps each till's latest closed shift: of shifts
// closed 10, 9 and 8 days ago, the one of 8 days ago stays. Comparing till_id with IS also matches
// shifts whose till_id is NULL.
QList<Step> buildSteps() {
  QList<Step> steps;
  // Payments and items go before their returns, because refundDue() finds them through the return
  // rows; were the returns deleted first, the parts would be left behind.
  steps << Step{QStringLiteral("sale_return_payments"), partsOf("sale_return_payments", "return_id", refundDue())};
  steps << Step{QStringLiteral("sale_return_items"), partsOf("sale_return_items", "return_id", refundDue())};
  steps << Step{QStringLiteral("sale_returns"), recordsOf("sale_returns")};
  // Runs after the returns are cleared, so a sale whose last return has just gone can go in the
  // same run.
  steps << Step{QStringLiteral("sale_lines"), partsOf("sale_lines", "sale_id", saleDue())};
  steps << Step{QStringLiteral("sale_payments"), partsOf("sale_payments", "sale_id", saleDue())};
  steps << Step{QStringLiteral("sales"),
                QStringLiteral("DELETE FROM %1 WHERE id IN (%2)").arg(storageOf("sales"), saleDue())};
  steps << Step{QStringLiteral("sale_voids"), recordsOf("sale_voids")};
  steps << Step{QStringLiteral("cash_movements"), recordsOf("cash_movements")};
  // The shift journal and the print marks are local-only and never queued
  // either way; deleting from their storage directly gives a true count,
  // where a delete through the view's trigger would count 0.
  steps << Step{QStringLiteral("shift_journal"), recordsOf("shift_journal")};
  steps << Step{QStringLiteral("receipt_prints"),
                QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT x.id FROM receipt_prints x WHERE %2 AND %3)")
                    .arg(storageOf("receipt_prints"), kOld.arg(QStringLiteral("x.printed_at")),
                         kNotRefused.arg(QStringLiteral("x")))};
  // Shifts go last, so a shift whose old records went in this run goes too.
  steps << Step{
      QStringLiteral("shifts"),
      QStringLiteral("DELETE FROM %1 WHERE id IN (SELECT x.id FROM shifts x WHERE x.closed_at IS NOT NULL AND %2"
                     " AND julianday(x.closed_at) < (SELECT MAX(julianday(l.closed_at)) FROM shifts l"
                     " WHERE l.closed_at IS NOT NULL AND l.till_id IS x.till_id)"
                     " AND x.id NOT IN (SELECT shift_id FROM sales WHERE shift_id IS NOT NULL"
                     " UNION SELECT shift_id FROM sale_returns WHERE shift_id IS NOT NULL"
                     " UNION SELECT shift_id FROM sale_voids WHERE shift_id IS NOT NULL"
                     " UNION SELECT shift_id FROM cash_movements WHERE shift_id IS NOT NULL)"
                     " AND %3)")
          .arg(storageOf("shifts"), kOld.arg(QStringLiteral("x.closed_at")), kNotRefused.arg(QStringLiteral("x")))};
  return steps;
}

const QList<Step>& steps() {
  static const QList<Step> built = buildSteps();
  return built;
}

}  // namespace

qint64 LocalCleanupResult::total() const {
  qint64 sum = 0;
  for (const auto& [name, count] : cleared) sum += count;
  return sum;
}

QString LocalCleanupResult::line() const {
  if (waiting > 0) return QStringLiteral("waits: %1 still to send to the cloud").arg(waiting);
  if (total() == 0) return QStringLiteral("nothing old to clear");
  QStringList parts;
  for (const auto& [name, count] : cleared) {
    if (count > 0) parts << QStringLiteral("%1 %2").arg(count).arg(name);
  }
  return QStringLiteral("cleared ") + parts.join(QStringLiteral(" · "));
}

int keepSalesDaysOf(const QVariant& keepSalesDays) {
  bool whole = false;
  qint64 days = 0;
  switch (keepSalesDays.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      days = keepSalesDays.toLongLong(&whole);
      break;
    case QMetaType::Double: {
      const double value = keepSalesDays.toDouble();
      // A double counts only when it has no fraction: 14.0 gives 14, while 14.5 falls back to 7.
      whole = value == static_cast<double>(static_cast<qint64>(value));
      days = static_cast<qint64>(value);
      break;
    }
    default:
      break;
  }
  // 0, 366, text and a missing value all give 7 as well.
  return whole && days >= 1 && days <= 365 ? static_cast<int>(days) : 7;
}

LocalCleanup::LocalCleanup(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

QCoro::Task<LocalCleanupResult> LocalCleanup::run(int keepDays, Instant now) {
  if (!_db) throw std::logic_error("no till database");
  LocalCleanupResult result;
  const QString waitingSql = QStringLiteral("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud");
  const SqlRow waiting = co_await _db->get(waitingSql);
  result.waiting = waiting.integer(u"n").value_or(0);
  // Any queued change holds back the whole clean-up, so no row goes while its upload, or that of a
  // related row, is still waiting.
  if (result.waiting > 0) co_return result;

  // Counted back from the moment of the run, not from midnight: 7 days are 168 hours.
  const QVariantList cutOff{isoNow(now - std::chrono::days(keepDays))};
  // All steps run in one transaction, so a failure halfway does not leave a sale without its
  // lines.
  auto clear = [&cutOff](WriteContext& tx) -> QCoro::Task<QList<QPair<QString, qint64>>> {
    QList<QPair<QString, qint64>> cleared;
    for (const Step& step : steps()) {
      const ExecResult done = co_await tx.execute(step.sql, cutOff);
      cleared << qMakePair(step.name, done.rowsAffected);
    }
    co_return cleared;
  };
  result.cleared = co_await _db->writeTransaction(clear);
  co_return result;
}

LocalCleanupJob::LocalCleanupJob(std::shared_ptr<SyncDatabase> db, IdentityReader identity, Log log, QObject* parent)
    : QObject(parent),
      _db(std::move(db)),
      _identity(std::move(identity)),
      _log(std::move(log)),
      _first(new SeamTimer(this)),
      _daily(new SeamTimer(this)) {
  _first->setSingleShot(true);
  _first->setInterval(kFirstDelay);
  _daily->setInterval(kPeriod);
  connect(_first, &SeamTimer::timeout, this, &LocalCleanupJob::firstRun);
  connect(_daily, &SeamTimer::timeout, this, [this] { clean(); });
}

LocalCleanupJob::~LocalCleanupJob() { *_alive = false; }

bool LocalCleanupJob::isArmed() const { return _first->isActive() || _daily->isActive(); }

void LocalCleanupJob::start() {
  if (isArmed()) return;
  _first->start();
}

void LocalCleanupJob::stop() {
  _first->stop();
  _daily->stop();
}

void LocalCleanupJob::firstRun() {
  // Not awaited: the daily timer starts as soon as clean() first waits or returns.
  clean();
  _daily->start();
}

QCoro::Task<void> LocalCleanupJob::clean() {
  const std::shared_ptr<bool> alive = _alive;
  std::optional<QString> shopId;
  try {
    if (const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt) shopId = identity->site.id;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("clear old sales from the till"));
    co_return;
  }
  if (!shopId || _busy || !_db) co_return;
  // Set before the first wait; a run that comes meanwhile is dropped, not queued.
  _busy = true;
  // Copies, because the job may be destroyed during the waits below while this coroutine goes on.
  const std::shared_ptr<SyncDatabase> db = _db;
  const Log log = _log;
  try {
    const QString settingsSql = QStringLiteral("SELECT * FROM site_settings WHERE site_id = ?");
    const QVariantList params{*shopId};
    const std::optional<SqlRow> settings = co_await db->getOptional(settingsSql, params);
    // Without a settings row the value is an invalid QVariant, which gives 7 days.
    const int keepDays = keepSalesDaysOf(settings ? settings->value(u"keep_sales_days") : QVariant());
    LocalCleanup cleanup(db);
    const LocalCleanupResult result = co_await cleanup.run(keepDays, tillNow());
    if (log) log(QStringLiteral("keeping %1 days: %2").arg(keepDays).arg(result.line()), true);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("clear old sales from the till"));
    // The log may be what threw, so a second failure from it is swallowed here and does not leave
    // the task.
    try {
      if (log) log(QStringLiteral("failed, will try again"), false);
    } catch (...) {
    }
  }
  if (*alive) _busy = false;
}
