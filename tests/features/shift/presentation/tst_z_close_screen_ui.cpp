// The Z close drawn offscreen over a real till database and the scripted
// shift service: Ann closes the shop's day with Till 2 counted at her till;
// the cloud fails the shop-wide close once, Try again sends it again, and the
// Z reaches a network receipt printer once. The screen's waits (the checks
// being read, the cloud's answer to the shop-wide close, the report being
// built and printed) are held on the till's clock and drawn at both screen
// sizes. Each step saves a picture for review.
#include <QQuickItem>
#include <QSize>
#include <QTest>

#include <algorithm>
#include <utility>

#include "core/hardware/transport/open_transport.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "z_close_fixture.h"

using namespace zclose;

namespace {

bool show(QmlHarness& harness, ZCloseController* controller, QSize size = QSize(1440, 900)) {
  const QByteArray qml = QStringLiteral(
                             "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
                             "Item { id: root; width: %1; height: %2; property var controller\n"
                             "  function open() { screen.open() }\n"
                             "  ZCloseScreen { id: screen; anchors.fill: parent; controller: root.controller } }\n")
                             .arg(size.width())
                             .arg(size.height())
                             .toUtf8();
  if (!harness.load(qml, {{"controller", QVariant::fromValue(controller)}}, size)) {
    qWarning() << harness.errors();
    return false;
  }
  controller->setParent(harness.root());
  QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  return true;
}

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }
QString labelOf(QQuickItem* item) { return item ? item->property("label").toString() : QStringLiteral("<missing>"); }
bool shown(QQuickItem* item) { return item && item->isVisible(); }
bool acts(QQuickItem* item) { return item && item->property("acts").toBool(); }

// The progress indicator has faded in, so its picture shows it.
bool spinning(QmlHarness& harness) {
  QQuickItem* busy = harness.find("z-busy");
  if (!busy || !busy->isVisible() || !busy->property("running").toBool()) return false;
  auto* drawn = busy->property("contentItem").value<QQuickItem*>();
  return drawn && drawn->isVisible() && drawn->opacity() == 1.0;
}

// The fixture's report sources, with one wait on the till's clock at the
// first read of the shop's details (the report being built) and one before
// the print.
class SlowPrints final : public ShiftReadSources {
 public:
  explicit SlowPrints(std::shared_ptr<xcount::KeptPrints> kept) : _kept(std::move(kept)) {}
  Millis buildWait{0};
  Millis printWait{0};
  bool building = false;
  bool printing = false;

  QCoro::Task<ReceiptShop> receiptShop() override {
    building = true;
    co_await sleepFor(std::exchange(buildWait, Millis(0)));
    building = false;
    co_return co_await _kept->receiptShop();
  }
  QCoro::Task<std::optional<QString>> designLogo() override { return _kept->designLogo(); }
  QCoro::Task<QHash<QString, QString>> staffNames(QString site) override { return _kept->staffNames(std::move(site)); }
  QCoro::Task<bool> cardPaymentWaiting() override { return _kept->cardPaymentWaiting(); }
  QCoro::Task<bool> printLines(QQuickItem* over, ReceiptLines lines, QString title) override {
    printing = true;
    co_await sleepFor(std::exchange(printWait, Millis(0)));
    printing = false;
    co_return co_await _kept->printLines(over, std::move(lines), std::move(title));
  }

 private:
  std::shared_ptr<xcount::KeptPrints> _kept;
};

// The two screens the till is sold with.
void screenSizes() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("1440x900") << QSize(1440, 900);
  QTest::newRow("1024x768") << QSize(1024, 768);
}

QString sized(const char* name, QSize size) {
  return QStringLiteral("%1-%2x%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height());
}

// Under the time after which a step is reported as slow.
const Millis kHeld{2'000};

}  // namespace

class TestZCloseScreenUi : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    resetCurrencyForTests();
    useClockDifference(Micros(0));  // each day starts at noon again
  }

  void annClosesTheShopsDayAfterTheCloudFailedOnce() {
    ZDay day;
    day.tradeAndCount();
    auto& two = day.service.addTill("t2", 2, "shift-2", 9'550);
    two["unsent"] = 0;
    day.service.addTill("t3", 3, "shift-3", 4'000)["xCount"] = {{"countedPence", 4'000},
                                                                  {"at", "2025-03-09T17:00:00.000Z"}};
    day.service.closeFailures << FakeShiftService::error(503, "service_unavailable");
    FakePrinter paper;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), paper.port()};
    day.prints->printer = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));

    auto* controller = new ZCloseController(day.inputs(), ZCloseWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller));
    QTRY_VERIFY(shown(harness.find("checks-next")));
    QCOMPARE(textOf(harness.find("z-title")), "Z Report (Day End)");
    QCOMPARE(labelOf(harness.find("checks-next")), "Count Till 2");
    QVERIFY(shown(harness.find("check-till")));
    QVERIFY(shown(harness.find("check-till-1")));
    QVERIFY(shown(harness.find("check-till-2")));
    QVERIFY(shown(harness.find("checks-close")));
    harness.saveScreen("z-close-checks");

    harness.click("checks-next");
    QTRY_VERIFY(shown(harness.find("close-denom-1-2000")));
    QCOMPARE(textOf(harness.find("z-title")), "Z Report (Day End) · Count Till 2");
    QVERIFY(!shown(harness.find("z-count-position")));
    harness.click("close-denom-1-5000");
    harness.type("5000");
    harness.click("close-denom-1-2000");
    harness.type("4000");
    harness.click("close-denom-1-50");
    harness.type("550");
    harness.click("z-title");
    harness.settle();
    QCOMPARE(controller->countedText(), "£95.50");
    harness.saveScreen("z-close-counting");

    harness.click("close-done-counting");
    QTRY_VERIFY(shown(harness.find("count-correct")));
    QCOMPARE(textOf(harness.find("count-check-amount")), "£95.50");
    harness.click("count-correct");
    QTRY_VERIFY(shown(harness.find("confirm-close-till")));
    QVERIFY(shown(harness.find("z-error")));
    harness.saveScreen("z-close-try-again");

    harness.click("confirm-close-till");
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(true));
    QTRY_VERIFY(paper.received().contains("END OF REPORT"));
    QCOMPARE(paper.received().count("END OF REPORT"), 1);
    QCOMPARE(day.service.closeCalls, 2);
    QCOMPARE(day.service.closedShifts, (QStringList{"shift-2", "shift-3"}));
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL AND z_number = 1"), 1);
    QCOMPARE(awaitTask(day.shifts.nextZNumber()), 2);
  }

  void aTillStillToRunItsXAndTheStopNote() {
    ZDay day;
    day.tradeAndCount();
    auto& late = day.service.addTill("t2", 2, "shift-2", 9'550);
    late["xDone"] = false;
    late["held"] = 2;
    auto& gone = day.service.addTill("t3", 3, "shift-3", 4'000);
    gone["online"] = false;
    gone["xDone"] = false;
    auto* controller = new ZCloseController(day.inputs(), ZCloseWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller));
    QTRY_VERIFY(shown(harness.find("checks-held-sales")));
    QCOMPARE(textOf(harness.find("check-till-todo-1")), "Till 2 has to run its X report first.");
    QCOMPARE(textOf(harness.find("store-z-blocked-0")),
             "Till 3 isn’t connected. Close the day from the back office.");
    harness.saveScreen("z-close-blocked");
  }

  void theShopWideCloseWhileItWaits_data() { screenSizes(); }
  void theShopWideCloseWhileItWaits() {
    QFETCH(QSize, size);
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.service.closeFailures << FakeShiftService::error(503, "service_unavailable");
    day.backend.on("GET", QStringLiteral("/tills/me/store-z")).delay(kHeld);
    auto* controller = new ZCloseController(day.inputs(), ZCloseWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller, size));

    // Checking the tills: the cloud has not said which tills take part yet.
    QTRY_VERIFY(!day.backend.requestsTo(QStringLiteral("/tills/me/store-z")).isEmpty());
    harness.settle();
    QCOMPARE(controller->face(), ZCloseController::Face::Loading);
    QVERIFY(!shown(harness.find("checks-next")));
    QVERIFY(!shown(harness.find("z-load-retry")));
    QTRY_VERIFY(spinning(harness));
    harness.saveScreen(sized("z-close-checking", size));
    day.backend.on("GET", QStringLiteral("/tills/me/store-z")).delay(Millis(0));
    day.clock.advance(kHeld);
    QTRY_VERIFY(shown(harness.find("checks-next")));
    QCOMPARE(labelOf(harness.find("checks-next")), "Count Till 2");
    // The checks table keeps to a width the eye can follow along a row.
    QQuickItem* table = harness.find("end-of-day-checks");
    QVERIFY(table);
    QCOMPARE(table->width(), std::min(860.0, table->parentItem()->width()));
    harness.saveScreen(sized("z-close-checks", size));

    harness.click("checks-next");
    QTRY_VERIFY(shown(harness.find("close-denom-1-2000")));
    keyIn(controller->counter(), 5000, "5000");
    keyIn(controller->counter(), 2000, "4000");
    keyIn(controller->counter(), 50, "550");
    controller->counter()->settle();
    harness.settle();
    harness.saveScreen(sized("z-close-counting", size));
    harness.click("close-done-counting");
    QTRY_VERIFY(shown(harness.find("count-correct")));
    day.backend.on("POST", QStringLiteral("/tills/me/store-z")).delay(kHeld);
    harness.click("count-correct");

    // The shop-wide close waiting for the cloud: the closing step and nothing to press.
    QTRY_COMPARE(day.service.closes().size(), 1);
    harness.settle();
    QCOMPARE(controller->step(), 2);
    QVERIFY(controller->busy());
    QVERIFY(!controller->leave());
    QVERIFY(!shown(harness.find("close-done-counting")));
    QVERIFY(!shown(harness.find("z-finish-retry")));
    QTRY_VERIFY(spinning(harness));
    harness.saveScreen(sized("z-close-store-z-waiting", size));

    // The cloud refuses for now: back on the count, kept, with Try again and why.
    day.clock.advance(kHeld);
    QTRY_VERIFY(controller->storeZFailed() && !controller->busy());
    harness.settle();
    QCOMPARE(controller->step(), 1);
    QCOMPARE(controller->countedText(), "£95.50");
    QVERIFY(shown(harness.find("confirm-close-till")));
    QCOMPARE(labelOf(harness.find("confirm-close-till")), "Try again");
    QVERIFY(acts(harness.find("confirm-close-till")));
    QVERIFY(shown(harness.find("z-error")));
    QVERIFY(!shown(harness.find("close-done-counting")));
    harness.saveScreen(sized("z-close-try-again", size));

    // Try again waits for the cloud once more, and nothing can be pressed meanwhile.
    harness.click("confirm-close-till");
    QTRY_COMPARE(day.service.closes().size(), 2);
    harness.settle();
    QVERIFY(controller->busy());
    QCOMPARE(labelOf(harness.find("confirm-close-till")), "Trying…");
    QVERIFY(!acts(harness.find("confirm-close-till")));
    QVERIFY(!shown(harness.find("z-error")));
    QVERIFY(!controller->leave());
    harness.saveScreen(sized("z-close-trying", size));
    day.clock.advance(kHeld);
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(true));
    QCOMPARE(day.service.closedShifts, QStringList{"shift-2"});
    QCOMPARE(day.prints->jobs.size(), 1);
  }

  void theDaysCloseWhileTheReportIsBuiltAndPrinted_data() { screenSizes(); }
  void theDaysCloseWhileTheReportIsBuiltAndPrinted() {
    QFETCH(QSize, size);
    ZDay day;
    day.tradeAndCount();
    auto slow = std::make_shared<SlowPrints>(day.prints);
    slow->buildWait = kHeld;
    slow->printWait = kHeld;
    ZCloseInputs inputs = day.inputs();
    inputs.reports = slow;
    auto* controller = new ZCloseController(std::move(inputs), ZCloseWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller, size));
    QTRY_VERIFY(shown(harness.find("checks-next")));
    QCOMPARE(labelOf(harness.find("checks-next")), "End of day");
    harness.click("checks-next");

    // The report being built: nothing of the day is closed yet.
    QTRY_VERIFY(slow->building);
    harness.settle();
    QCOMPARE(controller->step(), 2);
    QVERIFY(controller->busy());
    QVERIFY(!controller->leave());
    QVERIFY(!shown(harness.find("checks-next")));
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);
    QTRY_VERIFY(spinning(harness));
    harness.saveScreen(sized("z-close-closing", size));

    // Printing: the day is closed and its report kept before the paper comes out.
    day.clock.advance(kHeld);
    QTRY_VERIFY(slow->printing);
    harness.settle();
    QCOMPARE(controller->step(), 2);
    QVERIFY(controller->busy());
    QVERIFY(!controller->isClosed());
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL AND z_number = 1"), 1);
    QCOMPARE(awaitTask(day.shifts.printedReports(Instant{}, true)).size(), 1);
    QCOMPARE(day.prints->jobs.size(), 0);
    QTRY_VERIFY(spinning(harness));
    harness.saveScreen(sized("z-close-printing", size));

    day.clock.advance(kHeld);
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(true));
    QCOMPARE(day.prints->jobs.size(), 1);
    QCOMPARE(day.steps->questions, 1);
  }
};

QTEST_MAIN(TestZCloseScreenUi)
#include "tst_z_close_screen_ui.moc"
