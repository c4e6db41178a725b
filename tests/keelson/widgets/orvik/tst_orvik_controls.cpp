// How the orvik controls behave: the scope that hands the look down, keys
// that act on press or tap and never take the focus, inert keys without an
// action, locked grids, and the line stepper that swallows its own taps.
#include <QSignalSpy>
#include <QTest>

#include "keelson/widgets/orvik_scope.h"
#include "support/qml_harness.h"

namespace {
// Loads a small QML scene for each run of a test and drives it with presses, releases and clicks
// to see when a control acts. In most scenes the callbacks append a word to the root's taps list,
// so a test can tell which actions ran, how often and in what order. The scope test counts change
// signals instead, and others read properties such as opacity. Some tests change a root property
// midway and rely on the scene's bindings to carry the change to the controls.
const QByteArray kImports = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Vantrel\n";

// The scene's root must declare taps. A missing property would read as an empty list, and a check
// that nothing was tapped would then pass without proving anything.
QStringList taps(QmlHarness& harness) { return harness.root()->property("taps").toStringList(); }
}  // namespace

class TestOrvikControls : public QObject {
  Q_OBJECT
 private slots:
  void scopeHandsDownTheStyleAndOnlyItsChanges() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    width: 400; height: 300
    property alias scope: scope
    Item {
        objectName: "outside"
        readonly property var seen: OrvikScope.of
    }
    OrvikScope {
        id: scope
        anchors.fill: parent
        Item {
            Item {
                objectName: "inside"
                readonly property var seen: OrvikScope.of
            }
        }
        OrvikGround {
            objectName: "ground"
            anchors.fill: parent
        }
    }
}
)"),
             qPrintable(harness.errors()));
    auto* scope = harness.root()->property("scope").value<OrvikScope*>();
    QQuickItem* inside = harness.find(QStringLiteral("inside"));
    QQuickItem* outside = harness.find(QStringLiteral("outside"));
    // Passing false asks for the attached object without creating one. The binding on seen has
    // already made it, so a non-null result means the spy watches the very object that the binding
    // reads.
    auto* attached = qobject_cast<OrvikScopeAttached*>(qmlAttachedPropertiesObject<OrvikScope>(inside, false));
    QVERIFY(attached);
    // The spy starts before any style is set, so the counts below include the first change.
    QSignalSpy rebuilds(attached, &OrvikScopeAttached::ofChanged);

    // A scope without a style gives none, as no scope does; the ground is bare.
    QVERIFY(!inside->property("seen").isValid());
    QVERIFY(!outside->property("seen").isValid());
    QVERIFY(!harness.find(QStringLiteral("orvik-ground"))->isVisible());

    scope->setOrvikStyle(OrvikStyle{});
    // A default style is still a style: going from none to OrvikStyle{} counts as a change.
    QCOMPARE(rebuilds.count(), 1);
    QCOMPARE(inside->property("seen").value<OrvikStyle>(), OrvikStyle{});
    QVERIFY(!outside->property("seen").isValid());
    QVERIFY(harness.find(QStringLiteral("orvik-ground"))->isVisible());

    // An equal style rebuilds nothing; plain to modern does.
    scope->setOrvikStyle(OrvikStyle{});
    QCOMPARE(rebuilds.count(), 1);
    scope->setOrvikStyle(OrvikStyle{false, true});
    QCOMPARE(rebuilds.count(), 2);
    QVERIFY(inside->property("seen").value<OrvikStyle>().modern);

    // Moving a control out from under the scope takes the style away.
    inside->setParentItem(outside);
    QVERIFY(!inside->property("seen").isValid());
    QCOMPARE(rebuilds.count(), 3);
  }

  void keyWithoutActionIsDimmedAndInert() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 400; height: 300
    property var taps: []
    property bool armed: false
    OrvikKey {
        objectName: "key"
        width: 120; height: 80
        style: Orvik.plain
        kind: "blue"
        action: root.armed ? () => root.taps = root.taps.concat(["tap"]) : null
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* key = harness.find(QStringLiteral("key"));
    // With armed false the binding gives the key a null action, and that alone dims it to 0.45.
    QCOMPARE(key->opacity(), 0.45);
    harness.click(key);
    QVERIFY(taps(harness).isEmpty());

    harness.root()->setProperty("armed", true);
    // The comparison is retried for a while, so the key need not reach full opacity at once.
    QTRY_COMPARE(key->opacity(), 1.0);
    // A key that is not a keypad key acts when the finger lifts.
    harness.press(key);
    QVERIFY(taps(harness).isEmpty());
    harness.release(key);
    QCOMPARE(taps(harness), QStringList{"tap"});
  }

  // The sale screen's keypad and a dialog's pad in an orvik look: each key
  // acts once, as the finger goes down, and the box being filled keeps the focus.
  void keypadKeysActOnPressAndLeaveTheFocus_data() {
    // For the sale keypad this column holds an object name; for the dialog's pad it holds the
    // words on the key. The test tries the name first and then the words.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reported");
    QTest::newRow("sale keypad digit") << "pad-7"
                                       << "sale:7";
    QTest::newRow("sale keypad double zero") << "pad-00"
                                             << "sale:00";
    QTest::newRow("sale keypad point") << "pad-."
                                       << "sale:.";
    QTest::newRow("sale keypad backspace") << "pad-back"
                                           << "sale:back";
    QTest::newRow("sale keypad times") << "pad-times"
                                       << "sale:times";
    QTest::newRow("dialog pad double zero") << "00"
                                            << "dialog:00";
    QTest::newRow("dialog pad clear") << "Clear"
                                      << "dialog:clear";
  }
  void keypadKeysActOnPressAndLeaveTheFocus() {
    QFETCH(QString, key);
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 1000; height: 600
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }
    TextField { objectName: "box"; width: 300; focus: true }
    OrvikScope {
        anchors.fill: parent
        style: Orvik.classic
        OrvikKeypad {
            x: 0; y: 60; width: 300; height: 400
            style: Orvik.classic
            keyAction: id => root.tap("sale:" + id)
        }
        PosKeypad {
            objectName: "dialog-pad"
            x: 400; y: 60; width: 300
            money: true
            keyAction: text => root.tap("dialog:" + text)
            backspaceAction: () => root.tap("dialog:back")
            clearAction: () => root.tap("dialog:clear")
        }
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* box = harness.find(QStringLiteral("box"));
    // The box must really hold the focus before the press, otherwise the last check could not show
    // that the key left it alone.
    box->forceActiveFocus();
    QVERIFY(box->hasActiveFocus());

    QQuickItem* target = harness.find(key);
    if (!target) {
      // The dialog pad's keys carry no names: find the visible key with these words.
      QList<QQuickItem*> pending{harness.find(QStringLiteral("dialog-pad"))};
      while (!pending.isEmpty() && !target) {
        QQuickItem* item = pending.takeFirst();
        // isValid() asks whether the item has a pressOnDown property at all, not whether it is
        // true. This picks out the key itself and passes over other items that might carry the
        // same text.
        if (item->isVisible() && item->property("keyText").toString() == key && item->property("pressOnDown").isValid())
          target = item;
        // Children join the end of the queue, so the search goes level by level from the pad
        // downwards and stops at the first match.
        pending += item->childItems();
      }
    }
    QVERIFY2(target, qPrintable(key));
    QFETCH(QString, reported);
    harness.press(target);
    // The report is already there while the finger is down, so it came from the press.
    QCOMPARE(taps(harness), QStringList{reported});
    harness.release(target);
    // The list must be unchanged after the release. A key acting on both press and release would
    // show two entries here.
    QCOMPARE(taps(harness), QStringList{reported});
    QVERIFY(box->hasActiveFocus());
  }

  void lockedGridsDoNothing() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 1000; height: 600
    property var taps: []
    property bool locked: true
    OrvikDepartmentGrid {
        width: 500; height: 300
        style: Orvik.modern
        departments: [{ id: "dairy", name: "Dairy" }]
        pickAction: id => root.taps = root.taps.concat([id])
        locked: root.locked
    }
    OrvikQuickKeyGrid {
        x: 500; width: 500; height: 300
        style: Orvik.modern
        keys: [{ key: "quick-tea", label: "Tea", action: () => root.taps = root.taps.concat(["tea"]) }]
        locked: root.locked
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* dairy = harness.find(QStringLiteral("department-key-dairy"));
    QQuickItem* tea = harness.find(QStringLiteral("quick-tea"));
    QCOMPARE(dairy->opacity(), 0.45);
    QCOMPARE(tea->opacity(), 0.45);
    harness.click(dairy);
    harness.click(tea);
    QVERIFY(taps(harness).isEmpty());

    // The same two clicks are repeated with only the lock changed. Their reports show that the
    // earlier silence came from the lock and not from clicks that missed the keys.
    harness.root()->setProperty("locked", false);
    harness.click(dairy);
    harness.click(tea);
    QCOMPARE(taps(harness), (QStringList{"dairy", "tea"}));
  }

  void departmentGridScrollsOnlyPastTwelve() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    width: 600; height: 400
    property int count: 12
    OrvikDepartmentGrid {
        objectName: "grid"
        anchors.fill: parent
        style: Orvik.plain
        departments: Array.from({ length: parent.count }, (_, i) => ({ id: "d" + i, name: "Dept " + i }))
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* grid = harness.find(QStringLiteral("grid"));
    QVERIFY(!grid->property("interactive").toBool());
    // Twelve departments fit without scrolling. The thirteenth changes the model through the count
    // binding, and the scene must settle before the new layout is read.
    harness.root()->setProperty("count", 13);
    harness.settle();
    QVERIFY(grid->property("interactive").toBool());
    // The grid fills its 400 high parent, so a taller content means there is something to scroll
    // to.
    QVERIFY(grid->property("contentHeight").toDouble() > 400);
  }

  void stepperSwallowsTapsOnItsDisabledButton() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 900; height: 200
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }
    OrvikLineRow {
        width: 900
        style: Orvik.plain
        quantity: "1"; name: "Tea"; unitPrice: "£1.00"; total: "£1.00"
        plusAction: () => root.tap("plus")
        tapAction: () => root.tap("row")
    }
}
)"),
             qPrintable(harness.errors()));
    // With one unit there is no minus action: the grey button takes the tap.
    harness.click(harness.find(QStringLiteral("line-minus")));
    QVERIFY(taps(harness).isEmpty());
    harness.click(harness.find(QStringLiteral("line-plus")));
    // The list holds only "plus", which shows that the row's own tap action did not run as well.
    QCOMPARE(taps(harness), QStringList{"plus"});
    // Two levels above the quantity text lies a part of the row outside the stepper's buttons,
    // where a tap reaches tapAction. "row" is then added after "plus".
    harness.click(harness.find(QStringLiteral("orvik-line-quantity"))->parentItem()->parentItem());
    QCOMPARE(taps(harness), (QStringList{"plus", "row"}));
  }

  void noteKeyWordsAndDimming() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    width: 400; height: 200
    OrvikNoteKey { objectName: "ten"; width: 120; height: 90; style: Orvik.plain; amountPence: 1000; action: () => {} }
    OrvikNoteKey { objectName: "half"; x: 130; width: 120; height: 90; style: Orvik.plain; amountPence: 250 }
    OrvikNoteKey { objectName: "named"; x: 260; width: 120; height: 90; style: Orvik.plain; amountPence: 2000; label: "Twenty" }
}
)"),
             qPrintable(harness.errors()));
    // Looks two levels below the named key for the first item with a maxLines property, which
    // marks the item holding the words. It returns an empty text if there is none, so the
    // comparisons below would fail. The key itself must exist.
    const auto words = [&harness](const char* name) {
      QQuickItem* key = harness.find(QString::fromLatin1(name));
      for (QQuickItem* child : key->childItems())
        for (QQuickItem* inner : child->childItems())
          if (inner->property("maxLines").isValid()) return inner->property("text").toString();
      return QString();
    };
    // Whole pounds lose their pence: 1000 gives £10, while 250 keeps both digits as £2.50.
    QCOMPARE(words("ten"), QStringLiteral("£10"));
    QCOMPARE(words("half"), QStringLiteral("£2.50"));
    // A label replaces the amount, so 2000 does not appear as £20 here.
    QCOMPARE(words("named"), QStringLiteral("Twenty"));
    QCOMPARE(harness.find(QStringLiteral("ten"))->opacity(), 1.0);
    // "half" was declared without an action, so it is dimmed like any other inert key. "ten" has
    // an empty function, which is enough to keep it bright.
    QCOMPARE(harness.find(QStringLiteral("half"))->opacity(), 0.45);
  }
};

QTEST_MAIN(TestOrvikControls)
#include "tst_orvik_controls.moc"
