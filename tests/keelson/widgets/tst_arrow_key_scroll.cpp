// The Up and Down arrows scroll a list a step at a time, and are passed on
// whenever the list cannot use them.
#include <QQuickItem>
#include <QTest>

#include "keelson/widgets/arrow_key_scroll.h"
#include "support/qml_harness.h"

namespace {
// Presses real keys on a small screen to see which ones ArrowKeyScroll uses and which go on to the
// focused item. That item counts what reaches it in passedOn, so a count of 0 proves that an arrow
// was used up. The list holds 30 rows of 50 in a view of 300, giving a furthest offset of 1200,
// and changing rows or opening the dialog takes the list out of play. Each test loads its own
// harness, so offset and count start at 0.
const QByteArray kScreen = R"(
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
Rectangle { id: root; width: 480; height: 400; color: PosColor.canvas
  property int rows: 30
  property int passedOn: 0
  Item { objectName: "keys"; focus: true; Keys.onPressed: (event) => root.passedOn++ }
  ListView { id: list; objectName: "list"; x: 20; y: 20; width: 300; height: 300; clip: true; model: root.rows
    delegate: Rectangle { required property int index; width: 300; height: 50; color: index % 2 ? PosColor.surface : PosColor.sunken
      Text { x: 12; anchors.verticalCenter: parent.verticalCenter; text: "Line " + (parent.index + 1); font: PosText.body.font } } }
  ArrowKeyScroll { target: list; step: 72 }
  Popup { objectName: "dialog"; modal: true; x: 100; y: 100; width: 200; height: 100 }
})";
}  // namespace

class TestArrowKeyScroll : public QObject {
  Q_OBJECT
 private slots:
  // The sign of the step gives the direction, and the result is held between 0 and the furthest
  // offset: 1150 + 72 = 1222 stops at 1200, and 30 - 72 = -42 stops at 0.
  void targetStaysWithinTheList_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("target");
    QTest::newRow("down a step") << 0.0 << 72.0 << 72.0;
    QTest::newRow("down at the end stays") << 1200.0 << 72.0 << 1200.0;
    QTest::newRow("down near the end stops at it") << 1150.0 << 72.0 << 1200.0;
    QTest::newRow("up at the start stays") << 0.0 << -72.0 << 0.0;
    QTest::newRow("up near the start stops at 0") << 30.0 << -72.0 << 0.0;
  }
  void targetStaysWithinTheList() {
    QFETCH(double, offset);
    QFETCH(double, step);
    QFETCH(double, target);
    QCOMPARE(arrowScrollTarget(offset, step, 1200), target);
  }

  void arrowsScrollTheListAndStopAtItsEnds() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen, {}, QSize(480, 400)), qPrintable(harness.errors()));
    QQuickItem* list = harness.find(QStringLiteral("list"));
    harness.key(Qt::Key_Up);
    QCOMPARE(list->property("contentY").toDouble(), 0.0);
    harness.key(Qt::Key_Down);
    harness.key(Qt::Key_Down);
    QCOMPARE(list->property("contentY").toDouble(), 144.0);
    harness.saveScreen(QStringLiteral("arrow-key-scroll"));
    // Thirty steps of 72 would go 2160 further, well past the end, so the list has to stop there.
    for (int i = 0; i < 30; ++i) harness.key(Qt::Key_Down);
    QCOMPARE(list->property("contentY").toDouble(), 30 * 50.0 - 300);
    harness.key(Qt::Key_Up);
    QCOMPARE(list->property("contentY").toDouble(), 30 * 50.0 - 300 - 72);
    // This includes the first Up at the very top and the extra Downs at the end: a list that can
    // scroll uses an arrow even when it has nowhere left to go.
    QCOMPARE(harness.root()->property("passedOn").toInt(), 0);  // every arrow was used
    harness.key(Qt::Key_Left);
    QCOMPARE(harness.root()->property("passedOn").toInt(), 1);  // other keys go on
  }

  void arrowsArePassedOnWhenTheListCannotUseThem() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen, {}, QSize(480, 400)), qPrintable(harness.errors()));
    QQuickItem* list = harness.find(QStringLiteral("list"));
    harness.root()->setProperty("rows", 4);  // fits without scrolling
    harness.key(Qt::Key_Down);
    // Four rows of 50 take 200 of the 300 available, so there is nothing to scroll and the arrow
    // goes on to the focused item.
    QCOMPARE(harness.root()->property("passedOn").toInt(), 1);

    harness.root()->setProperty("rows", 30);
    // Lets the list lay out its 30 rows again; otherwise the next key might be judged by the short
    // list.
    harness.settle();
    // A Popup is not an Item, so it is found as a plain QObject and opened by calling its method
    // by name.
    auto* dialog = harness.root()->findChild<QObject*>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    harness.settle();
    harness.key(Qt::Key_Down);
    QCOMPARE(list->property("contentY").toDouble(), 0.0);  // a dialog covers the screen
    QMetaObject::invokeMethod(dialog, "close");
    harness.settle();
    harness.key(Qt::Key_Down);
    // One step and not two: the arrow pressed under the dialog was not saved up for later.
    QCOMPARE(list->property("contentY").toDouble(), 72.0);
  }
};

// A GUI application is needed here for the window that receives the key presses.
QTEST_MAIN(TestArrowKeyScroll)
#include "tst_arrow_key_scroll.moc"
