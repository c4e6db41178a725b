// The open-till screen's steps: a counted float opens a shift (with its rows
// in the till database), an empty float asks why, a float above the till's
// asks first, a shift after an X records its float count, a shop that does
// not count opens by itself or offers to reopen after the day's Z, and drawer
// openings while counting are written as they happen.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "core/db/sync/sql_row.h"
#include "core/demo/mock_store.h"
#include "count_screen_fixture.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/presentation/open_till_controller.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// The screen over an in-memory store, which the tests set up and inspect directly. Declaration
// order matters: the repository is built on the store and the session on the repository.
struct Demo {
  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  MockShiftRepository shifts{store};
  CountSession session{shifts};
};

// The same screen over the real repository and the fixture's till database, for tests that check
// the rows written. The session's till is set to the same identity as the repository's, so both
// speak of one till.
struct Till : TillFixture {
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  localOnlyShiftCloud()};
  CountSession session{shifts};
  Till() { session.till = sampleTillIdentity(); }

  [[nodiscard]] SqlRow row(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params));
  }
  // Reads the first column of the row, so the query has to put its count there.
  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
};

// Selects by value and not by position. The denomination must be one the counter holds, because
// indexOf gives -1 otherwise. The digits are an amount with implied pence: "6000" on 2000 is
// £60.00, three £20 notes.
void keyIn(DenominationCounter* counter, qint64 denomination, const QString& digits) {
  counter->select(counter->denominations().indexOf(denomination));
  for (const QChar digit : digits) counter->key(QString(digit));
}

}  // namespace

class TestOpenTillController : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and data row, so the pound texts expected below do not depend on a
  // currency set earlier.
  void init() { resetCurrencyForTests(); }

  void aCountedFloatOpensAShiftWithItsCountAndJournalRow() {
    Till till;
    OpenTillController screen(till.session.inputs());
    // The screen starts looking at the till as soon as it is built. The test waits for that first
    // attempt to end and for the counter to appear before it keys anything.
    QTRY_VERIFY(screen.attemptEnded());
    QTRY_VERIFY(screen.counter());
    QCOMPARE(screen.title(), "Open the till");
    QCOMPARE(screen.mainLabel(), "Open till");
    QCOMPARE(screen.mainIcon(), "lock_open");
    QCOMPARE(screen.place(), "High Street - Till 1");
    keyIn(screen.counter(), 2000, "6000");
    keyIn(screen.counter(), 100, "500");
    QCOMPARE(screen.counter()->totalText(), "£65.00");

    // Awaiting runOpening gives a definite end to the opening, so the rows can be read straight
    // after without polling.
    awaitTask(screen.runOpening());

    const std::optional<Shift> shift = till.session.current.value();
    QVERIFY(shift);
    QCOMPARE(shift->floatPence, 6500);
    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {shift->id});
    QCOMPARE(row.text(u"opened_by"), "staff-1");
    // Compared as text, so the order matters too: largest denomination first, with pieces as the
    // values. £60.00 in £20 notes is 3 and £5.00 in £1 coins is 5.
    QCOMPARE(row.text(u"float_count"), R"({"2000":3,"100":5})");
    QVERIFY(row.isNull(u"float_reason"));
    // The journal row is found through the shift's id, which ties the two records together, and
    // must carry the same 6500 as the shift.
    const SqlRow journal = till.row("SELECT * FROM till_transactions WHERE record_id = ?", {shift->id});
    QCOMPARE(journal.text(u"kind"), "open_till");
    QCOMPARE(journal.value(u"amount_pence").toLongLong(), 6500);
    QCOMPARE(till.session.writesQueued, 1);
    QVERIFY(!screen.busy());
  }

  void anEmptyFloatOpensOnlyWithAReason() {
    Till till;
    OpenTillController screen(till.session.inputs());
    QTRY_VERIFY(screen.attemptEnded());
    QTRY_VERIFY(screen.mainEnabled());  // an empty count is complete

    screen.openTill();
    QTRY_VERIFY(screen.noFloatPicker());
    ReasonPicker* picker = screen.noFloatPicker();
    QCOMPARE(picker->title(), "No float");
    QCOMPARE(picker->face(), ReasonPicker::Face::Typed);  // the shop has no no-float reasons
    picker->setTyped("   ");
    QVERIFY(!picker->canConfirm());
    // Dismissing the picker abandons the opening. Both the database and the session are checked,
    // since a shift in either would mean the till had opened without a reason.
    picker->dismiss();
    QTRY_VERIFY(!screen.noFloatPicker());
    QCOMPARE(till.count("SELECT count(*) FROM shifts"), 0);
    QVERIFY(!till.session.current.value());

    screen.openTill();
    QTRY_VERIFY(screen.noFloatPicker());
    screen.noFloatPicker()->setTyped("  Float banked last night ");
    screen.noFloatPicker()->confirmTyped();
    QTRY_VERIFY(till.session.current.value());

    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {till.session.current.value()->id});
    QCOMPARE(row.value(u"float_pence").toLongLong(), 0);
    QCOMPARE(row.text(u"float_reason"), "Float banked last night");
    // A typed reason has no entry in a list to point to, so its text is stored, trimmed, and the
    // id stays null.
    QVERIFY(row.isNull(u"float_reason_id"));
  }

  void aFloatAboveTheTillsIsConfirmedFirst() {
    Demo demo;
    OpenTillController screen(demo.session.inputs());
    // £250.00, which is above this till's float of £100.00. Unlike the database tests this one
    // keys at once, so the counter must exist as soon as the screen is built.
    keyIn(screen.counter(), 5000, "25000");

    screen.openTill();
    QVERIFY(screen.overFloatAsked());
    QCOMPARE(screen.overFloatText(), "Your till float is £100.00. You entered £250.00.");
    screen.answerOverFloat(false);
    QVERIFY(!screen.overFloatAsked());
    QVERIFY(!demo.store->activeShift);
    // Answering no closes the question but keeps the count, so the member can correct it without
    // keying it all again.
    QCOMPARE(screen.count().totalPence, 25'000);

    screen.openTill();
    // The earlier no is not remembered: each press of the button with this float puts the question
    // again.
    QVERIFY(screen.overFloatAsked());
    screen.answerOverFloat(true);
    QTRY_VERIFY(demo.session.current.value());
    QCOMPARE(demo.session.current.value()->floatPence, 25'000);
  }

  void aWrongAmountKeepsTheTillShut() {
    Demo demo;
    OpenTillController screen(demo.session.inputs());
    keyIn(screen.counter(), 500, "700");
    QVERIFY(!screen.mainEnabled());
    // £7.00 is not a whole number of £5 notes. The opening is run directly, past the disabled
    // button, to show that it checks the count for itself.
    awaitTask(screen.runOpening());
    QVERIFY(!demo.store->activeShift);
  }

  void aShiftAfterAnXRecordsItsFloatCount() {
    Demo demo;
    const Shift shift = awaitTask(demo.shifts.openShift("staff-0", 10'000));
    // The session already has a shift when the screen is built, and that makes it count the float
    // for that shift instead of opening a new one.
    demo.session.current.set(shift);
    OpenTillController screen(demo.session.inputs());
    QCOMPARE(screen.title(), "Count the float");
    QCOMPARE(screen.mainLabel(), "Open shift");
    QCOMPARE(screen.mainIcon(), "");
    keyIn(screen.counter(), 1000, "8000");

    awaitTask(screen.runOpening());

    // The count is kept as a handover on the existing shift, with the 8000 counted now and the
    // member signed in now, staff-1. The shift itself was opened by staff-0 with 10000.
    const QList<ShiftHandover> handovers = demo.store->handovers.value(shift.id);
    QCOMPARE(handovers.size(), 1);
    QCOMPARE(handovers.first().kind, HandoverKind::float_);
    QCOMPARE(handovers.first().countedPence, std::optional<Pence>(8000));
    QCOMPARE(handovers.first().staffId, "staff-1");
    QCOMPARE(demo.store->activeShift->id, shift.id);  // no new shift
    QCOMPARE(demo.session.writesQueued, 1);
  }

  // The amount left at the last Z, 7500 here, comes before the standard float of 10000, which is
  // used when nothing was recorded.
  void aShopThatDoesNotCountOpensByItself_data() {
    QTest::addColumn<std::optional<std::int64_t>>("leftAtZ");
    QTest::addColumn<std::int64_t>("floatPence");
    QTest::newRow("the float left at the last Z") << std::optional<std::int64_t>(7'500) << std::int64_t(7'500);
    QTest::newRow("else the standard float") << std::optional<std::int64_t>() << std::int64_t(10'000);
  }
  void aShopThatDoesNotCountOpensByItself() {
    QFETCH(std::optional<std::int64_t>, leftAtZ);
    QFETCH(std::int64_t, floatPence);
    Demo demo;
    // Settings have to be in the store before the screen is built, because the screen acts on them
    // without a button being pressed.
    demo.store->tillSettings.xFloatCount = false;
    demo.store->floatLeftAtLastZ = leftAtZ;
    OpenTillController screen(demo.session.inputs());
    QTRY_VERIFY(demo.session.current.value());
    QCOMPARE(demo.session.current.value()->floatPence, floatPence);
    QCOMPARE(screen.cardWidth(), 560);
  }

  void openingByHandWaitsForTheButton() {
    Demo demo;
    demo.store->tillSettings.xFloatCount = false;
    demo.session.openByHand = true;
    OpenTillController screen(demo.session.inputs());
    // The first attempt counts as ended even though it opened nothing, so attemptEnded does not
    // mean that there is a shift.
    QTRY_VERIFY(screen.attemptEnded());
    QVERIFY(!screen.showsWaiting());
    QVERIFY(!demo.session.current.value());
    QCOMPARE(screen.mainLabel(), "Open till");
  }

  void afterTheDaysZTheTillReopensWithApproval() {
    Demo demo;
    demo.store->tillSettings.xFloatCount = false;
    // A shift closed earlier stops the screen from opening by itself, even in a shop that does not
    // count.
    demo.store->lastClosedShiftId = QStringLiteral("shift-z");
    OpenTillController screen(demo.session.inputs());
    QTRY_VERIFY(screen.attemptEnded());
    QVERIFY(!demo.session.current.value());
    QVERIFY(screen.zDoneToday());
    QCOMPARE(screen.mainLabel(), "Reopen till");

    // With no approver the question is asked and refused, and the till stays shut. The next run
    // asks again, which is why the number of questions goes from 1 to 2.
    demo.session.approver.reset();
    awaitTask(screen.runOpening());
    QCOMPARE(demo.session.approvalsAsked, 1);
    QVERIFY(!demo.session.current.value());

    demo.session.approver = QStringLiteral("manager-1");
    awaitTask(screen.runOpening());
    QCOMPARE(demo.session.approvalsAsked, 2);
    QVERIFY(demo.session.current.value());
  }

  void reopeningAfterTheDaysZNamesTheClosedShiftAndItsApprover() {
    Till till;
    // Builds a real closed shift through the repository: opened with 10000, then closed with its Z
    // and 6000 left as the float.
    const Shift first = awaitTask(till.shifts.openShift("staff-0", 10'000));
    ZClose close;
    close.closedBy = QStringLiteral("staff-0");
    close.countedCashPence = 10'000;
    close.expectedCashPence = 10'000;
    close.floatLeftPence = 6'000;
    close.zNumber = 1;
    close.report = PrintedShiftReport{first.id, true, 1, "Z-1", till.clock.pcNow(), "staff-0", {}, 0, 42};
    awaitTask(till.shifts.closeShift(first, close));
    // Moves the clock on so that the reopening falls later than the close.
    till.clock.advance(5min);

    OpenTillController screen(till.session.inputs());
    QTRY_VERIFY(screen.attemptEnded());
    QTRY_VERIFY(screen.zDoneToday() && screen.counter());
    QCOMPARE(screen.mainLabel(), "Reopen till");
    keyIn(screen.counter(), 2000, "4000");
    awaitTask(screen.runOpening());

    QCOMPARE(till.session.approvalsAsked, 1);
    const std::optional<Shift> shift = till.session.current.value();
    QVERIFY(shift);
    // Reopening makes a new shift and does not revive the closed one. The new row names the old
    // shift and the approver, and its journal kind is "reopen_till" instead of "open_till".
    QVERIFY(shift->id != first.id);
    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {shift->id});
    QCOMPARE(row.text(u"reopened_from_shift_id"), first.id);
    QCOMPARE(row.text(u"reopen_approved_by"), "manager-1");
    QCOMPARE(till.row("SELECT kind FROM till_transactions WHERE record_id = ?", {shift->id}).text(u"kind"),
             "reopen_till");
  }

  // A Z made elsewhere (the back office, the shop-wide Z) that syncs down
  // while the screen shows turns it to reopening, approval and all.
  void aZMadeWhileTheScreenShowsTurnsItToReopening() {
    Till till;
    OpenTillController screen(till.session.inputs());
    QTRY_VERIFY(screen.attemptEnded() && screen.counter());
    // Confirms the plain opening state first, so the change seen below can be put down to the row
    // that arrives.
    QVERIFY(!screen.zDoneToday());
    QCOMPARE(screen.mainLabel(), "Open till");

    // Written straight to the database, around the repository, so the screen can learn of it only
    // from the data itself.
    awaitTask(till.db->execute(
        QStringLiteral("INSERT INTO shifts (id, till_id, opened_at, closed_at, z_number) VALUES (?, ?, ?, ?, 7)"),
        {QStringLiteral("shift-z"), sampleTillIdentity().tillId, isoNow(tillNow()), isoNow(tillNow())}));
    QTRY_VERIFY(screen.zDoneToday());
    QCOMPARE(screen.mainLabel(), "Reopen till");
    keyIn(screen.counter(), 2000, "4000");
    awaitTask(screen.runOpening());
    QCOMPARE(till.session.approvalsAsked, 1);
    QVERIFY(till.session.current.value());
    // The Z that arrived after the screen was built is the one named on the new shift, so the
    // opening must use what is known when it runs and not what was found at the start.
    QCOMPARE(till.row("SELECT reopened_from_shift_id FROM shifts WHERE id = ?", {till.session.current.value()->id})
                 .text(u"reopened_from_shift_id"),
             "shift-z");
  }

  void drawerOpeningsBeforeTheShiftAreJournalledAtOnceAndWrittenOnIt() {
    Till till;
    OpenTillController screen(till.session.inputs());
    QTRY_VERIFY(screen.attemptEnded());
    QTRY_VERIFY(screen.counter());
    QVERIFY(screen.showsOpenDrawer());
    screen.openDrawer();
    screen.openDrawer();
    QTRY_COMPARE(till.session.drawer.openings, 2);
    // With no shift yet there is nothing to attach a cash movement to, so both openings go to the
    // session's journal first and the table stays empty.
    QCOMPARE(till.session.journal.size(), 2);
    QCOMPARE(till.session.journal.first().event, TillJournalEvent::drawerOpened);
    QCOMPARE(till.session.journal.first().staffId, std::optional<QString>("staff-1"));
    QCOMPARE(till.count("SELECT count(*) FROM cash_movements"), 0);

    keyIn(screen.counter(), 2000, "4000");
    awaitTask(screen.runOpening());

    const QString shiftId = till.session.current.value()->id;
    // Once the shift exists, each earlier drawer opening becomes its own row on it, a no-sale of 0
    // pence. Two openings must give two rows, not one merged.
    QCOMPARE(till.count("SELECT count(*) FROM cash_movements WHERE shift_id = ? AND type = 'no_sale' AND "
                        "amount_pence = 0 AND reason = 'Counting the float'",
                        {shiftId}),
             2);
  }

  void aDrawerOpeningOnAnOpenShiftIsWrittenTheMomentItIsMade() {
    Demo demo;
    const Shift shift = awaitTask(demo.shifts.openShift("staff-0", 10'000));
    demo.session.current.set(shift);
    OpenTillController screen(demo.session.inputs());
    QSignalSpy toasts(&screen, &OpenTillController::toast);
    // The drawer will fail to open. The attempt is still recorded on the shift, and the member is
    // told to use the key.
    demo.session.drawer.opens = false;

    screen.openDrawer();
    QTRY_COMPARE(demo.session.drawer.openings, 1);
    QCOMPARE(demo.store->cashMovements.size(), 1);
    const DemoCashMovement row = demo.store->cashMovements.first();
    QCOMPARE(row.type, CashMovementType::noSale);
    QCOMPARE(row.amountPence, 0);
    QCOMPARE(row.shiftId, shift.id);
    QCOMPARE(row.staffId, "staff-1");
    QCOMPARE(row.reason, std::optional<QString>("Counting the float"));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.first().at(0).toString(), "Open the drawer with its key");
    // An opening on an existing shift goes to its cash movements and not to the journal as well,
    // so it is not recorded twice.
    QVERIFY(demo.session.journal.isEmpty());
  }

  void withoutTheNoSalePermissionTheDrawerStaysShut() {
    Demo demo;
    demo.session.mayOpenDrawer = false;
    OpenTillController screen(demo.session.inputs());
    QVERIFY(!screen.canOpenDrawer());
    // Called although canOpenDrawer is false, so the method must refuse by itself. The events are
    // run afterwards to give a wrongly started opening the chance to show.
    screen.openDrawer();
    QCoreApplication::processEvents();
    QCOMPARE(demo.session.drawer.openings, 0);
    QVERIFY(demo.session.journal.isEmpty());
  }

  void aShiftOpenOnTheTillIsCarriedOnWith() {
    Demo demo;
    const Shift shift = awaitTask(demo.shifts.openShift("staff-0", 10'000));
    // The repository has an open shift but the session does not know of it. The screen has to find
    // it and hand it to the session unchanged, without a new opening.
    OpenTillController screen(demo.session.inputs());
    QTRY_COMPARE(demo.session.current.value(), std::optional<Shift>(shift));
  }

  void nobodySignedInOpensNothing() {
    Demo demo;
    demo.session.staff.reset();
    OpenTillController screen(demo.session.inputs());
    // A sound count of two £20 notes, so the missing member is what stops the opening, not the
    // amount.
    keyIn(screen.counter(), 2000, "4000");
    awaitTask(screen.runOpening());
    QVERIFY(!demo.store->activeShift);
  }
};

// Runs the tests under a QCoreApplication without a display. The event loop it provides is what
// the QTRY checks and processEvents rely on.
QTEST_GUILESS_MAIN(TestOpenTillController)
#include "tst_open_till_controller.moc"
