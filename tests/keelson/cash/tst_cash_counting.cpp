// How the shop counts its drawer: the currency's notes and coins unless the
// organisation chose some, and blind counting unless it is switched off.
#include <QTest>

#include "keelson/cash/cash_counting.h"
#include "keelson/format/money.h"

namespace {
// The JSON literal of a text column holding `text`.
QByteArray quoted(const char* text) { return QByteArray::fromStdString(TableRow(text).dump()); }
}  // namespace

// Each data row feeds one column of the row to CashCounting::fromRow and leaves the others out, so
// the tests also show that a missing column does no harm.
class TestCashCounting : public QObject {
  Q_OBJECT
 private slots:
  void withoutARowEveryDenominationIsCountedBlind() {
    // EUR here and GBP below: the fallback follows the currency passed in.
    QCOMPARE(CashCounting::fromRow(std::nullopt, "EUR"), CashCounting::standard("EUR"));
    const CashCounting standard = CashCounting::standard("GBP");
    QVERIFY(standard.blindClosing);
    QCOMPARE(standard.denominations, denominationsFor("GBP"));
  }

  void chosenDenominationsAreRead_data() {
    QTest::addColumn<QByteArray>("value");  // the cash_denominations column as JSON
    QTest::addColumn<QList<qint64>>("expected");
    const QList<qint64> all = denominationsFor("GBP");
    // The order in the column does not matter; the result runs from the largest value to the
    // smallest.
    QTest::newRow("chosen, out of order") << quoted("[200, 5000, 1000]") << QList<qint64>{5000, 1000, 200};
    // Fractions are cut off, not rounded: 500.7 becomes 500, not 501.
    QTest::newRow("reals made whole") << quoted("[2000.0, 500.7]") << QList<qint64>{2000, 500};
    QTest::newRow("not JSON") << quoted("5000,2000") << all;
    // Numbers written as text are not converted, so nothing usable is left and the full list
    // applies.
    QTest::newRow("not numbers") << quoted(R"(["5000"])") << all;
    QTest::newRow("empty text") << quoted("") << all;
    QTest::newRow("null") << QByteArray("null") << all;
    // An empty choice, like one with only unknown amounts such as 3, falls back to the full list,
    // so there is still something to count.
    QTest::newRow("none chosen") << quoted("[]") << all;
    QTest::newRow("only amounts the currency lacks") << quoted("[3]") << all;
  }
  void chosenDenominationsAreRead() {
    QFETCH(QByteArray, value);
    QFETCH(QList<qint64>, expected);
    // The column holds JSON as text inside the row's own JSON, which is why the rows wrap their
    // lists with quoted().
    const TableRow row{{"cash_denominations", TableRow::parse(value.constData())}};
    QCOMPARE(CashCounting::fromRow(row, "GBP").denominations, expected);
  }

  void blindClosingIsOnUnlessSwitchedOff_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("blind");
    // Null means that the shop made no choice, and blind counting stays on; of these values only 0
    // switches it off.
    QTest::newRow("null") << QByteArray("null") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
  }
  void blindClosingIsOnUnlessSwitchedOff() {
    QFETCH(QByteArray, value);
    QFETCH(bool, blind);
    const TableRow row{{"blind_closing", TableRow::parse(value.constData())}};
    QCOMPARE(CashCounting::fromRow(row, "GBP").blindClosing, blind);
  }
};

QTEST_GUILESS_MAIN(TestCashCounting)
#include "tst_cash_counting.moc"
