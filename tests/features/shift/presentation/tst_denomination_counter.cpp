// The counting control's rules: the fields each currency counts, notes and
// coins, amounts keyed into the selected field, the pieces and the "Check
// amount" warning, moving between fields, and the count it hands on.
#include <QSignalSpy>
#include <QTest>

#include "features/shift/domain/counted_cash.h"
#include "features/shift/presentation/denomination_counter.h"
#include "keelson/format/money.h"

namespace {
// Keeps the order of the fields, so comparing the result with an expected list checks the order
// shown as well as the denominations. The value is read back as a double, the way the maps are
// consumed here, then cast to whole pence.
QList<qint64> pencesOf(const QVariantList& fields) {
  QList<qint64> pences;
  for (const QVariant& field : fields) pences.append(static_cast<qint64>(field.toMap().value("pence").toDouble()));
  return pences;
}

// Looks through the notes first, then the coins, and returns the first field of that value. A
// denomination the counter does not hold gives an empty map, whose lookups read as empty strings.
QVariantMap fieldOf(const DenominationCounter& counter, qint64 pence) {
  for (const QVariant& field : counter.notes() + counter.coins()) {
    if (static_cast<qint64>(field.toMap().value("pence").toDouble()) == pence) return field.toMap();
  }
  return {};
}

// Sends one key call per character to whichever field is selected, on top of the digits already
// there. Digits carry implied decimals, so "700" stands for £7.00 and not for 700 pieces.
void keyIn(DenominationCounter& counter, const QString& digits) {
  for (const QChar digit : digits) counter.key(QString(digit));
}
}  // namespace

class TestDenominationCounter : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test and after each data row. useCurrency changes a setting shared by the
  // whole process, so without this reset the tests that expect pounds would depend on which row
  // ran before them.
  void cleanup() { resetCurrencyForTests(); }

  // Denominations are in the currency's smallest unit, largest first. Whether a value is a note or
  // a coin depends on the currency and not on its size: 500 is a note in GBP and a coin in INR,
  // and 100 is a coin in GBP but a note in USD.
  void eachCurrencyCountsItsNotesAndCoins_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<qint64>>("notes");
    QTest::addColumn<QList<qint64>>("coins");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("GBP") << "GBP" << QList<qint64>{5000, 2000, 1000, 500}
                         << QList<qint64>{200, 100, 50, 20, 10, 5, 2, 1} << "£50"
                         << "1p";
    QTest::newRow("EUR") << "EUR" << QList<qint64>{50000, 20000, 10000, 5000, 2000, 1000, 500}
                         << QList<qint64>{200, 100, 50, 20, 10, 5, 2, 1} << "€500"
                         << "1c";
    QTest::newRow("USD") << "USD" << QList<qint64>{10000, 5000, 2000, 1000, 500, 200, 100}
                         << QList<qint64>{50, 25, 10, 5, 1} << "$100"
                         << "1¢";
    // The smallest coin here is 50, labelled as a decimal part of a rupee, where the GBP, EUR and
    // USD rows label theirs in pence or cents.
    QTest::newRow("INR") << "INR" << QList<qint64>{50000, 20000, 10000, 5000, 2000, 1000}
                         << QList<qint64>{500, 200, 100, 50} << "₹500"
                         << "₹0.50";
    QTest::newRow("LKR") << "LKR" << QList<qint64>{500000, 100000, 50000, 20000, 10000, 5000, 2000}
                         << QList<qint64>{1000, 500, 200, 100} << "Rs 5000"
                         << "Rs 1";
  }
  void eachCurrencyCountsItsNotesAndCoins() {
    QFETCH(QString, code);
    QFETCH(QList<qint64>, notes);
    QFETCH(QList<qint64>, coins);
    QFETCH(QString, firstLabel);
    QFETCH(QString, lastLabel);
    useCurrency(code);
    DenominationCounter counter(denominationsFor(code), code, "denom");
    QCOMPARE(pencesOf(counter.notes()), notes);
    QCOMPARE(pencesOf(counter.coins()), coins);
    QCOMPARE(counter.notes().first().toMap().value("label").toString(), firstLabel);
    QCOMPARE(counter.coins().last().toMap().value("label").toString(), lastLabel);
    // The key is the prefix given to the counter, a dash and the value in the smallest unit, so
    // the GBP row expects "denom-5000".
    QCOMPARE(counter.notes().first().toMap().value("key").toString(), "denom-" + QString::number(notes.first()));

    // A whole number of every denomination, the largest and the smallest.
    keyIn(counter, QString::number(notes.first() * 3));
    // The index runs over notes and coins as one list, so the last position is the smallest coin.
    counter.select(counter.denominations().size() - 1);
    keyIn(counter, QString::number(coins.last() * 7));
    const CountedCash count = counter.count();
    QCOMPARE(count.totalPence, notes.first() * 3 + coins.last() * 7);
    // The counts map a denomination to its pieces and hold just the two fields that were filled.
    // For GBP that is 5000 to 3 and 1 to 7, with a total of 15007.
    QCOMPARE(count.counts, (CashCount{{notes.first(), 3}, {coins.last(), 7}}));
    QVERIFY(count.complete);
    QCOMPARE(fieldOf(counter, notes.first()).value("pieces").toString(), "× 3");
  }

  // An untouched counter is a valid count of nothing, not an unfinished one. The open-till screen
  // depends on this: its main button is enabled on an empty float, and the reason is asked for
  // afterwards.
  void anEmptyCountIsCompleteAtZero() {
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom");
    QCOMPARE(counter.count(), (CountedCash{0, {}, true}));
    QCOMPARE(counter.totalText(), "£0.00");
  }

  void aWrongAmountWarnsOnlyOnceTheFieldIsLeft() {
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom");
    counter.select(3);  // £5
    keyIn(counter, "700");
    // An amount that does not divide still goes into the total, but it clears the complete flag
    // and gets no entry in the counts: £7.00 is not a whole number of £5 notes.
    QCOMPARE(counter.count().totalPence, 700);
    QVERIFY(!counter.count().complete);
    QVERIFY(!counter.count().counts.contains(500));
    QVERIFY2(!counter.showsProblem(500), "no warning while the amount is still being keyed");
    QCOMPARE(fieldOf(counter, 500).value("pieces").toString(), "");

    counter.settle();  // a tap outside
    QVERIFY(counter.showsProblem(500));
    QCOMPARE(fieldOf(counter, 500).value("problemKey").toString(), "denom-problem-500");
    QCOMPARE(fieldOf(counter, 500).value("amount").toString(), "£7.00");

    counter.select(3);  // keying again hides the warning until the field is left
    // Three backspaces, one for each digit of 700, leave the field empty before 1000 goes in. The
    // new amount is £10.00, which is two £5 notes.
    counter.backspace();
    counter.backspace();
    counter.backspace();
    keyIn(counter, "1000");
    // Moving on leaves the £5 field just as settle does, so this is the moment a warning would
    // appear if the amount were still wrong.
    counter.next();
    QVERIFY(!counter.showsProblem(500));
    QVERIFY(counter.count().complete);
    QCOMPARE(counter.count().counts.value(500), 2);
  }

  // The edits column is the number of counted signals expected. Keys that find nothing to change
  // on an empty field must not signal, so listeners are not told of edits that did not happen.
  void editsOfTheSelectedField_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("edits");
    // The "00" key arrives as one call carrying two digits, so three calls build 4000 and signal
    // three times.
    QTest::newRow("digits with implied decimals") << QStringList{"4", "0", "00"} << "40.00" << 3;
    // The ninth digit is dropped and the text stays the same, yet the call still counts as an
    // edit, hence 2.
    QTest::newRow("more than eight digits keeps the first eight") << QStringList{"12345678", "9"} << "123456.78" << 2;
    QTest::newRow("backspace drops the last digit") << QStringList{"2", "5", "del"} << "0.02" << 3;
    QTest::newRow("backspace on an empty field does nothing") << QStringList{"del"} << "" << 0;
    QTest::newRow("clear empties the field") << QStringList{"9", "clear"} << "" << 2;
    QTest::newRow("clear on an empty field does nothing") << QStringList{"clear"} << "" << 0;
    QTest::newRow("a key that is not a digit does nothing") << QStringList{"."} << "" << 0;
  }
  void editsOfTheSelectedField() {
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(int, edits);
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom");
    QSignalSpy counted(&counter, &DenominationCounter::counted);
    for (const QString& key : keys) {
      if (key == "del")
        counter.backspace();
      else if (key == "clear")
        counter.clear();
      else
        counter.key(key);
    }
    // The keys went to the first field, the £50 one, because nothing else was selected.
    QCOMPARE(counter.amountText(5000), text);
    QCOMPARE(counted.count(), edits);
  }

  // A single one-penny denomination makes the pieces equal to the pence, so eight nines push both
  // the total and the piece count to the largest value the eight-digit limit allows.
  void theLargestKeyedAmountIsCounted() {
    DenominationCounter counter({1}, "GBP", "denom");
    keyIn(counter, "99999999");
    QCOMPARE(counter.count().totalPence, 99'999'999);
    QCOMPARE(counter.count().counts.value(1), 99'999'999);
  }

  // GBP has four notes and eight coins, so the positions run from 0 to 11, and the two "stays"
  // rows sit at either end.
  void keysMoveTheSelectionWithoutWrapping_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("selected");
    QTest::newRow("tab") << 0 << int(Qt::Key_Tab) << 0 << 1;
    QTest::newRow("enter") << 0 << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("pad enter") << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("right") << 2 << int(Qt::Key_Right) << 0 << 3;
    // Qt reports Shift with Tab as Key_Backtab, so the way back needs its own key code and cannot
    // be told from Key_Tab plus a modifier alone.
    QTest::newRow("shift tab") << 2 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("left") << 2 << int(Qt::Key_Left) << 0 << 1;
    QTest::newRow("tab on the last stays") << 11 << int(Qt::Key_Tab) << 0 << 11;
    QTest::newRow("shift tab on the first stays") << 0 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0;
  }
  void keysMoveTheSelectionWithoutWrapping() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, selected);
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom");
    counter.select(start);
    // The return value says that the key was taken. It must be true even at either end, where the
    // selection stays put.
    QVERIFY(counter.keyPressed(key, modifiers, QString()));
    QCOMPARE(counter.selected(), selected);
  }

  // Five digits make 40000, shown as 400.00, and the backspace leaves 4000. A letter or Escape
  // returns false, which leaves the key for the caller to handle.
  void keyboardDigitsAndBackspaceEditAndOtherKeysPassOn() {
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom");
    QVERIFY(counter.keyPressed(Qt::Key_4, 0, "4"));
    QVERIFY(counter.keyPressed(Qt::Key_0, 0, "0"));
    QVERIFY(counter.keyPressed(Qt::Key_0, 0, "0"));
    QVERIFY(counter.keyPressed(Qt::Key_0, 0, "0"));
    QVERIFY(counter.keyPressed(Qt::Key_0, 0, "0"));
    QCOMPARE(counter.amountText(5000), "400.00");
    QVERIFY(counter.keyPressed(Qt::Key_Backspace, 0, QString()));
    QCOMPARE(counter.amountText(5000), "40.00");
    QVERIFY(!counter.keyPressed(Qt::Key_A, 0, "a"));
    QVERIFY(!counter.keyPressed(Qt::Key_Escape, 0, QString()));
  }

  void startingAmountsAreKeyedAsWholeUnitsOrWithPence() {
    // The starting map goes from denomination to amount in pence, not to pieces. Whole pounds are
    // filled in without decimals (4000 becomes "40"), others with them (1250 becomes "12.50"), and
    // a zero leaves the field empty and out of the counts. The total is 4000 + 1250 = 5250.
    DenominationCounter counter(denominationsFor("GBP"), "GBP", "denom", {{2000, 4000}, {50, 1250}, {10, 0}});
    QCOMPARE(counter.amountText(2000), "40");
    QCOMPARE(counter.amountText(50), "12.50");
    QCOMPARE(counter.amountText(10), "");
    QCOMPARE(counter.count().totalPence, 5250);
    QCOMPARE(counter.count().counts, (CashCount{{2000, 2}, {50, 25}}));
  }

  void aShopCountingOnlyNotesSeesOneGroup() {
    DenominationCounter counter({5000, 2000}, "GBP", "x-denom");
    QCOMPARE(counter.notes().size(), 2);
    QVERIFY(counter.coins().isEmpty());
  }

  // Steps count from zero, and the expected fill is (step + 1) / steps held between 0 and 1: step
  // 0 of 2 gives 0.5, step 5 of 2 would give 3 and is held at 1. With no steps the answer is 0, so
  // there must be no division by zero.
  void theProgressBarFillsByStep_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("fill");
    QTest::newRow("first of two") << 0 << 2 << 0.5;
    QTest::newRow("last") << 1 << 2 << 1.0;
    QTest::newRow("past the end") << 5 << 2 << 1.0;
    QTest::newRow("no steps") << 0 << 0 << 0.0;
    QTest::newRow("before the start") << -3 << 2 << 0.0;
  }
  void theProgressBarFillsByStep() {
    QFETCH(int, step);
    QFETCH(int, steps);
    QFETCH(double, fill);
    QCOMPARE(countProgressFill(step, steps), fill);
  }
};

QTEST_GUILESS_MAIN(TestDenominationCounter)
#include "tst_denomination_counter.moc"
