// What the X count's tests share: a small shop day in a real till database,
// the report's sources with a printer that keeps every job (and hands it to a
// real receipt printer when one is given), and counting the day's £80.34.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/db/client_schema.h"
#include "core/hardware/till_printer.h"
#include "count_screen_fixture.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/data/shift_rows.h"
#include "features/shift/presentation/x_count_controller.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace xcount {

// The report's sources: the shop's details, and a printer that keeps every job.
class KeptPrints final : public ShiftReadSources {
 public:
  struct Job {
    QString title;
    ReceiptLines lines;
  };
  QList<Job> jobs;
  bool prints = true;

  int shopReads = 0;
  // The read of the shop's details that fails, counting from 1; 0 for none.
  int failingShopRead = 0;

  QCoro::Task<ReceiptShop> receiptShop() override {
    if (++shopReads == failingShopRead) throw std::runtime_error("database locked");
    ReceiptShop shop;
    shop.name = QStringLiteral("Corner Shop");
    shop.shopCode = QStringLiteral("CS");
    co_return shop;
  }
  QCoro::Task<std::optional<QString>> designLogo() override { co_return std::nullopt; }
  QCoro::Task<QHash<QString, QString>> staffNames(QString) override {
    QHash<QString, QString> names{{QStringLiteral("ann"), QStringLiteral("Ann")}};
    co_return names;
  }
  QCoro::Task<bool> cardPaymentWaiting() override { co_return false; }
  // A printer of the till's own kinds; none keeps the jobs only.
  std::shared_ptr<TillPrinter> printer;

  QCoro::Task<bool> printLines(QQuickItem*, ReceiptLines lines, QString title) override {
    jobs.append(Job{title, lines});
    if (!printer || !prints) co_return prints;
    try {
      co_await printer->print(lines, title);
    } catch (...) {
      co_return false;
    }
    co_return true;
  }
};

// The safe drop's questions, answered in turn from the test's lists: "No",
// nobody approving, nothing dropped and the dialog closed once they run out.
struct ScriptedDrops final : XSafeDropAsks {
  QList<bool> wanted;
  QList<std::optional<QString>> approvers;
  QList<SafeDropResult> counted;
  QList<bool> keyed;

  int asked = 0;
  int approvals = 0;
  // What each counted drop was offered: the count and what should stay.
  QList<std::pair<std::int64_t, std::int64_t>> offered;
  QStringList keyedBy;

  QCoro::Task<bool> askSafeDrop() override {
    ++asked;
    co_return wanted.isEmpty() ? false : wanted.takeFirst();
  }
  QCoro::Task<std::optional<QString>> approveSafeDrop() override {
    ++approvals;
    co_return approvers.isEmpty() ? std::nullopt : approvers.takeFirst();
  }
  QCoro::Task<SafeDropResult> countedDrop(std::int64_t countedPence, std::int64_t staysPence) override {
    offered.append({countedPence, staysPence});
    co_return counted.isEmpty() ? SafeDropResult{} : counted.takeFirst();
  }
  QCoro::Task<bool> keyedDrop(QString approverId) override {
    keyedBy.append(approverId);
    co_return keyed.isEmpty() ? false : keyed.takeFirst();
  }
};

// A shop day in the till database, on one shift Ann opened with a £100.00 float.
struct Day : TillFixture {
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  localOnlyShiftCloud()};
  ShiftRows rows{db};
  CountSession session{shifts};
  KeptPrints prints;
  ScriptedDrops drops;
  Shift shift;

  Day() {
    shift = awaitTask(shifts.openShift("ann", 10'000));
    session.current.set(shift);
    session.staff = QStringLiteral("ann");
    session.till = sampleTillIdentity();
  }

  QString later() {
    clock.advance(Millis(60'000));
    return isoNow();
  }

  // £12.35 and £4.99 in cash, £8.40 by card, £2.00 refunded in cash, £5.00
  // paid in and £40.00 taken to the safe: £80.34 should be in the drawer.
  void trade() {
    rows.sale("s1", shift.id, "ann", later(), 1235, {pay("cash", 1235)});
    rows.sale("s2", shift.id, "ann", later(), 840, {pay("card", 840)});
    rows.sale("s3", shift.id, "ann", later(), 499, {pay("cash", 499)});
    rows.refund("r1", shift.id, "ann", later(), 200, "s1", {pay("cash", 200)});
    clock.advance(Millis(60'000));
    awaitTask(shifts.recordCashMovement(500, std::nullopt, QStringLiteral("Change from bank"), shift.id, "ann",
                                        CashMovementType::paidIn));
    clock.advance(Millis(60'000));
    awaitTask(shifts.recordCashMovement(4000, QStringLiteral("manager-1"), std::nullopt, shift.id, "ann",
                                        CashMovementType::safeDrop));
    clock.advance(Millis(60'000));
  }

  XCountInputs inputs() {
    XCountInputs in;
    in.count = session.inputs();
    in.reports = &prints;
    in.safeDrops = &drops;
    return in;
  }

  [[nodiscard]] SqlRows all(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->getAll(sql, params));
  }
  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
  void exec(const QString& sql) const { awaitTask(db->execute(sql, {})); }
  // A row as the cloud sends it down, written to the table's storage.
  void keep(const QString& table, const QString& id, const QJsonObject& data) const {
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    awaitTask(db->execute(sql, {id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}));
  }
  // The shop's settings, where they differ from the defaults.
  void settings(QJsonObject site) const {
    keep(QStringLiteral("organisation_settings"), QStringLiteral("o1"), {{"organisation_id", "o1"}});
    site.insert(QStringLiteral("site_id"), QStringLiteral("s1"));
    keep(QStringLiteral("site_settings"), QStringLiteral("set-1"), site);
  }
};

inline void keyIn(DenominationCounter* counter, qint64 denomination, const QString& digits) {
  counter->select(counter->denominations().indexOf(denomination));
  for (const QChar digit : digits) counter->key(QString(digit));
}

// £80.34: four £20 notes, a 20p, a 10p and two 2p coins.
inline void countEighty34(DenominationCounter* counter) {
  keyIn(counter, 2000, "8000");
  keyIn(counter, 20, "20");
  keyIn(counter, 10, "10");
  keyIn(counter, 2, "4");
}

}  // namespace xcount
