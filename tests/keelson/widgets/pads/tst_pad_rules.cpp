// The rules behind the number pads, the action pad and the on-screen
// keyboard: which keys stand where, the action pad's geometry and colours,
// and the keyboard's shift and automatic capitals.
#include <QSignalSpy>
#include <QTest>

#include "keelson/widgets/pad_key.h"
#include "keelson/widgets/pos_keyboard_logic.h"
#include "keelson/widgets/pos_keypad_layout.h"

// Checks the plain rules behind the pads and keyboard as values, without putting anything on
// screen. Rows come back as lists of places and are compared as one line of text; the action pad
// comes back as a flat list of keys, looked up by id for place, colour and behaviour. The keyboard
// is tried first through free functions that take its whole state, then through a logic object
// that remembers shift and the text before the cursor between presses. Declaring the optional
// string as a metatype lets it serve as a column in the test data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A pad's rows written as text: keys by their text, "<" backspace, "_" an
// empty place, clear keys in brackets, rows split by "|".
QString sketch(const QList<QList<PadPlace>>& rows) {
  QStringList lines;
  for (const auto& row : rows) {
    QStringList keys;
    for (const PadPlace& place : row) {
      // There is no default branch, so the compiler can warn when a role is added. A role without
      // a case would leave its place out of the sketch, and a wrong row could then pass as a
      // shorter one.
      switch (place.role) {
        case PadKeyRole::character:
          keys.append(place.text);
          break;
        case PadKeyRole::clear:
          // The brackets keep a clear key from reading like a character key with the same text: a
          // muted "C" gives "[C]", so its row reads "[C] 0 <".
          keys.append(QLatin1Char('[') + place.text + QLatin1Char(']'));
          break;
        case PadKeyRole::backspace:
          keys.append(QStringLiteral("<"));
          break;
        case PadKeyRole::enter:
          keys.append(QStringLiteral("enter"));
          break;
        case PadKeyRole::empty:
          // An empty place still takes up a position in its row, so it has to be written out.
          // Without the mark, "_ 0 <" and a two-place row "0 <" would look the same.
          keys.append(QStringLiteral("_"));
          break;
      }
    }
    lines.append(keys.join(QLatin1Char(' ')));
  }
  return lines.join(QStringLiteral(" | "));
}

// Builds the action pad's tall key without an onPressed callback, because these tests look at how
// the key is laid out and drawn and never run it.
PadKey tallKey(const QString& label, PadKeyTone tone, bool enabled, bool withDone) {
  PadKey key;
  key.label = label;
  key.tone = tone;
  key.enabled = enabled;
  key.withDone = withDone;
  return key;
}

// Returns a pointer into the caller's list, or null when no key has that id. The list must outlive
// the pointer, which is why the tests keep the result of actionPadKeys in a named variable before
// looking keys up.
const ActionPadKey* keyOf(const QList<ActionPadKey>& keys, const QString& id) {
  for (const ActionPadKey& key : keys)
    if (key.id == id) return &key;
  return nullptr;
}

// The first three rows are the same on each pad sketched here, so the data rows spell out just
// what follows them.
const QString kDigits = QStringLiteral("7 8 9 | 4 5 6 | 1 2 3");
}  // namespace

// Qt Test runs each private slot as a test. Where a slot has a twin ending in _data, the twin runs
// first and the test is repeated for each row it adds, with QFETCH and QTEST reading the columns
// by name. The type given to QFETCH has to match the column's.
class TestPadRules : public QObject {
  Q_OBJECT
 private slots:
  void keypadRows_data() {
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<bool>("money");
    QTest::addColumn<bool>("doubleZero");
    QTest::addColumn<bool>("hasClear");
    QTest::addColumn<QString>("rows");
    // With no option set, the place left of 0 stays empty, so 0 keeps its middle column and
    // backspace its right one.
    QTest::newRow("nothing extra: empty place, no fifth row")
        << false << false << false << false << kDigits + " | _ 0 <";
    QTest::newRow("clear only: muted C") << false << false << false << true << kDigits + " | [C] 0 <";
    QTest::newRow("money without clear") << false << true << false << false << kDigits + " | 00 0 <";
    // Money already puts "00" to the left of 0, so the clear key has no place there and gets a
    // fifth row, labelled in full. With nothing else in that place it is the short "C" instead.
    QTest::newRow("money with clear adds the Clear row")
        << false << true << false << true << kDigits + " | 00 0 < | [Clear]";
    QTest::newRow("decimal with clear") << true << false << false << true << kDigits + " | . 0 < | [Clear]";
    QTest::newRow("decimal without clear") << true << false << false << false << kDigits + " | . 0 <";
    // Both doubleZero and hasClear are set here, and doubleZero wins: the rows are those of money
    // without clear.
    QTest::newRow("double zero never offers a clear key") << false << false << true << true << kDigits + " | 00 0 <";
  }
  void keypadRows() {
    QFETCH(bool, decimal);
    QFETCH(bool, money);
    QFETCH(bool, doubleZero);
    QFETCH(bool, hasClear);
    // The leading :: is needed because the slot has the same name as the free function and hides
    // it inside the class. The four flags are passed by position, so their order must stay that of
    // the options type.
    QTEST(sketch(::keypadRows({decimal, money, doubleZero, hasClear})), "rows");
  }

  void numberPadRows_data() {
    QTest::addColumn<std::optional<QString>>("left");
    QTest::addColumn<std::optional<QString>>("right");
    QTest::addColumn<QString>("rows");
    const std::optional<QString> none;
    // The columns hold optionals and the streamed values must have exactly that type, hence the
    // named empty value here and the explicit wrapping below. A missing side key leaves a gap, so
    // 0 stays in the middle.
    QTest::newRow("no extra keys: only 0, in the middle") << none << none << kDigits + " | _ 0 _";
    QTest::newRow("text box") << std::optional<QString>("-") << std::optional<QString>(".") << kDigits + " | - 0 .";
    QTest::newRow("number box with its own key") << std::optional<QString>("00") << none << kDigits + " | 00 0 _";
  }
  void numberPadRows() {
    QFETCH(std::optional<QString>, left);
    QFETCH(std::optional<QString>, right);
    // Unlike keypadRows, these rows contain no backspace: both outer places of the last row belong
    // to the caller's keys.
    QTEST(sketch(::numberPadRows(left, right)), "rows");
  }

  void orvikPadFiguresFollowTheKeyHeight() {
    // The first two sizes are 0.45 of the key height: 40 gives 18 and 60 gives 27. At 100 the same
    // share would be 45, but the size stops at 34.
    QCOMPARE(orvikPadTextSize(40), 18.0);
    QCOMPARE(orvikPadTextSize(60), 27.0);
    QCOMPARE(orvikPadTextSize(100), 34.0);
  }

  void actionPadGeometry_data() {
    QTest::addColumn<bool>("withDone");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QRectF>("rect");
    // At 560 each column is (560 - 24) / 4 = 134 wide; rows are 64 apart.
    QTest::newRow("7 top left") << false << "pad-7" << QRectF(0, 0, 134, 56);
    // Columns start 134 + 8 = 142 apart, so the third one starts at 284 and the fourth at 426.
    QTest::newRow("9") << false << "pad-9" << QRectF(284, 0, 134, 56);
    QTest::newRow("backspace top right") << false << "pad-back" << QRectF(426, 0, 134, 56);
    QTest::newRow("3 on the third row") << false << "pad-3" << QRectF(284, 128, 134, 56);
    // Two columns and the gap between them: 134 + 8 + 134 = 276. The fourth row starts at 3 * 64 =
    // 192.
    QTest::newRow("0 spans two columns") << false << "pad-0" << QRectF(0, 192, 276, 56);
    QTest::newRow("idle extra key") << false << "pad-extra" << QRectF(284, 192, 134, 56);
    // Three rows of 56 with two gaps of 8 make 184. With Done below, the tall key gives up one row
    // and its gap: 2 * 56 + 8 = 120.
    QTest::newRow("tall key without Done: three rows") << false << "pad-tall" << QRectF(426, 64, 134, 184);
    QTest::newRow("tall key with Done: two rows") << true << "pad-tall" << QRectF(426, 64, 134, 120);
    QTest::newRow("Done under the tall key") << true << "pad-done" << QRectF(426, 192, 134, 56);
  }
  void actionPadGeometry() {
    QFETCH(bool, withDone);
    QFETCH(QString, id);
    const auto keys = actionPadKeys(560, tallKey(QStringLiteral("Next"), PadKeyTone::go, true, withDone), std::nullopt);
    const ActionPadKey* key = keyOf(keys, id);
    // QVERIFY2 leaves the test when the id is missing, so the null pointer is not read below and
    // the failure names the id.
    QVERIFY2(key, qPrintable(id));
    QTEST(key->rect, "rect");
  }

  void actionPadKeysAndWhenTheyAct() {
    const auto without =
        actionPadKeys(560, tallKey(QStringLiteral("Save"), PadKeyTone::save, true, false), std::nullopt);
    // Ten digits, backspace, the idle extra key and the tall key. Done would be one more.
    QCOMPARE(without.size(), 13);
    QVERIFY(!keyOf(without, QStringLiteral("pad-done")));
    const ActionPadKey* extra = keyOf(without, QStringLiteral("pad-extra"));
    QCOMPARE(extra->face, QStringLiteral("00"));
    // With no extra key given, the place still shows "00" but does nothing, and it is flat and
    // grey so that it does not look pressable.
    QCOMPARE(extra->acts, PadKeyActs::never);
    QVERIFY(!extra->raised);
    QCOMPARE(extra->fill, QColor(0xE3, 0xE7, 0xEE));
    QCOMPARE(keyOf(without, QStringLiteral("pad-5"))->acts, PadKeyActs::onTouch);
    QCOMPARE(keyOf(without, QStringLiteral("pad-5"))->types, QStringLiteral("5"));
    QCOMPARE(keyOf(without, QStringLiteral("pad-back"))->acts, PadKeyActs::onTouch);
    // Digits and backspace act as soon as they are touched, while the tall key and Done wait for a
    // whole tap.
    QCOMPARE(keyOf(without, QStringLiteral("pad-tall"))->acts, PadKeyActs::onTap);

    const auto with =
        actionPadKeys(560, tallKey(QStringLiteral("Save"), PadKeyTone::save, true, true), QStringLiteral("00"));
    // Giving an extra key changes the id in that place from pad-extra to one made with its text,
    // here pad-00, and the key becomes white and acts on touch like a digit.
    QVERIFY(!keyOf(with, QStringLiteral("pad-extra")));
    const ActionPadKey* doubleZero = keyOf(with, QStringLiteral("pad-00"));
    QVERIFY(doubleZero);
    QCOMPARE(doubleZero->types, QStringLiteral("00"));
    QCOMPARE(doubleZero->fill, QColor(Qt::white));
    QCOMPARE(doubleZero->acts, PadKeyActs::onTouch);
    QCOMPARE(keyOf(with, QStringLiteral("pad-done"))->acts, PadKeyActs::onTap);
  }

  void tallKeyColours_data() {
    QTest::addColumn<PadKeyTone>("tone");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<bool>("raised");
    QTest::addColumn<bool>("acts");
    QTest::newRow("go") << PadKeyTone::go << true << QColor(0x1F, 0x5F, 0xE0) << QColor(Qt::white) << true << true;
    QTest::newRow("save") << PadKeyTone::save << true << QColor(0x0B, 0x7A, 0x43) << QColor(Qt::white) << true << true;
    QTest::newRow("next") << PadKeyTone::next << true << QColor(0xAA, 0xB3, 0xC2) << QColor(0x14, 0x26, 0x4A) << true
                          << true;
    // Being disabled overrides the tone: neither the green fill nor the white ink of save is left.
    QTest::newRow("disabled save is grey, flat and inert")
        << PadKeyTone::save << false << QColor(0xDF, 0xE3, 0xEA) << QColor(0x5B, 0x66, 0x78) << false << false;
  }
  void tallKeyColours() {
    QFETCH(PadKeyTone, tone);
    QFETCH(bool, enabled);
    const auto keys = actionPadKeys(400, tallKey(QStringLiteral("Save"), tone, enabled, false), std::nullopt);
    const ActionPadKey* tall = keyOf(keys, QStringLiteral("pad-tall"));
    QTEST(tall->fill, "fill");
    QTEST(tall->ink, "ink");
    QTEST(tall->raised, "raised");
    // The column only says whether the key acts at all, so the exact moment is reduced to a bool
    // here.
    QTEST(tall->acts != PadKeyActs::never, "acts");
  }

  void padKeysLookAlikeWhateverTheirAction() {
    PadKey a = tallKey(QStringLiteral("Save"), PadKeyTone::save, true, false);
    PadKey b = a;
    // The two keys now differ in their callback alone, which looksLike has to ignore: a new
    // callback does not change what is drawn.
    b.onPressed = [] {};
    QVERIFY(a.looksLike(b));
    QVERIFY(!a.looksLike(std::nullopt));
    // The + turns each lambda into a plain function pointer. Each lambda has a type of its own,
    // and a braced list can only be looped over when its elements share one. Each change starts
    // from a fresh copy of a, so one field differs at a time.
    for (auto change :
         {+[](PadKey& k) { k.label = QStringLiteral("Next"); }, +[](PadKey& k) { k.tone = PadKeyTone::go; },
          +[](PadKey& k) { k.enabled = false; }, +[](PadKey& k) { k.withDone = true; }}) {
      PadKey other = a;
      change(other);
      QVERIFY(!a.looksLike(other));
    }
    QCOMPARE(toString(PadKeyTone::next), QStringLiteral("next"));
    QVERIFY(padKeyToneFromString(QStringLiteral("save")) == PadKeyTone::save);
    // The names are matched by case, so "Save" is not a tone.
    QVERIFY(!padKeyToneFromString(QStringLiteral("Save")));
  }

  void keyboardRowsHaveTheirWeights() {
    const auto rows = keyboardRows();
    QCOMPARE(rows.size(), 5);
    QList<int> totals;
    // Gaps count towards the total as well, since they take up width like keys. The last row adds
    // up to 23 instead of 20, so one unit of weight is narrower there and the space key's 8 is
    // 8/23 of the row.
    for (const auto& row : rows) {
      int total = 0;
      for (const KeyboardKey& key : row) total += key.weight;
      totals.append(total);
    }
    // Each row shares the keyboard's width by these weights.
    QCOMPARE(totals, (QList<int>{20, 20, 20, 20, 23}));
    QCOMPARE(rows.at(0).first().text, QStringLiteral("1"));
    QCOMPARE(rows.at(0).last().text, QStringLiteral("0"));
    QCOMPARE(rows.at(2).first().role, KeyboardKeyRole::gap);
    QCOMPARE(rows.at(3).first().role, KeyboardKeyRole::shift);
    QCOMPARE(rows.at(3).last().role, KeyboardKeyRole::backspace);
    QCOMPARE(rows.at(4).at(2).role, KeyboardKeyRole::space);
    QCOMPARE(rows.at(4).at(2).weight, 8);
  }

  void automaticCapitalStartsEachWord_data() {
    QTest::addColumn<bool>("autoCapitalise");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("capsOnly");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("upper");
    QTest::newRow("empty box") << true << "" << false << false << true << true;
    QTest::newRow("after a word and a space") << true << "Jo " << false << false << true << true;
    QTest::newRow("right after a word") << true << "Jo" << false << false << false << false;
    // Only an empty text or a space right before the cursor brings the automatic capital; a line
    // break does not.
    QTest::newRow("after a line break") << true << "Jo\n" << false << false << false << false;
    QTest::newRow("auto capital off") << false << "" << false << false << false << false;
    // Shift and caps only each give capitals without the automatic rule, so "upper" is true while
    // "automatic" stays false.
    QTest::newRow("shift") << false << "jo" << false << true << false << true;
    QTest::newRow("caps only") << false << "jo" << true << false << false << true;
  }
  void automaticCapitalStartsEachWord() {
    QFETCH(bool, autoCapitalise);
    QFETCH(QString, before);
    QFETCH(bool, capsOnly);
    QFETCH(bool, shift);
    const KeyboardCase state{autoCapitalise, before, capsOnly, shift};
    QTEST(automaticCapital(state), "automatic");
    QTEST(upperCase(state), "upper");
  }

  // Each step presses a key and the typed text is collected: "S" shift, a
  // letter types itself, "_" a space the owner inserts.
  void keyboardTypesWithShiftAndCapitals_data() {
    // "S" is taken as the shift key in these strings, so a capital S cannot be pressed as a
    // letter. Letters are written small and the expected text shows what case the keyboard gave
    // them.
    QTest::addColumn<bool>("autoCapitalise");
    QTest::addColumn<bool>("capsOnly");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("typed");
    QTest::newRow("shift lasts for one letter") << false << false << "Sab"
                                                << "Ab";
    QTest::newRow("shift twice is off again") << false << false << "SSab"
                                              << "ab";
    // The text is empty at first, so j gives "J"; after "J" the o stays small; the space makes "Jo
    // ", so the next a is a capital again.
    QTest::newRow("automatic capital at each word") << true << false << "jo_ann"
                                                    << "Jo Ann";
    // Shift pressed while a capital is already due does not turn it into a small letter. The b is
    // small because the shift has been used up and "A" is no place for an automatic capital.
    QTest::newRow("shift during an automatic capital") << true << false << "Sab"
                                                       << "Ab";
    QTest::newRow("caps only types capitals and ignores shift") << false << true << "aSb"
                                                                << "AB";
  }
  void keyboardTypesWithShiftAndCapitals() {
    QFETCH(bool, autoCapitalise);
    QFETCH(bool, capsOnly);
    QFETCH(QString, presses);
    PosKeyboardLogic keyboard;
    keyboard.setAutoCapitalise(autoCapitalise);
    keyboard.setCapsOnly(capsOnly);
    QString typed;
    for (const QChar press : presses) {
      if (press == QLatin1Char('S')) {
        keyboard.toggleShift();
        continue;
      }
      // The space is added here and does not pass through letter(), so the keyboard learns of it
      // only from setTextBefore below. Without that call the automatic capital would not return
      // after "Jo ".
      typed += press == QLatin1Char('_') ? QStringLiteral(" ") : keyboard.letter(QString(press));
      // The host draws the keyboard again after each edit.
      keyboard.setTextBefore(typed);
    }
    QTEST(typed, "typed");
    // Holds for each row: shift is used up by a letter, switched off by a second press, or without
    // effect under caps only.
    QVERIFY(!keyboard.shift());
  }

  void shiftIsSelectedOnlyWhenItMeansSomething() {
    PosKeyboardLogic keyboard;
    QVERIFY(!keyboard.shiftSelected());
    keyboard.toggleShift();
    QVERIFY(keyboard.shiftSelected());
    // Caps only is set while shift is on, so the text stays in capitals but the shift key must no
    // longer look selected.
    keyboard.setCapsOnly(true);
    QVERIFY(keyboard.upperCase());
    QVERIFY(!keyboard.shiftSelected());
  }

  void lettersOffLeavesDigitsBackspaceAndEnter() {
    using R = KeyboardKeyRole;
    for (R role : {R::digit, R::backspace, R::enter}) QVERIFY(keyboardKeyOn(role, true, false));
    for (R role : {R::letter, R::shift, R::numbers, R::symbol, R::space}) QVERIFY(!keyboardKeyOn(role, true, false));
    // With the last flag set instead, shift alone goes off and letters stay on, as under caps
    // only, where shift changes nothing.
    QVERIFY(!keyboardKeyOn(R::shift, false, true));
    QVERIFY(keyboardKeyOn(R::letter, false, true));

    PosKeyboardLogic keyboard;
    keyboard.setLettersOff(true);
    // The spy starts after letters have been switched off, so it counts only what the two calls
    // below emit, and they must emit nothing: a blocked letter gives empty text and a blocked
    // shift leaves the state as it was.
    QSignalSpy changes(&keyboard, &PosKeyboardLogic::caseChanged);
    QCOMPARE(keyboard.letter(QStringLiteral("a")), QString());
    keyboard.toggleShift();
    QVERIFY(!keyboard.shift());
    QCOMPARE(changes.count(), 0);
  }
};

// These rules need no window, so the test runs with a core application only and no display
// platform.
QTEST_GUILESS_MAIN(TestPadRules)
#include "tst_pad_rules.moc"
