// What the X count's tests share: a small shop day in a real till database,
// the report's sources with a printer that keeps every job (and hands it to a
// real receipt printer when one is given), and counting the day's £80.34.
#pragma once

#include <QList>
#include <QString>

#include <memory>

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

// A shop day in the till database, on one shift Ann opened with a £100.00 float.
struct Day : TillFixture {
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  localOnlyShiftCloud()};
  ShiftRows rows{db};
  CountSession session{shifts};
  KeptPrints prints;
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
    return in;
  }

  [[nodiscard]] SqlRows all(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->getAll(sql, params));
  }
  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
  void exec(const QString& sql) const { awaitTask(db->execute(sql, {})); }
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
