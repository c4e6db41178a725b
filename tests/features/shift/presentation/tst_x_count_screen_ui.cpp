// The X count drawn offscreen over a real till database: Ann counts the
// drawer on the screen's own fields, the count check asks whether the amount
// is right, and the report reaches a network receipt printer; Ben then reads
// the next shift, which starts with what Ann left. On the till's own dialogs
// a safe drop is taken from the count before the hand-over. Each step saves
// a picture for review.
#include <QQuickItem>
#include <QTest>

#include "core/hardware/transport/open_transport.h"
#include "keelson/format/money.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "x_count_fixture.h"

using namespace xcount;

namespace {

// Opens the X count's screen on `controller`, which the screen then owns.
bool show(QmlHarness& harness, XCountController* controller) {
  const QByteArray qml =
      "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
      "Item { id: root; width: 1440; height: 900; property var controller\n"
      "  function open() { screen.open() }\n"
      "  XCountScreen { id: screen; anchors.fill: parent; controller: root.controller } }\n";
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

bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The controller of the open dialog of that type, or nullptr.
template <typename Controller>
Controller* dialogController(QmlHarness& harness) {
  for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<Controller*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return controller;
  }
  return nullptr;
}

}  // namespace

class TestXCountScreenUi : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void annCountsHandsOverAndTheReportPrints() {
    Day day;
    day.trade();
    FakePrinter paper;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), paper.port()};
    day.prints.printer = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));

    auto* controller = new XCountController(day.inputs(), XCountWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller));
    QTRY_VERIFY(shown(harness.find("x-denom-2000")));
    QCOMPARE(textOf(harness.find("x-title")), "X Report (Shift End) · Count the till");
    QVERIFY(shown(harness.find("x-open-drawer")));

    harness.click("x-denom-2000");
    harness.type("8000");
    harness.click("x-denom-20");
    harness.type("20");
    harness.click("x-denom-10");
    harness.type("10");
    harness.click("x-denom-2");
    harness.type("4");
    harness.click("x-title");  // a tap outside the fields settles them
    harness.settle();
    QCOMPARE(textOf(harness.find("x-counted")), "£80.34");
    harness.saveScreen("x-count-counting");

    harness.click("x-done-counting");
    harness.settle();
    QTRY_VERIFY(shown(harness.find("count-correct")));
    QCOMPARE(textOf(harness.find("count-check-amount")), "£80.34");
    harness.saveScreen("x-count-check");

    harness.click("count-correct");
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(true));
    QTRY_VERIFY(paper.received().contains("X REPORT (SHIFT END)"));
    QTRY_VERIFY(paper.received().contains("END OF CHECK"));
    QVERIFY(paper.received().contains("COUNTED IN TILL"));

    // Ben reads the shift Ann handed him: it started with the £80.34 she counted.
    day.session.staff = QStringLiteral("ben");
    const std::optional<Shift> next = awaitTask(day.shifts.currentShift());
    QVERIFY(next && next->id != day.shift.id);
    QCOMPARE(next->floatPence, 8034);
    XCountWay read;
    read.shiftOpen = true;
    XCountController benReads(day.inputs(), read);
    QTRY_VERIFY(benReads.isClosed());
    QCOMPARE(benReads.result(), std::optional<bool>(true));
    QCOMPARE(day.prints.jobs.size(), 2);
    QStringList texts;
    for (const ReceiptLine& line : day.prints.jobs[1].lines) texts << line.text();
    QVERIFY2(texts.contains(QStringLiteral("Started with (float)") + QString(42 - 20 - 6, u' ') + "£80.34"),
             qPrintable(texts.join('\n')));
  }

  void aSafeDropIsTakenFromTheCountBeforeTheHandOver() {
    Day day;
    day.trade();
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nItem { width: 1440; height: 900 }"), qPrintable(harness.errors()));
    auto showing = showXCountScreen(qobject_cast<QQuickItem*>(harness.root()), day.inputs(), XCountWay{});
    QTRY_VERIFY(shown(harness.find("x-denom-2000")));
    auto* x = dialogController<XCountController>(harness);
    QVERIFY(x);
    countEighty34(x->counter());
    harness.settle();
    harness.click("x-done-counting");
    QTRY_VERIFY(shown(harness.find("count-correct")));
    harness.click("count-correct");

    QTRY_VERIFY(shown(harness.find("close-question-yes")));
    QCOMPARE(harness.find("close-question-yes")->property("label").toString(), "Yes, safe drop");
    QCOMPARE(harness.find("close-question-no")->property("label").toString(), "No");
    harness.saveScreen("x-count-safe-drop-question");
    harness.click("close-question-yes");

    // The fixture's session approves at once; the drop screen opens on the can.
    QTRY_VERIFY(shown(harness.find("safe-drop-can")));
    QCOMPARE(day.session.approvalsAsked, 1);
    QCOMPARE(textOf(harness.find("safe-drop-counted-value")), "£80.34");
    QCOMPARE(textOf(harness.find("safe-drop-stays-value")), "£80.34");
    QCOMPARE(textOf(harness.find("safe-drop-amount-value")), "£0.00");
    harness.type("77");
    harness.click("safe-drop-next");
    auto* drop = dialogController<SafeDropController>(harness);
    QVERIFY(drop);
    for (const QString key : {"3", "0", "3", "4"}) drop->key(key);
    harness.settle();
    QCOMPARE(textOf(harness.find("safe-drop-amount-value")), "£50.00");
    harness.saveScreen("x-count-safe-drop");
    harness.click("safe-drop-ok");

    QVERIFY(awaitTask(showing));
    QCOMPARE(day.count("SELECT float_left_pence FROM shift_handovers WHERE shift_id = ?", {day.shift.id}), 3'034);
    QCOMPARE(day.count("SELECT count(*) FROM cash_movements WHERE type = 'safe_drop' AND reference = '77'"), 1);
    QCOMPARE(day.count("SELECT float_pence FROM shifts WHERE closed_at IS NULL"), 3'034);
  }

  void aFailedReportShowsItsErrorWithTryAgain() {
    Day day;
    day.prints.prints = false;
    day.session.staff.reset();
    auto* controller = new XCountController(day.inputs(), XCountWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller));
    QTRY_VERIFY(shown(harness.find("x-load-retry")));
    QCOMPARE(textOf(harness.find("x-title")), "X Report");
    harness.saveScreen("x-count-load-failed");
    harness.click("x-load-close");
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(false));
  }

  // The shift was closed on another till while Ann counted: the screen says
  // so beside her count, and Close leaves it, since no try can hand it over.
  void aShiftClosedElsewhereIsSaidAndTheXCanBeLeft() {
    Day day;
    auto* controller = new XCountController(day.inputs(), XCountWay{});
    QmlHarness harness;
    QVERIFY(show(harness, controller));
    QTRY_VERIFY(shown(harness.find("x-denom-2000")));
    harness.click("x-denom-2000");
    harness.type("8000");
    harness.click("x-title");
    harness.settle();
    awaitTask(day.db->execute(QStringLiteral("UPDATE shifts SET closed_at = ?, z_till_number = 2 WHERE id = ?"),
                              {day.later(), day.shift.id}));

    harness.click("x-done-counting");
    QTRY_VERIFY(shown(harness.find("count-correct")));
    harness.click("count-correct");
    QTRY_VERIFY(shown(harness.find("x-error")));
    harness.settle();
    QCOMPARE(textOf(harness.find("x-error")),
             "This shift was closed on another till, so the till was not handed over. Your count is saved.");
    QCOMPARE(textOf(harness.find("x-counted")), "£80.00");
    QVERIFY(shown(harness.find("x-close")));
    QVERIFY(!shown(harness.find("x-try-again")));
    harness.saveScreen("x-count-shift-closed-elsewhere");
    harness.click("x-close");
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(false));
  }
};

QTEST_MAIN(TestXCountScreenUi)
#include "tst_x_count_screen_ui.moc"
