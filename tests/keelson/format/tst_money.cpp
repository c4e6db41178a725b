// Money: the display and short forms in each currency, typed and keyed
// amounts, the till's currency setting, and the notes and coins of a count.
#include <QTest>

#include <limits>

#include "keelson/format/money.h"

using Pence = QList<qint64>;
using ChosenPence = std::optional<Pence>;
// Makes the optional list usable as a test column. It has three states the tests tell apart: no
// choice, an empty choice and a list of amounts.
Q_DECLARE_METATYPE(ChosenPence)

class TestMoney : public QObject {
  Q_OBJECT
 private slots:
  // QTest calls this before each test function and each data row. The chosen currency is shared by
  // the whole process, so without the reset a row in euro would set the symbol for the next one.
  void init() { resetCurrencyForTests(); }

  // Amounts are counts of the minor unit: 246810 is 2468 units and 10 pence. The sign goes first,
  // then the symbol, then units grouped in threes and two decimals.
  void formatPenceInEachCurrency_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << "GBP" << qint64(246810) << "£2,468.10";
    QTest::newRow("millions") << "GBP" << qint64(987654321) << "£9,876,543.21";
    QTest::newRow("sign before symbol") << "GBP" << qint64(-5) << "-£0.05";
    QTest::newRow("zero") << "GBP" << qint64(0) << "£0.00";
    // The first amount that takes a comma; the next row, one penny less, is the last that does
    // not.
    QTest::newRow("exactly a thousand") << "GBP" << qint64(100000) << "£1,000.00";
    QTest::newRow("three digits, no comma") << "GBP" << qint64(99999) << "£999.99";
    QTest::newRow("rupees with a spaced symbol") << "LKR" << qint64(250075) << "Rs 2,500.75";
    QTest::newRow("indian rupees grouped in threes") << "INR" << qint64(1000050) << "₹10,000.50";
    QTest::newRow("euro") << "EUR" << qint64(-123456) << "-€1,234.56";
    // This value has no positive counterpart in qint64, so its digits can't be had by simply
    // negating it, which would overflow.
    QTest::newRow("most negative amount")
        << "GBP" << std::numeric_limits<qint64>::min() << "-£92,233,720,368,547,758.08";
  }
  void formatPenceInEachCurrency() {
    QFETCH(QString, code);
    QFETCH(qint64, pence);
    QFETCH(QString, expected);
    useCurrency(code);
    QCOMPARE(formatPence(pence), expected);
  }

  // The suffix form covers amounts from -99 to 99 in a currency that has one here. From 100 in
  // either direction the text is the same as the full display form.
  void formatMinorUsesSuffixOnlyUnderOneUnit_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pence") << "GBP" << qint64(50) << "50p";
    QTest::newRow("negative pence") << "GBP" << qint64(-99) << "-99p";
    QTest::newRow("zero") << "GBP" << qint64(0) << "0p";
    QTest::newRow("one pound") << "GBP" << qint64(100) << "£1.00";
    QTest::newRow("minus one pound") << "GBP" << qint64(-100) << "-£1.00";
    // Euro has no short form here, although denominationLabel writes a 20 cent coin as 20c. The
    // two functions don't share one rule for suffixes.
    QTest::newRow("no suffix in euro") << "EUR" << qint64(50) << "€0.50";
  }
  void formatMinorUsesSuffixOnlyUnderOneUnit() {
    QFETCH(QString, code);
    QFETCH(qint64, pence);
    QFETCH(QString, expected);
    useCurrency(code);
    QCOMPARE(formatMinor(pence), expected);
  }

  // An amount is digits, then optionally a point with up to two more digits, with spaces allowed
  // only at the ends. Text outside that shape gives an empty optional, not zero, so a typing error
  // can't pass for a free item.
  void parsePenceReadsPlainAmountsOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("pence");
    QTest::newRow("spaces around") << " 3.10 " << true << qint64(310);
    QTest::newRow("trailing point") << "12." << true << qint64(1200);
    // A single decimal counts tenths: 12.5 is 1250, not 1205.
    QTest::newRow("one decimal") << "12.5" << true << qint64(1250);
    QTest::newRow("pence only") << "0.05" << true << qint64(5);
    QTest::newRow("whole units") << "7" << true << qint64(700);
    QTest::newRow("leading point") << ".5" << false << qint64(0);
    QTest::newRow("thousands separator") << "1,000" << false << qint64(0);
    QTest::newRow("sign") << "-1" << false << qint64(0);
    QTest::newRow("three decimals") << "1.234" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blank") << "   " << false << qint64(0);
    QTest::newRow("symbol") << "£1.00" << false << qint64(0);
    QTest::newRow("two points") << "1.2." << false << qint64(0);
    QTest::newRow("space inside") << "1 000" << false << qint64(0);
    // 92233720368547758 times 100 plus 7 is exactly the largest qint64. The next row needs one
    // more and must be refused, so the limit has to be checked for the pence as well as for the
    // multiplication.
    QTest::newRow("largest amount") << "92233720368547758.07" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("one penny too many") << "92233720368547758.08" << false << qint64(0);
    // Here the whole units alone are beyond qint64, so the conversion of the digits must fail
    // cleanly too.
    QTest::newRow("far too long") << "123456789012345678901234" << false << qint64(0);
  }
  void parsePenceReadsPlainAmountsOnly() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, pence);
    const std::optional<qint64> parsed = parsePence(text);
    QCOMPARE(parsed.has_value(), valid);
    // An empty optional must not be dereferenced. The comparison above has already ended the test
    // if the two flags differ, and the zero in refused rows is only a filler.
    if (valid) QCOMPARE(*parsed, pence);
  }

  // The text is reduced to its digits, leading zeros go, the first eight are kept, and the last
  // two of those become decimals. Short results are filled with zeros: 5 becomes 0.05.
  void moneyFromDigitsImpliesTwoDecimals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // No digits are left after the zeros go, so the result is empty text and not 0.00.
    QTest::newRow("only zeros") << "000"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("symbol and point dropped") << "£1.50"
                                              << "1.50";
    QTest::newRow("leading zeros") << "00012"
                                   << "0.12";
    QTest::newRow("one digit") << "5"
                               << "0.05";
    QTest::newRow("eight digits") << "99999999"
                                  << "999999.99";
    QTest::newRow("ninth digit dropped") << "123456789"
                                         << "123456.78";
    // Zeros must go before the cut to eight. Cutting first would keep 00012345 and give 123.45
    // instead of 123456.78.
    QTest::newRow("zeros do not count towards eight") << "000123456789"
                                                      << "123456.78";
  }
  void moneyFromDigitsImpliesTwoDecimals() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(moneyFromDigits(text), expected);
  }

  // A key works on the digits of the current text, not on its characters: 4 after 1.23 makes 1234,
  // shown as 12.34, and del takes the last digit away again.
  void keyMoneyAppliesOneKey_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit shifts in") << "1.23"
                                     << "4"
                                     << "12.34";
    QTest::newRow("del") << "12.34"
                         << "del"
                         << "1.23";
    // Removing the 5 leaves only zeros, which count as no amount, so the field becomes empty.
    QTest::newRow("del to nothing") << "0.05"
                                    << "del"
                                    << "";
    QTest::newRow("del on empty") << ""
                                  << "del"
                                  << "";
    // One key adds two digits: 123 becomes 12300.
    QTest::newRow("double zero") << "1.23"
                                 << "00"
                                 << "123.00";
    QTest::newRow("zero on empty") << ""
                                   << "0"
                                   << "";
    QTest::newRow("clear") << "45.60"
                           << "clear"
                           << "";
    // Unknown and empty keys return the text untouched. Reading 1.2 through the digits would have
    // turned it into 0.12.
    QTest::newRow("unknown key leaves text as it was") << "1.2"
                                                       << "x"
                                                       << "1.2";
    QTest::newRow("empty key leaves text as it was") << "1.2"
                                                     << ""
                                                     << "1.2";
    // All eight places are taken, so the added digit falls off the right end and the amount does
    // not shift.
    QTest::newRow("full amount ignores more digits") << "999999.99"
                                                     << "1"
                                                     << "999999.99";
  }
  void keyMoneyAppliesOneKey() {
    QFETCH(QString, current);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(keyMoney(current, key), expected);
  }

  // Codes are matched with their case. Those not known, a null string among them, select pounds
  // and don't keep the previous currency.
  void useCurrencyKnowsExactCodesOnly_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("rupees of Sri Lanka") << "LKR"
                                         << "LKR"
                                         << "Rs";
    QTest::newRow("dollar") << "USD"
                            << "USD"
                            << "$";
    QTest::newRow("unknown") << "XYZ"
                             << "GBP"
                             << "£";
    QTest::newRow("lower case") << "gbp"
                                << "GBP"
                                << "£";
    QTest::newRow("lower case euro") << "eur"
                                     << "GBP"
                                     << "£";
    QTest::newRow("none") << QString() << "GBP"
                          << "£";
  }
  void useCurrencyKnowsExactCodesOnly() {
    QFETCH(QString, code);
    QFETCH(QString, chosen);
    QFETCH(QString, symbol);
    // Starting from euro shows that a fallback really changes the setting. After the reset alone,
    // pounds might simply have been left in place.
    useCurrency("EUR");
    QCOMPARE(useCurrency(code).code, chosen);
    // The returned currency and the one read back must agree, since formatting goes by the stored
    // setting.
    QCOMPARE(currency().code, chosen);
    QCOMPARE(currencySymbol(), symbol);
  }

  // Whole units are written without decimals, amounts under one unit take the suffix where there
  // is one, and the rest fall back to two decimals.
  void denominationLabelInEachCurrency_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pound note") << "GBP" << qint64(5000) << "£50";
    QTest::newRow("pence coin") << "GBP" << qint64(50) << "50p";
    QTest::newRow("penny") << "GBP" << qint64(1) << "1p";
    QTest::newRow("pound coin") << "GBP" << qint64(100) << "£1";
    QTest::newRow("quarter") << "USD" << qint64(25) << "25¢";
    QTest::newRow("euro cent") << "EUR" << qint64(20) << "20c";
    // 500000 is 5000 rupees; a label has no thousands comma, unlike formatPence.
    QTest::newRow("no separators on large notes") << "LKR" << qint64(500000) << "Rs 5000";
    QTest::newRow("no suffix") << "INR" << qint64(50) << "₹0.50";
    QTest::newRow("over a unit, not whole") << "GBP" << qint64(250) << "£2.50";
  }
  void denominationLabelInEachCurrency() {
    QFETCH(QString, code);
    QFETCH(qint64, pence);
    QFETCH(QString, expected);
    useCurrency(code);
    QCOMPARE(denominationLabel(pence), expected);
  }

  void countedDenominationsKeepsOrderAndFallsBackToAll_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<ChosenPence>("chosen");
    QTest::addColumn<Pence>("expected");
    // The expected fallback is read from denominationsFor, so these rows follow the pound list if
    // it changes.
    const Pence pounds = denominationsFor("GBP");
    // 7 is not a pound denomination and is dropped without an error.
    QTest::newRow("chosen among others") << "GBP" << ChosenPence(Pence{2000, 7}) << Pence{2000};
    // The result follows the order of the currency's list, not the order of choosing.
    QTest::newRow("chosen out of order") << "GBP" << ChosenPence(Pence{1, 5000, 50}) << Pence{5000, 50, 1};
    // Filtering leaves nothing, and a count with no rows is not offered: the full list comes back,
    // as it does for an empty or absent choice.
    QTest::newRow("nothing of the currency") << "GBP" << ChosenPence(Pence{7}) << pounds;
    QTest::newRow("empty choice") << "GBP" << ChosenPence(Pence{}) << pounds;
    QTest::newRow("no choice") << "GBP" << ChosenPence() << pounds;
    QTest::newRow("quarter in dollars") << "USD" << ChosenPence(Pence{25, 20}) << Pence{25};
    QTest::newRow("unknown code counts pounds") << "XYZ" << ChosenPence() << pounds;
  }
  void countedDenominationsKeepsOrderAndFallsBackToAll() {
    QFETCH(QString, code);
    QFETCH(ChosenPence, chosen);
    QFETCH(Pence, expected);
    // The currency is passed in as a code, so no useCurrency call is needed first.
    QCOMPARE(countedDenominations(code, chosen), expected);
  }

  void denominationsAreLargestFirst() {
    QCOMPARE(denominationsFor("GBP"), (Pence{5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1}));
    QCOMPARE(denominationsFor("gbp"), denominationsFor("GBP"));
    for (const QString code : {"GBP", "EUR", "USD", "INR", "LKR"}) {
      const Pence list = denominationsFor(code);
      // Ascending when read from the back means descending from the front. Equal neighbours would
      // pass this check.
      QVERIFY2(std::is_sorted(list.rbegin(), list.rend()), qPrintable(code));
    }
    QCOMPARE(denominationsFor("USD").size(), 12);
    QCOMPARE(denominationsFor("LKR").first(), qint64(500000));
  }

  // The amount at which notes begin differs by currency: 100 is a note in dollars, while 500 is
  // still a coin in Indian rupees. Pairs of rows hold the highest coin and lowest note tested for
  // each.
  void isNoteFromEachThreshold_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<bool>("note");
    QTest::newRow("dollar bill") << "USD" << qint64(100) << true;
    QTest::newRow("half dollar") << "USD" << qint64(50) << false;
    // In minor units 1000 is Rs 10, a coin, and the 2000 of the next row is Rs 20, a note.
    QTest::newRow("thousand rupee coin") << "LKR" << qint64(1000) << false;
    QTest::newRow("two thousand rupee note") << "LKR" << qint64(2000) << true;
    QTest::newRow("two pound coin") << "GBP" << qint64(200) << false;
    QTest::newRow("five pound note") << "GBP" << qint64(500) << true;
    QTest::newRow("five euro note") << "EUR" << qint64(500) << true;
    QTest::newRow("two euro coin") << "EUR" << qint64(200) << false;
    QTest::newRow("ten rupee note") << "INR" << qint64(1000) << true;
    QTest::newRow("five rupee coin") << "INR" << qint64(500) << false;
    QTest::newRow("unknown code like pounds") << "XYZ" << qint64(500) << true;
  }
  void isNoteFromEachThreshold() {
    QFETCH(QString, code);
    QFETCH(qint64, pence);
    QFETCH(bool, note);
    QCOMPARE(isNote(code, pence), note);
  }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
