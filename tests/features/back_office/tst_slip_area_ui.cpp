// A slip area through the real back office dialog, with scripted tabs: each
// tab and period read once per visit, the pages of six and the return to the
// first, a failing read shown under the tabs and read again, an answer that
// arrives after the area has gone, and the slip page with its lines and its
// one print per visit.
#include <QQuickItem>
#include <QTest>

#include "keelson/format/money.h"
#include "slip_fixture.h"
#include "support/task_wait.h"

using namespace slips;

namespace {

// Two tabs over loaders that the test keeps hold of. Because the loaders are shared, a test can
// change their rows, failure or gate while the area is open, and can read from them afterwards
// what they were asked.
struct Area {
  std::shared_ptr<ScriptedLoader> first = std::make_shared<ScriptedLoader>();
  std::shared_ptr<ScriptedLoader> second = std::make_shared<ScriptedLoader>();

  // Each call builds new tabs over the same two loaders, which lets a test hand an open page fresh
  // tabs without losing the record of earlier reads.
  [[nodiscard]] QList<SlipTab> tabs() const {
    return {SlipTab{.label = QStringLiteral("X reports"),
                    .emptyText = QStringLiteral("No X reports"),
                    .columns = {SlipColumn{.title = QStringLiteral("Number"), .flex = 1.4, .mono = true}},
                    .loader = first},
            SlipTab{.label = QStringLiteral("Paid out"),
                    .emptyText = QStringLiteral("No paid outs"),
                    .columns = {SlipColumn{.title = QStringLiteral("Number"), .flex = 1.2, .mono = true},
                                SlipColumn{.title = QStringLiteral("Amount"), .width = 140, .alignRight = true}},
                    .loader = second}};
  }
  // Each call makes a new controller, so an area that is opened again starts without the answers
  // of the previous visit.
  [[nodiscard]] BoRoute route() const {
    return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/slips/SlipAreaPage.qml"),
                   .controller = new SlipAreaController(QStringLiteral("X and Z reports"), tabs())};
  }
};

// Opens the back office and its X and Z reports area.
struct Opened {
  // The route function set in open() captures this object, so an Opened must stay where it is once
  // it has been opened.
  Office office;
  Area area;
  // Empty until open() starts the dialog. The task becomes ready when the dialog has closed, which
  // is what close() waits for.
  std::optional<QCoro::Task<bool>> closed;

  // The route has to be in place before the inputs are taken and the area's button is clicked. The
  // result goes back as a bool so that the test itself can stop: a failing QVERIFY in here would
  // only leave this helper.
  bool open() {
    office.areas.xz = [this] { return area.route(); };
    if (!office.screen()) return false;
    closed.emplace(showBackOfficeDialog(office.over(), office.inputs()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-X and Z reports"));
    office.harness.settle();
    return office.top<SlipAreaController>() != nullptr;
  }
  // The close button is on the area page and not on a slip page, so a test that has opened a slip
  // goes back first. The wait runs the event loop, which the dialog needs to finish.
  void close() {
    office.harness.click(office.shown(QStringLiteral("back-office-page-close")));
    QTRY_VERIFY(closed->isReady());
  }
  [[nodiscard]] SlipAreaController* page() const { return office.top<SlipAreaController>(); }
};

// A row is known by its time and its first own cell, the one after date and time. A test can
// therefore name a row without knowing its position on the page.
QString key(const char* iso, const char* cell) {
  return QStringLiteral("slip-row-%1-%2").arg(at(iso).time_since_epoch().count()).arg(QString::fromLatin1(cell));
}

}  // namespace

class TestSlipAreaUi : public QObject {
  Q_OBJECT

 private slots:
  // Currency and shop time are shared by the whole process, so they are put back before each test.
  // London in June is an hour ahead of UTC, which makes a mix-up of shop time and UTC visible in
  // the expected dates and times.
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  void eachTabAndPeriodIsReadOncePerVisit() {
    Opened t;
    // One slip from today, 10 June, and one from four days before: both fall in the last 7 days
    // and only the first in today.
    t.area.first->rows = {row("2025-06-10T12:30:00.000Z", {"X-0012"}), row("2025-06-06T09:00:00.000Z", {"X-0011"})};
    QVERIFY(t.open());
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("X and Z reports"));
    QCOMPARE(t.office.shown(QStringLiteral("back-office-area-back"))->property("label").toString(),
             QStringLiteral("Back office"));
    // Last 7 days from the shop's midnight six days before today.
    QCOMPARE(t.area.first->asked, QList<Instant>{at("2025-06-03T23:00:00.000Z")});
    QCOMPARE(t.office.rowKeys(),
             (QStringList{key("2025-06-10T12:30:00.000Z", "X-0012"), key("2025-06-06T09:00:00.000Z", "X-0011")}));
    // The slip was made at 12:30 UTC and shows as 13:30, the shop's own time.
    QCOMPARE(t.office.cellsOf(key("2025-06-10T12:30:00.000Z", "X-0012")),
             (QStringList{"10 Jun 2025", "13:30", "X-0012"}));
    t.office.harness.saveScreen(QStringLiteral("slip-area-table"));

    t.office.harness.click(QStringLiteral("back-office-period-today"));
    t.office.harness.settle();
    // Today begins at 23:00 UTC on 9 June, so the slip of 6 June drops out.
    QCOMPARE(t.office.rowKeys(), QStringList{key("2025-06-10T12:30:00.000Z", "X-0012")});
    t.office.harness.click(QStringLiteral("back-office-period-last7"));
    t.office.harness.settle();
    QCOMPARE(t.office.rowKeys().size(), 2);
    // The same tab again reads nothing more either.
    t.office.harness.click(QStringLiteral("back-office-tab-X reports"));
    t.office.harness.settle();
    // Four choices, the opening one included, led to two reads: one from the midnight that begins
    // 4 June in the shop and one from the midnight that begins 10 June. Going back to a period and
    // choosing the same tab again were both answered from what had been read.
    QCOMPARE(t.area.first->asked, (QList<Instant>{at("2025-06-03T23:00:00.000Z"), at("2025-06-09T23:00:00.000Z")}));

    // The other tab, empty today.
    t.office.harness.click(QStringLiteral("back-office-tab-Paid out"));
    t.office.harness.click(QStringLiteral("back-office-period-today"));
    t.office.harness.settle();
    QCOMPARE(t.office.text(QStringLiteral("back-office-empty")), QStringLiteral("No paid outs yet today"));
    t.office.harness.saveScreen(QStringLiteral("slip-area-empty"));
    t.close();

    // Leaving the area and opening it again reads afresh.
    Opened again;
    // Sharing the loader carries its record over to the second visit. It already holds two reads,
    // so one fresh read makes three.
    again.area.first = t.area.first;
    QVERIFY(again.open());
    QCOMPARE(t.area.first->asked.size(), 3);
    again.close();
  }

  void thirteenSlipsShowInPagesOfSixAndAnotherPeriodStartsAtTheFirst() {
    Opened t;
    for (int i = 0; i < 13; ++i) {
      // The slips are ten minutes apart, going back from 12:00 to 10:00 UTC. All thirteen are on
      // the same day, so the longer period chosen later finds the same number of slips.
      const Instant when = at("2025-06-10T12:00:00.000Z") - std::chrono::minutes(10 * i);
      t.area.first->rows << SlipRow{.at = when,
                                    .cells = {QStringLiteral("X-%1").arg(100 - i)},
                                    .kind = QStringLiteral("X report"),
                                    .copy = std::make_shared<ScriptedCopy>()};
    }
    QVERIFY(t.open());
    QCOMPARE(t.page()->rows().size(), 6);
    QCOMPARE(t.office.text(QStringLiteral("page-position")), QStringLiteral("1 / 3"));
    t.office.harness.click(t.office.shown(QStringLiteral("page-next")));
    t.office.harness.settle();
    QCOMPARE(t.page()->rows().size(), 6);
    // Numbers count down from X-100, so the first page holds X-100 to X-95 and the second begins
    // with the seventh slip, X-94.
    QVERIFY(t.office.rowKeys().first().endsWith(QStringLiteral("-X-94")));
    t.office.harness.click(t.office.shown(QStringLiteral("page-next")));
    t.office.harness.settle();
    // Two full pages take twelve slips, which leaves one for the third.
    QCOMPARE(t.office.rowKeys().size(), 1);
    QCOMPARE(t.office.text(QStringLiteral("page-showing")), QStringLiteral("Showing 13–13 of 13"));
    t.office.harness.saveScreen(QStringLiteral("slip-area-last-page"));

    t.office.harness.click(QStringLiteral("back-office-period-last30"));
    t.office.harness.settle();
    // Thirteen slips still make three pages, so the old position would have been valid here. The
    // return to the first page comes from the change of period and not from running out of rows.
    QCOMPARE(t.page()->start(), 0);
    QCOMPARE(t.office.text(QStringLiteral("page-position")), QStringLiteral("1 / 3"));
    t.close();
  }

  void aFailingReadShowsUnderTheTabsAndIsReadAgainWhenChosen() {
    Opened t;
    t.area.first->fail = QStringLiteral("This till is not enrolled");
    QVERIFY(t.open());
    QCOMPARE(t.office.text(QStringLiteral("slip-error")), QStringLiteral("This till is not enrolled"));
    // The tabs have to stay when a read fails, since choosing one is how staff try again.
    QVERIFY(t.office.shown(QStringLiteral("back-office-tab-X reports")));
    QVERIFY(!t.office.shown(QStringLiteral("slip-table")));
    t.office.harness.saveScreen(QStringLiteral("slip-area-failed"));

    // Nothing was stored for it, so the same tab again reads again.
    t.area.first->fail.reset();
    t.area.first->rows = {row("2025-06-10T12:30:00.000Z", {"X-0012"})};
    t.office.harness.click(QStringLiteral("back-office-tab-X reports"));
    t.office.harness.settle();
    // The failed read counts as asked, so two means exactly one new attempt. After a read that
    // worked, the same click would have read nothing.
    QCOMPARE(t.area.first->asked.size(), 2);
    QVERIFY(!t.office.shown(QStringLiteral("slip-error")));
    QCOMPARE(t.office.rowKeys().size(), 1);

    // Another tab failing, then another period: the message goes and it reads again.
    t.area.second->fail = QStringLiteral("offline");
    t.office.harness.click(QStringLiteral("back-office-tab-Paid out"));
    t.office.harness.settle();
    QVERIFY(t.office.shown(QStringLiteral("slip-error")));
    t.area.second->fail.reset();
    t.office.harness.click(QStringLiteral("back-office-period-today"));
    t.office.harness.settle();
    QVERIFY(!t.office.shown(QStringLiteral("slip-error")));
    // The empty text appears only in place of the error, so it also shows that the second tab's
    // new read was answered.
    QCOMPARE(t.office.text(QStringLiteral("back-office-empty")), QStringLiteral("No paid outs yet today"));
    t.close();
  }

  void answersAfterTheAreaHasGoneChangeNothing() {
    Opened t;
    Gate gate;
    // The gate holds the loader's answer back until opened is emitted, so the test decides when a
    // read finishes.
    t.area.first->gate = &gate;
    QVERIFY(t.open());
    QVERIFY(t.office.shown(QStringLiteral("slip-loading")));
    t.office.harness.saveScreen(QStringLiteral("slip-area-loading"));
    // A read of the first tab still under way when staff move on has no say
    // over the tab they chose.
    t.area.first->fail = QStringLiteral("too late");
    t.office.harness.click(QStringLiteral("back-office-tab-Paid out"));
    t.office.harness.settle();
    // The first tab's read now ends in a failure while the second tab is the one on show. Its
    // message must not appear there.
    emit gate.opened();
    t.office.harness.settle();
    QVERIFY(!t.office.shown(QStringLiteral("slip-error")));

    // The late failure was not kept as an answer, so choosing the first tab starts another read,
    // which waits at the gate while the area is closed.
    t.area.first->fail.reset();
    t.office.harness.click(QStringLiteral("back-office-tab-X reports"));
    t.office.harness.settle();
    t.close();
    // The answer arrives after its page has gone. Nothing is compared here: the test passes if the
    // resumed read, run by processEvents, does not touch the closed page.
    emit gate.opened();
    QCoreApplication::processEvents();
  }

  void theSlipPageShowsTheCopyAndPrintsOnceAVisit() {
    Opened t;
    auto copy = std::make_shared<ScriptedCopy>();
    copy->made = {ReceiptLine(QStringLiteral("END OF DAY REPORT")), ReceiptLine(QStringLiteral("*** COPY ***")),
                  ReceiptLine(QStringLiteral("Takings        £12.00"))};
    // One result for each print in turn: the first does not happen and the second does.
    copy->answers = {false, true};
    Gate gate;
    copy->printGate = &gate;
    t.area.first->rows = {row("2025-06-10T12:30:00.000Z", {"Z-0040"}, copy)};
    QVERIFY(t.open());
    t.office.harness.click(key("2025-06-10T12:30:00.000Z", "Z-0040"));
    t.office.harness.settle();
    auto* page = t.office.top<SlipPageController>();
    QVERIFY(page);
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("Z report · 10 Jun 2025, 13:30"));
    QCOMPARE(t.office.shown(QStringLiteral("slip-back"))->property("label").toString(),
             QStringLiteral("X and Z reports"));
    // A slip page can only be left by its back button, to the area it came from.
    QVERIFY(!t.office.shown(QStringLiteral("back-office-page-close")));
    QStringList paper;
    for (QQuickItem* line : t.office.harness.findAll(QStringLiteral("receipt-line"))) {
      // The search also finds lines that are in the tree but hidden, so only those on show count
      // as the paper.
      if (line->isVisible()) paper << line->property("text").toString();
    }
    QCOMPARE(paper, (QStringList{"END OF DAY REPORT", "*** COPY ***", "Takings        £12.00"}));
    QCOMPARE(t.office.shown(QStringLiteral("slip-sheet"))->width(), 440.0);
    t.office.harness.saveScreen(QStringLiteral("slip-page"));

    // Printing…, then the print that did not happen offers Print again.
    t.office.harness.click(QStringLiteral("slip-print"));
    t.office.harness.settle();
    QCOMPARE(page->printLabel(), QStringLiteral("Printing…"));
    QCOMPARE(page->printEnabled(), false);
    t.office.harness.saveScreen(QStringLiteral("slip-page-printing"));
    // The first print is still held at its gate. This second press must not send another, or one
    // slip would come out twice.
    t.office.harness.click(QStringLiteral("slip-print"));
    QCOMPARE(copy->prints, 1);
    emit gate.opened();
    t.office.harness.settle();
    // The false answer gives the button back, because only a print that happened uses up the one
    // print of the visit.
    QCOMPARE(page->printLabel(), QStringLiteral("Print"));
    QCOMPARE(page->printEnabled(), true);

    t.office.harness.click(QStringLiteral("slip-print"));
    emit gate.opened();
    t.office.harness.settle();
    QCOMPARE(copy->prints, 2);
    QCOMPARE(t.office.shown(QStringLiteral("slip-print"))->property("label").toString(), QStringLiteral("Printed"));
    t.office.harness.saveScreen(QStringLiteral("slip-page-printed"));
    t.office.harness.click(QStringLiteral("slip-print"));
    // Once printed, the button ignores further presses, so the count stays at two: the failed try
    // and the good one.
    QCOMPARE(copy->prints, 2);

    // Back to the area: nothing read again, same page of rows.
    t.office.harness.click(t.office.shown(QStringLiteral("slip-back")));
    t.office.harness.settle();
    // The area page kept its rows beneath the slip page, so the single read from opening it still
    // stands.
    QCOMPARE(t.area.first->asked.size(), 1);
    QCOMPARE(t.office.rowKeys().size(), 1);
    t.close();
  }

  void aSlipWithoutLinesStillPrintsAndAFailedPrintSaysWhy() {
    Opened t;
    auto copy = std::make_shared<ScriptedCopy>();
    // Reading the lines and printing fail separately here, which shows that a slip without lines
    // on screen can still be sent to the printer.
    copy->linesFail = QStringLiteral("The shop’s details could not be read.");
    copy->printFail = QStringLiteral("socket closed");
    t.area.first->rows = {row("2025-06-10T12:30:00.000Z", {"X-0012"}, copy)};
    QVERIFY(t.open());
    t.office.harness.click(key("2025-06-10T12:30:00.000Z", "X-0012"));
    t.office.harness.settle();
    QCOMPARE(t.office.text(QStringLiteral("slip-failure")), QStringLiteral("The shop’s details could not be read."));
    QVERIFY(t.office.shown(QStringLiteral("slip-print")));
    t.office.harness.saveScreen(QStringLiteral("slip-page-no-lines"));
    t.office.harness.click(QStringLiteral("slip-print"));
    t.office.harness.settle();
    // The message comes up some time after the print has failed, so the test waits for it. The raw
    // reason, "socket closed", must not reach staff, who get a general sentence instead.
    QTRY_VERIFY(t.office.harness.find(QStringLiteral("toast-message")));
    QCOMPARE(t.office.harness.find(QStringLiteral("toast-message"))->property("text").toString(),
             QStringLiteral("The receipt printer isn’t working. Check it, then try again."));
    QCOMPARE(t.office.top<SlipPageController>()->printLabel(), QStringLiteral("Print"));
    t.office.harness.click(t.office.shown(QStringLiteral("slip-back")));
    t.office.harness.settle();

    // A slip that cannot be printed again offers no Print at all.
    auto shownOnly = std::make_shared<ScriptedCopy>();
    shownOnly->canPrint = false;
    t.area.first->rows = {row("2025-06-10T11:00:00.000Z", {"Sam"}, shownOnly)};
    // The page would go on showing the rows it has already read. Handing it new tabs drops those
    // answers, so the loader is asked again and the new slip appears.
    t.page()->replaceTabs(t.area.tabs());
    t.office.harness.settle();
    t.office.harness.click(key("2025-06-10T11:00:00.000Z", "Sam"));
    t.office.harness.settle();
    // This makes sure the slip page did open. Otherwise the missing Print button checked next
    // would prove nothing.
    QVERIFY(t.office.top<SlipPageController>());
    QVERIFY(!t.office.shown(QStringLiteral("slip-print")));
    t.office.harness.click(t.office.shown(QStringLiteral("slip-back")));
    t.office.harness.settle();
    t.close();
  }
};

// The tests open real QML pages and click on them, so they need a GUI application, unlike the
// tests of plain rules.
QTEST_MAIN(TestSlipAreaUi)
#include "tst_slip_area_ui.moc"
