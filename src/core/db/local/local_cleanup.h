// The daily clear-out of old sales from the till: sales, refunds, voids, cash
// movements and shift-journal rows older than the shop's keeping period, with
// their lines and payments, old receipt-print marks and old closed shifts that
// nothing names any more. Only this till's copy shrinks; nothing is queued for
// upload. Nothing goes while any change waits to be sent, nothing of a shift
// that is still open, no sale while a refund of it is kept, never the latest
// closed shift of a till, and never a row the cloud refused.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "keelson/platform/clock.h"

class SyncDatabase;
class SeamTimer;

struct LocalCleanupResult {
  // Rows deleted per step (named after its table), in step order; empty when
  // nothing ran.
  QList<QPair<QString, qint64>> cleared{};
  // Write transactions still waiting to upload when the run was asked for.
  qint64 waiting = 0;

  [[nodiscard]] qint64 total() const;
  // "waits: 2 still to send to the cloud", "nothing old to clear", or
  // "cleared 3 sale_lines · 1 sales".
  [[nodiscard]] QString line() const;

  bool operator==(const LocalCleanupResult&) const = default;
};

// The days of sales the shop keeps on the till: the settings row's
// `keep_sales_days` when it is a whole number from 1 to 365, else 7.
int keepSalesDaysOf(const QVariant& keepSalesDays);

class LocalCleanup {
 public:
  explicit LocalCleanup(std::shared_ptr<SyncDatabase> db);

  // One clean-up of everything older than `keepDays` days before `now`, all in
  // one write transaction. Throws on a database error; then nothing is deleted.
  QCoro::Task<LocalCleanupResult> run(int keepDays, Instant now);

 private:
  std::shared_ptr<SyncDatabase> _db;
};

// Runs the clean-up 120 s after the till gets its identity, then once a day.
class LocalCleanupJob : public QObject {
  Q_OBJECT
 public:
  // The till's current identity, or none while it has none.
  using IdentityReader = std::function<std::optional<TillIdentity>()>;
  // One device-log line about a run.
  using Log = std::function<void(const QString& message, bool ok)>;

  static constexpr Millis kFirstDelay{120'000};
  static constexpr Millis kPeriod{86'400'000};

  LocalCleanupJob(std::shared_ptr<SyncDatabase> db, IdentityReader identity, Log log, QObject* parent = nullptr);
  ~LocalCleanupJob() override;

  // Arms the first run, unless a run is already armed or repeating.
  void start();
  // Stops both timers; a run under way finishes.
  void stop();
  // One run, skipped while another is under way or the till has no identity.
  // Never throws.
  QCoro::Task<void> clean();

  [[nodiscard]] bool isBusy() const { return _busy; }
  [[nodiscard]] bool isArmed() const;

 private:
  void firstRun();

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  Log _log;
  SeamTimer* _first = nullptr;
  SeamTimer* _daily = nullptr;
  bool _busy = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
