// The X count over a real till database: a small day counted, handed over to
// the next shift and its report stored and printed with the figures the
// report must show; the safe drop offered before the hand-over, taken from
// the count or keyed by hand, declined or refused; drawer openings while
// counting kept as no-sale rows; the X number taken only with a stored
// report; a shift closed elsewhere refused with its count kept once; a read
// of the shift that stays open; and a failed print that still finishes the X.
#include <QRegularExpression>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include "core/db/client_schema.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"
#include "x_count_fixture.h"

using namespace std::chrono_literals;

namespace {

using namespace xcount;

// A report row: the label on the left, the value ending at the 42nd column.
QString row(const QString& label, const QString& value) {
  return label + QString(42 - label.size() - value.size(), u' ') + value;
}

// The lines of the report's section whose heading (after its number) is
// `title`, up to the next section's rule.
QStringList section(const ReceiptLines& lines, const QString& title) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts << line.text();
  const QRegularExpression heading(QStringLiteral("^\\d+\\. ") + QRegularExpression::escape(title) + u'$');
  const qsizetype at = texts.indexOf(heading);
  if (at < 0) return {QStringLiteral("<no section ") + title + u'>'};
  QStringList block;
  for (qsizetype i = at + 2; i < texts.size() && texts[i] != QString(42, u'='); ++i) block << texts[i];
  return block;
}

}  // namespace

class TestXCountController : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void theCountIsHandedOverAndTheReportStoredAndPrinted() {
    Day day;
    day.trade();
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    QCOMPARE(x.face(), XCountController::Face::Counting);
    QCOMPARE(x.title(), "X Report (Shift End) · Count the till");
    countEighty34(x.counter());
    QCOMPARE(x.counter()->totalText(), "£80.34");

    x.doneCounting();
    QVERIFY(x.checking());
    QCOMPARE(x.checkTitle(), "Is this amount correct?");
    QCOMPARE(x.checkAmount(), "£80.34");
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());

    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(x.error(), QString());
    // One X hand-over that closes Ann's shift, and the next shift opened with
    // the counted cash left in the drawer.
    const SqlRows handovers = day.all(
        "SELECT kind, expected_cash_pence, counted_cash_pence, float_left_pence FROM shift_handovers "
        "WHERE shift_id = ?",
        {day.shift.id});
    QCOMPARE(handovers.size(), 1);
    QCOMPARE(handovers[0].text(u"kind"), std::optional<QString>("x"));
    QCOMPARE(handovers[0].value(u"expected_cash_pence").toLongLong(), 8034);
    QCOMPARE(handovers[0].value(u"counted_cash_pence").toLongLong(), 8034);
    QCOMPARE(day.count("SELECT count(*) FROM shifts WHERE id = ? AND closed_at IS NOT NULL", {day.shift.id}), 1);
    QCOMPARE(day.count("SELECT float_pence FROM shifts WHERE closed_at IS NULL"), 8034);
    // The report is kept under the X number it took, and printed once.
    QVERIFY(x.report());
    QCOMPARE(x.report()->number, 1);
    QCOMPARE(day.count("SELECT count(*) FROM printed_reports WHERE kind = 'x'"), 1);
    QCOMPARE(day.count("SELECT count(*) FROM x_reads WHERE shift_open = 0"), 1);
    QCOMPARE(awaitTask(day.shifts.nextXNumber()), 2);
    QCOMPARE(day.prints.jobs.size(), 1);
    QCOMPARE(day.prints.jobs[0].title, "X " + x.report()->reportNumber);
    QCOMPARE(day.session.journal.value(0).event, TillJournalEvent::xStarted);
    QVERIFY(day.session.syncs >= 1);

    const ReceiptLines& printed = day.prints.jobs[0].lines;
    QCOMPARE(printed.value(0).text(), "X REPORT (SHIFT END)");
    const QStringList glance{
        row("Customers served", "3"),    row("Money taken so far", "£23.74"), row("Cash in till", "EXACT"),
        row("  Paid by cash", "£15.34"), row("  Paid by card", "£8.40"),
    };
    QCOMPARE(section(printed, "SO FAR TODAY"), glance);
    const QStringList cash{
        row("Started with (float)", "£100.00"),
        row("+ Cash from customers", "£17.34"),
        row("+ Paid in (1)", "£5.00"),
        row("- Cash refunds (1)", "£2.00"),
        row("- Taken to safe (1 time)", "£40.00"),
        row("- Cashback given (0)", "£0.00"),
        QString(42, u'-'),
        row("Should be in till", "£80.34"),
        row("COUNTED IN TILL", "£80.34"),
        row("RESULT", "EXACT"),
        "Cash is counted at handover and at close.",
        QString(),
        "NOTES AND COINS COUNTED",
        row("£20 x 4", "£80.00"),
        row("20p x 1", "£0.20"),
        row("10p x 1", "£0.10"),
        row("2p x 2", "£0.04"),
    };
    QCOMPARE(section(printed, "CASH IN TILL NOW"), cash);
  }

  void drawerOpeningsWhileCountingAreNoSaleRows() {
    Day day;
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    QVERIFY(x.showsOpenDrawer());
    x.openDrawer();
    x.openDrawer();
    QTRY_COMPARE(day.count("SELECT count(*) FROM cash_movements WHERE type = 'no_sale'"), 2);
    const SqlRows openings =
        day.all("SELECT amount_pence, reason, shift_id FROM cash_movements WHERE type = 'no_sale'");
    for (const SqlRow& opening : openings) {
      QCOMPARE(opening.value(u"amount_pence").toLongLong(), 0);
      QCOMPARE(opening.text(u"reason"), std::optional<QString>("Counting the till"));
      QCOMPARE(opening.text(u"shift_id"), std::optional<QString>(day.shift.id));
    }
    QCOMPARE(day.session.drawer.openings, 2);
  }

  // A report that cannot be stored takes no X number and leaves the
  // hand-over in place: the next try stores the report under the same
  // number without handing over again.
  void aReportThatFailsToStoreTakesNoNumber() {
    Day day;
    const QString storage = clientSchema().find(u"printed_reports")->storageTable();
    day.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(storage));
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(!x.error().isEmpty());
    QVERIFY(!x.busy());
    QVERIFY(!x.isClosed());
    QCOMPARE(x.doneLabel(), "Try again");
    QCOMPARE(x.progressStep(), 2);
    QCOMPARE(awaitTask(day.shifts.nextXNumber()), 1);
    QCOMPARE(day.prints.jobs.size(), 0);

    day.exec(QStringLiteral("DROP TRIGGER refuse"));
    x.doneCounting();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(x.report()->number, 1);
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers WHERE shift_id = ?", {day.shift.id}), 1);
    QCOMPARE(day.prints.jobs.size(), 1);
  }

  // Another till's shop-wide Z closes the shift while Ann counts: the X is
  // refused in words she reads, her count is on record once however often
  // she presses on, no report is taken, and she can leave the X.
  void aShiftClosedElsewhereKeepsTheCountOnceAndRefuses() {
    Day day;
    day.trade();
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    countEighty34(x.counter());
    awaitTask(day.db->execute(QStringLiteral("UPDATE shifts SET closed_at = ?, z_till_number = 2 WHERE id = ?"),
                              {day.later(), day.shift.id}));
    const QString refused =
        QStringLiteral("This shift was closed on another till, so the till was not handed over. Your count is saved.");

    for (int press = 0; press < 2; ++press) {
      x.doneCounting();
      x.countCorrect();
      QTRY_COMPARE(x.error(), refused);
      QVERIFY(!x.busy());
      QVERIFY(!x.isClosed());
      QCOMPARE(x.face(), XCountController::Face::Counting);
      QCOMPARE(day.count("SELECT count(*) FROM shift_handovers WHERE shift_id = ?", {day.shift.id}), 1);
    }
    QCOMPARE(day.count("SELECT counted_cash_pence FROM shift_handovers"), 8034);
    QCOMPARE(day.count("SELECT count(*) FROM shifts WHERE closed_at IS NULL"), 0);
    QCOMPARE(day.count("SELECT count(*) FROM printed_reports"), 0);
    QCOMPARE(day.prints.jobs.size(), 0);

    QVERIFY(x.showsClose());
    x.close();
    QCOMPARE(x.result(), std::optional<bool>(false));
  }

  void aReadOfTheShiftSoFarStoresAndPrintsWithoutAHandOver() {
    Day day;
    day.trade();
    XCountWay read;
    read.shiftOpen = true;
    XCountController x(day.inputs(), read);
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(x.title(), "X Report");
    QVERIFY(!x.counts());
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers"), 0);
    QCOMPARE(day.count("SELECT count(*) FROM x_reads WHERE shift_open = 1"), 1);
    QCOMPARE(day.count("SELECT count(*) FROM shifts WHERE closed_at IS NULL AND id = ?", {day.shift.id}), 1);
    QVERIFY(day.session.journal.isEmpty());
    QCOMPARE(day.prints.jobs.value(0).lines.value(0).text(), "X REPORT");
    const QStringList cash = section(day.prints.jobs.value(0).lines, "CASH IN TILL NOW");
    QVERIFY(cash.contains(row("Should be in till", "£80.34")));
    QVERIFY(!cash.contains(row("RESULT", "EXACT")));
  }

  void aFailedPrintStillFinishesTheX() {
    Day day;
    day.prints.prints = false;
    XCountController x(day.inputs(), XCountWay{});
    QSignalSpy toasts(&x, &XCountController::toast);
    awaitTask(x.loaded());
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(day.count("SELECT count(*) FROM printed_reports WHERE kind = 'x'"), 1);
    QStringList said;
    for (const QList<QVariant>& toast : toasts) said << toast.at(0).toString();
    QVERIFY2(said.contains("The X report is kept. Print it from the back office."), qPrintable(said.join(" | ")));
  }

  // £50.00 of a count of £80.34 goes to the safe: the hand-over keeps the
  // count and the cash expected before the drop, the drop is written with it
  // under the approver, and the next shift opens with what stays.
  void aSafeDropAtTheCountLeavesTheRestAsTheNextFloat() {
    Day day;
    day.trade();
    day.drops.wanted = {true};
    day.drops.approvers = {QStringLiteral("manager-1")};
    day.drops.counted = {SafeDropResult{5'000, QStringLiteral("77")}};
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    countEighty34(x.counter());
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));

    // The till has no float of its own: what should stay is the usual £100.00.
    QCOMPARE(day.drops.offered, (QList<std::pair<std::int64_t, std::int64_t>>{{8'034, 10'000}}));
    const SqlRows handovers = day.all(
        "SELECT expected_cash_pence, counted_cash_pence, float_left_pence FROM shift_handovers WHERE shift_id = ?",
        {day.shift.id});
    QCOMPARE(handovers.size(), 1);
    QCOMPARE(handovers[0].value(u"expected_cash_pence").toLongLong(), 8'034);
    QCOMPARE(handovers[0].value(u"counted_cash_pence").toLongLong(), 8'034);
    QCOMPARE(handovers[0].value(u"float_left_pence").toLongLong(), 3'034);
    const SqlRows drops = day.all(
        "SELECT amount_pence, approved_by, staff_id FROM cash_movements WHERE type = 'safe_drop' AND reference = '77'");
    QCOMPARE(drops.size(), 1);
    QCOMPARE(std::llabs(drops[0].value(u"amount_pence").toLongLong()), 5'000);
    QCOMPARE(drops[0].text(u"approved_by"), std::optional<QString>("manager-1"));
    QCOMPARE(drops[0].text(u"staff_id"), std::optional<QString>("ann"));
    QCOMPARE(day.count("SELECT variance_pence FROM shifts WHERE id = ?", {day.shift.id}), 0);
    QCOMPARE(day.count("SELECT counted_cash_pence FROM shifts WHERE id = ?", {day.shift.id}), 8'034);
    QCOMPARE(day.count("SELECT float_pence FROM shifts WHERE closed_at IS NULL"), 3'034);
    const QStringList cash = section(day.prints.jobs.value(0).lines, "CASH IN TILL NOW");
    QVERIFY2(cash.contains(row("COUNTED IN TILL", "£80.34")), qPrintable(cash.join('\n')));
    QVERIFY2(cash.contains(row("RESULT", "EXACT")), qPrintable(cash.join('\n')));
  }

  // Every way the question ends without a drop hands over the whole count.
  void withoutADropTheWholeCountIsHandedOver_data() {
    QTest::addColumn<QList<bool>>("wanted");
    QTest::addColumn<QList<std::optional<QString>>>("approvers");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("dialogs");
    const std::optional<QString> manager = QStringLiteral("manager-1");
    QTest::newRow("declined") << QList<bool>{false} << QList<std::optional<QString>>{} << true << 1 << 0;
    QTest::newRow("nobody approves, then declined")
        << QList<bool>{true, false} << QList<std::optional<QString>>{std::nullopt} << true << 2 << 0;
    QTest::newRow("approved, nothing dropped")
        << QList<bool>{true} << QList<std::optional<QString>>{manager} << true << 1 << 1;
    QTest::newRow("the shop offers no safe drop")
        << QList<bool>{true} << QList<std::optional<QString>>{manager} << false << 0 << 0;
  }
  void withoutADropTheWholeCountIsHandedOver() {
    QFETCH(QList<bool>, wanted);
    QFETCH(QList<std::optional<QString>>, approvers);
    QFETCH(bool, offered);
    QFETCH(int, asked);
    QFETCH(int, dialogs);
    Day day;
    if (!offered) day.settings({{"x_safe_drop", 0}});
    day.drops.wanted = wanted;
    day.drops.approvers = approvers;
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    countEighty34(x.counter());
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(day.drops.asked, asked);
    QCOMPARE(day.drops.offered.size(), dialogs);
    QCOMPARE(day.count("SELECT count(*) FROM cash_movements WHERE type = 'safe_drop'"), 0);
    QCOMPARE(day.count("SELECT float_left_pence FROM shift_handovers WHERE shift_id = ?", {day.shift.id}), 8'034);
    QCOMPARE(day.count("SELECT float_pence FROM shifts WHERE closed_at IS NULL"), 8'034);
  }

  // A hand-over that fails writes nothing of its drop, so the next try asks
  // for it again.
  void aFailedHandOverAsksForTheDropAgain() {
    Day day;
    const QString storage = clientSchema().find(u"shift_handovers")->storageTable();
    day.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(storage));
    const std::optional<QString> manager = QStringLiteral("manager-1");
    day.drops.wanted = {true, true};
    day.drops.approvers = {manager, manager};
    day.drops.counted = {SafeDropResult{5'000, QStringLiteral("77")}, SafeDropResult{4'000, QStringLiteral("78")}};
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    countEighty34(x.counter());
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(!x.error().isEmpty());
    QVERIFY(!x.isClosed());
    QCOMPARE(day.count("SELECT count(*) FROM cash_movements WHERE type = 'safe_drop'"), 0);

    day.exec(QStringLiteral("DROP TRIGGER refuse"));
    QCOMPARE(x.doneLabel(), "Done counting");
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(day.drops.asked, 2);
    const SqlRows drops = day.all("SELECT reference FROM cash_movements WHERE type = 'safe_drop'");
    QCOMPARE(drops.size(), 1);
    QCOMPARE(drops[0].text(u"reference"), std::optional<QString>("78"));
    QCOMPARE(day.count("SELECT float_left_pence FROM shift_handovers WHERE shift_id = ?", {day.shift.id}), 4'034);
  }

  // Without a count the drop is keyed in the cash movement dialog, which
  // records it: a dialog closed unsaved asks again, and once a drop is saved
  // neither the hand-over nor a retry of it asks or drops again.
  void aDropKeyedByHandIsAskedForOnce() {
    Day day;
    day.settings({{"x_end_count", 0}});
    const QString storage = clientSchema().find(u"shift_handovers")->storageTable();
    day.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(storage));
    const std::optional<QString> manager = QStringLiteral("manager-1");
    day.drops.wanted = {true, true, true};
    day.drops.approvers = {manager, manager, manager};
    day.drops.keyed = {false, true};
    XCountController x(day.inputs(), XCountWay{});
    QTRY_VERIFY(!x.error().isEmpty());
    QVERIFY(!x.counts());
    QVERIFY(x.safeDropDone());
    QCOMPARE(day.drops.asked, 2);
    QCOMPARE(day.drops.keyedBy, (QStringList{"manager-1", "manager-1"}));
    QVERIFY(day.drops.offered.isEmpty());

    day.exec(QStringLiteral("DROP TRIGGER refuse"));
    x.tryAgain();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(day.drops.asked, 2);
    QCOMPARE(day.count("SELECT count(*) FROM cash_movements WHERE type = 'safe_drop'"), 0);
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers WHERE shift_id = ? AND counted_cash_pence IS NULL",
                       {day.shift.id}),
             1);
  }

  void countAgainKeepsTheAmountsAndStartsAtTheLargest() {
    Day day;
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    countEighty34(x.counter());
    x.doneCounting();
    x.countAgain();
    QVERIFY(!x.checking());
    QCOMPARE(x.counter()->totalText(), "£80.34");
    QCOMPARE(x.counter()->selected(), 0);
    QCOMPARE(x.counter()->amountText(2000), "80");
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers"), 0);
  }

  // An X never runs over an open sale: one open when the X starts (a resumed
  // X, or one run from the Z's checks) stops it before its start is
  // journalled; one begun behind the count stops the hand-over before it is
  // written, and once the sale is finished the same count hands over.
  void anOpenSaleStopsTheXAtItsStartAndAtTheHandOver_data() {
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<bool>("endsShift");
    QTest::newRow("from the Menu") << false << true;
    QTest::newRow("resumed after a restart") << true << true;
    QTest::newRow("from the Z's checks") << false << false;
  }
  void anOpenSaleStopsTheXAtItsStartAndAtTheHandOver() {
    QFETCH(bool, resumed);
    QFETCH(bool, endsShift);
    const XCountWay way{.endsShift = endsShift, .resumed = resumed};
    Day day;
    day.trade();
    day.session.saleOpen = true;
    {
      XCountController x(day.inputs(), way);
      awaitTask(x.loaded());
      QCOMPARE(x.face(), XCountController::Face::Failed);
      QCOMPARE(x.loadFailure(), "Finish this sale first");
      QVERIFY(day.session.journal.isEmpty());
      x.close();
      QCOMPARE(x.result(), std::optional<bool>(false));
    }

    day.session.saleOpen = false;
    XCountController x(day.inputs(), way);
    awaitTask(x.loaded());
    QCOMPARE(x.face(), XCountController::Face::Counting);
    countEighty34(x.counter());
    day.session.saleOpen = true;  // a scan reached the sale behind the count
    x.doneCounting();
    x.countCorrect();
    QTRY_COMPARE(x.error(), "Finish this sale first");
    QVERIFY(!x.busy());
    QVERIFY(!x.isClosed());
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers"), 0);
    QCOMPARE(day.count("SELECT count(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);

    day.session.saleOpen = false;
    x.doneCounting();
    x.countCorrect();
    QTRY_VERIFY(x.isClosed());
    QCOMPARE(x.result(), std::optional<bool>(true));
    QCOMPARE(day.count("SELECT count(*) FROM shift_handovers WHERE counted_cash_pence = 8034"), 1);
  }

  void withoutAShiftTheLoadSaysSo() {
    Day day;
    day.session.staff.reset();
    XCountController x(day.inputs(), XCountWay{});
    awaitTask(x.loaded());
    QCOMPARE(x.face(), XCountController::Face::Failed);
    QCOMPARE(x.loadFailure(), "No shift is open.");
    x.close();
    QCOMPARE(x.result(), std::optional<bool>(false));
  }
};

QTEST_MAIN(TestXCountController)
#include "tst_x_count_controller.moc"
