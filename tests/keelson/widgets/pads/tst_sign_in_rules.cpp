// The rules of the sign-in screen's controls: the card's size, the staff PIN
// and two-step code input, the code boxes' completion, and the phone box's
// digits rule.
#include <QSignalSpy>
#include <QTest>

#include "keelson/widgets/auth_shell_layout.h"
#include "keelson/widgets/code_entry.h"
#include "keelson/widgets/phone_digits.h"

// Checks, without opening a window, the sizes and text rules behind the sign-in controls. Most
// tests are table driven: Qt Test runs a slot's _data partner first, then calls the slot once per
// row, and QFETCH or QTEST reads that row's columns by name, so names and types must agree on both
// sides. The sizing and cleaning rules are plain function calls, while CodeEntry and
// PhoneFieldLogic objects are built afresh inside each test, so no typed text passes from one row
// to the next.
class TestSignInRules : public QObject {
  Q_OBJECT
 private slots:
  // The rows sit on either side of each limit. For height, 600 - 48 = 552 is used, but 480 - 48 =
  // 432 falls under the floor of 440, so 440 stands. For width, 860 - 48 = 812 is still wide, and
  // one pixel less turns the card narrow. A narrow card stops at 520, shrinks to 400 - 32 = 368 on
  // a phone, and reports height 0.
  void authCardFitsTheScreen_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("cardHeight");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<double>("cardWidth");
    QTest::addColumn<double>("cardTall");
    QTest::newRow("keypad card on the design screen") << 1440.0 << 900.0 << 640.0 << true << 880.0 << 640.0;
    QTest::newRow("600 high") << 1440.0 << 600.0 << 640.0 << true << 880.0 << 552.0;
    QTest::newRow("480 high keeps 440 and scrolls") << 1440.0 << 480.0 << 640.0 << true << 880.0 << 440.0;
    QTest::newRow("form card") << 1440.0 << 900.0 << 540.0 << true << 880.0 << 540.0;
    QTest::newRow("860 wide is still wide") << 860.0 << 900.0 << 540.0 << true << 812.0 << 540.0;
    QTest::newRow("859 wide is narrow") << 859.0 << 900.0 << 540.0 << false << 520.0 << 0.0;
    QTest::newRow("phone width") << 400.0 << 800.0 << 540.0 << false << 368.0 << 0.0;
  }
  void authCardFitsTheScreen() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, cardHeight);
    const AuthCard card = authCard(width, height, cardHeight);
    QTEST(card.wide, "wide");
    QTEST(card.width, "cardWidth");
    // Doubles are compared with a relative tolerance, so the narrow rows' expected 0.0 is met only
    // by an exact zero.
    QTEST(card.height, "cardTall");
    // The 5 to 4 split between form and side is a rule of the wide card, so narrow rows skip the
    // division.
    if (card.wide) QCOMPARE(card.formWidth / card.sideWidth, 5.0 / 4.0);
  }

  void loginCodeKeepsSixDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Qt Test turns a plain string literal into a QString here, which is what lets it fill a
    // QString column.
    QTest::newRow("digits") << "1234"
                            << "1234";
    QTest::newRow("pasted with a space between the halves") << "123 456"
                                                            << "123456";
    QTest::newRow("beyond six digits is cut off") << "12345678"
                                                  << "123456";
    // Cleaning removes characters wherever they stand and closes the gaps: a1-2b3 leaves 1, 2 and
    // 3.
    QTest::newRow("letters and signs go") << "a1-2b3"
                                          << "123";
    // QChar::isDigit accepts these characters, so the rule has to test for 0 to 9 itself; the
    // expected result is empty.
    QTest::newRow("other scripts' digits are not digits") << "١٢٣"
                                                          << "";
  }
  void loginCodeKeepsSixDigits() {
    QFETCH(QString, typed);
    QTEST(loginCodeText(typed), "kept");
  }

  void codeBoxSide() {
    // The leading :: is needed because this slot has the same name as the function it tests and
    // would hide it. Plenty of room gives 52 a side, and a width of 290 brings it down to 40.
    QCOMPARE(::codeBoxSide(1000), 52.0);
    QCOMPARE(::codeBoxSide(290), 40.0);
  }

  // Each step is an edit the user makes; the code completes once per edit
  // that leaves six digits.
  void codeCompletesOncePerCompletion_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("completed");
    QTest::newRow("typing the sixth digit")
        << QStringList{"1", "12", "123", "1234", "12345", "123456"} << QStringList{"123456"};
    // The second edit is cut back to 123456, which is what the entry already holds, so there is no
    // second completion.
    QTest::newRow("a seventh digit changes nothing") << QStringList{"123456", "1234567"} << QStringList{"123456"};
    // Dropping to five digits arms the entry again: the same code counts as a new completion once
    // the sixth digit returns.
    QTest::newRow("delete and type it again")
        << QStringList{"123456", "12345", "123456"} << QStringList{"123456", "123456"};
    QTest::newRow("replacing the last digit")
        << QStringList{"123456", "12345", "123450"} << QStringList{"123456", "123450"};
    QTest::newRow("pasting a spaced code") << QStringList{"123 456"} << QStringList{"123456"};
    // The letter is stripped before counting, so 1234a is four digits, not five characters.
    QTest::newRow("five digits never complete") << QStringList{"12345", "1234a"} << QStringList{};
  }
  void codeCompletesOncePerCompletion() {
    QFETCH(QStringList, edits);
    CodeEntry entry;
    QStringList completed;
    // The signal is delivered directly, so the list is filled in the order of the edits and is
    // ready when the loop ends. The lambda refers to a local list, and the connection ends with
    // the entry when the test returns.
    connect(&entry, &CodeEntry::completed, this, [&completed](const QString& code) { completed.append(code); });
    for (const QString& edit : edits) entry.edit(edit);
    QTEST(completed, "completed");
  }

  // Text set by the owning code goes through setText and emits nothing even when it holds six
  // digits; only edit may complete a code. Otherwise filling the boxes from code would act like a
  // user finishing them.
  void ownerChangesNeverComplete() {
    CodeEntry entry;
    QSignalSpy completed(&entry, &CodeEntry::completed);
    entry.setText(QStringLiteral("123456"));
    QCOMPARE(completed.count(), 0);
    // The current box is the one the next digit goes into, counted from 0. Six digits would point
    // to box 6, which does not exist, so it stays on the last one, 5.
    QCOMPARE(entry.current(), 5);
    entry.setText(QString());
    QCOMPARE(entry.current(), 0);
    entry.edit(QStringLiteral("12"));
    QCOMPARE(entry.current(), 2);
    QCOMPARE(entry.characterAt(1), QStringLiteral("2"));
    // A box not yet filled gives an empty string rather than an error.
    QCOMPARE(entry.characterAt(2), QString());
  }

  // Each row is one edit, from the text before to the text and caret after it. Text that already
  // obeys the rule keeps its caret; text that had to be cleaned gets the caret at its end; a
  // refused edit gives back the old text with the old caret.
  void phoneDigitsRule_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("afterCaret");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("caret");
    QTest::newRow("typing stands as typed") << "GB"
                                            << "0770"
                                            << "07700" << 5 << "07700" << 5;
    QTest::newRow("spaces are kept") << "GB"
                                     << "07700"
                                     << "07700 " << 6 << "07700 " << 6;
    QTest::newRow("an edit in the middle keeps its caret") << "GB"
                                                           << "07700900"
                                                           << "077009100" << 6 << "077009100" << 6;
    // The country code goes together with the space behind it, while the space inside the number
    // stays: 15 characters become 11, and the caret follows to the end.
    QTest::newRow("pasted +44 and a space lose the code") << "GB"
                                                          << ""
                                                          << "+44 7700 900123" << 15 << "7700 900123" << 11;
    QTest::newRow("pasted 0044") << "GB"
                                 << ""
                                 << "0044 7700900123" << 15 << "7700900123" << 10;
    // Only the box's own code is removed. For +1 in a GB box the plus goes as a sign, but the 1
    // stays as a digit.
    QTest::newRow("another country's code is only cleaned") << "GB"
                                                            << ""
                                                            << "+1 555" << 6 << "1 555" << 5;
    QTest::newRow("letters and signs go, caret to the end") << "GB"
                                                            << "07"
                                                            << "07a7(0)0" << 3 << "07700" << 5;
    QTest::newRow("ten national digits") << "GB"
                                         << "770090012"
                                         << "7700900123" << 10 << "7700900123" << 10;
    QTest::newRow("eleven starting with 0") << "GB"
                                            << "0770090012"
                                            << "07700900123" << 11 << "07700900123" << 11;
    // A GB number may have ten digits, or eleven if it starts with 0. The eleventh digit here has
    // no leading 0 to allow it, so the whole edit is undone, not trimmed.
    QTest::newRow("eleven without a 0 are refused") << "GB"
                                                    << "7700900123"
                                                    << "77009001234" << 11 << "7700900123" << 10;
    QTest::newRow("twelve starting with 0 are refused") << "GB"
                                                        << "07700900123"
                                                        << "077009001234" << 12 << "07700900123" << 11;
    QTest::newRow("a leading 0 earns no extra digit in the US") << "US"
                                                                << "0555123456"
                                                                << "05551234567" << 11 << "0555123456" << 10;
    QTest::newRow("an unknown country is the UK") << "ZZ"
                                                  << ""
                                                  << "+44 7700" << 8 << "7700" << 4;
  }
  void phoneDigitsRule() {
    QFETCH(QString, country);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, afterCaret);
    // The caret before the edit is put at the end of the old text, which is why refused rows
    // expect a caret of 10 or 11. The size is cast because brace initialisation rejects a
    // narrowing conversion to int.
    const BoxText kept =
        phoneDigitsEdit(PhoneCountry::of(country), {before, static_cast<int>(before.size())}, {after, afterCaret});
    QTEST(kept.text, "kept");
    QTEST(kept.caret, "caret");
  }

  // A box that takes numbers of other countries whole keeps their "+", but
  // still reads the shop's own code as a national number.
  void anInternationalPhoneBoxKeepsAnotherCountrysPlus_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("kept");
    QTest::newRow("another country typed on") << "+3361234567"
                                              << "+33612345678"
                                              << "+33612345678";
    QTest::newRow("signs go, the plus stays") << "+33 6"
                                              << "+33 6-1"
                                              << "+33 61";
    // The limit counts digits and not the plus: 15 digits stand, and the 16th is refused, which
    // brings back the text before.
    QTest::newRow("more than 15 digits are refused") << "+123456789012345"
                                                     << "+1234567890123456"
                                                     << "+123456789012345";
    QTest::newRow("the shop's own code still goes") << ""
                                                    << "+44 7700"
                                                    << "7700";
    QTest::newRow("a national number as ever") << "0770"
                                               << "07700"
                                               << "07700";
  }
  void anInternationalPhoneBoxKeepsAnotherCountrysPlus() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The last argument, true, turns on the international rule. The caret is at the end on both
    // sides, so these rows check text alone.
    const BoxText kept =
        phoneDigitsEdit(PhoneCountry::of(QStringLiteral("GB")), {before, static_cast<int>(before.size())},
                        {after, static_cast<int>(after.size())}, true);
    QTEST(kept.text, "kept");
  }

  // The prefix starts at +44 and follows the country. An empty number counts as complete, so
  // leaving the box blank is allowed, but a started number such as 0871 is not complete.
  void phoneFieldShowsItsCountry() {
    PhoneFieldLogic field;
    QCOMPARE(field.prefix(), QStringLiteral("+44"));
    field.setCountry(QStringLiteral("IE"));
    QCOMPARE(field.prefix(), QStringLiteral("+353"));
    QVERIFY(field.isComplete(QString()));
    QVERIFY(!field.isComplete(QStringLiteral("0871")));
  }
};

// The guiless main creates only a core application, so these tests need no display.
QTEST_GUILESS_MAIN(TestSignInRules)
#include "tst_sign_in_rules.moc"
