// The X and Z reports and Loss prevention areas through the real back office
// dialog over an in-memory shop: reports listed newest first and printed
// again with the copy mark after their title, each cash tab holding only its
// own movements, wastage cells naming each product and reason once, void
// sales named by the shop's staff (or marked when the list cannot be read),
// the Paid in tab following the shop's setting, and a read that fails.
#include <QQuickItem>
#include <QTest>

#include "keelson/format/money.h"
#include "keelson/receipt/till_journal_entry.h"
#include "slip_fixture.h"
#include "support/task_wait.h"

using namespace slips;

namespace {

// Stored reports keep their lines as JSON in the printed form. Building that from a ReceiptLine
// keeps the test data in step with the format that the slip page reads back.
nlohmann::ordered_json stored(const QString& text, bool bold = false) {
  ReceiptTextOptions options;
  options.bold = bold;
  return ReceiptLine(text, options).toPrinted();
}

// The reports share a shift and a plain number, so they are told apart by their kind, report
// number and time of printing. The title is the second line and the only bold one, with the
// takings after it, so a copy mark put in the wrong place would show.
DemoShiftReport report(bool z, const char* number, const char* iso) {
  return DemoShiftReport{.shiftId = QStringLiteral("shift-1"),
                         .z = z,
                         .number = 1,
                         .reportNumber = QString::fromLatin1(number),
                         .printedAt = at(iso),
                         .printedBy = QStringLiteral("demo-staff-manager"),
                         .lines = {stored(QStringLiteral("Corner Shop")),
                                   stored(z ? QStringLiteral("Z REPORT (DAY END)") : QStringLiteral("X REPORT"), true),
                                   stored(QStringLiteral("Takings                 £120.00"))},
                         .width = 42};
}

// A null number means the movement has no slip number at all. It is checked before the conversion,
// because converting null would give an empty string inside the optional, which is not the same as
// no value.
CashSlipRecord cash(CashMovementType type, const char* number, const char* iso, qint64 pence,
                    std::optional<QString> note = std::nullopt) {
  return CashSlipRecord{.type = type,
                        .amountPence = pence,
                        .at = at(iso),
                        .shiftId = QStringLiteral("shift-1"),
                        .staffId = QStringLiteral("demo-staff-cashier-1"),
                        .note = std::move(note),
                        .slipNumber = number ? std::optional<QString>(QString::fromLatin1(number)) : std::nullopt};
}

// A reason given as {} is no reason, while QString() is a reason that is present but empty. The
// cells have to treat the two alike, so the helper keeps them apart.
WastageSlipLine wasted(const char* name, std::optional<QString> reason) {
  WastageSlipLine line;
  line.milli = 1000;
  line.name = QString::fromLatin1(name);
  line.reason = std::move(reason);
  return line;
}

// Hidden lines are left out. Spaces at the ends are trimmed so that a title can be found by its
// bare text, whatever padding it has on the paper.
QStringList paperOf(Office& office) {
  QStringList lines;
  for (QQuickItem* line : office.harness.findAll(QStringLiteral("receipt-line"))) {
    if (line->isVisible()) lines << line->property("text").toString().trimmed();
  }
  return lines;
}

// The line after the first that reads `title`, or "<none>".
QString after(const QStringList& lines, const QString& title) {
  const qsizetype at = lines.indexOf(title);
  return at < 0 || at + 1 >= lines.size() ? QStringLiteral("<none>") : lines.at(at + 1);
}
// The lines sent to the printer are trimmed like those on screen, so one expectation about the
// copy mark serves for both.
QString after(const ReceiptLines& lines, const QString& title) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts << line.text().trimmed();
  return after(texts, title);
}

// The cell is a QString here because some rows have an empty first cell, or one taken from a
// QString constant. With an empty cell the key simply ends in a dash.
QString key(const char* iso, const QString& cell) {
  return QStringLiteral("slip-row-%1-%2").arg(at(iso).time_since_epoch().count()).arg(cell);
}

struct Opened {
  Office office;
  Shop shop;
  std::optional<QCoro::Task<bool>> closed;

  bool open(const QString& area) {
    // The stores are taken when the area opens and not when this function is set, so a test can
    // swap in unreadable shifts or staff at any time before open().
    office.areas.xz = [this] { return xzReportsRoute(shop.stores()); };
    office.areas.loss = [this] { return lossPreventionRoute(shop.stores(), shop.settings); };
    if (!office.screen()) return false;
    closed.emplace(showBackOfficeDialog(office.over(), office.inputs()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-") + area);
    office.harness.settle();
    // Reaching a slip area page is the sign of success. The caller wraps the result in QVERIFY and
    // so stops the whole test when the area did not open.
    return page() != nullptr;
  }
  [[nodiscard]] SlipAreaController* page() const { return office.top<SlipAreaController>(); }
  // Labels double as object names, so a renamed tab has to be renamed in the tests as well.
  // Settling afterwards lets the tab's read finish before anything is compared.
  void tab(const QString& label) {
    office.harness.click(QStringLiteral("back-office-tab-") + label);
    office.harness.settle();
  }
  void openRow(const QString& rowKey) {
    office.harness.click(rowKey);
    office.harness.settle();
  }
  void back() {
    office.harness.click(office.shown(QStringLiteral("slip-back")));
    office.harness.settle();
  }
  // Only works from the area page, so tests call back() first when a slip is open. Waiting for the
  // task makes sure the dialog has ended before the shop and office are destroyed.
  void close() {
    office.harness.click(office.shown(QStringLiteral("back-office-page-close")));
    QTRY_VERIFY(closed->isReady());
  }
};

}  // namespace

class TestSlipAreasUi : public QObject {
  Q_OBJECT

 private slots:
  // The expected texts depend on pounds and on London time, and both settings outlive a single
  // test, so each test starts by setting them again.
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  void reportsAreListedAndPrintedAgainWithTheCopyMarkAfterTheTitle() {
    Opened t;
    // The older X report comes first in the store on purpose: the list has to sort by time, newest
    // first, and not repeat the order of storage.
    t.shop.store->reports = {report(false, "X-0007", "2025-06-07T10:00:00.000Z"),
                             report(false, "X-0009", "2025-06-10T12:00:00.000Z"),
                             report(true, "Z-0031", "2025-06-09T21:30:00.000Z")};
    QVERIFY(t.open(QStringLiteral("X and Z reports")));
    QCOMPARE(t.page()->tabLabels(), (QStringList{"X reports", "Z reports"}));
    QCOMPARE(t.office.rowKeys(),
             (QStringList{key("2025-06-10T12:00:00.000Z", "X-0009"), key("2025-06-07T10:00:00.000Z", "X-0007")}));
    t.office.harness.saveScreen(QStringLiteral("xz-reports-x-tab"));

    t.tab(QStringLiteral("Z reports"));
    // The Z report was printed on the evening before today, so it shows in the last 7 days, while
    // today's list, chosen next, is empty.
    QCOMPARE(t.office.rowKeys(), QStringList{key("2025-06-09T21:30:00.000Z", "Z-0031")});
    t.office.harness.saveScreen(QStringLiteral("xz-reports-z-tab"));
    t.office.harness.click(QStringLiteral("back-office-period-today"));
    t.office.harness.settle();
    QCOMPARE(t.office.text(QStringLiteral("back-office-empty")), QStringLiteral("No Z reports yet today"));
    t.office.harness.saveScreen(QStringLiteral("xz-reports-no-z-today"));

    // A Z on paper: the copy mark straight after its title, on screen and printed.
    t.office.harness.click(QStringLiteral("back-office-period-last7"));
    t.office.harness.settle();
    t.openRow(key("2025-06-09T21:30:00.000Z", "Z-0031"));
    // Printed at 21:30 UTC, which is 22:30 in the shop. The title uses shop time, as the rows do.
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("Z report · 9 Jun 2025, 22:30"));
    QCOMPARE(after(paperOf(t.office), QStringLiteral("Z REPORT (DAY END)")), QStringLiteral("*** COPY ***"));
    t.office.harness.saveScreen(QStringLiteral("xz-reports-z-slip"));
    t.office.harness.click(QStringLiteral("slip-print"));
    // Printing goes on after the click has returned, so the test waits for the job. Only then is
    // it sound to look at the first one.
    QTRY_COMPARE(t.shop.printer->jobs.size(), 1);
    QCOMPARE(after(t.shop.printer->jobs[0].lines, QStringLiteral("Z REPORT (DAY END)")),
             QStringLiteral("*** COPY ***"));
    QTRY_COMPARE(t.office.shown(QStringLiteral("slip-print"))->property("label").toString(), QStringLiteral("Printed"));
    // Printing a copy leaves one entry in the till journal, named after the kind of slip. Looking
    // at the slip did not add one.
    QCOMPARE(t.shop.store->journal.size(), 1);
    QCOMPARE(t.shop.store->journal[0].event, TillJournalEvent::receiptPrinted);
    QCOMPARE(t.shop.store->journal[0].name, QStringLiteral("Z report"));
    t.back();

    // An X whose print fails: the printer's own sentence, and Print again.
    t.tab(QStringLiteral("X reports"));
    t.openRow(key("2025-06-10T12:00:00.000Z", "X-0009"));
    QCOMPARE(after(paperOf(t.office), QStringLiteral("X REPORT")), QStringLiteral("*** COPY ***"));
    t.office.harness.saveScreen(QStringLiteral("xz-reports-x-slip"));
    t.shop.printer->fail = QStringLiteral("The printer is out of paper.");
    t.office.harness.click(QStringLiteral("slip-print"));
    QTRY_VERIFY(t.office.harness.find(QStringLiteral("toast-message")));
    // Here the printer gives a sentence meant for people, so it is shown as it stands.
    QCOMPARE(t.office.harness.find(QStringLiteral("toast-message"))->property("text").toString(),
             QStringLiteral("The printer is out of paper."));
    QTRY_COMPARE(t.office.shown(QStringLiteral("slip-print"))->property("label").toString(), QStringLiteral("Print"));
    t.shop.printer->fail.reset();
    t.office.harness.click(QStringLiteral("slip-print"));
    // The failed try left no job behind. Two jobs are therefore the Z report and this X report,
    // and the copy mark is checked in the second.
    QTRY_COMPARE(t.shop.printer->jobs.size(), 2);
    QCOMPARE(after(t.shop.printer->jobs[1].lines, QStringLiteral("X REPORT")), QStringLiteral("*** COPY ***"));
    t.back();
    t.close();
  }

  void aFailingReadShowsItsSentenceInTheTab() {
    Opened t;
    // This has to be replaced before the area opens, since the route takes the stores at that
    // moment.
    t.shop.shifts = std::make_shared<UnreadableShifts>(t.shop.store);
    QVERIFY(t.open(QStringLiteral("X and Z reports")));
    QCOMPARE(t.office.text(QStringLiteral("slip-error")), QStringLiteral("This till is not enrolled"));
    t.office.harness.saveScreen(QStringLiteral("xz-reports-not-enrolled"));
    t.close();
  }

  void eachCashTabHoldsOnlyItsOwnMovements() {
    Opened t;
    // Paid in is switched on before opening so that its tab is there from the start and the paid
    // in movement has somewhere to show.
    t.shop.settings->set(TillSettings{.paidInEnabled = true});
    // Five movements of four types, with two paid outs given oldest first. Three of the types have
    // a tab. The float top-up has none, which makes it the one that would reveal a tab letting in
    // too much.
    t.shop.store->cashSlips = {cash(CashMovementType::paidOut, "PO-0004", "2025-06-09T09:00:00.000Z", 1250,
                                    QStringLiteral("Milkman · Deliveries · Reference 5521")),
                               cash(CashMovementType::floatTopUp, "FT-0001", "2025-06-09T10:00:00.000Z", 5000),
                               cash(CashMovementType::safeDrop, "SD-0002", "2025-06-10T11:00:00.000Z", 20000),
                               cash(CashMovementType::paidIn, nullptr, "2025-06-10T12:00:00.000Z", 300),
                               cash(CashMovementType::paidOut, "PO-0005", "2025-06-10T12:30:00.000Z", 899)};
    QVERIFY(t.open(QStringLiteral("Loss prevention")));
    QCOMPARE(t.page()->tabLabels(), (QStringList{"Paid in", "Paid out", "Safe drop", "Wastage", "Void sales"}));
    // A paid in without a number has an empty Number cell.
    QCOMPARE(t.office.cellsOf(key("2025-06-10T12:00:00.000Z", QString())),
             (QStringList{"10 Jun 2025", "13:00", "", "", "£3.00"}));
    t.office.harness.saveScreen(QStringLiteral("loss-paid-in"));

    t.tab(QStringLiteral("Paid out"));
    QCOMPARE(t.office.rowKeys(),
             (QStringList{key("2025-06-10T12:30:00.000Z", "PO-0005"), key("2025-06-09T09:00:00.000Z", "PO-0004")}));
    // The amount is kept in pence, so 1250 shows as £12.50, and the note is shown whole in a
    // single cell.
    QCOMPARE(t.office.cellsOf(key("2025-06-09T09:00:00.000Z", "PO-0004")),
             (QStringList{"9 Jun 2025", "10:00", "PO-0004", "Milkman · Deliveries · Reference 5521", "£12.50"}));
    t.office.harness.saveScreen(QStringLiteral("loss-paid-out"));

    t.tab(QStringLiteral("Safe drop"));
    QCOMPARE(t.office.rowKeys(), QStringList{key("2025-06-10T11:00:00.000Z", "SD-0002")});
    t.office.harness.saveScreen(QStringLiteral("loss-safe-drop"));
    // The float top-up is in none of them.
    for (const QString& label : {QStringLiteral("Paid in"), QStringLiteral("Paid out"), QStringLiteral("Safe drop")}) {
      t.tab(label);
      // A row's key contains its slip number, so searching the joined keys is enough to find a
      // top-up that has slipped into a tab.
      QVERIFY(!t.office.rowKeys().join(u',').contains(QStringLiteral("FT-0001")));
    }

    // A slip page shows the copy and prints it.
    t.tab(QStringLiteral("Safe drop"));
    t.openRow(key("2025-06-10T11:00:00.000Z", "SD-0002"));
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("Safe drop · 10 Jun 2025, 12:00"));
    QVERIFY(paperOf(t.office).contains(QStringLiteral("*** COPY ***")));
    t.office.harness.saveScreen(QStringLiteral("loss-safe-drop-slip"));
    t.office.harness.click(QStringLiteral("slip-print"));
    QTRY_COMPARE(t.shop.printer->jobs.size(), 1);
    // Opening and printing the slip wrote a single journal entry, under the name of the movement's
    // kind.
    QCOMPARE(t.shop.store->journal.size(), 1);
    QCOMPARE(t.shop.store->journal[0].name, QStringLiteral("Safe drop"));
    t.back();
    t.close();
  }

  void paidInFollowsTheShopsSettingWhileThePageIsOpen() {
    Opened t;
    // The shop's settings have not been set in this test, and as long as they are unknown the page
    // leaves Paid in out.
    QVERIFY(t.open(QStringLiteral("Loss prevention")));
    // Not known yet: no paid in.
    QCOMPARE(t.page()->tabLabels(), (QStringList{"Paid out", "Safe drop", "Wastage", "Void sales"}));
    QCOMPARE(t.office.text(QStringLiteral("back-office-empty")), QStringLiteral("No paid outs in the last 7 days"));
    t.tab(QStringLiteral("Wastage"));
    // Moving to the third tab and to another period gives the page a state that it could lose, so
    // the next steps can tell a page left alone from one started afresh.
    t.office.harness.click(QStringLiteral("back-office-period-today"));
    t.office.harness.settle();

    // Settings that leave paid in off change nothing on the page.
    t.shop.settings->set(TillSettings{});
    t.office.harness.settle();
    // The settings did change, from unknown to known with paid in off, but the tabs they lead to
    // are the same, so staff keep their place.
    QCOMPARE(t.page()->tab(), 2);

    // Switched on: the page starts afresh with Paid in first.
    t.shop.settings->set(TillSettings{.paidInEnabled = true});
    t.office.harness.settle();
    QCOMPARE(t.page()->tabLabels(), (QStringList{"Paid in", "Paid out", "Safe drop", "Wastage", "Void sales"}));
    // The new tab in front moves the others along by one. Keeping position 2 would have landed
    // staff on Safe drop instead of Wastage, so the page goes back to the first tab and, as
    // checked next, to the last 7 days.
    QCOMPARE(t.page()->tab(), 0);
    QCOMPARE(t.page()->period(), BoPeriod::last7);
    QCOMPARE(t.office.text(QStringLiteral("back-office-empty")), QStringLiteral("No paid ins in the last 7 days"));
    QVERIFY(t.office.shown(QStringLiteral("back-office-tab-Paid in")));
    t.close();
  }

  void wastageCellsNameEachProductAndReasonOnce_data() {
    QTest::addColumn<QList<WastageSlipLine>>("lines");
    QTest::addColumn<QStringList>("cells");
    const QString damaged = QStringLiteral("Damaged");
    // Three lines of the same product make one name. The third line has no reason and adds nothing
    // to the reasons cell.
    QTest::newRow("one product thrice, one reason twice")
        << QList<WastageSlipLine>{wasted("Milk 1L", damaged), wasted("Milk 1L", damaged), wasted("Milk 1L", {})}
        << QStringList{"W-0003", "Milk 1L", "Damaged"};
    // Bread comes first and again third, yet keeps its first place. Damaged is given twice and is
    // named once, after Out of date.
    QTest::newRow("first occurrence keeps the order")
        << QList<WastageSlipLine>{wasted("Bread", QStringLiteral("Out of date")), wasted("Milk 1L", damaged),
                                  wasted("Bread", damaged)}
        << QStringList{"W-0003", "Bread, Milk 1L", "Out of date, Damaged"};
    // A missing reason and an empty one both leave the cell empty, without a stray comma between
    // them.
    QTest::newRow("no reasons, an empty one too")
        << QList<WastageSlipLine>{wasted("Eggs", {}), wasted("Eggs", QString())} << QStringList{"W-0003", "Eggs", ""};
  }
  // The cells come from a plain function of the record, so this part needs no dialog. The date and
  // time in front of them are added elsewhere, as the rows of the next test show.
  void wastageCellsNameEachProductAndReasonOnce() {
    QFETCH(QList<WastageSlipLine>, lines);
    const WastageSlipRecord slip{.slipNumber = QStringLiteral("W-0003"), .lines = lines};
    QTEST(wastageCells(slip), "cells");
  }

  void wastageSlipsShowAndPrintFromTheTab() {
    Opened t;
    t.shop.store->wastageSlips = {
        DemoWastageSlip{.id = QStringLiteral("w-1"),
                        .number = 3,
                        .slipNumber = QStringLiteral("W-0003"),
                        .staffId = QStringLiteral("demo-staff-cashier-2"),
                        .lines = {wasted("Milk 1L", QStringLiteral("Damaged")), wasted("Milk 1L", {})},
                        .occurredAt = at("2025-06-10T09:15:00.000Z")}};
    QVERIFY(t.open(QStringLiteral("Loss prevention")));
    t.tab(QStringLiteral("Wastage"));
    // The same product on two lines takes one name in the real table too, and 09:15 UTC shows as
    // 10:15.
    QCOMPARE(t.office.cellsOf(key("2025-06-10T09:15:00.000Z", "W-0003")),
             (QStringList{"10 Jun 2025", "10:15", "W-0003", "Milk 1L", "Damaged"}));
    t.office.harness.saveScreen(QStringLiteral("loss-wastage"));
    t.openRow(key("2025-06-10T09:15:00.000Z", "W-0003"));
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("Wastage · 10 Jun 2025, 10:15"));
    // Only checks that there is something on the paper. The exact wording of a wastage slip is not
    // tested here.
    QVERIFY(!paperOf(t.office).isEmpty());
    t.office.harness.saveScreen(QStringLiteral("loss-wastage-slip"));
    t.office.harness.click(QStringLiteral("slip-print"));
    QTRY_COMPARE(t.shop.printer->jobs.size(), 1);
    t.back();
    t.close();
  }

  void voidSalesAreNamedByTheShopsStaff() {
    Opened t;
    // The first sale was made by someone missing from the staff list and has neither a reason nor
    // lines. The second has everything, but lists one line of 250 pence against three items and
    // 750 pence in all.
    t.shop.store->voidSales = {
        VoidSaleRecord{.occurredAt = at("2025-06-09T15:00:00.000Z"),
                       .staffId = QStringLiteral("someone-who-left"),
                       .itemCount = 1,
                       .amountPence = 150},
        VoidSaleRecord{.occurredAt = at("2025-06-10T11:45:00.000Z"),
                       .staffId = QStringLiteral("demo-staff-cashier-1"),
                       .itemCount = 3,
                       .lines = QList<VoidSaleLine>{{.name = QStringLiteral("Crisps"), .amountPence = 250}},
                       .amountPence = 750,
                       .reason = QStringLiteral("Customer changed mind")}};
    QVERIFY(t.open(QStringLiteral("Loss prevention")));
    t.tab(QStringLiteral("Void sales"));
    // The count and the amount come from the record's own totals: 3 and £7.50, where adding up the
    // listed lines would give 1 and £2.50. The staff name is the first cell here, so it is part of
    // the row's key.
    QCOMPARE(t.office.cellsOf(key("2025-06-10T11:45:00.000Z", "Aisha Begum")),
             (QStringList{"10 Jun 2025", "12:45", "Aisha Begum", "3", "Customer changed mind", "£7.50"}));
    // Someone no longer in the shop's staff list: an empty Staff cell.
    QCOMPARE(t.office.cellsOf(key("2025-06-09T15:00:00.000Z", QString())),
             (QStringList{"9 Jun 2025", "16:00", "", "1", "", "£1.50"}));
    t.office.harness.saveScreen(QStringLiteral("loss-void-sales"));

    // Shown, never printed again.
    t.openRow(key("2025-06-10T11:45:00.000Z", "Aisha Begum"));
    QCOMPARE(t.office.text(QStringLiteral("back-office-title")), QStringLiteral("Void sale · 10 Jun 2025, 12:45"));
    QVERIFY(!paperOf(t.office).isEmpty());
    // A void sale can be looked at but offers no Print, unlike the cash, wastage and report slips.
    QVERIFY(!t.office.shown(QStringLiteral("slip-print")));
    t.office.harness.saveScreen(QStringLiteral("loss-void-sale-slip"));
    t.back();
    t.close();
  }

  void voidSalesStillShowWhenTheStaffListCannotBeRead() {
    Opened t;
    // Replaced before opening, like the unreadable shifts above, so that the route picks it up.
    t.shop.staff = std::make_shared<UnreadableStaff>();
    t.shop.store->voidSales = {VoidSaleRecord{.occurredAt = at("2025-06-10T11:45:00.000Z"),
                                              .staffId = QStringLiteral("demo-staff-cashier-1"),
                                              .itemCount = 2,
                                              .amountPence = 400}};
    QVERIFY(t.open(QStringLiteral("Loss prevention")));
    t.tab(QStringLiteral("Void sales"));
    // The names are an extra to the sales. Failing to read them must not hide the sales behind an
    // error.
    QVERIFY(!t.office.shown(QStringLiteral("slip-error")));
    // The marker differs from the empty cell that a person missing from a readable list gets, so
    // staff can tell an unread list from someone who is no longer on it.
    QCOMPARE(t.office.cellsOf(key("2025-06-10T11:45:00.000Z", kStaffNameUnread)),
             (QStringList{"10 Jun 2025", "12:45", kStaffNameUnread, "2", "", "£4.00"}));
    t.office.harness.saveScreen(QStringLiteral("loss-void-sales-no-names"));
    t.close();
  }
};

// These tests need a GUI application as well, because they go through the real dialog and its
// pages.
QTEST_MAIN(TestSlipAreasUi)
#include "tst_slip_areas_ui.moc"
