// The demo shop's shift records in the shared demo store: the open shift and
// its hand-overs, cash movements and their slips, the Z close, suppliers, and
// the figures worked out from what the demo store holds.
#include <QTest>

#include <chrono>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Runs the mock shift repository on an in-memory store under a fake clock, then checks the
// figures, the next numbers or the store's contents. A test opens a shift, moves cash or hands
// over, and passes the returned Shift on to later calls; a hand-over that ends the shift returns
// the next one. The clock is moved by hand where the order of events in time matters. The store is
// declared before the repository because the repository is built from it.
struct Demo {
  // Members are built before this body runs, so the fake clock is already in place when the
  // difference is reset.
  Demo() { useClockDifference(Micros(0)); }  // no floor left by an earlier test's times

  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  MockShiftRepository shifts{store};

  // The float counts only when no shift is open; otherwise the open shift comes back with the
  // float it already had.
  Shift open(std::int64_t floatPence = 10'000) { return awaitTask(shifts.openShift("ann", floatPence)); }
  void move(const Shift& shift, CashMovementType type, std::int64_t pence, CashMovementOptions options = {},
            std::optional<QString> reason = std::nullopt) {
    awaitTask(shifts.recordCashMovement(pence, std::nullopt, reason, shift.id, "ann", type, options));
  }
  // Counted and expected cash agree, so the close carries no difference. The Z number is fixed at
  // 1, which suits a fresh store's first close.
  [[nodiscard]] ZClose zClose(const Shift& shift) const {
    ZClose close;
    close.closedBy = QStringLiteral("ann");
    close.countedCashPence = 10'000;
    close.expectedCashPence = 10'000;
    close.floatLeftPence = 5'000;
    close.zNumber = 1;
    close.report = PrintedShiftReport{shift.id, true, 1, "Z-1", clock.pcNow(), "ann", {}, 0, 42};
    return close;
  }
};

// Gives back the refusal's message so tests can compare the exact wording. With no refusal it
// returns a fixed text, so a missing one fails with something readable, and any other type of
// exception passes through.
template <typename T>
QString refusal(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const ShiftException& error) {
    return error.message();
  }
  return QStringLiteral("(no refusal)");
}

}  // namespace

class TestMockShiftRepository : public QObject {
  Q_OBJECT

 private slots:
  void aFreshDemoHasNoShiftAndStartsItsNumbersAtOne() {
    Demo demo;
    QCOMPARE(awaitTask(demo.shifts.currentShift()), std::nullopt);
    QCOMPARE(awaitTask(demo.shifts.nextXNumber()), 1);
    QCOMPARE(awaitTask(demo.shifts.nextZNumber()), 1);
    QCOMPARE(awaitTask(demo.shifts.otherTillCount()), 0);
    QVERIFY(awaitTask(demo.shifts.storeZStatus()).mayRunZ);
  }

  // Money moves are the asked shift's own, each at its own time, named by
  // the reason staff picked.
  void moneyMovesAreTheShiftsOwnAtTheirOwnTimes() {
    Demo demo;
    const Shift first = demo.open();
    demo.clock.advance(10min);
    demo.move(first, CashMovementType::paidOut, 500, CashMovementOptions{.reasonId = "po-lottery"});
    // The clock stands still until it is advanced, so this reads the very instant the movement was
    // recorded at.
    const Instant paidOutAt = demo.clock.pcNow();
    demo.clock.advance(10min);
    // Ending the shift gives a value that can be dereferenced. The 9,500 handed over becomes the
    // float of bob's shift, as checked below.
    const Shift next = *awaitTask(demo.shifts.recordHandover(
        first, 9'500, "bob", HandoverOptions{.countedPence = 9'500, .endShift = true, .kind = HandoverKind::x}));
    demo.clock.advance(5min);
    demo.move(next, CashMovementType::paidIn, 200, {}, QStringLiteral("Float from office"));

    const ShiftTotals firstTotals = awaitTask(demo.shifts.totals(first));
    QCOMPARE(firstTotals.moneyMoves.size(), 1);
    // The move was given a reason id and no text, so its name is looked up. The next shift's move
    // has typed text instead, which is shown as it stands.
    QCOMPARE(firstTotals.moneyMoves.first(),
             (MoneyMove{paidOutAt, std::nullopt, false, QStringLiteral("Lottery prize"), 500, false}));
    const ShiftTotals nextTotals = awaitTask(demo.shifts.totals(next));
    QCOMPARE(nextTotals.moneyMoves.size(), 1);
    QCOMPARE(nextTotals.moneyMoves.first().what, QStringLiteral("Float from office"));
    QCOMPARE(nextTotals.floatPence, 9'500);
  }

  void aSafeDropAtACountShowsWithItsCanNumber() {
    Demo demo;
    const Shift shift = demo.open();
    // endShift is not set, so the count stays within the same shift and its totals can be asked
    // for afterwards. The can number is stored without its outer spaces.
    awaitTask(demo.shifts.recordHandover(
        shift, 10'000, "ann",
        HandoverOptions{.kind = HandoverKind::x, .safeDrop = SafeDrop{4'000, QStringLiteral(" CAN-7 ")}}));
    const ShiftTotals totals = awaitTask(demo.shifts.totals(shift));
    QCOMPARE(totals.safeDropPence, 4'000);
    QCOMPARE(totals.safeDropCount, 1);
    QCOMPARE(totals.moneyMoves.first().reference, QStringLiteral("CAN-7"));
    QVERIFY(totals.moneyMoves.first().safeDrop);
  }

  void theZCloseEndsTheOpenShiftAndIsTakenOnce() {
    Demo demo;
    const Shift shift = demo.open();
    awaitTask(demo.shifts.closeShift(shift, demo.zClose(shift)));
    QCOMPARE(awaitTask(demo.shifts.currentShift()), std::nullopt);
    QCOMPARE(awaitTask(demo.shifts.closedTodayShiftId()), shift.id);
    QCOMPARE(awaitTask(demo.shifts.lastFloatLeftPence()), 5'000);
    // The close above took number 1, so the next is 2.
    QCOMPARE(awaitTask(demo.shifts.nextZNumber()), 2);
    QCOMPARE(refusal(demo.shifts.closeShift(shift, demo.zClose(shift))),
             QStringLiteral("This shift is already closed, so this Z was not saved."));
    // Read after the refused second close, so a count of one also shows that the refusal left no
    // report behind.
    QCOMPARE(awaitTask(demo.shifts.printedReports(Instant{}, true)).size(), 1);
    // The next shift opens afresh.
    QVERIFY(awaitTask(demo.shifts.openShift("bob", 5'000)).id != shift.id);
  }

  void anUncountedEndWithCashShortStartsTheNextShiftEmpty() {
    Demo demo;
    const Shift shift = demo.open();
    // Nothing was counted and the expected cash is 300 below zero. A float cannot be negative, so
    // the next shift starts at 0 instead of -300.
    const std::optional<Shift> next = awaitTask(demo.shifts.recordHandover(
        shift, -300, "bob", HandoverOptions{.endShift = true, .kind = HandoverKind::x, .shiftExpectedPence = -300}));
    QVERIFY(next);
    QCOMPARE(next->floatPence, 0);
    QCOMPARE(awaitTask(demo.shifts.currentShift()), next);
    // The hand-over gave no counted amount, so the new shift must have no X count entry in the
    // store.
    QVERIFY(!demo.store->xCounts.contains(next->id));
    QCOMPARE(awaitTask(demo.shifts.earlierShiftIds(*next)), QStringList{shift.id});
  }

  void aPlainHandOverLeavesNoEarlierShift() {
    Demo demo;
    const Shift shift = demo.open();
    // The kind is left at its default here, where the test above passes x, and the ended shift is
    // then not listed as an earlier one.
    const std::optional<Shift> next =
        awaitTask(demo.shifts.recordHandover(shift, 10'000, "bob", HandoverOptions{.endShift = true}));
    QCOMPARE(awaitTask(demo.shifts.earlierShiftIds(*next)), QStringList());
  }

  void moneyMovedAfterAnXCountSpoilsItButANoSaleDoesNot_data() {
    QTest::addColumn<CashMovementType>("type");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no sale") << CashMovementType::noSale << true;
    QTest::newRow("paid in") << CashMovementType::paidIn << false;
  }
  void moneyMovedAfterAnXCountSpoilsItButANoSaleDoesNot() {
    QFETCH(CashMovementType, type);
    QFETCH(bool, usable);
    Demo demo;
    const Shift shift = demo.open();
    // A minute passes before the count and again before the movement, so the two never share a
    // time and "after the count" has a clear meaning.
    demo.clock.advance(1min);
    awaitTask(demo.shifts.recordHandover(
        shift, 10'000, "ann",
        HandoverOptions{.countedPence = 10'000, .floatLeftPence = 10'000, .kind = HandoverKind::x}));
    // The false marks a read that was not left open; the next test passes true and the read does
    // not count as done.
    awaitTask(demo.shifts.recordXRead(PrintedShiftReport{shift.id, false, 1, "X-1", demo.clock.pcNow(), "ann"}, false));
    demo.clock.advance(1min);
    // Both rows pass 100, but a no sale is stored with an amount of 0, so the counted cash still
    // holds; 100 paid in makes the count out of date.
    demo.move(shift, type, 100, {}, QStringLiteral("Change"));
    QCOMPARE(awaitTask(demo.shifts.usableXCount(shift)).has_value(), usable);
  }

  void xReadsLeftOpenDoNotCountAsDone() {
    Demo demo;
    const Shift shift = demo.open();
    // A read left open still takes its number, so the next X is 2 although this one is not done.
    awaitTask(demo.shifts.recordXRead(PrintedShiftReport{shift.id, false, 1, "X-1", demo.clock.pcNow(), "ann"}, true));
    QVERIFY(!awaitTask(demo.shifts.xDoneSince(shift)));
    QCOMPARE(awaitTask(demo.shifts.nextXNumber()), 2);
  }

  void aTypedSupplierMatchesOneKeptIgnoringCaseAndSpaces() {
    Demo demo;
    const qsizetype kept = demo.store->suppliers.size();
    // Outer spaces are dropped, inner runs shrink to one and case is ignored, so this finds
    // "Valley Dairy". The kept supplier comes back with its own id and spelling, and the list does
    // not grow.
    const TillSupplier found = awaitTask(demo.shifts.addSupplier(std::nullopt, "  valley    DAIRY ", "ann"));
    QCOMPARE(found, (TillSupplier{QStringLiteral("sup-dairy"), QStringLiteral("Valley Dairy")}));
    QCOMPARE(demo.store->suppliers.size(), kept);
    const TillSupplier added = awaitTask(demo.shifts.addSupplier(std::nullopt, "Bakers", "ann"));
    // The id number is the size of the list after adding: with three kept, the new one is sup-4.
    // It goes in at the front.
    QCOMPARE(added.id, QStringLiteral("sup-%1").arg(kept + 1));
    QCOMPARE(demo.store->suppliers.first(), added);
    QCOMPARE(refusal(demo.shifts.addSupplier(std::nullopt, "   ", "ann")), QStringLiteral("Type the supplier’s name."));
  }

  void cashSlipsAreNumberedOnlyInTraining_data() {
    QTest::addColumn<bool>("training");
    QTest::addColumn<CashMovementType>("type");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<qsizetype>("slips");
    // A slip can be stored without a number coming back. The demo row keeps one slip and returns
    // none, training returns a number as well, and a no sale makes neither.
    QTest::newRow("demo paid in") << false << CashMovementType::paidIn << false << qsizetype(1);
    QTest::newRow("training paid in") << true << CashMovementType::paidIn << true << qsizetype(1);
    QTest::newRow("training no sale") << true << CashMovementType::noSale << false << qsizetype(0);
  }
  void cashSlipsAreNumberedOnlyInTraining() {
    QFETCH(bool, training);
    QFETCH(CashMovementType, type);
    QFETCH(bool, numbered);
    QFETCH(qsizetype, slips);
    FakeClock clock;
    auto store = std::make_shared<MockStore>();
    // Built by hand because Demo has no way to pass the training flag. No shift is opened; the
    // movement simply names s1.
    MockShiftRepository shifts{store, training};
    const std::optional<QString> slip = awaitTask(shifts.recordCashMovement(
        250, std::nullopt, QStringLiteral(" Till roll "), "s1", "ann", type, {.reference = QStringLiteral("R9")}));
    QCOMPARE(slip.has_value(), numbered);
    QCOMPARE(store->cashSlips.size(), slips);
    // A no sale is stored as 0 even though 250 was passed in.
    QCOMPARE(store->cashMovements.last().amountPence, type == CashMovementType::noSale ? 0 : 250);
    // The note is the trimmed reason followed by the reference, so " Till roll " and R9 give "Till
    // roll · Reference R9".
    if (slips > 0) QCOMPARE(store->cashSlips.first().note, QStringLiteral("Till roll · Reference R9"));
  }

  void openingAShiftIsWatched() {
    Demo demo;
    // Declared before the watch, so it is destroyed after it and the callback's reference stays
    // valid for as long as the watch lives.
    QList<std::optional<Shift>> seen;
    const std::unique_ptr<ShiftWatch> watch =
        demo.shifts.watchOpenShift([&seen](const std::optional<Shift>& shift) { seen << shift; });
    const Shift shift = demo.open();
    // One opening has to end in two calls, the last carrying the new shift. They may arrive
    // through the event loop, so the count is polled.
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), shift);
    // A shift already open is answered again, not opened twice.
    QCOMPARE(demo.open(1), shift);
  }
};

QTEST_GUILESS_MAIN(TestMockShiftRepository)
#include "tst_mock_shift_repository.moc"
