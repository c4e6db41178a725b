// What the Z close's tests share: a shop day in a real till database whose
// cloud calls reach the scripted shift service, Ann's shift with an X count
// that stands for this till's count, the report's sources with a printer that
// keeps every job, and the steps the Z asks of the rest of the till.
#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "features/shift/presentation/z_close_controller.h"
#include "keelson/format/money.h"
#include "support/fake_shift_service.h"
#include "x_count_fixture.h"

namespace zclose {

// The steps of the rest of the till, answered by the test.
struct FakeZSteps final : ZCloseSteps {
  bool yes = true;
  int questions = 0;
  int heldAsked = 0;
  int voids = 0;
  int xRuns = 0;
  bool cardWaiting = false;
  int sends = 0;

  QCoro::Task<bool> closeQuestion(QString) override {
    ++questions;
    const bool answer = yes;
    co_return answer;
  }
  QCoro::Task<int> heldSalesAtZ(QList<QPair<QString, QString>>) override {
    ++heldAsked;
    const int voided = voids;
    co_return voided;
  }
  QCoro::Task<bool> runX() override {
    ++xRuns;
    co_return false;
  }
  QCoro::Task<void> salesNotSent() override { co_return; }
  QCoro::Task<bool> cardPending() override {
    const bool waiting = cardWaiting;
    co_return waiting;
  }
  void sendNow() override { ++sends; }
};

struct ZDay : TillFixture {
  ApiShiftCloud cloud{api, till};
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  cloud.calls()};
  ShiftRows rows{db};
  CountSession session{shifts};
  std::shared_ptr<xcount::KeptPrints> prints = std::make_shared<xcount::KeptPrints>();
  std::shared_ptr<FakeZSteps> steps = std::make_shared<FakeZSteps>();
  FakeShiftService service{backend};
  Shift shift;

  ZDay() {
    shift = awaitTask(shifts.openShift("ann", 10'000));
    session.current.set(shift);
    session.staff = QStringLiteral("ann");
    session.till = sampleTillIdentity();
    service.openShift = {{"id", shift.id.toStdString()},
                         {"openedBy", "ann"},
                         {"openedAt", isoNow(shift.openedAt).toStdString()},
                         {"floatPence", 10'000},
                         {"xDone", true}};
  }

  QString later() {
    clock.advance(Millis(60'000));
    return isoNow();
  }

  // £12.35 in cash and £8.40 by card; then Ann's X count of £122.35, which
  // stands for this till's count at the Z.
  void tradeAndCount() {
    rows.sale("s1", shift.id, "ann", later(), 1235, {pay("cash", 1235)});
    rows.sale("s2", shift.id, "ann", later(), 840, {pay("card", 840)});
    clock.advance(Millis(60'000));
    HandoverOptions x;
    x.kind = HandoverKind::x;
    x.countedPence = 12'235;
    x.floatLeftPence = 12'235;
    awaitTask(shifts.recordHandover(shift, 12'235, "ann", x));
    clock.advance(Millis(60'000));
  }

  // The shop's settings row, with the named columns set.
  void settings(const QVariantMap& site) {
    rows.insert("organisation_settings", {{"id", "os"}, {"organisation_id", "o1"}});
    QVariantMap row = site;
    row.insert("id", "ss");
    row.insert("site_id", "s1");
    rows.insert("site_settings", row);
  }

  ZCloseInputs inputs() {
    ZCloseInputs in;
    in.count = session.inputs();
    in.reports = prints;
    in.steps = steps;
    return in;
  }

  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
  [[nodiscard]] QVariant value(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0);
  }
};

// Keys an amount into the counter's field of one denomination.
inline void keyIn(DenominationCounter* counter, qint64 denomination, const QString& digits) {
  xcount::keyIn(counter, denomination, digits);
}

}  // namespace zclose
