// The refund window's figures and words: the sale-wide discount shared out
// over what comes back, quantities, how a sale was paid, the refund limit's
// sentence and the "How many come back?" keypad.
#include <QTest>

#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/format/money.h"

namespace {

// Only the two totals are set, since the refunds expected below follow from their ratio, total
// over subtotal.
SaleRecord saleOf(std::int64_t subtotal, std::int64_t total) {
  SaleRecord sale;
  sale.subtotalPence = subtotal;
  sale.totalPence = total;
  return sale;
}

PaymentRecord paid(PaymentMethod method) {
  PaymentRecord payment;
  payment.method = method;
  return payment;
}

}  // namespace

// Qt Test calls each slot ending in _data first, then runs the slot of the same name once per row.
// QFETCH finds a column by its name, so the names and types in both slots must match.
class TestRefundFigures : public QObject {
  Q_OBJECT

 private slots:
  // The currency outlives a single test, so it is reset before every test function and every data
  // row.
  void init() { resetCurrencyForTests(); }

  void theSaleDiscountIsSharedOut_data() {
    // Rows wrap their numbers in qint64 because QTest checks each value's type against its column,
    // and a plain 500 is an int.
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<qint64>("subtotal");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<qint64>("back");
    // 500 × 900 / 1000 = 450.
    QTest::newRow("10% off a £5 line") << qint64(500) << qint64(1000) << qint64(900) << true << qint64(450);
    QTest::newRow("no sale") << qint64(500) << qint64(0) << qint64(0) << false << qint64(500);
    // Nothing can be divided by a subtotal of 0, so the 500 comes back unchanged although the
    // total is 0 too.
    QTest::newRow("zero subtotal") << qint64(500) << qint64(0) << qint64(0) << true << qint64(500);
    // 333 × 2 / 3 = 222; 1 × 1 / 2 = 0.5 rounds away from zero.
    QTest::newRow("a third off") << qint64(333) << qint64(3) << qint64(2) << true << qint64(222);
    QTest::newRow("half a penny up") << qint64(1) << qint64(2) << qint64(1) << true << qint64(1);
    // -0.5 goes to -1, mirroring the row above; rounding halves upwards would give 0.
    QTest::newRow("half a penny down, negative") << qint64(-1) << qint64(2) << qint64(1) << true << qint64(-1);
  }
  void theSaleDiscountIsSharedOut() {
    QFETCH(qint64, pence);
    QFETCH(qint64, subtotal);
    QFETCH(qint64, total);
    QFETCH(bool, withSale);
    QFETCH(qint64, back);
    const std::optional<SaleRecord> sale = withSale ? std::optional<SaleRecord>(saleOf(subtotal, total)) : std::nullopt;
    QCOMPARE(afterSaleDiscount(pence, sale), back);
  }

  void quantitiesAndWords() {
    // Quantities are in thousandths: 2500 is cut to 2 whole units when counted, not rounded to 3,
    // and keeps three decimals when weighed.
    QCOMPARE(refundQuantityText(2500, false), QStringLiteral("2"));
    QCOMPARE(refundQuantityText(2500, true), QStringLiteral("2.500"));
    QCOMPARE(itemCountText(1), QStringLiteral("1 item"));
    QCOMPARE(itemCountText(3), QStringLiteral("3 items"));
    // The limit comes first, then the sale's age, and each number picks its own "day" or "days".
    QCOMPARE(refundLimitMessage(1, 3),
             QStringLiteral("Your shop refunds sales up to 1 day old. This sale is 3 days old."));
    QCOMPARE(refundLimitMessage(30, 1),
             QStringLiteral("Your shop refunds sales up to 30 days old. This sale is 1 day old."));
  }

  void eachWayOfPayingOnceInOrder() {
    SaleRecord sale;
    sale.payments = {paid(PaymentMethod::cash), paid(PaymentMethod::card), paid(PaymentMethod::card)};
    QCOMPARE(paidWith(sale, QStringLiteral("Voucher")), QStringLiteral("Cash + Card"));
    // The order is that of first use, and the voucher goes by the name passed in.
    sale.payments = {paid(PaymentMethod::voucher), paid(PaymentMethod::cash), paid(PaymentMethod::voucher)};
    QCOMPARE(paidWith(sale, QStringLiteral("Gift card")), QStringLiteral("Gift card + Cash"));
    QCOMPARE(paidWith(SaleRecord{}, QStringLiteral("Voucher")), QString());
  }

  void aMethodThisTillDoesNotKnowIsShownByItsStoredName() {
    SaleRecord sale;
    PaymentRecord newer = paid(PaymentMethod::cash);
    // The method still says cash, but the stored name wins, so the real cash payment is listed
    // separately.
    newer.unknownMethod = QStringLiteral("mobile_wallet");
    sale.payments = {newer, paid(PaymentMethod::cash)};
    QCOMPARE(paidWith(sale, QStringLiteral("Voucher")), QStringLiteral("mobile_wallet + Cash"));
  }

  void theCountKeypad_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("most");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("over");
    QTest::newRow("leading zeros dropped") << 0 << 9 << QStringList{"0", "0", "5"} << 5 << false;
    // 1 fits, then 12 passes 3: the pad shows the most allowed and reports over.
    QTest::newRow("more than may come back") << 0 << 3 << QStringList{"1", "2"} << 3 << true;
    // 12345 would pass 9999, yet over stays false because the 5 never enters the count.
    QTest::newRow("a fifth digit is ignored") << 0 << 9999 << QStringList{"1", "2", "3", "4", "5"} << 1234 << false;
    // "del" takes the 2 away, so 4 stands alone instead of making 24.
    QTest::newRow("starts from the count") << 2 << 5 << QStringList{"del", "4"} << 4 << false;
    QTest::newRow("cleared") << 2 << 5 << QStringList{"C"} << 0 << false;
    QTest::newRow("other keys ignored") << 0 << 5 << QStringList{"x", ".", "3"} << 3 << false;
  }
  void theCountKeypad() {
    QFETCH(int, current);
    QFETCH(int, most);
    QFETCH(QStringList, keys);
    QFETCH(int, shown);
    QFETCH(bool, over);
    RefundCountPad pad(current, most);
    for (const QString& key : keys) pad.key(key);
    QCOMPARE(pad.shown(), shown);
    QCOMPARE(pad.over(), over);
  }
};

QTEST_GUILESS_MAIN(TestRefundFigures)
#include "tst_refund_figures.moc"
