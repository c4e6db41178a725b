// The dialog frame: its bottom row, its title, its close, and how it rises
// above the on-screen keyboard.
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "keelson/widgets/dialog_frames.h"
#include "keelson/widgets/keyboard_inset.h"
#include "support/qml_harness.h"

namespace {
// Each root property is bound into the frame, so a test steers the dialog by setting a property on
// the root. With withAction false the action is null, so the confirm button is not created at all,
// while confirmed counts how often its action ran.
const QByteArray kDialog = R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 1440; height: 900; color: PosColor.canvas
  property bool withAction: true
  property bool showClose: true
  property real titleSize: 24
  property real fixedHeight: 0
  property string closeKey: ""
  property int confirmed: 0
  PosDialogFrame { objectName: "frame"; title: "Void this sale?"; subtitle: "Receipt 1042 · 3 items"
    maxWidth: 560; showClose: root.showClose; titleSize: root.titleSize; fixedHeight: root.fixedHeight
    closeKey: root.closeKey; closeLabel: "No"
    back: Component { BackLinkText { label: "Sale"; action: () => {} } }
    headerAction: Component { PosStatusChip { text: "Training"; icon: "school"; tone: "amber" } }
    action: root.withAction ? confirm : null
    Column { width: parent.width; spacing: 12
      PosNote { width: parent.width; text: "Voiding removes every line. The sale stays in the journal." }
      PosAmountRow { width: parent.width; label: "Total"; amount: "£12.50"; total: true }
    }
  }
  Component { id: confirm
    PosButton { objectName: "confirm"; label: "Void sale"; kind: "primary"; height: 72; action: () => root.confirmed++ } }
})";

// Settles the scene after asking the frame to open, so callers can read geometry straight away.
// The result is null when no object is named "frame".
QObject* openFrame(QmlHarness& harness) {
  auto* frame = harness.root()->findChild<QObject*>(QStringLiteral("frame"));
  if (frame) QMetaObject::invokeMethod(frame, "open");
  harness.settle();
  return frame;
}

// A property name the object does not have gives an invalid variant, which reads as 0.0 here
// rather than failing, so a misspelt name shows up only through the compared value.
double number(QObject* object, const char* name) { return object->property(name).toDouble(); }
}  // namespace

class TestDialogFrame : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this after each test function and each data row. The keyboard inset is one shared
  // instance, and a failed check leaves its test at once, so without this reset a height of 300
  // could leak into the next test.
  void cleanup() { KeyboardInset::instance()->setHeight(0); }

  // The dialog is centred in what the 24 px margins and the keyboard leave free. With a 300 high
  // keyboard the room runs from 24 to 900 - 24 - 300 = 576, which is 552 high, so content of 400
  // starts at 24 + (552 - 400) / 2 = 100. Content of 1200 is cut to those 552 and starts at the
  // top margin.
  void placementKeepsClearOfEdgesAndKeyboard_data() {
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("fixed");  // 0: none
    QTest::addColumn<double>("keyboard");
    QTest::addColumn<QRectF>("place");
    QTest::newRow("centred") << 400.0 << 0.0 << 0.0 << QRectF(440, 250, 560, 400);
    QTest::newRow("keyboard open") << 400.0 << 0.0 << 300.0 << QRectF(440, 100, 560, 400);
    QTest::newRow("fixed height wins") << 200.0 << 500.0 << 0.0 << QRectF(440, 200, 560, 500);
    QTest::newRow("never taller than the room") << 1200.0 << 0.0 << 300.0 << QRectF(440, 24, 560, 552);
  }
  void placementKeepsClearOfEdgesAndKeyboard() {
    QFETCH(double, content);
    QFETCH(double, fixed);
    QFETCH(double, keyboard);
    QFETCH(QRectF, place);
    // The table's 0 becomes an empty optional, so the content height decides. Any positive value
    // replaces it, even when the content is shorter, as in the row with 200 and 500.
    QCOMPARE(dialogPlacement(QSizeF(1440, 900), content, 560, fixed > 0 ? std::optional(fixed) : std::nullopt,
                             QMarginsF(24, 24, 24, 24), keyboard),
             place);
  }

  // A size of 24 counts as "not given" and yields 20, while another size such as 34 is taken as it
  // is. The fixture's titleSize starts at 24 for the same reason.
  void titleIsTwentyUnlessGivenASize() {
    QCOMPARE(dialogTitleStyle(24).pixelSize(), 20.0);
    QCOMPARE(dialogTitleStyle(34).pixelSize(), 34.0);
    QCOMPARE(dialogTitleStyle(34).fontWeight(), 600);
    QVERIFY(dialogActionsShown(true, false));
    QVERIFY(dialogActionsShown(false, true));
    QVERIFY(!dialogActionsShown(false, false));
  }

  void dialogRisesAboveTheKeyboard() {
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog), qPrintable(harness.errors()));
    // A fixed height makes the expected y independent of how tall the texts turn out: (900 - 400)
    // / 2 = 250.
    harness.root()->setProperty("fixedHeight", 400);
    QObject* frame = openFrame(harness);
    QVERIFY(frame && frame->property("visible").toBool());
    QCOMPARE(number(frame, "insetBottom"), 24.0);
    QCOMPARE(number(frame, "y"), 250.0);
    harness.saveScreen(QStringLiteral("dialog-frame"));

    KeyboardInset::instance()->setHeight(300);
    harness.settle();
    // The keyboard height is added to the normal margin, 300 + 24 = 324, so the dialog keeps its
    // distance from the keyboard's top edge as well.
    QCOMPARE(number(frame, "insetBottom"), 324.0);
    QCOMPARE(number(frame, "y"), 100.0);
    QVERIFY(number(frame, "y") + number(frame, "height") <= 900 - 324);

    // Lowering the keyboard has to bring the open dialog back to the very same place, not just
    // stop it from rising.
    KeyboardInset::instance()->setHeight(0);
    harness.settle();
    QCOMPARE(number(frame, "insetBottom"), 24.0);
    QCOMPARE(number(frame, "y"), 250.0);
  }

  void closeWithoutItsOwnActionGivesNoResult() {
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog), qPrintable(harness.errors()));
    QObject* frame = openFrame(harness);
    // The spy starts after the frame is open, so the count below covers just what the click on
    // close causes.
    QSignalSpy finished(frame, SIGNAL(finished(QVariant)));
    QQuickItem* close = harness.find(QStringLiteral("dialog-close"));
    QVERIFY(close && close->isVisible());
    QCOMPARE(close->width(), 150.0);
    QCOMPARE(close->height(), 72.0);
    harness.click(close);
    QCOMPARE(finished.size(), 1);
    // The signal's single argument is itself a QVariant. An invalid one means "closed without a
    // result", which a caller can tell apart from a real value such as false or 0.
    QVERIFY(!finished.first().first().isValid());
    // Polled, because the frame may stay visible for a moment after it has reported its result.
    QTRY_VERIFY(!frame->property("visible").toBool());
    QCOMPARE(harness.root()->property("confirmed").toInt(), 0);
  }

  void closeButtonTakesTheGivenKey() {
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog), qPrintable(harness.errors()));
    harness.root()->setProperty("closeKey", QStringLiteral("void-no"));
    openFrame(harness);
    QVERIFY(harness.find(QStringLiteral("void-no")));
    // The given key replaces the standard name instead of being added to it.
    QVERIFY(!harness.find(QStringLiteral("dialog-close")));
  }

  void bottomRowFollowsCloseAndAction_data() {
    QTest::addColumn<bool>("showClose");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<bool>("rowShown");
    QTest::addColumn<bool>("actionAlone");
    // The last column matters only where there is an action, since the width check is skipped when
    // no confirm button exists.
    QTest::newRow("close and action") << true << true << true << false;
    QTest::newRow("action alone takes the width") << false << true << true << true;
    QTest::newRow("neither: no row") << false << false << false << false;
  }
  void bottomRowFollowsCloseAndAction() {
    QFETCH(bool, showClose);
    QFETCH(bool, withAction);
    QFETCH(bool, rowShown);
    QFETCH(bool, actionAlone);
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog), qPrintable(harness.errors()));
    harness.root()->setProperty("showClose", showClose);
    harness.root()->setProperty("withAction", withAction);
    QObject* frame = openFrame(harness);
    // Turns the row's name into a file name: each run of characters other than a to z becomes one
    // dash, so "neither: no row" ends as "neither-no-row".
    static const QRegularExpression notWord(QStringLiteral("[^a-z]+"));
    harness.saveScreen(QStringLiteral("dialog-frame-") +
                       QString::fromUtf8(QTest::currentDataTag()).replace(notWord, "-"));
    QCOMPARE(frame->property("actionsShown").toBool(), rowShown);
    QQuickItem* close = harness.find(QStringLiteral("dialog-close"));
    // The close button may be missing or merely hidden, and both count as not shown.
    QCOMPARE(close && close->isVisible(), showClose);
    QQuickItem* confirm = harness.find(QStringLiteral("confirm"));
    QCOMPARE(confirm != nullptr, withAction);
    if (confirm) {
      // 48 is taken off for the frame's two sides, and beside a close button its 150 and a gap of
      // 10 go as well. A frame 560 wide gives 512 to an action alone and 352 to one next to close.
      const double expected = number(frame, "width") - 48 - (actionAlone ? 0 : 150 + 10);
      QCOMPARE(confirm->width(), expected);
      harness.click(confirm);
      QCOMPARE(harness.root()->property("confirmed").toInt(), 1);
    }
    if (!rowShown) {
      // Without a bottom row the content keeps 24 px below it.
      QQuickItem* body = harness.find(QStringLiteral("dialog-body"));
      // The body's height is in its own coordinates, so its lower edge is mapped to the scene
      // before it is compared with the frame's.
      const double bodyBottom = body->mapToScene(QPointF(0, body->height())).y();
      QCOMPARE(number(frame, "y") + number(frame, "height") - bodyBottom, 24.0);
    }
  }

  void titleSizeIsTheStandardUnlessGiven() {
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog), qPrintable(harness.errors()));
    openFrame(harness);
    QQuickItem* title = harness.find(QStringLiteral("dialog-title"));
    QCOMPARE(title->property("font").value<QFont>().pixelSize(), 20);
    // Set while the dialog is open: the same title item has to follow the binding without being
    // opened again.
    harness.root()->setProperty("titleSize", 34);
    harness.settle();
    QCOMPARE(title->property("font").value<QFont>().pixelSize(), 34);
  }
};

// Q_OBJECT stands in a .cpp here, so the moc output has to be included after the class, or its
// meta-object code would be missing at link time.
QTEST_MAIN(TestDialogFrame)
#include "tst_dialog_frame.moc"
