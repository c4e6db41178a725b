// The Z close drawn offscreen over a real till database and the scripted
// shift service: Ann closes the shop's day with Till 2 counted at her till;
// the cloud fails the shop-wide close once, Try again sends it again, and the
// Z reaches a network receipt printer once. Each step saves a picture for
// review.
#include <QQuickItem>
#include <QTest>

#include "core/hardware/transport/open_transport.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "z_close_fixture.h"

using namespace zclose;

namespace {

bool show(QmlHarness& harness, ZCloseController* controller) {
  const QByteArray qml =
      "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
      "Item { id: root; width: 1440; height: 900; property var controller\n"
      "  function open() { screen.open() }\n"
      "  ZCloseScreen { id: screen; anchors.fill: parent; controller: root.controller } }\n";
  if (!harness.load(qml, {{"controller", QVariant::fromValue(controller)}})) {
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

}  // namespace

class TestZCloseScreenUi : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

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
};

QTEST_MAIN(TestZCloseScreenUi)
#include "tst_z_close_screen_ui.moc"
