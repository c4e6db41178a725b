// The X count over a real till database: a small day counted, handed over to
// the next shift and its report stored and printed with the figures the
// report must show; drawer openings while counting kept as no-sale rows; the
// X number taken only with a stored report; a shift closed elsewhere refused
// with its count kept once; a read of the shift that stays open; and a failed
// print that still finishes the X.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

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
