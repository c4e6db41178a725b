// Refund lines made from a stored sale: how much of a line's discount goes
// back, a weighed line's fixed total, and a kit refunded with its parts
// sharing the kit's refunded total.
#include <QTest>

#include "keelson/catalogue/kit_share.h"
#include "keelson/receipt/refund_line.h"

namespace {
// Makes a counted line whose total follows from the other figures: 3 at 200 less a discount of 100
// gives 500. The discount is for the whole line, not for each unit. No fixed measure is set, so a
// refund of it works in whole units.
SaleLineRecord saleLine(const QString& id, int quantity, std::int64_t unit, std::int64_t discount = 0) {
  SaleLineRecord line;
  line.id = id;
  line.productId = "p-" + id;
  line.name = "Item " + id;
  line.quantity = quantity;
  line.unitPricePence = unit;
  line.discountPence = discount;
  line.totalPence = unit * quantity - discount;
  line.vatRate = 20;
  line.tracksStock = true;
  return line;
}

// The total is passed in, because quantity stays 1 and the sum in saleLine would charge a whole
// kilogram whatever milli says. Weights are in thousandths, so 250 is a quarter of a kilogram.
SaleLineRecord weighedLine(const QString& id, std::int64_t milli, std::int64_t unit, std::int64_t total) {
  SaleLineRecord line = saleLine(id, 1, unit);
  line.quantityMilli = milli;
  line.saleUnit = SaleUnit::kg;
  line.totalPence = total;
  return line;
}
}  // namespace

class TestRefundLine : public QObject {
  Q_OBJECT
 private slots:
  void partOfASaleLine_data() {
    QTest::addColumn<SaleLineRecord>("line");
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<std::optional<qint64>>("quantityMilli");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("total");
    // A counted line must come back with no measure at all. The typed variable is needed because
    // Qt Test wants a row's values to have exactly the column's type, which a bare nullopt has
    // not.
    const std::optional<qint64> counted;
    // A third of the 100 discount is 33 with the fraction dropped, so 200 - 33 = 167 goes back.
    QTest::newRow("one of three with its share of the discount")
        << saleLine("a", 3, 200, 100) << 1000LL << 1 << counted << 33LL << 167LL;
    QTest::newRow("all three give the whole discount back")
        << saleLine("a", 3, 200, 100) << 3000LL << 3 << counted << 100LL << 500LL;
    // The half unit goes before pricing: 1500 thousandths become 1 unit and 200, not 300.
    QTest::newRow("a part unit is dropped") << saleLine("a", 3, 200) << 1500LL << 1 << counted << 0LL << 200LL;
    // A quarter of 399 is 99.75, which rounds to 100 where a plain whole-number division would
    // give 99.
    QTest::newRow("a quarter of a weighed line")
        << weighedLine("w", 1000, 399, 399) << 250LL << 1 << std::optional<qint64>(250) << 0LL << 100LL;
    // 1.2 kg at 500 is 600, and less the 100 discount it is the 500 passed as the total. Half of
    // the line is therefore 250; taking the 50 of discount off again would give 200.
    SaleLineRecord weighedDiscount = weighedLine("w", 1200, 500, 500);
    weighedDiscount.discountPence = 100;
    QTest::newRow("weighed: the fixed total already holds the discount")
        << weighedDiscount << 600LL << 1 << std::optional<qint64>(600) << 50LL << 250LL;
  }
  void partOfASaleLine() {
    QFETCH(SaleLineRecord, line);
    QFETCH(qint64, milli);
    QFETCH(int, quantity);
    QFETCH(std::optional<qint64>, quantityMilli);
    QFETCH(qint64, discount);
    QFETCH(qint64, total);
    const RefundLine refund = RefundLine::ofSaleLine(line, milli);
    QCOMPARE(refund.saleLineId, line.id);
    QCOMPARE(refund.quantity, quantity);
    QCOMPARE(refund.quantityMilli, quantityMilli);
    QCOMPARE(refund.discountPence, discount);
    QCOMPARE(refund.totalPence(), total);
    // VAT is expected on the total after discount, at the rate saleLine sets. A row with another
    // rate would need its own column.
    QCOMPARE(refund.vatPence(), vatIn(total, 20));
    QCOMPARE(refund.unitPricePence, line.unitPricePence);
    QVERIFY(refund.tracksStock);
    QVERIFY(!refund.isKit && refund.components.empty() && !refund.reason);
  }

  // With no fixed total the price comes from the measure: 1250 x 300 / 1000 = 375, less 25 is 350.
  void measuredTotalWithoutAFixedTotal() {
    RefundLine line;
    line.quantity = 1;
    line.quantityMilli = 1250;
    line.unitPricePence = 300;
    line.discountPence = 25;
    QCOMPARE(line.totalPence(), 350);
    // While a measure is set it decides the price, so changing the count to 4 moves neither the
    // total nor milli().
    QCOMPARE(line.withQuantity(4).totalPence(), 350);
    QCOMPARE(line.withQuantity(4).milli(), 1250);
  }

  void kitRefundSharesItsTotalOverItsParts() {
    SaleRecord sale;
    SaleLineRecord kit = saleLine("kit", 2, 200);
    kit.isKit = true;
    kit.tracksStock = false;
    SaleLineRecord a = saleLine("a", 2, 150);
    a.parentLineId = "kit";
    SaleLineRecord b = saleLine("b", 4, 25);
    b.parentLineId = "kit";
    // The parts have different rates so that the kit's VAT shows where it came from: it must be
    // VAT on part a's 150 alone, not on the kit's whole 200.
    b.vatRate = 0;
    sale.lines = {kit, a, b, saleLine("other", 1, 100)};

    const RefundLine refund = RefundLine::fromSale(sale, kit, 1000);
    QVERIFY(refund.isKit);
    QCOMPARE(refund.quantity, 1);
    QCOMPARE(refund.totalPence(), 200);
    QCOMPARE(refund.components.size(), size_t(2));
    const RefundLine& partA = refund.components[0];
    const RefundLine& partB = refund.components[1];
    QCOMPARE(partA.saleLineId, "a");
    QCOMPARE(partA.milli(), 1000);
    QCOMPARE(partA.quantity, 1);
    QCOMPARE(partB.milli(), 2000);
    QCOMPARE(partB.quantity, 2);
    // The kit's 200 goes 3 to 1, as the parts sold for 300 and 100.
    QCOMPARE(partA.totalPence(), 150);
    QCOMPARE(partB.totalPence(), 50);
    QCOMPARE(refund.vatPence(), vatIn(150, 20));

    // For a line that is not a kit, fromSale must give just what ofSaleLine gives.
    QCOMPARE(RefundLine::fromSale(sale, sale.lines[3], 1000), RefundLine::ofSaleLine(sale.lines[3], 1000));
  }

  // The kit's 100 is split by 99 and 102, about 49.25 and 50.75. Rounding both down would lose a
  // penny, so the test checks the sum and not the split.
  void kitPartsRoundDownAndSharesAddUp() {
    SaleLineRecord kit = saleLine("kit", 3, 100);
    kit.isKit = true;
    SaleLineRecord a = saleLine("a", 3, 33);
    SaleLineRecord b = saleLine("b", 6, 17);
    const RefundLine refund = RefundLine::ofKitLine(kit, {a, b}, 1000);
    QCOMPARE(refund.components[0].milli(), 1000);
    QCOMPARE(refund.components[1].milli(), 2000);
    QCOMPARE(refund.components[0].totalPence() + refund.components[1].totalPence(), refund.totalPence());
  }

  void reasonReachesTheParts() {
    SaleLineRecord kit = saleLine("kit", 1, 100);
    kit.isKit = true;
    const RefundLine refund = RefundLine::ofKitLine(kit, {saleLine("a", 1, 60), saleLine("b", 1, 40)}, 1000)
                                  .withReason("Damaged", QStringLiteral("r1"));
    QCOMPARE(refund.reason, "Damaged");
    QCOMPARE(refund.reasonId, "r1");
    for (const auto& part : refund.components) {
      QCOMPARE(part.reason, "Damaged");
      QCOMPARE(part.reasonId, "r1");
    }
    // A new reason without an id must clear the old id, or "r1" would stay beside a text it does
    // not belong to.
    QCOMPARE(refund.withReason("Wrong size").reasonId, std::nullopt);
  }
};

QTEST_APPLESS_MAIN(TestRefundLine)
#include "tst_refund_line.moc"
