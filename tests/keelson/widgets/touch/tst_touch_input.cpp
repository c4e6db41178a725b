// The till's own keyboard without a screen: what its keys do to a box's text
// and caret, when it opens, closes and hands over the text, and the height it
// publishes for dialogs.
#include <QSignalSpy>
#include <QTest>

#include "keelson/widgets/keyboard_inset.h"
#include "keelson/widgets/touch/touch_input_controller.h"

namespace {
// Drives the keyboard's controller directly, with TouchTarget objects standing for the boxes on a
// screen. A test shows a target, presses keys through the controller, then checks the target's
// value and the signals of both objects. The order matters: spies are attached after show where
// only the later presses should count. Height tests also read the KeyboardInset singleton, which
// outlives a single test, while controllers and targets are local to each one. Key names the
// operation a table row should call.
enum class Key { type, backspace, clear };
}  // namespace
// Table columns store their values in QVariant, which needs both types declared as metatypes. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Key)
Q_DECLARE_METATYPE(TouchValue)

class TestTouchInput : public QObject {
  Q_OBJECT
 private slots:
  // A TouchValue is a text with the start and end of its selection; -1, -1 means there is none and
  // keys act at the end. A maxLength of 0 sets no limit. The told column says whether the key
  // should be announced, which happens only when it changed the text.
  void keysEditTheBox_data() {
    QTest::addColumn<TouchValue>("before");
    QTest::addColumn<Key>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<TouchValue>("after");
    QTest::addColumn<bool>("told");

    QTest::newRow("no selection types at the end")
        << TouchValue{"ab", -1, -1} << Key::type << "c" << 0 << TouchValue{"abc", 3, 3} << true;
    // The two selected characters make way for the two typed ones, and the caret lands behind
    // them: 1 + 2 = 3.
    QTest::newRow("typing replaces a selection")
        << TouchValue{"abcd", 1, 3} << Key::type << "XY" << 0 << TouchValue{"aXYd", 3, 3} << true;
    QTest::newRow("selection past the end is clamped")
        << TouchValue{"ab", 5, 9} << Key::type << "c" << 0 << TouchValue{"abc", 3, 3} << true;
    QTest::newRow("backspace at the start does nothing")
        << TouchValue{"ab", 0, 0} << Key::backspace << "" << 0 << TouchValue{"ab", 0, 0} << false;
    QTest::newRow("backspace removes before the caret")
        << TouchValue{"abc", 2, 2} << Key::backspace << "" << 0 << TouchValue{"ac", 1, 1} << true;
    QTest::newRow("backspace removes a selection")
        << TouchValue{"abcd", 1, 3} << Key::backspace << "" << 0 << TouchValue{"ad", 1, 1} << true;
    // The emoji takes four bytes in UTF-8 and two units in a QString. Removing a single unit would
    // leave half a character behind, so backspace has to take both and leave the caret at 1.
    QTest::newRow("backspace takes a whole emoji") << TouchValue{QString::fromUtf8("a\xF0\x9F\x8D\x8E"), -1, -1}
                                                   << Key::backspace << "" << 0 << TouchValue{"a", 1, 1} << true;
    QTest::newRow("clear empties the box")
        << TouchValue{"abc", 1, 1} << Key::clear << "" << 0 << TouchValue{"", 0, 0} << true;
    // Nothing changes at all, not even the selection, which stays at -1, -1 instead of becoming 0,
    // 0.
    QTest::newRow("clear on an empty box tells nobody")
        << TouchValue{"", -1, -1} << Key::clear << "" << 0 << TouchValue{"", -1, -1} << false;
    QTest::newRow("the character past the limit is refused")
        << TouchValue{QString(100, 'x'), -1, -1} << Key::type << "y" << 100 << TouchValue{QString(100, 'x'), -1, -1}
        << false;
    QTest::newRow("up to the limit is kept") << TouchValue{QString(99, 'x'), -1, -1} << Key::type << "y" << 100
                                             << TouchValue{QString(99, 'x') + "y", 100, 100} << true;
    // Text put in by other means may already be too long: it can still be shortened.
    QTest::newRow("an over-long text can be shortened")
        << TouchValue{"abcdef", -1, -1} << Key::backspace << "" << 4 << TouchValue{"abcde", 5, 5} << true;
  }

  void keysEditTheBox() {
    QFETCH(TouchValue, before);
    QFETCH(Key, key);
    QFETCH(QString, typed);
    QFETCH(int, maxLength);
    QFETCH(TouchValue, after);
    QFETCH(bool, told);

    TouchInputController controller;
    TouchTarget target;
    target.maxLength = maxLength;
    target.setValue(before);
    // Showing the target comes before the spies are made, so the signals counted below come from
    // the key press alone.
    controller.show(&target);
    QSignalSpy edited(&target, &TouchTarget::edited);
    QSignalSpy changed(&controller, &TouchInputController::changed);

    switch (key) {
      case Key::type:
        controller.type(typed);
        break;
      case Key::backspace:
        controller.backspace();
        break;
      case Key::clear:
        controller.clear();
        break;
    }
    QCOMPARE(target.value(), after);
    QCOMPARE(edited.count(), told ? 1 : 0);
    QCOMPARE(changed.count(), told ? 1 : 0);
    // The counts checked above make sure that a first emission exists before its first argument is
    // read.
    if (told) QCOMPARE(edited.at(0).at(0).toString(), after.text);
  }

  // Formatters run in the order they were added, each given the output of the one before.
  // Returning the before value refuses the edit. An edit that ends in the same text as it began
  // with is not announced.
  void formattersRunInOrderAndMayRefuse() {
    TouchInputController controller;
    TouchTarget target;
    // Digits only, then at most one leading zero dropped: both see the edit in turn.
    target.nativeFormatters.push_back([](const TouchValue& before, const TouchValue& proposed) {
      for (QChar c : proposed.text)
        if (!c.isDigit()) return before;
      return proposed;
    });
    // This one changes the proposal instead of refusing it, and moves the caret to the end of the
    // shortened text so that it cannot point past it.
    target.nativeFormatters.push_back([](const TouchValue&, const TouchValue& proposed) {
      if (!proposed.text.startsWith('0')) return proposed;
      const QString rest = proposed.text.mid(1);
      return TouchValue{rest, static_cast<int>(rest.size()), static_cast<int>(rest.size())};
    });
    controller.show(&target);
    QSignalSpy edited(&target, &TouchTarget::edited);
    controller.type(QStringLiteral("a"));
    controller.type(QStringLiteral("0"));
    // Neither key counted: the letter was refused by the first formatter, and the 0 passed it but
    // was dropped by the second, leaving the text empty as before.
    QCOMPARE(edited.count(), 0);
    controller.type(QStringLiteral("7"));
    controller.type(QStringLiteral("x"));
    QCOMPARE(target.text(), QStringLiteral("7"));
    QCOMPARE(edited.count(), 1);
  }

  // With no target, each key and hide must return quietly: no crash, no changed signal and no
  // keyboard opened.
  void keysWithoutATargetDoNothing() {
    TouchInputController controller;
    QSignalSpy changed(&controller, &TouchInputController::changed);
    controller.type(QStringLiteral("a"));
    controller.backspace();
    controller.clear();
    controller.enter();
    controller.tall();
    controller.hide();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!controller.shown());
  }

  void enterClosesThenHandsOverTheText() {
    TouchInputController controller;
    TouchTarget target;
    target.setValue({"1234", -1, -1});
    controller.show(&target);
    // Starts as true so that the test fails if submitted is never emitted.
    bool shownWhenTold = true;
    QString told;
    // The handler runs inside enter, so it sees the controller's state at the moment of the
    // signal. The keyboard has to be closed by then, so that a handler which opens something else
    // does not find it still up.
    connect(&target, &TouchTarget::submitted, this, [&](const QString& text) {
      shownWhenTold = controller.shown();
      told = text;
    });
    controller.enter();
    QCOMPARE(told, QStringLiteral("1234"));
    QVERIFY(!shownWhenTold);
    QVERIFY(!controller.shown());
  }

  // The tall key has three outcomes. Disabled, it does nothing and the keyboard stays open.
  // Enabled without an action, it closes and submits like enter. Enabled with an action, it closes
  // and runs the action, and submitted is not emitted as well.
  void tallKey_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("actions");
    QTest::addColumn<int>("submits");
    QTest::newRow("disabled does nothing") << false << true << false << 0 << 0;
    QTest::newRow("no action acts as enter") << true << false << true << 0 << 1;
    QTest::newRow("an action runs after closing") << true << true << true << 1 << 0;
  }

  void tallKey() {
    QFETCH(bool, enabled);
    QFETCH(bool, withAction);
    QFETCH(bool, closes);
    QFETCH(int, actions);
    QFETCH(int, submits);

    TouchInputController controller;
    TouchTarget target;
    int ran = 0;
    bool shownWhenRun = true;
    PadKey key;
    key.label = QStringLiteral("Save");
    key.enabled = enabled;
    if (withAction)
      key.onPressed = [&] {
        ++ran;
        shownWhenRun = controller.shown();
      };
    target.setTall(key);
    target.numeric = true;
    controller.show(&target);
    // A numeric target with a tall key opens on the action pad.
    QVERIFY(controller.actionPad());
    QSignalSpy submitted(&target, &TouchTarget::submitted);
    controller.tall();
    QCOMPARE(controller.shown(), !closes);
    QCOMPARE(ran, actions);
    if (ran) QVERIFY(!shownWhenRun);
    QCOMPARE(submitted.count(), submits);
  }

  // Focus alone chooses the target without opening the keyboard; show opens it. Losing focus
  // closes the keyboard and clears the target, but only when it comes from the current target,
  // because the old box may let go after the new one has taken over.
  void focusMakesTheTargetAndLosingItCloses() {
    TouchInputController controller;
    TouchTarget first;
    TouchTarget second;
    second.numeric = true;
    controller.focused(&first);
    QCOMPARE(controller.target(), &first);
    QVERIFY(!controller.shown());

    controller.show(&first);
    controller.toggleNumbers();
    QVERIFY(controller.numbers());
    // Tapping another box moves the keyboard there, on that box's own pad.
    controller.show(&second);
    QCOMPARE(controller.target(), &second);
    // The pad follows the box being shown: numbers for the numeric one, then letters again for the
    // first, whose earlier switch to numbers is not remembered.
    QVERIFY(controller.numbers());
    controller.show(&first);
    QVERIFY(!controller.numbers());

    // A box that was not the target letting go changes nothing.
    controller.unfocused(&second);
    QVERIFY(controller.open());
    controller.unfocused(&first);
    QVERIFY(!controller.shown());
    QCOMPARE(controller.target(), nullptr);
  }

  void aBoxTornDownTellsListenersAfterwards() {
    TouchInputController controller;
    TouchTarget target;
    controller.show(&target);
    QSignalSpy changed(&controller, &TouchInputController::changed);
    // Passing true marks a box that is being destroyed. The target is dropped at once, so no
    // pointer to it remains there, while changed waits for the event loop and so does not reach
    // listeners in the middle of the teardown.
    controller.unfocused(&target, true);
    QCOMPARE(controller.target(), nullptr);
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
  }

  // Heights are remembered under a key made of the layout's letter and the rounded width: l for
  // letters, n for numbers, a for the action pad. A layout not yet measured keeps the height in
  // use, so dialogs do not jump while the keyboard stays open.
  void heightsAreRememberedPerLayoutAndWidth() {
    TouchInputController controller;
    controller.setWidth(1440.4);
    controller.setShareHeight(true);
    TouchTarget letters;
    TouchTarget withTall;
    withTall.setTall(PadKey{});
    withTall.numeric = true;

    controller.show(&letters);
    // The width of 1440.4 is rounded, so a fraction of a pixel does not start a new entry.
    QCOMPARE(controller.heightKey(false), QStringLiteral("l-1440"));
    QCOMPARE(controller.heightKey(true), QStringLiteral("n-1440"));
    // First opening: nothing to go on until the panel is measured.
    QCOMPARE(controller.height(), 0.0);
    controller.measured(320);
    QCOMPARE(controller.height(), 320.0);
    // Sharing was switched on above, so the height also reaches the singleton that dialogs read.
    QCOMPARE(KeyboardInset::instance()->height(), 320.0);
    controller.toggleNumbers();
    QCOMPARE(controller.height(), 320.0);
    // Stored for the number pad only; the 320 measured for letters is left alone, as the later
    // opening shows.
    controller.measured(300);
    controller.hide();
    QCOMPARE(controller.height(), 0.0);
    QCOMPARE(KeyboardInset::instance()->height(), 0.0);

    // Later openings publish the remembered height at once.
    controller.show(&letters);
    QCOMPARE(controller.height(), 320.0);
    controller.toggleNumbers();
    QCOMPARE(controller.height(), 300.0);
    controller.show(&withTall);
    QCOMPARE(controller.heightKey(true), QStringLiteral("a-1440"));
    QCOMPARE(controller.height(), 300.0);  // the action pad is not yet known
    controller.hide();

    controller.setWidth(1024);
    controller.show(&letters);
    // A new width has a new key, and with the keyboard closed before there is no current height to
    // keep, so it starts from 0 again.
    QCOMPARE(controller.height(), 0.0);
    controller.measured(0);
    // A measurement of 0 is not stored; otherwise a panel not yet laid out would be remembered as
    // having no height.
    QCOMPARE(controller.heightFor(false), std::nullopt);
  }

  // A changed signal redraws the pad, so it is sent only when the key would look different.
  // Replacing the action alone is silent, while turning the key from disabled to enabled is
  // announced once.
  void aNewTallKeyRedrawsTheOpenPad() {
    TouchInputController controller;
    TouchTarget target;
    PadKey key;
    key.enabled = false;
    target.setTall(key);
    controller.show(&target);
    QSignalSpy changed(&controller, &TouchInputController::changed);
    key.onPressed = [] {};
    target.setTall(key);  // looks the same
    QCOMPARE(changed.count(), 0);
    key.enabled = true;
    target.setTall(key);
    QCOMPARE(changed.count(), 1);
  }
};

// Waiting with QTRY_COMPARE runs the event loop of the application created here, which delivers
// the postponed signal of the torn-down box.
QTEST_MAIN(TestTouchInput)
#include "tst_touch_input.moc"
