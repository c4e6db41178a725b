// The amount keypad: what each kind of amount takes, shows and answers.
#include <QTest>

#include "features/sale_ops/presentation/payment/amount_entry.h"

// Feeds keys straight into an AmountEntry, with no window, and checks the three answers it gives
// while open: the text shown, the value and whether it may be confirmed. One table covers the
// amount kinds and ends each row by confirming. The other two tests cover the warning at large
// sums and closing without an answer.
class TestAmountEntry : public QObject {
  Q_OBJECT

 private slots:
  void keying_data() {
    QTest::addColumn<AmountKind>("kind");
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::addColumn<bool>("valid");
    // QTest matches a streamed cell to its column by exact type, so the empty and filled values
    // are both built as std::optional<qint64>.
    const auto none = std::optional<qint64>();
    const auto v = [](qint64 n) { return std::optional<qint64>(n); };
    QTest::newRow("money") << AmountKind::money << SaleUnit::each << QStringList{"1", "2", "3"} << "£1.23" << v(123)
                           << true;
    QTest::newRow("money, nothing keyed")
        << AmountKind::money << SaleUnit::each << QStringList{} << "£0.00" << none << false;
    // The eight digits make 10000000 pence. An amount over the limit is still shown and reported
    // as a value; it just cannot be confirmed.
    QTest::newRow("money over the most") << AmountKind::money << SaleUnit::each
                                         << QStringList{"1", "0", "0", "0", "0", "0", "0", "0"} << "£100000.00"
                                         << v(10000000) << false;
    QTest::newRow("percent 0") << AmountKind::percent << SaleUnit::each << QStringList{"0"} << "0%" << v(0) << true;
    QTest::newRow("percent over 100") << AmountKind::percent << SaleUnit::each << QStringList{"1", "0", "1"} << "101%"
                                      << v(101) << false;
    // Zero is refused as a count, although the row above accepts it as a percentage.
    QTest::newRow("count 0") << AmountKind::number << SaleUnit::each << QStringList{"0"} << "0" << v(0) << false;
    QTest::newRow("count takes no point")
        << AmountKind::number << SaleUnit::each << QStringList{"1", ".", "2"} << "12" << v(12) << true;
    // The 8 is dropped, leaving 1234567. That is still refused, so the cap on length and the range
    // for confirming are separate rules.
    QTest::newRow("eighth character ignored")
        << AmountKind::number << SaleUnit::each << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "1234567"
        << v(1234567) << false;
    // The value is in thousandths of a kilogram: 1.250 kg gives 1250. The 9 is dropped, not
    // rounded in.
    QTest::newRow("weight, fourth decimal ignored")
        << AmountKind::weight << SaleUnit::kg << QStringList{"1", ".", "2", "5", "0", "9"} << "1.250 kg" << v(1250)
        << true;
  }
  void keying() {
    QFETCH(AmountKind, kind);
    QFETCH(SaleUnit, unit);
    QFETCH(QStringList, keys);
    QFETCH(QString, display);
    QFETCH(std::optional<qint64>, value);
    QFETCH(bool, valid);
    AmountEntry entry({.title = QStringLiteral("Enter price"),
                       .subtitle = {},
                       .kind = kind,
                       .confirmLabel = QStringLiteral("Add to sale"),
                       .unit = unit,
                       .clearKey = true});
    for (const QString& key : keys) entry.key(key);
    QCOMPARE(entry.display(), display);
    QCOMPARE(entry.value(), value);
    QCOMPARE(entry.canConfirm(), valid);
    // Called on refused amounts too: confirm must then leave the entry open, which is why isClosed
    // is compared with valid.
    entry.confirm();
    QCOMPARE(entry.isClosed(), valid);
    if (valid) QCOMPARE(entry.result(), value);
  }

  void mostMoneyIsTold() {
    AmountEntry entry({.kind = AmountKind::money});
    // Seven nines are 9999999 pence and bring up the warning. Taking one digit off leaves 999999
    // pence, and the warning must go with it.
    for (const char* key : {"9", "9", "9", "9", "9", "9", "9"}) entry.key(QString::fromLatin1(key));
    QVERIFY(!entry.warning().isEmpty());
    entry.backspace();
    QCOMPARE(entry.value(), std::optional<qint64>(999999));
    QVERIFY(entry.warning().isEmpty());
    QVERIFY(entry.canConfirm());
  }

  void closingAnswersNothing() {
    AmountEntry entry({.kind = AmountKind::number});
    entry.key(QStringLiteral("4"));
    // A digit is keyed first, to show that dismissing discards it: the entry closes with no
    // result, where confirming would have left one.
    entry.dismiss();
    QVERIFY(entry.isClosed());
    QVERIFY(!entry.result());
  }
};

QTEST_GUILESS_MAIN(TestAmountEntry)
#include "tst_amount_entry.moc"
