// The till's own keyboard on screen: a tapped box opens the right pad, keys
// clicked on it type into the box that keeps the focus, and dialogs rise
// above it.
#include <QQuickItem>
#include <QTest>

#include <QPropertyAnimation>

#include "keelson/widgets/keyboard_inset.h"
#include "keelson/widgets/scroll_into_view.h"
#include "keelson/widgets/touch/touch_input_controller.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

namespace {
// Plays real clicks on a loaded QML screen and follows them from the box, through the controller,
// to the keyboard panel and back into the box's text. Each test starts with a new harness on this
// screen, whose boxes each set up one kind of TouchField, and takes the controller from the root
// item. Clicks on keys have to wait until the panel has stopped sliding, which waitOpen sees to.
// The KeyboardInset singleton is shared by the whole process and carries the panel's height to
// dialogs.
const QByteArray kScreen = R"(import QtQuick
import QtQuick.Controls.Basic
import Vantrel

TouchInputHost {
    id: host
    width: 1440; height: 900
    inputMode: "touch"
    property var submitted: []
    property int saves: 0

    Column {
        x: 40; y: 40; spacing: 16
        PosTextInput {
            objectName: "name"
            TouchField { capitalise: true; onSubmitted: text => host.submitted = host.submitted.concat([text]) }
        }
        PosTextInput { objectName: "quantity"; TouchField { numeric: true; leftKey: "00"; maxLength: 3 } }
        PosTextInput {
            objectName: "price"
            TouchField { numeric: true; tall: PosActionPadLogic.padKey("Save", "save", true, false); tallAction: () => host.saves++ }
        }
        PosTextInput { objectName: "password"; echoMode: TextInput.Password; TouchField {} }
        PosTextInput { objectName: "locked"; TouchField { guarded: true } }
    }

    PosDialogFrame {
        id: dialog
        objectName: "dialog"
        title: "Price check"
        PosTextInput { objectName: "dialog-box"; TouchField {} }
    }
    function openDialog() { dialog.open() }
}
)";

// The visible key under `root` whose face types `text`.
QQuickItem* keyTyping(QQuickItem* root, const QString& text) {
  // Searches level by level and returns the first match, or null, which tests also use to show
  // that a key is absent. Visibility includes that of the parents, so keys on a hidden pad are
  // passed over, and asking for an action property leaves out items that are not keys.
  QList<QQuickItem*> pending{root};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

// A missing item counts as not visible, so a pad that was never created and one that is hidden
// give the same answer.
bool visible(QQuickItem* item) { return item && item->isVisible(); }

// The form shows 600 of its 2000 pixels, so it can scroll by 1400 at most. The near box is in view
// from the start, and the far one at 1200 is well below it.
const QByteArray kLongForm = R"(import QtQuick
import Vantrel

TouchInputHost {
    width: 1440; height: 900
    inputMode: "touch"
    Flickable {
        objectName: "form"
        width: 600; height: 600
        contentHeight: 2000
        PosTextInput { objectName: "near"; y: 100; TouchField { objectName: "near-touch" } }
        PosTextInput { objectName: "far"; y: 1200; TouchField { objectName: "far-touch" } }
    }
}
)";
}  // namespace

class TestTouchInputUi : public QObject {
  Q_OBJECT

  QmlHarness* _harness = nullptr;
  // Belongs to the loaded screen and is not deleted here; init fetches it again for each test.
  TouchInputController* _controller = nullptr;

  // Items are looked up by object name on each call, so nothing found on one test's screen is kept
  // for the next.
  QQuickItem* panel() const { return _harness->find(QStringLiteral("touch-keyboard")); }
  QQuickItem* box(const char* name) const { return _harness->find(QString::fromLatin1(name)); }
  QString text(const char* name) const { return box(name)->property("text").toString(); }
  void tapKey(const QString& face) {
    QQuickItem* key = keyTyping(panel(), face);
    QVERIFY2(key, qPrintable(face));
    // The click goes to the key's middle, so that point has to lie inside the window; a key still
    // sliding in from below fails here with its face in the message.
    const QPointF centre = key->mapToScene(QPointF(key->width() / 2, key->height() / 2));
    QVERIFY2(QRectF(QPointF(0, 0), _harness->window()->size()).contains(centre), qPrintable(face));
    _harness->click(key);
  }
  // Waits for the keyboard to finish sliding in, so its keys stand still.
  void waitOpen() {
    // The height comes first, because a panel of no height could already rest on the bottom edge.
    // After that, the panel's lower edge has to reach the window's, which is the end of the slide.
    QTRY_VERIFY(panel()->height() > 0);
    QTRY_COMPARE(panel()->mapToScene(QPointF(0, panel()->height())).y(), double(_harness->window()->height()));
    _harness->settle();
  }

 private slots:
  // Runs before every test function and every data row. The cast gives null if the property is
  // missing or of another type, so it is checked before a test uses it.
  void init() {
    _harness = new QmlHarness;
    QVERIFY2(_harness->load(kScreen), qPrintable(_harness->errors()));
    _controller = qvariant_cast<TouchInputController*>(_harness->root()->property("touchInputController"));
    QVERIFY(_controller);
  }
  void cleanup() {
    delete _harness;
    _harness = nullptr;
  }

  void aLettersBoxTypesThroughTheKeyboard() {
    _harness->click(box("name"));
    waitOpen();
    QVERIFY(visible(_harness->find(QStringLiteral("kb-enter"))));
    QVERIFY(!visible(_harness->find(QStringLiteral("touch-letters"))));
    // The published height is that of the panel itself, so whatever moves aside for the keyboard
    // clears it exactly.
    QCOMPARE(KeyboardInset::instance()->height(), panel()->height());
    // The key is found by its lower-case text even though it types a capital here.
    tapKey(QStringLiteral("j"));
    tapKey(QStringLiteral("o"));
    QCOMPARE(text("name"), QStringLiteral("Jo"));  // the first letter of a word is a capital
    // Clicking keys must not take focus from the box, since losing focus would close the keyboard.
    QVERIFY(box("name")->hasActiveFocus());
    _harness->saveScreen(QStringLiteral("touch_keyboard_letters"));

    _harness->click(QStringLiteral("kb-enter"));
    // The QML handler assigns a new array instead of pushing to the old one, so the property holds
    // one entry per submission.
    QTRY_COMPARE(_harness->root()->property("submitted").toStringList(), QStringList{QStringLiteral("Jo")});
    QVERIFY(!_controller->shown());
    QTRY_COMPARE(KeyboardInset::instance()->height(), 0.0);
  }

  void aNumberBoxOpensTheNumberPad() {
    _harness->click(box("quantity"));
    waitOpen();
    QVERIFY(!visible(_harness->find(QStringLiteral("touch-letters"))));
    // A box that is numeric by itself offers no decimal point and no way back to letters; both
    // appear further down, when a letters box is switched to numbers.
    QVERIFY(!keyTyping(panel(), QStringLiteral(".")));
    // The 00 key types two characters in one press: 1, then 100, which fills the limit of three.
    for (const char* face : {"1", "00", "2"}) tapKey(QString::fromLatin1(face));
    QCOMPARE(text("quantity"), QStringLiteral("100"));  // the limit of three keeps "2" out
    _harness->saveScreen(QStringLiteral("touch_keyboard_numbers"));

    // A letters box switched to numbers has a way back, and "-" and ".".
    _harness->click(box("name"));
    waitOpen();
    _harness->click(QStringLiteral("kb-numbers"));
    _harness->settle();
    QVERIFY(visible(_harness->find(QStringLiteral("touch-letters"))));
    QVERIFY(keyTyping(panel(), QStringLiteral("-")));
    tapKey(QStringLiteral("."));
    QCOMPARE(text("name"), QStringLiteral("."));
    _harness->click(QStringLiteral("touch-letters"));
    _harness->settle();
    QVERIFY(visible(_harness->find(QStringLiteral("kb-enter"))));

    _harness->click(QStringLiteral("touch-hide"));
    _harness->settle();
    QVERIFY(!_controller->shown());
    // Hiding the keyboard by its own key leaves the focus in the box, so the two are separate
    // states.
    QVERIFY(box("name")->hasActiveFocus());
  }

  void aBoxWithItsOwnActionKeyOpensTheActionPad() {
    _harness->click(box("price"));
    waitOpen();
    // The action pad has no hide key; here it is the tall key that closes it.
    QVERIFY(!visible(_harness->find(QStringLiteral("touch-hide"))));
    QQuickItem* four = _harness->find(QStringLiteral("pad-4"));
    QVERIFY(visible(four));
    _harness->click(four);
    QCOMPARE(text("price"), QStringLiteral("4"));
    _harness->saveScreen(QStringLiteral("touch_keyboard_action_pad"));
    _harness->click(QStringLiteral("pad-tall"));
    // The action closes the keyboard as well, so the check after this one needs no further click.
    QTRY_COMPARE(_harness->root()->property("saves").toInt(), 1);
    QVERIFY(!_controller->shown());
  }

  void guardedAndHiddenBoxes() {
    _harness->click(box("locked"));
    _harness->settle();
    QVERIFY(!_controller->shown());
    // A guarded box does not even become the target, though it was clicked like the others.
    QCOMPARE(_controller->target(), nullptr);

    // A hidden box's text never reaches the keyboard.
    _harness->click(box("password"));
    waitOpen();
    tapKey(QStringLiteral("s"));
    QCOMPARE(text("password"), QStringLiteral("s"));
    // The box does hold the letter just typed, yet the controller reports no text before the
    // caret, so nothing built on that text can show a password.
    QCOMPARE(_controller->textBefore(), QString());

    // Focus moved by other means closes the keyboard.
    box("name")->forceActiveFocus();
    _harness->settle();
    // The focus went to another touch box, and still the keyboard closed: focus from code does not
    // open it, a tap does.
    QVERIFY(!_controller->shown());
  }

  void keyboardModeDrawsNothing() {
    // The mode is set before the click, so the same tap that opens the pad elsewhere must leave it
    // closed, while typing on a real keyboard still reaches the box.
    _harness->root()->setProperty("inputMode", QStringLiteral("keyboard"));
    _harness->click(box("name"));
    _harness->settle();
    QVERIFY(!_controller->shown());
    QVERIFY(!visible(panel()));
    _harness->type(QStringLiteral("ok"));
    QCOMPARE(text("name"), QStringLiteral("ok"));
  }

  void aBoxInViewIsLeftWhereItIs_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("inView");
    // A box from 1200 to 1240 in a view 600 high.
    QTest::newRow("at the top edge") << 1200.0 << true;
    // The view ends at 640 + 600 = 1240, exactly the box's lower edge. At 639 it ends one pixel
    // short, which is beyond the half pixel allowed.
    QTest::newRow("at the bottom edge") << 640.0 << true;
    QTest::newRow("half a pixel past either edge") << 1200.5 << true;
    QTest::newRow("a pixel past the top edge") << 1201.0 << false;
    QTest::newRow("a pixel past the bottom edge") << 639.0 << false;
  }
  void aBoxInViewIsLeftWhereItIs() {
    QFETCH(double, offset);
    QTEST(spanInView(offset, 600, 1200, 1240), "inView");
  }

  void aBoxComesToTheMiddleOnceTheKeyboardStands() {
    // The box's middle is 1220, and half the view is 300, so 1220 - 300 = 920 centres it. The next
    // two give -180 and 1620, which are held to 0 and 1400.
    QCOMPARE(middleOffset(600, 1200, 1240, 1400), 920.0);
    QCOMPARE(middleOffset(600, 100, 140, 1400), 0.0);       // never before the start
    QCOMPARE(middleOffset(600, 1900, 1940, 1400), 1400.0);  // nor past the end

    // Declared before the harness, so the fake clock is in place when the screen loads and is
    // destroyed after it.
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load(kLongForm), qPrintable(harness.errors()));
    auto* controller = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    QQuickItem* form = harness.find(QStringLiteral("form"));
    // Does in two steps what a finger does in one: focus the box, then call tap on its TouchField,
    // found by the box's name with -touch added. It then waits for a real height, because
    // scrolling depends on how much the keyboard covers.
    const auto openOn = [&](const char* name) {
      harness.find(QString::fromLatin1(name))->forceActiveFocus();
      QMetaObject::invokeMethod(harness.find(QString::fromLatin1(name) + QStringLiteral("-touch")), "tap");
      QTRY_VERIFY(controller->height() > 0);
      harness.settle();
    };
    // Asks the form again on each call, since the animation exists only once a scroll has begun.
    const auto scrolls = [&] { return form->findChildren<QPropertyAnimation*>(); };

    // A box already in view stays put.
    openOn("near");
    clock.advance(std::chrono::milliseconds(350));
    QVERIFY(scrolls().isEmpty());
    QCOMPARE(form->property("contentY").toDouble(), 0.0);

    // One out of view waits for its moment, then glides to the middle.
    openOn("far");
    // Scrolling starts 350 milliseconds after opening. Stopping at 349 proves that it waits, and
    // the one millisecond after it proves that it does not wait longer.
    clock.advance(std::chrono::milliseconds(349));
    QVERIFY(scrolls().isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(scrolls().size(), 1);
    QCOMPARE(scrolls().first()->duration(), 150);
    QCOMPARE(scrolls().first()->endValue().toDouble(), 920.0);
    harness.finishAnimations();
    QCOMPARE(form->property("contentY").toDouble(), 920.0);
    harness.saveScreen(QStringLiteral("touch_keyboard_box_in_middle"));
  }

  void dialogsRiseAboveTheKeyboard() {
    QMetaObject::invokeMethod(_harness->root(), "openDialog");
    _harness->settle();
    QQuickItem* dialogBox = box("dialog-box");
    QVERIFY(dialogBox);
    _harness->click(dialogBox);
    waitOpen();
    // Read only after the slide has ended, so it is the final height that the dialog is compared
    // with.
    const double lift = panel()->height();
    QVERIFY(lift > 0);
    QObject* dialog = _harness->root()->findChild<QObject*>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->property("keyboardHeight").toDouble(), lift);
    // The box's lower edge has to end above the keyboard's top, at the window's height less the
    // lift. It is retried because the dialog may still be moving.
    QTRY_VERIFY(dialogBox->mapToScene(QPointF(0, dialogBox->height())).y() <= _harness->window()->height() - lift);
    // The modal dialog must not block the keyboard: a key still types into the box inside it.
    tapKey(QStringLiteral("a"));
    QCOMPARE(dialogBox->property("text").toString(), QStringLiteral("a"));
    _harness->saveScreen(QStringLiteral("touch_keyboard_under_dialog"));
  }
};

// These tests need a GUI application, because they open a window and send clicks to it.
QTEST_MAIN(TestTouchInputUi)
#include "tst_touch_input_ui.moc"
