// Prices keyed into the product box and the number pad's keys, including the
// multiplier for the next item and its two warnings.
#include <QTest>

#include "features/sale_screen/domain/scan/keyed_input.h"

using Kind = PadStep::Kind;
// Runs two data tables: one for isKeyedPrice and keyedPrice, which judge the same text separately,
// and one for padStep, which turns the box text and a key's name into a PadStep. QTest feeds the
// rows of a _data slot one by one to the slot of the same name. PadStep travels in a QVariant
// column, so it is declared as a metatype here, ahead of its use in addColumn and QFETCH.
Q_DECLARE_METATYPE(PadStep)

class TestKeyedInput : public QObject {
  Q_OBJECT
 private slots:
  // The two results have their own columns because they can differ. "0" has the form of a price
  // but gives no pence, while 1234567 is no price by form and still reads as pence.
  void keyedPrices_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isPrice");
    QTest::addColumn<qint64>("pence");  // -1: none
    QTest::newRow("digits carry two decimals") << "250" << true << qint64(250);
    QTest::newRow("one digit") << "5" << true << qint64(5);
    // Six digits is the longest run taken as a price: 999999 is £9,999.99, and one digit more
    // counts as a code.
    QTest::newRow("six digits") << "999999" << true << qint64(999999);
    QTest::newRow("seven digits are a code") << "1234567" << false << qint64(1234567);
    // Without a point the digits are pence; with one they are pounds, so 12.5 becomes 1250 and not
    // 125.
    QTest::newRow("a point and one decimal") << "12.5" << true << qint64(1250);
    QTest::newRow("a point and two decimals") << "2.50" << true << qint64(250);
    QTest::newRow("three decimals") << "2.505" << false << qint64(-1);
    QTest::newRow("zero") << "0" << true << qint64(-1);
    QTest::newRow("a word") << "milk" << false << qint64(-1);
    // keyedPrice reads past the blanks, but isKeyedPrice wants the bare text.
    QTest::newRow("blanks round it") << " 250 " << false << qint64(250);
  }
  void keyedPrices() {
    QFETCH(QString, text);
    QFETCH(bool, isPrice);
    QFETCH(qint64, pence);
    QCOMPARE(isKeyedPrice(text), isPrice);
    const auto keyed = keyedPrice(text);
    // A pence of -1 stands for no value, so its sign gives the expected has_value, and the amount
    // is compared only where there is one.
    QCOMPARE(keyed.has_value(), pence >= 0);
    if (keyed) QCOMPARE(*keyed, pence);
  }

  void padKeys_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<PadStep>("step");
    QTest::newRow("a digit is added") << "12"
                                      << "3" << PadStep{Kind::setText, "123"};
    QTest::newRow("double zero") << "1"
                                 << "00" << PadStep{Kind::setText, "100"};
    QTest::newRow("back drops the last") << "123"
                                         << "back" << PadStep{Kind::setText, "12"};
    // A default PadStep is the answer for a key with nothing to act on.
    QTest::newRow("back on an empty box") << ""
                                          << "back" << PadStep{};
    QTest::newRow("clear") << "123"
                           << "clear" << PadStep{Kind::clear};
    QTest::newRow("enter hands the text on") << "5012345000046"
                                             << "enter" << PadStep{Kind::submit, "5012345000046"};
    QTest::newRow("enter on blanks") << "  "
                                     << "enter" << PadStep{};
    QTest::newRow("times 12") << "12"
                              << "times" << PadStep{Kind::setMultiplier, {}, 12};
    QTest::newRow("times 99") << "99"
                              << "times" << PadStep{Kind::setMultiplier, {}, 99};
    // Zero, an empty box and a decimal share one warning, since none of them is a whole count from
    // 1 up.
    QTest::newRow("times 0") << "0"
                             << "times" << PadStep{Kind::warn, "Type how many, then press ×."};
    QTest::newRow("times nothing") << ""
                                   << "times" << PadStep{Kind::warn, "Type how many, then press ×."};
    QTest::newRow("times a price") << "2.5"
                                   << "times" << PadStep{Kind::warn, "Type how many, then press ×."};
    QTest::newRow("times 100") << "100"
                               << "times" << PadStep{Kind::warn, "Type 99 or fewer."};
    // This number is too long for a 64-bit integer, yet it must still be told it is too large, not
    // that no count was typed.
    QTest::newRow("times a huge number") << "99999999999999999999999"
                                         << "times" << PadStep{Kind::warn, "Type 99 or fewer."};
  }
  void padKeys() {
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(PadStep, step);
    QCOMPARE(padStep(box, key), step);
  }
};

QTEST_APPLESS_MAIN(TestKeyedInput)
#include "tst_keyed_input.moc"
