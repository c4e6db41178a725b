// Keying on the amount keypad: how keys build the text for each kind, the
// value it stands for, the ranges, what the box shows and the sentence for
// money over the most.
#include <QtTest>

#include "features/sale_screen/domain/actions/amount_keying.h"

// Checks the amount keypad's rules by replaying key presses as plain text, with no keypad on
// screen. Each row names a kind, a unit and the keys; keyAll turns the keys into text, and the
// shown words, the value and the range are then worked out from that same text. The optional value
// is a test column, which is why its type is declared to Qt here.
Q_DECLARE_METATYPE(std::optional<std::int64_t>)

namespace {

// Starts from empty text and feeds each result into the next key, so a refused key shows up as
// text that did not change.
QString keyAll(AmountKind kind, SaleUnit unit, const QStringList& keys) {
  QString keyed;
  for (const QString& key : keys) keyed = amountAfterKey(kind, unit, keyed, key);
  return keyed;
}

}  // namespace

class TstAmountKeying : public QObject {
  Q_OBJECT

 private slots:
  void keysBuildTheAmount_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<std::optional<std::int64_t>>("value");
    QTest::addColumn<bool>("inRange");
    // Kinds and units travel as int because the enums are not declared as metatypes here; the test
    // casts them back.
    const int money = int(AmountKind::money);
    const int weight = int(AmountKind::weight);
    const int each = int(SaleUnit::each);
    const int kg = int(SaleUnit::kg);
    QTest::newRow("money, implied decimals")
        << money << each << QStringList{"2", "5", "0"} << QStringLiteral("\u00a32.50")
        << std::optional<std::int64_t>(250) << true;
    // The point is ignored for money: 1, point, 5 leaves 15, which is 15 pence.
    QTest::newRow("money has no point") << money << each << QStringList{"1", ".", "5"} << QStringLiteral("\u00a30.15")
                                        << std::optional<std::int64_t>(15) << true;
    // The eighth 9 is refused, leaving 9,999,999 pence. That can be keyed but is still out of
    // range.
    QTest::newRow("money, seven keys at most")
        << money << each << QStringList{"9", "9", "9", "9", "9", "9", "9", "9"} << QStringLiteral("\u00a399,999.99")
        << std::optional<std::int64_t>(9'999'999) << false;
    // The box shows zero, yet there is no value, unlike a keyed 0 in the percent row below.
    QTest::newRow("nothing keyed") << money << each << QStringList{} << QStringLiteral("\u00a30.00")
                                   << std::optional<std::int64_t>() << false;
    QTest::newRow("leading noughts dropped") << int(AmountKind::number) << each << QStringList{"0", "0", "3"}
                                             << QStringLiteral("3") << std::optional<std::int64_t>(3) << true;
    QTest::newRow("count over 999") << int(AmountKind::number) << each << QStringList{"1", "0", "0", "0"}
                                    << QStringLiteral("1000") << std::optional<std::int64_t>(1000) << false;
    QTest::newRow("percent nought is allowed") << int(AmountKind::percent) << each << QStringList{"0"}
                                               << QStringLiteral("0%") << std::optional<std::int64_t>(0) << true;
    QTest::newRow("percent over 100") << int(AmountKind::percent) << each << QStringList{"1", "0", "1"}
                                      << QStringLiteral("101%") << std::optional<std::int64_t>(101) << false;
    // The fourth decimal is refused, so 1.2507 stays at 1.250 and gives 1250 thousandths.
    QTest::newRow("kilograms to three places")
        << weight << kg << QStringList{"1", ".", "2", "5", "0", "7"} << QStringLiteral("1.250 kg")
        << std::optional<std::int64_t>(1250) << true;
    QTest::newRow("a point first") << weight << kg << QStringList{".", "5"} << QStringLiteral("0.5 kg")
                                   << std::optional<std::int64_t>(500) << true;
    // The point is dropped, making 25. A weight counts in thousandths of the unit on show, so 25 g
    // gives 25,000, not 25.
    QTest::newRow("grams are whole") << weight << int(SaleUnit::g) << QStringList{"2", ".", "5"}
                                     << QStringLiteral("25 g") << std::optional<std::int64_t>(25'000) << true;
  }
  void keysBuildTheAmount() {
    QFETCH(int, kind);
    QFETCH(int, unit);
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    QFETCH(std::optional<std::int64_t>, value);
    QFETCH(bool, inRange);
    const QString keyed = keyAll(AmountKind(kind), SaleUnit(unit), keys);
    QCOMPARE(amountShown(AmountKind(kind), SaleUnit(unit), keyed), shown);
    QCOMPARE(amountValue(AmountKind(kind), keyed), value);
    // The range is asked only when there is a value, so empty text counts as out of range without
    // reading an empty optional.
    QCOMPARE(value.has_value() && amountInRange(AmountKind(kind), *value), inRange);
  }

  // The limit is tested from both sides: 1,000,000 pence is one penny over, 999,999 is the most. A
  // count of 5000 is over its range too but gets no sentence.
  void moneyOverTheMostSaysSo() {
    QCOMPARE(amountProblem(AmountKind::money, 1'000'000),
             std::optional<QString>(QStringLiteral("The most you can key is \u00a39,999.99.")));
    QCOMPARE(amountProblem(AmountKind::money, 999'999), std::nullopt);
    QCOMPARE(amountProblem(AmountKind::number, 5000), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TstAmountKeying)
#include "tst_amount_keying.moc"
