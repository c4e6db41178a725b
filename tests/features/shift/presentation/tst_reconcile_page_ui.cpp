// The Reconcile page drawn offscreen over a small day on two tills and
// driven by its controls' names: the totals strip and the lines, a tab and
// the till picker narrowing them, a tap on a sale's line, an empty tab, and a
// failed load tried again. Each case saves a picture for review.
#include <QQuickItem>
#include <QTest>

#include "keelson/format/money.h"
#include "reconcile_day_fixture.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace reconcile_day;

namespace {

// Puts the real ReconcilePage in a 1440 by 900 root item and drives it through a QmlHarness,
// finding controls by name, clicking them and reading their text. The root's open() passes the
// call on to the page inside it, which C++ cannot reach by id. Each case prepares a Day, calls
// opened() and then looks at what is visible. Day is declared before the harness, so it outlives
// the scene that shows it.
const QByteArray kPage =
    "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
    "Item { id: root; width: 1440; height: 900; property var controller\n"
    "  function open() { page.open() }\n"
    "  ReconcilePage { id: page; anchors.fill: parent; controller: root.controller } }\n";

// The page over `day`, opened; none when it does not load.
ReconcileController* opened(QmlHarness& harness, Day& day) {
  auto* controller = new ReconcileController(day.inputs(), 838);
  if (!harness.load(kPage, {{"controller", QVariant::fromValue(controller)}})) {
    qWarning() << harness.errors();
    delete controller;
    return nullptr;
  }
  controller->setParent(harness.root());
  QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  return controller;
}

// The marker keeps a control that was not found apart from one whose text is empty.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// False for a missing item as well as a hidden one, so !shown() accepts both. Cases that need the
// item gone test the pointer from find() instead.
bool shown(QQuickItem* item) { return item && item->isVisible(); }

}  // namespace

class TestReconcilePageUi : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  void theDayShowsItsTotalsAndLinesAndNarrowsByTabAndTill() {
    Day day;
    day.shifts.others = {{.tillId = QStringLiteral("t2"), .number = 2, .unsent = 3}};
    QmlHarness harness;
    QVERIFY(opened(harness, day));
    QVERIFY(shown(harness.find("reconcile-title")));
    QVERIFY(shown(harness.find("back-office-back")));
    QVERIFY(shown(harness.find("reconcile-till")));
    QCOMPARE(textOf(harness.find("reconcile-total-Sales")), QStringLiteral("£20.50"));
    QCOMPARE(textOf(harness.find("reconcile-total-Paid in")), QStringLiteral("£15.00"));
    QCOMPARE(textOf(harness.find("reconcile-total-Safe drops")), QStringLiteral("-£20.00"));
    QVERIFY(shown(harness.find("reconcile-unsent-t2")));
    // Waits for the line, as a list may create its rows a little after the page opens.
    QTRY_VERIFY(shown(harness.find("reconcile-line-s1")));
    QTRY_VERIFY(shown(harness.find("reconcile-line-s2")));
    QVERIFY(!shown(harness.find("reconcile-empty")));
    harness.saveScreen("reconcile-everything");

    harness.click("reconcile-tab-1");
    harness.settle();
    QTRY_VERIFY(shown(harness.find("reconcile-line-s2")));
    // A line filtered out has no item at all, rather than a hidden one.
    QVERIFY(!harness.find("reconcile-line-s1"));
    // s1's £12.50 has left the sum: £20.50 - £12.50 = £8.00.
    QCOMPARE(textOf(harness.find("reconcile-total-Sales")), QStringLiteral("£8.00"));

    // The first click opens the picker; its entries can only be clicked once that has settled.
    harness.click("reconcile-till");
    harness.settle();
    QVERIFY(shown(harness.find("reconcile-till-t1")));
    harness.click("reconcile-till-t1");
    harness.settle();
    // Till 1's only flagged line is the void; its unsent note is gone with till 2.
    QTRY_VERIFY(shown(harness.find("reconcile-line-v1")));
    QVERIFY(!harness.find("reconcile-line-s2"));
    QVERIFY(!harness.find("reconcile-unsent-t2"));
    QCOMPARE(textOf(harness.find("reconcile-total-Void sales")), QStringLiteral("-£4.50"));
    // The tab stays in force when the till changes, and the day's refund belongs to till 2, so
    // nothing is left to sum.
    QCOMPARE(textOf(harness.find("reconcile-total-Refunds")), QStringLiteral("£0.00"));
    harness.saveScreen("reconcile-till-1-needs-a-look");
  }

  void aTapOnASalesLineOpensItsReceiptAndOtherLinesDoNothing() {
    Day day;
    QmlHarness harness;
    QVERIFY(opened(harness, day));
    QTRY_VERIFY(shown(harness.find("reconcile-line-pi")));
    harness.click("reconcile-line-pi");
    // Gives a receipt opened by mistake time to appear before its absence is checked.
    harness.settle();
    QVERIFY(day.links->shown.isEmpty());
    harness.click("reconcile-line-s1");
    QTRY_COMPARE(day.links->shown, QStringList{"s1"});
  }

  void anEmptyTabSaysSoAndOneTillHasNoPicker() {
    Day day;
    day.reconcile.shopTills = {{QStringLiteral("t1"), 1, QStringLiteral("Front")}};
    // A lone paid in leaves the refunds and voids tab with nothing to show.
    day.reconcile.lines = {line("pi", "t1", MoneyKind::paidIn, 1000)};
    QmlHarness harness;
    QVERIFY(opened(harness, day));
    QVERIFY(!shown(harness.find("reconcile-till")));
    harness.click("reconcile-tab-3");
    harness.settle();
    QVERIFY(shown(harness.find("reconcile-empty")));
    QCOMPARE(textOf(harness.find("reconcile-empty")), QStringLiteral("Nothing here yet"));
    harness.saveScreen("reconcile-empty");
  }

  void theArrowKeysScrollALongDay() {
    Day day;
    day.reconcile.lines.clear();
    // Thirty lines are more than the window can hold; with a short list there would be nowhere to
    // scroll and the position would not move.
    for (int i = 0; i < 30; ++i) {
      const QByteArray id = "pi" + QByteArray::number(i);
      day.reconcile.lines << line(id.constData(), "t1", MoneyKind::paidIn, 100 + i);
    }
    QmlHarness harness;
    QVERIFY(opened(harness, day));
    QQuickItem* lines = harness.find("reconcile-lines");
    QVERIFY(lines);
    const double top = lines->property("contentY").toDouble();
    harness.key(Qt::Key_Down);
    // One press moves the list by 72, measured from where it started, as a list's top need not be
    // at zero.
    QCOMPARE(lines->property("contentY").toDouble(), top + 72);
    harness.key(Qt::Key_Up);
    QCOMPARE(lines->property("contentY").toDouble(), top);
  }

  void aFailedLoadOffersTryAgain() {
    Day day;
    // One failure only, so that the button's second load gets through.
    day.reconcile.failTills = 1;
    QmlHarness harness;
    QVERIFY(opened(harness, day));
    QVERIFY(shown(harness.find("reconcile-failure")));
    QVERIFY(!shown(harness.find("reconcile-totals")));
    harness.saveScreen("reconcile-failed");
    harness.click("reconcile-try-again");
    QTRY_VERIFY(shown(harness.find("reconcile-totals")));
    QVERIFY(!shown(harness.find("reconcile-failure")));
  }

  void closeAndTheBackLinkCloseThePage() {
    // Each control gets a page of its own, because the first click has already closed the page it
    // was on. The control's name is the failure message, which tells the two rounds apart.
    for (const char* control : {"reconcile-close", "back-office-back"}) {
      Day day;
      QmlHarness harness;
      ReconcileController* page = opened(harness, day);
      QVERIFY(page);
      harness.click(control);
      QTRY_VERIFY2(page->isClosed(), control);
    }
  }
};

QTEST_MAIN(TestReconcilePageUi)
#include "tst_reconcile_page_ui.moc"
