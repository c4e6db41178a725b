// The change of cashier: the drawer counted and handed over on the open
// shift, "Not now" writing nothing, a wrong amount holding the hand-over
// back, and a failed save or load shown to staff.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/demo/mock_store.h"
#include "count_screen_fixture.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/presentation/change_cashier_controller.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace {
// An open shift on the mock store, for the tests that need no database. It was opened by staff-0
// while staff-1 is signed in, so the hand-over is expected under staff-1. The members are declared
// in the order they depend on each other.
struct Demo {
  Demo() { session.current.set(awaitTask(shifts.openShift("staff-0", 10'000))); }

  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  MockShiftRepository shifts{store};
  CountSession session{shifts};
};

// The denomination is in pence and must be one the counter lists. The digits are the money held in
// it, not the number of pieces: "10000" against 2000 is £100.00, or five £20 notes.
void keyIn(DenominationCounter* counter, qint64 denomination, const QString& digits) {
  counter->select(counter->denominations().indexOf(denomination));
  for (const QChar digit : digits) counter->key(QString(digit));
}
}  // namespace

class TestChangeCashierController : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void theCountIsHandedOverAndTheShiftStaysOpen() {
    Demo demo;
    // Set before the dialog is made, so the heading can name the shop and the till.
    demo.session.till = sampleTillIdentity();
    ChangeCashierController dialog(demo.session.inputs());
    QCOMPARE(dialog.place(), "High Street - Till 1 - Shift change - Count the till");
    QCOMPARE(dialog.face(), ChangeCashierController::Face::Counting);
    keyIn(dialog.counter(), 2000, "10000");
    keyIn(dialog.counter(), 20, "140");
    // £100.00 in £20 notes and £1.40 in 20p coins, which is seven coins, make £101.40.
    QCOMPARE(dialog.counter()->totalText(), "£101.40");

    awaitTask(dialog.runHandOver());

    QCOMPARE(dialog.result(), std::optional<bool>(true));
    // Hand-overs are kept by shift id, so this also shows that the count went to the shift that is
    // open.
    const QList<ShiftHandover> handovers = demo.store->handovers.value(demo.session.current.value()->id);
    QCOMPARE(handovers.size(), 1);
    QCOMPARE(handovers.first().kind, HandoverKind::handover);
    QCOMPARE(handovers.first().countedPence, std::optional<Pence>(10'140));
    QCOMPARE(handovers.first().staffId, "staff-1");
    // Unlike a close, a hand-over leaves the same shift active for the next cashier.
    QCOMPARE(demo.store->activeShift->id, demo.session.current.value()->id);
    QCOMPARE(demo.session.writesQueued, 1);
  }

  void anEmptyCountHandsOverZero() {
    Demo demo;
    ChangeCashierController dialog(demo.session.inputs());
    QVERIFY(dialog.canHandOver());
    awaitTask(dialog.runHandOver());
    // An untouched counter is a count of zero, recorded as a real 0 and not as an empty value that
    // would mean no count was given.
    QCOMPARE(demo.store->handovers.value(demo.session.current.value()->id).first().countedPence,
             std::optional<Pence>(0));
  }

  void aWrongAmountHoldsTheHandOverBack() {
    Demo demo;
    ChangeCashierController dialog(demo.session.inputs());
    // £3.00 cannot be made of £2 coins, so the amount is wrong and blocks the hand-over, even when
    // runHandOver() is called directly.
    keyIn(dialog.counter(), 200, "300");
    QVERIFY(!dialog.canHandOver());
    awaitTask(dialog.runHandOver());
    QVERIFY(!dialog.isClosed());
    QVERIFY(demo.store->handovers.value(demo.session.current.value()->id).isEmpty());
    // The correction brings the £2 line to an amount those coins can make, and the hand-over is
    // allowed again.
    keyIn(dialog.counter(), 200, "0");
    QVERIFY(dialog.canHandOver());
  }

  void notNowAndBackWriteNothing_data() {
    QTest::addColumn<bool>("back");
    QTest::addColumn<std::optional<bool>>("result");
    // Both ways close the dialog, but "Not now" answers false and Back gives no answer, so the
    // caller can tell them apart.
    QTest::newRow("not now") << false << std::optional<bool>(false);
    QTest::newRow("back") << true << std::optional<bool>();
  }
  void notNowAndBackWriteNothing() {
    QFETCH(bool, back);
    QFETCH(std::optional<bool>, result);
    Demo demo;
    ChangeCashierController dialog(demo.session.inputs());
    keyIn(dialog.counter(), 2000, "4000");
    back ? dialog.back() : dialog.notNow();
    QVERIFY(dialog.isClosed());
    QCOMPARE(dialog.result(), result);
    QVERIFY(demo.store->handovers.value(demo.session.current.value()->id).isEmpty());
  }

  // Another till's shop-wide Z closed the shift while the drawer was being
  // counted: the dialog says so and stays, and the count is on record once.
  void aShiftClosedElsewhereRefusesTheHandOverAndKeepsTheCount() {
    TillFixture till;
    // The database-backed repository is used here because the refusal depends on what the shift's
    // stored row says, which the test changes behind the dialog's back.
    PowerSyncShiftRepository shifts{till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                    localOnlyShiftCloud()};
    CountSession session{shifts};
    const Shift shift = awaitTask(shifts.openShift("staff-0", 10'000));
    session.current.set(shift);
    ChangeCashierController dialog(session.inputs());
    // The dialog reaches the counting face only after its load from the database has ended, so
    // this is polled for; on the mock store it is there at once.
    QTRY_COMPARE(dialog.face(), ChangeCashierController::Face::Counting);
    keyIn(dialog.counter(), 1000, "3000");
    // Written straight to the table, so session.current still holds the shift as open. The dialog
    // can learn of the closing only from the database when it hands over.
    awaitTask(till.db->execute(QStringLiteral("UPDATE shifts SET closed_at = ?, z_till_number = 2 WHERE id = ?"),
                               {isoNow(till.clock.pcNow()), shift.id}));

    awaitTask(dialog.runHandOver());

    QVERIFY(!dialog.isClosed());
    QCOMPARE(dialog.result(), std::nullopt);
    QCOMPARE(
        dialog.failure(),
        QStringLiteral("This shift was closed on another till, so the till was not handed over. Your count is saved."));
    QCOMPARE(dialog.count().totalPence, 3000);
    // Read back from the database and not from the dialog, to prove that the message's promise
    // holds: the count is saved although the hand-over was refused.
    const QList<ShiftHandover> kept = awaitTask(shifts.totals(shift)).handovers;
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().countedPence, std::optional<Pence>(3000));

    // Hand over again: the same words, and the count is not kept twice.
    QVERIFY(dialog.canHandOver());
    // A second press is allowed and gets the same refusal, but the kept count must stay single, or
    // the shift's record would show the drawer counted twice.
    awaitTask(dialog.runHandOver());
    QVERIFY(!dialog.isClosed());
    QCOMPARE(
        dialog.failure(),
        QStringLiteral("This shift was closed on another till, so the till was not handed over. Your count is saved."));
    QCOMPARE(awaitTask(shifts.totals(shift)).handovers.size(), 1);
  }

  void aFailedSaveIsShownAndTheCountKept() {
    // A hand-over row the database refuses, as a full disk would.
    TillFixture till;
    PowerSyncShiftRepository shifts{till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                    localOnlyShiftCloud()};
    CountSession session{shifts};
    session.current.set(awaitTask(shifts.openShift("staff-0", 10'000)));
    // The trigger aborts every insert into the table that stores hand-overs, whose real name comes
    // from the client schema. It is added after the shift is opened and touches no other table, so
    // only the hand-over fails.
    awaitTask(till.db->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(clientSchema().find(u"shift_handovers")->storageTable())));
    ChangeCashierController dialog(session.inputs());
    QTRY_COMPARE(dialog.face(), ChangeCashierController::Face::Counting);
    keyIn(dialog.counter(), 1000, "3000");

    awaitTask(dialog.runHandOver());

    QVERIFY(!dialog.isClosed());
    QVERIFY(!dialog.failure().isEmpty());
    // Busy must be off again after a failure; otherwise staff could not retry with the £30.00 they
    // have already counted.
    QVERIFY(!dialog.busy());
    QCOMPARE(dialog.count().totalPence, 3000);
  }
};

// Runs without a GUI application, since these tests drive the controller alone and show no window.
QTEST_GUILESS_MAIN(TestChangeCashierController)
#include "tst_change_cashier_controller.moc"
