// The Reconcile page's figures for a small day on two tills: what each
// till and tab shows and sums, the notes of tills with unsent sales, the
// cells of a line, the loads that fail whole or in part, and opening the
// receipt behind a line.
#include <QSignalSpy>
#include <QTest>

#include "keelson/format/money.h"
#include "reconcile_day_fixture.h"
#include "support/task_wait.h"

using namespace reconcile_day;

namespace {

MoneyTotals totals(std::int64_t sales, std::int64_t refunds, std::int64_t voided, std::int64_t in, std::int64_t out,
                   std::int64_t lifts) {
  // Amounts are in pence and keep their sign: refunds, voids, paid outs and safe drops are passed
  // as negative numbers.
  return {.salesPence = sales,
          .refundsPence = refunds,
          .voidedPence = voided,
          .moneyInPence = in,
          .paidOutPence = out,
          .cashLiftsPence = lifts};
}

QStringList shownIds(const ReconcileController& page) {
  QStringList ids;
  for (const MoneyLine& shown : page.shownLines()) ids << shown.id;
  return ids;
}

// An id that is not on the page gives an empty map, and so an empty cell list from cellsOf();
// comparing that list fails cleanly, but at() on it would be out of range.
QVariantMap rowOf(const ReconcileController& page, const QString& id) {
  for (const QVariant& row : page.rows()) {
    if (row.toMap().value(QStringLiteral("id")) == id) return row.toMap();
  }
  return {};
}

QStringList cellsOf(const ReconcileController& page, const QString& id) {
  return rowOf(page, id).value(QStringLiteral("cells")).toStringList();
}

}  // namespace

// Lets MoneyTotals travel as a column of test data. The macro specialises a template, so it must
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MoneyTotals)

class TestReconcileController : public QObject {
  Q_OBJECT

 private slots:
  // The reset comes before the zone is set, as the other way round would wipe it. Awaiting the
  // task makes sure the zone is in force before a page is built.
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  // The day starts at the shop's midnight, not the PC's or UTC's.
  void readsFromTheStartOfTheShopsDay() {
    Day day;
    ReconcileController page(day.inputs());
    QCOMPARE(page.face(), ReconcileController::Face::Loaded);
    // London is an hour ahead of UTC in June, so midnight on 10 June falls at 23:00 UTC on 9 June.
    QCOMPARE(day.reconcile.askedSince, std::optional<Instant>(at("2025-06-09T23:00:00.000Z")));
  }

  // The sums cover just the lines shown. With everything on show, sales are 1250 + 800 = 2050 and
  // money in is 1000 from pi + 500 from ft = 1500. The void counts under voids and not under
  // sales, and the no-sale opening adds nothing.
  void eachTillAndTabShowsAndSumsItsLines_data() {
    QTest::addColumn<QString>("till");  // "" for all tills
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<MoneyTotals>("sums");
    QTest::newRow("everything") << "" << 0 << QStringList{"s1", "s2", "r1", "v1", "pi", "ft", "po", "sd", "ns"}
                                << totals(2050, -300, -450, 1500, -500, -2000);
    QTest::newRow("needs a look") << "" << 1 << QStringList{"s2", "r1", "v1", "ns"} << totals(800, -300, -450, 0, 0, 0);
    QTest::newRow("sales") << "" << 2 << QStringList{"s1", "s2"} << totals(2050, 0, 0, 0, 0, 0);
    QTest::newRow("refunds and voids") << "" << 3 << QStringList{"r1", "v1"} << totals(0, -300, -450, 0, 0, 0);
    QTest::newRow("cash in and out") << "" << 4 << QStringList{"pi", "ft", "po", "sd", "ns"}
                                     << totals(0, 0, 0, 1500, -500, -2000);
    QTest::newRow("till 2, needs a look")
        << "t2" << 1 << QStringList{"s2", "r1", "ns"} << totals(800, -300, 0, 0, 0, 0);
    QTest::newRow("till 1, cash in and out") << "t1" << 4 << QStringList{"pi", "sd"} << totals(0, 0, 0, 1000, 0, -2000);
    QTest::newRow("till 2 back to all tills")
        << "t2-then-all" << 0 << QStringList{"s1", "s2", "r1", "v1", "pi", "ft", "po", "sd", "ns"}
        << totals(2050, -300, -450, 1500, -500, -2000);
  }
  void eachTillAndTabShowsAndSumsItsLines() {
    QFETCH(QString, till);
    QFETCH(int, tab);
    QFETCH(QStringList, ids);
    QFETCH(MoneyTotals, sums);
    Day day;
    ReconcileController page(day.inputs());
    // "t2-then-all" is a mark for this test and not a till id: it narrows to till 2 and then
    // widens again, which must bring back every line.
    if (till == u"t2-then-all") {
      page.chooseTill(QStringLiteral("t2"));
      // An empty id stands for all tills.
      page.chooseTill(QString());
    } else {
      page.chooseTill(till);
    }
    page.chooseFilter(tab);
    QCOMPARE(shownIds(page), ids);
    QCOMPARE(page.shownTotals(), sums);
    // Each data row expects at least one line, so this checks that empty() stays false.
    QCOMPARE(page.empty(), ids.isEmpty());
  }

  void theTotalsStripNamesItsSixCells() {
    Day day;
    ReconcileController page(day.inputs());
    QStringList labels;
    QStringList amounts;
    for (const QVariant& cell : page.totals()) {
      labels << cell.toMap().value("label").toString();
      amounts << cell.toMap().value("amount").toString();
    }
    QCOMPARE(labels, (QStringList{"Sales", "Refunds", "Void sales", "Paid in", "Paid out", "Safe drops"}));
    QCOMPARE(amounts, (QStringList{"£20.50", "-£3.00", "-£4.50", "£15.00", "-£5.00", "-£20.00"}));
    // The key is built from the label as it stands, space included, so rewording a label also
    // changes the name the control is found by.
    QCOMPARE(page.totals().at(2).toMap().value("key").toString(), QStringLiteral("reconcile-total-Void sales"));
  }

  // The eight cells run date, time, till, receipt, staff, kind, payment, amount. That makes at(5)
  // the kind, and mid(4) everything from the staff name on.
  void aLineShowsItsCellsInShopTime() {
    Day day;
    ReconcileController page(day.inputs());
    // 12:05 UTC is 13:05 on the shop's summer clock; staff by first word of
    // their display name, else their name.
    QCOMPARE(cellsOf(page, "s1"),
             (QStringList{"10 Jun 2025", "13:05", "Front", "R-101", "Ann", "Sale", "Cash", "£12.50"}));
    // With no receipt number the cell shows a dash, while a missing payment leaves its cell empty.
    QCOMPARE(cellsOf(page, "s2"), (QStringList{"10 Jun 2025", "13:05", "Till 2", "-", "Bobby", "Sale", "", "£8.00"}));
    // A paid out is negative; a staff id with no name here is an empty cell.
    QCOMPARE(cellsOf(page, "po").mid(4), (QStringList{"", "Paid out", "", "-£5.00"}));
    // A no-sale opening moves no money.
    QCOMPARE(cellsOf(page, "ns").mid(5), (QStringList{"No sale", "", "-"}));
    QCOMPARE(cellsOf(page, "sd").at(5), QStringLiteral("Safe drop"));
    QCOMPARE(cellsOf(page, "ft").at(5), QStringLiteral("Float top-up"));
    QCOMPARE(cellsOf(page, "v1").at(5), QStringLiteral("Void"));

    const QVariantMap reduced = rowOf(page, "s2");
    QCOMPARE(reduced.value("note").toString(), QStringLiteral("Price reduced: Milk £0.30 off"));
    // Flagged lines are the ones the "needs a look" tab keeps: s2 is on it and po is not.
    QCOMPARE(reduced.value("flagged").toBool(), true);
    QCOMPARE(reduced.value("key").toString(), QStringLiteral("reconcile-line-s2"));
    QCOMPARE(rowOf(page, "po").value("flagged").toBool(), false);
    // Only a line with a sale behind it can be opened; a paid in has no receipt.
    QCOMPARE(rowOf(page, "pi").value("opens").toBool(), false);
    QCOMPARE(rowOf(page, "s1").value("opens").toBool(), true);
  }

  void aLineOfATillMissingFromTheListHasNoTillName() {
    Day day;
    // The fixture's list has no t9. The line must still be shown, with just its till cell left
    // empty.
    day.reconcile.lines = {line("x", "t9", MoneyKind::paidIn, 100)};
    ReconcileController page(day.inputs());
    QCOMPARE(cellsOf(page, "x").at(2), QString());
  }

  // Leading blanks are skipped and any white space, a tab included, ends the word. A name of
  // blanks alone gives an empty string.
  void firstNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("three words, leading spaces") << "   Mary Jane Watson"
                                                 << "Mary";
    QTest::newRow("tab between words") << "Li\tWei"
                                       << "Li";
    QTest::newRow("one word") << "Sam"
                              << "Sam";
    QTest::newRow("blank") << "  "
                           << "";
  }
  void firstNames() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QCOMPARE(firstNameOf(name), first);
  }

  void theTillPickerIsOfferedOnlyWithMoreThanOneTill() {
    Day two;
    ReconcileController page(two.inputs());
    QVERIFY(page.tillPickerShown());
    QStringList labels;
    for (const QVariant& item : page.tillItems()) labels << item.toMap().value("label").toString();
    QCOMPARE(labels, (QStringList{"All tills", "Front", "Till 2"}));

    Day one;
    one.reconcile.shopTills = {{QStringLiteral("t1"), 1, QStringLiteral("Front")}};
    ReconcileController single(one.inputs());
    QVERIFY(!single.tillPickerShown());
    // The day still holds lines of till 2, which is no longer in the list; without a picker to
    // reach them they must not be dropped.
    QCOMPARE(single.shownLines().size(), one.reconcile.lines.size());
  }

  void tillsWithUnsentSalesGetANote() {
    Day day;
    // Three tills cover the wording: one sale is singular, a till without a name falls back to its
    // number, and a till with nothing unsent gets no note.
    day.shifts.others = {{.tillId = QStringLiteral("t1"), .number = 1, .name = QStringLiteral("Front"), .unsent = 1},
                         {.tillId = QStringLiteral("t2"), .number = 2, .unsent = 3},
                         {.tillId = QStringLiteral("t3"), .number = 3, .name = QStringLiteral("Back"), .unsent = 0}};
    ReconcileController page(day.inputs());
    // Reads the page afresh on each call, so the same check works before and after a till is
    // chosen.
    const auto notes = [&] {
      QStringList texts;
      for (const QVariant& note : page.unsentNotes())
        texts << note.toMap().value("key").toString() + QStringLiteral(" ") + note.toMap().value("text").toString();
      return texts;
    };
    QCOMPARE(notes(), (QStringList{"reconcile-unsent-t1 Front: 1 sale not sent yet",
                                   "reconcile-unsent-t2 Till 2: 3 sales not sent yet"}));
    page.chooseTill(QStringLiteral("t2"));
    QCOMPARE(notes(), (QStringList{"reconcile-unsent-t2 Till 2: 3 sales not sent yet"}));
  }

  // Without the other tills or the staff names the day still shows.
  void theOtherTillsOrTheStaffNamesFailingLeaveThePageShown() {
    Day day;
    // There is an unsent count to report, so the missing note below comes from the failure and not
    // from an empty list.
    day.shifts.others = {{.tillId = QStringLiteral("t2"), .number = 2, .unsent = 3}};
    day.shifts.fails = true;
    day.links->staffFails = true;
    ReconcileController page(day.inputs());
    QCOMPARE(page.face(), ReconcileController::Face::Loaded);
    QVERIFY(page.unsentNotes().isEmpty());
    QCOMPARE(cellsOf(page, "s1").at(4), QString());
    QCOMPARE(shownIds(page).size(), 9);

    // A till with no shop set up asks no staff names at all.
    Day noShop;
    // With no shop there is nobody to ask for names, so the staff cell stays empty while the line
    // itself is shown.
    noShop.links->shop.reset();
    ReconcileController unnamed(noShop.inputs());
    QCOMPARE(cellsOf(unnamed, "s2").at(4), QString());
  }

  void aFailedLoadShowsWhyAndLoadsAgainOnTryAgain() {
    Day day;
    // Only the first read of the tills fails, so the second try can succeed.
    day.reconcile.failTills = 1;
    ReconcileController page(day.inputs());
    QCOMPARE(page.face(), ReconcileController::Face::Failed);
    QCOMPARE(page.loadFailure(), QStringLiteral("The shop's tills could not be read."));
    // A failed load leaves no rows and no picker behind, only the reason.
    QVERIFY(page.rows().isEmpty());
    QVERIFY(!page.tillPickerShown());

    page.tryAgain();
    QCOMPARE(page.face(), ReconcileController::Face::Loaded);
    QCOMPARE(page.loadFailure(), QString());
    QCOMPARE(shownIds(page).size(), 9);
  }

  void aTapOnASalesLineShowsItsReceipt() {
    Day day;
    ReconcileController page(day.inputs());
    QSignalSpy toasts(&page, &ReconcileController::toast);
    // Awaiting runOpen() means the receipt has been shown, or refused, before the next line looks.
    awaitTask(page.runOpen(QStringLiteral("s1")));
    // A line of no sale, and a line whose sale no longer exists, open nothing.
    awaitTask(page.runOpen(QStringLiteral("pi")));
    // A sale that is gone is passed over in silence, which is why no toast is counted; only a
    // failed read raises one.
    awaitTask(page.runOpen(QStringLiteral("v1")));
    QCOMPARE(day.links->shown, QStringList{"s1"});
    QCOMPARE(toasts.count(), 0);

    day.links->saleFails = true;
    awaitTask(page.runOpen(QStringLiteral("s1")));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("That sale can't be read."));
    // Still the one receipt from before: the failed read shows nothing new, and the page stays
    // loaded behind the toast.
    QCOMPARE(day.links->shown, QStringList{"s1"});
    QCOMPARE(page.face(), ReconcileController::Face::Loaded);
  }

  void aClosedPageOpensNoReceipt() {
    Day day;
    ReconcileController page(day.inputs());
    QSignalSpy closed(&page, &ReconcileController::closed);
    page.close();
    // Closing again must be harmless, so closed is emitted once for the two calls.
    page.close();
    QCOMPARE(closed.count(), 1);
    // A tap can still be on its way when the page closes; its receipt must not appear afterwards.
    awaitTask(page.runOpen(QStringLiteral("s1")));
    QVERIFY(day.links->shown.isEmpty());
  }
};

QTEST_MAIN(TestReconcileController)
#include "tst_reconcile_controller.moc"
