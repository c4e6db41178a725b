// The standard number pads, the action pad, the on-screen keyboard and the
// sign-in controls on screen: what their keys report and when, that the box
// being filled keeps the focus, and how the sign-in frame sits on the screen.
#include <QTest>

#include "support/qml_harness.h"

namespace {
// Loads small QML scenes and drives them with presses, clicks and typed text, then reads the
// outcome back from the scene. Callbacks in the QML append to a list or string on the root item,
// and the C++ side compares that record after each step, which shows both what was reported and at
// which moment. Items are found by object name, or by the text a key types where pads give their
// keys no names. After a property is changed from C++ the harness has to settle before the scene
// is read.
const QByteArray kImports = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Vantrel\n";

// Reads the record afresh at each call, so a result kept from before a press does not follow later
// ones. The QML side assigns a new array through concat, instead of changing the old one in place.
QStringList taps(QmlHarness& harness) { return harness.root()->property("taps").toStringList(); }

// The visible key under `root` that types `text` (pads' keys carry no names).
QQuickItem* keyTyping(QQuickItem* root, const QString& text) {
  QList<QQuickItem*> pending{root};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    // An unknown property reads as an invalid value whose text is empty, so isValid is what tells
    // a key from any other item. Asking for an action too passes over items that carry the text
    // but are not keys. Hidden items do not match.
    if (item->isVisible() && item->property("keyText").isValid() && item->property("keyText").toString() == text &&
        item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}
}  // namespace

class TestPadsUi : public QObject {
  Q_OBJECT
 private slots:
  void standardKeypadActsOnPressAndKeepsTheFocus() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 800; height: 700
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }
    TextField { objectName: "box"; width: 300 }
    PosKeypad {
        objectName: "pad"
        y: 60; width: 300
        doubleZero: true
        keyAction: text => root.tap(text)
        backspaceAction: () => root.tap("back")
        clearAction: () => root.tap("clear")
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* box = harness.find(QStringLiteral("box"));
    // The focus is set before any key is pressed, so the check after the presses shows that the
    // pad did not take it away from the box.
    box->forceActiveFocus();
    QQuickItem* pad = harness.find(QStringLiteral("pad"));
    // A double-zero pad shows "00" and no clear key at all.
    QVERIFY(!keyTyping(pad, QStringLiteral("C")));
    QVERIFY(!keyTyping(pad, QStringLiteral("Clear")));
    // Four rows of 72 with 8 each make 320. A separate clear row would make it 400, so the height
    // also shows that no such row was added, although a clearAction is given.
    QCOMPARE(pad->height(), 4 * (72.0 + 8));

    QQuickItem* doubleZero = keyTyping(pad, QStringLiteral("00"));
    QVERIFY(doubleZero);
    harness.press(doubleZero);
    // The tap is there while the key is still held. The same list after the release shows that
    // letting go does not report it a second time.
    QCOMPARE(taps(harness), QStringList{"00"});
    harness.release(doubleZero);
    QCOMPARE(taps(harness), QStringList{"00"});
    QVERIFY(box->hasActiveFocus());
    harness.saveScreen(QStringLiteral("pos-keypad"));
  }

  void aTappedKeyIsSavedAtRest() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Rectangle {
    width: 400; height: 400; color: "white"
    PosKeypad { objectName: "pad"; x: 20; y: 20; width: 300; keyAction: text => {} }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* pad = harness.find(QStringLiteral("pad"));
    // Two keys of the same kind in one column: 8 is not touched and shows what a key at rest looks
    // like, so the test needs no fixed colour.
    QQuickItem* tapped = keyTyping(pad, QStringLiteral("5"));
    QQuickItem* untouched = keyTyping(pad, QStringLiteral("8"));
    QVERIFY(tapped && untouched);
    harness.click(tapped);
    // The key's press effect has played out by the time the screen is saved.
    const QImage screen(harness.saveScreen(QStringLiteral("pos-keypad-after-tap")));
    // The point lies 10 in from the key's top left corner and is mapped to scene coordinates,
    // which are then used as pixels. That needs a saved image with one pixel per scene unit.
    const auto spot = [&](QQuickItem* key) { return screen.pixelColor(key->mapToScene(QPointF(10, 10)).toPoint()); };
    // If the press effect were still running when the screen was taken, the tapped key would
    // differ from its neighbour here.
    QCOMPARE(spot(tapped), spot(untouched));
  }

  // The same press and release as on PosKeypad, but this pad reports nothing until the finger
  // lifts.
  void numberPadActsOnTap() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 600; height: 400
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }
    PosNumberPad {
        objectName: "pad"
        width: 480
        typeAction: text => root.tap(text)
        backspaceAction: () => root.tap("back")
        clearAction: () => root.tap("clear")
        enterAction: () => root.tap("enter")
        enterLabel: "Next"
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* pad = harness.find(QStringLiteral("pad"));
    // Without extra keys "0" stands alone in the middle of its row.
    QVERIFY(!keyTyping(pad, QStringLiteral("-")));
    QQuickItem* five = keyTyping(pad, QStringLiteral("5"));
    harness.press(five);
    // Checked between press and release, since a check after a whole click could not tell the two
    // kinds of pad apart.
    QVERIFY(taps(harness).isEmpty());
    harness.release(five);
    QCOMPARE(taps(harness), QStringList{"5"});
    harness.saveScreen(QStringLiteral("pos-number-pad"));
  }

  void actionPadKeysActWhenTheyShould() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 600; height: 300
    property var taps: []
    property bool enabled: false
    function tap(what) { taps = taps.concat([what]) }
    TextField { objectName: "box"; width: 200; y: 260 }
    PosActionPad {
        objectName: "pad"
        width: 560
        tall: PosActionPadLogic.padKey("Save", "save", root.enabled, true)
        typeAction: text => root.tap(text)
        backspaceAction: () => root.tap("back")
        tallAction: () => root.tap("tall")
        doneAction: () => root.tap("done")
        extraKey: "00"
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* box = harness.find(QStringLiteral("box"));
    box->forceActiveFocus();

    QQuickItem* zero = harness.find(QStringLiteral("pad-0"));
    // At 560 wide a column is (560 - 24) / 4 = 134, and 0 covers two of them with their gap: 276.
    // The tall key has Done below it, so it is two rows high: 2 * 56 + 8 = 120.
    QCOMPARE(zero->width(), 276.0);
    QCOMPARE(harness.find(QStringLiteral("pad-tall"))->height(), 120.0);
    harness.press(zero);
    // Digits act on the press here, unlike the tall key further down.
    QCOMPARE(taps(harness), QStringList{"0"});
    harness.release(zero);
    harness.click(harness.find(QStringLiteral("pad-00")));
    QCOMPARE(taps(harness), (QStringList{"0", "00"}));

    // A disabled tall key is inert; once enabled it acts when the finger lifts.
    harness.click(harness.find(QStringLiteral("pad-tall")));
    // Still the two taps from "0" and "00": the click on the disabled key added none.
    QCOMPARE(taps(harness).size(), 2);
    harness.saveScreen(QStringLiteral("pos-action-pad-disabled"));
    // The tall key is bound to this property, so changing it makes a new key description, and
    // settling lets the pad take it up before it is pressed.
    harness.root()->setProperty("enabled", true);
    harness.settle();
    // Looked up only after the change, because the pad may have built new items for its keys and a
    // pointer from before could then be stale.
    QQuickItem* tall = harness.find(QStringLiteral("pad-tall"));
    harness.press(tall);
    // The count is unchanged while the key is held, so "tall" below can only come from the
    // release.
    QCOMPARE(taps(harness).size(), 2);
    harness.release(tall);
    QCOMPARE(taps(harness).last(), QStringLiteral("tall"));
    harness.click(harness.find(QStringLiteral("pad-done")));
    QCOMPARE(taps(harness).last(), QStringLiteral("done"));
    QVERIFY(box->hasActiveFocus());
    harness.saveScreen(QStringLiteral("pos-action-pad"));
  }

  // The keyboard holds no text itself: typeAction appends to root.typed, and textBefore is bound
  // to the same property, so each typed letter decides the case of the next. Backspace is only
  // recorded and removes nothing from the text.
  void keyboardTypesThroughItsOwner() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 1100; height: 400
    property var taps: []
    property string typed
    property bool lettersOff: false
    TextField { objectName: "box"; width: 300; y: 320 }
    PosKeyboard {
        objectName: "keyboard"
        width: 1040
        autoCapitalise: true
        textBefore: root.typed
        lettersOff: root.lettersOff
        typeAction: text => root.typed += text
        backspaceAction: () => root.taps = root.taps.concat(["back"])
        enterAction: () => root.taps = root.taps.concat(["enter"])
        numbersAction: () => root.taps = root.taps.concat(["numbers"])
        enterLabel: "Search"
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* box = harness.find(QStringLiteral("box"));
    box->forceActiveFocus();
    QQuickItem* keyboard = harness.find(QStringLiteral("keyboard"));
    harness.saveScreen(QStringLiteral("pos-keyboard"));

    // An empty box starts with a capital; the word goes on in small letters.
    harness.click(keyTyping(keyboard, QStringLiteral("h")));
    harness.click(keyTyping(keyboard, QStringLiteral("i")));
    harness.click(harness.find(QStringLiteral("kb-space")));
    // The space has already brought an automatic capital, and pressing shift on top of it must not
    // cancel it: the next letter is still "A".
    harness.click(harness.find(QStringLiteral("kb-shift")));
    harness.click(keyTyping(keyboard, QStringLiteral("a")));
    harness.click(keyTyping(keyboard, QStringLiteral("1")));
    // The space came through typeAction as well, since nothing else changes this text.
    QCOMPARE(harness.root()->property("typed").toString(), QStringLiteral("Hi A1"));
    harness.click(harness.find(QStringLiteral("kb-enter")));
    QCOMPARE(taps(harness), QStringList{"enter"});
    QVERIFY(box->hasActiveFocus());

    // Letters off: digits, backspace and enter still work; the rest is faint and inert.
    harness.root()->setProperty("lettersOff", true);
    harness.settle();
    // The faint keys remain visible and can still be found, so the clicks below really land on
    // them and show that they do nothing.
    QCOMPARE(keyTyping(keyboard, QStringLiteral("q"))->opacity(), 0.3);
    QCOMPARE(harness.find(QStringLiteral("kb-numbers"))->opacity(), 0.3);
    harness.click(keyTyping(keyboard, QStringLiteral("q")));
    harness.click(harness.find(QStringLiteral("kb-numbers")));
    harness.click(keyTyping(keyboard, QStringLiteral("2")));
    harness.click(harness.find(QStringLiteral("kb-backspace")));
    // The 2 was added and the q was not. The text keeps its 2 after backspace because the owner in
    // this scene only notes the press.
    QCOMPARE(harness.root()->property("typed").toString(), QStringLiteral("Hi A12"));
    // "numbers" is missing from the record, so that key was inert as well.
    QCOMPARE(taps(harness), (QStringList{"enter", "back"}));
    harness.saveScreen(QStringLiteral("pos-keyboard-letters-off"));
  }

  void codeBoxesCompleteOncePerCompletion() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    id: root
    width: 500; height: 200
    property var codes: []
    property bool error: false
    CodeBoxes {
        objectName: "boxes"
        width: 420
        error: root.error
        completeAction: code => root.codes = root.codes.concat([code])
    }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* hidden = harness.find(QStringLiteral("two-step-code"));
    // The scene gives nobody the focus, so the hidden input behind the boxes must take it by
    // itself for typing to work straight away.
    QVERIFY(hidden->hasActiveFocus());
    // The letter and the space are dropped and six digits remain, so the code is complete exactly
    // at the last character and is reported once.
    harness.type(QStringLiteral("12a34 56"));
    const auto codes = [&harness] { return harness.root()->property("codes").toStringList(); };
    QCOMPARE(codes(), QStringList{"123456"});
    // The boxes only show the code; the digit is in the text of each box's first child. Box 5 is
    // the last one, as they count from 0.
    QCOMPARE(harness.find(QStringLiteral("code-box-5"))->childItems().first()->property("text").toString(),
             QStringLiteral("6"));
    harness.type(QStringLiteral("7"));
    // A seventh digit is refused, and refusing it must not report the full code again.
    QCOMPARE(codes().size(), 1);
    harness.key(Qt::Key_Backspace);
    harness.type(QStringLiteral("6"));
    // Backspace makes the code incomplete, so filling it again counts as a new completion, even
    // though the digits are the same.
    QCOMPARE(codes(), (QStringList{"123456", "123456"}));
    harness.saveScreen(QStringLiteral("code-boxes"));

    // With an error every box is framed in the error colour, the current one thicker.
    harness.root()->setProperty("error", true);
    harness.settle();
    for (int i = 0; i < 6; ++i) {
      QQuickItem* box = harness.find(QStringLiteral("code-box-") + QString::number(i));
      // The border is an object of its own inside the rectangle, so its colour and width are read
      // in a second step through that object.
      QCOMPARE(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(0x8E, 0x2A, 0x1F));
      // With six digits in, there is no next box to fill and the last one remains the current one,
      // hence index 5.
      QCOMPARE(box->property("border").value<QObject*>()->property("width").toDouble(), i == 5 ? 2.0 : 1.0);
    }
    harness.saveScreen(QStringLiteral("code-boxes-error"));
  }

  void phoneFieldChecksOnceLeft() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    width: 500; height: 300
    PhoneField { objectName: "phone"; width: 400; country: "GB" }
    TextField { objectName: "other"; y: 200; width: 200 }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* box = harness.find(QStringLiteral("customer-phone"));
    QQuickItem* check = harness.find(QStringLiteral("phone-check"));
    box->forceActiveFocus();
    harness.type(QStringLiteral("07a700"));
    // The letter is dropped as it is typed, which leaves five digits. That is too short for a
    // number, but no check shows while the box has the focus.
    QCOMPARE(box->property("text").toString(), QStringLiteral("07700"));
    QVERIFY(!check->isVisible());

    // Moving the focus to another box is what counts as leaving the field; the check appears once
    // the scene has settled.
    harness.find(QStringLiteral("other"))->forceActiveFocus();
    harness.settle();
    QVERIFY(check->isVisible());
    harness.saveScreen(QStringLiteral("phone-field-check"));

    box->forceActiveFocus();
    harness.type(QStringLiteral("900123"));
    // The new digits go on from the five kept before: 07700 and 900123 make the full eleven.
    QCOMPARE(box->property("text").toString(), QStringLiteral("07700900123"));
    QVERIFY(!check->isVisible());
    // One digit more than a UK number holds is refused.
    harness.type(QStringLiteral("4"));
    QCOMPARE(box->property("text").toString(), QStringLiteral("07700900123"));
  }

  void authShellSitsOnTheScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("keypad");
    // A height of -1 means that the height depends on the content and is not compared.
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<bool>("brand");
    QTest::newRow("wide with keypad") << QSize(1440, 900) << true << QSizeF(880, 640) << false;
    // The card wants 640 with a keypad but only 600 is there, so it shrinks to 552, which leaves
    // 48 of the height free.
    QTest::newRow("wide, 600 high") << QSize(1440, 600) << true << QSizeF(880, 552) << false;
    // Without a keypad the scene asks for a height of 540, and the brand panel is shown. With one,
    // the panel is absent at the same screen width.
    QTest::newRow("wide form with the brand panel") << QSize(1440, 900) << false << QSizeF(880, 540) << true;
    // The wide card is 880, which would not fit in 859, so the narrow card of 520 is used and the
    // brand panel is left out too.
    QTest::newRow("859 wide is narrow") << QSize(859, 900) << false << QSizeF(520, -1) << false;
  }
  void authShellSitsOnTheScreen() {
    QFETCH(QSize, screen);
    QFETCH(bool, keypad);
    QmlHarness harness;
    const bool loaded = harness.load(kImports + R"(
AuthShell {
    id: shell
    property bool withKeypad: false
    anchors.fill: parent
    title: "Welcome back"
    titleSecond: "to the till"
    lead: "Pick your name and enter the PIN your owner gave you."
    points: ["One sign-in, straight to selling", "Keeps selling when the internet drops",
             "Your back office on the same screen"]
    cardHeight: withKeypad ? 640 : 540
    form: Component {
        Column {
            spacing: 12
            AuthField { width: parent.width; label: "Staff ID"; icon: "badge" }
            AuthField { width: parent.width; label: "PIN"; obscure: true; filter: text => AuthShellLayout.loginCode(text); toggleObscureAction: () => {} }
            AuthLink { anchors.horizontalCenter: parent.horizontalCenter; action: () => {} }
        }
    }
    keypad: withKeypad ? pad : null
    Component { id: pad; PosKeypad { keyAction: () => {}; backspaceAction: () => {}; clearAction: () => {} } }
}
)",
                                     {{QStringLiteral("withKeypad"), keypad}}, screen);
    QVERIFY2(loaded, qPrintable(harness.errors()));
    QQuickItem* shell = qobject_cast<QQuickItem*>(harness.root());
    // The root gets the size of the screen explicitly, and settling lets the layout follow before
    // the card is measured.
    shell->setSize(screen);
    harness.settle();
    QQuickItem* shown = harness.find(QStringLiteral("auth-card"));
    QFETCH(QSizeF, card);
    QCOMPARE(shown->width(), card.width());
    // A narrow card is as high as its content.
    if (card.height() > 0) QCOMPARE(shown->height(), card.height());
    // A missing brand panel must not exist at all; one that was merely hidden would still be found
    // and fail the rows that expect none.
    QTEST(harness.find(QStringLiteral("auth-brand")) != nullptr, "brand");
    // The field's object name is "auth-" followed by its label as it stands, space included.
    QVERIFY(harness.find(QStringLiteral("auth-Staff ID")));
    QVERIFY(harness.find(QStringLiteral("auth-PIN")));
    // Two rows share 1440 by 900 and differ only in the keypad, so the suffix keeps one picture
    // from replacing the other.
    harness.saveScreen(QStringLiteral("auth-shell-") + QString::number(screen.width()) + QLatin1Char('x') +
                       QString::number(screen.height()) + (keypad ? QStringLiteral("-keypad") : QString()));
  }

  void pinBoxKeepsSixDigits() {
    QmlHarness harness;
    QVERIFY2(harness.load(kImports + R"(
Item {
    width: 400; height: 200
    AuthField { width: 380; label: "PIN"; obscure: true; filter: text => AuthShellLayout.loginCode(text) }
}
)"),
             qPrintable(harness.errors()));
    QQuickItem* pin = harness.find(QStringLiteral("auth-PIN"));
    pin->forceActiveFocus();
    harness.type(QStringLiteral("12x34567"));
    // The filter drops the x and keeps the first six digits, so the 7 at the end is refused.
    QCOMPARE(pin->property("text").toString(), QStringLiteral("123456"));
    // Obscuring changes only what is displayed: six bullets on screen, while the text property
    // still holds the digits.
    QCOMPARE(pin->property("displayText").toString(), QString(6, QChar(0x2022)));
  }
};

// These tests show real items and use focus and key events, so they need a full GUI application,
// unlike the tests of the rules alone.
QTEST_MAIN(TestPadsUi)
#include "tst_pads_ui.moc"
