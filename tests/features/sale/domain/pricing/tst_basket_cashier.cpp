// Cashier price changes: lowering and raising lines, splitting units off at
// another price, pricing units one by one and joining units put back at the
// normal price; refusals return the very same basket.
#include <QTest>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"

using namespace fixtures;
using Prices = QList<std::int64_t>;

namespace {
BasketPtr fiveAt100() { return basketOf({product("A", 100)})->setQuantity("l1", 5); }

// The counter sits behind a shared pointer because a std::function can be copied: all copies count
// on together, so no id comes twice. Each call of ids() starts again at n1.
std::function<QString()> ids() {
  auto next = std::make_shared<int>(0);
  return [next] { return QStringLiteral("n%1").arg(++*next); };
}
}  // namespace

// Expected texts give a line's id, units x unit price, then dlp for a price on the whole line, dp
// for a lowered price per unit, lp for the normal unit price kept on a raised line, by for the
// approver, and "m:0" for a promotion with its saving.
class TestBasketCashier : public QObject {
  Q_OBJECT
 private slots:
  void reduceLine_data() {
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("each");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("lines");
    QTest::newRow("two of five split off for 150") << 5 << false << 150LL << 2 << "l1 3x100; x* 2x100 dlp=150 by=sam";
    // With each set the price counts per unit, 2 × 80 = 160 for the split line; the row above
    // takes 150 as the total for both units.
    QTest::newRow("each price on part of a line") << 5 << true << 80LL << 2 << "l1 3x100; x* 2x100 dlp=160 by=sam";
    // Nine units asked of a line of three mean the whole line, so nothing splits and the id x goes
    // unused.
    QTest::newRow("the whole line for less") << 3 << false << 250LL << 9 << "l1* 3x100 dlp=250 by=sam";
    // A raise is kept as a new unit price, so it must come out in whole pence: 360 ÷ 3 = 120 does,
    // while 400 ÷ 3 in the next row does not.
    QTest::newRow("a raise that divides evenly") << 3 << false << 360LL << 3 << "l1* 3x120 lp=100 by=sam";
    QTest::newRow("a raise that does not divide is refused") << 3 << false << 400LL << 3 << "l1* 3x100";
    QTest::newRow("raising part of a line") << 3 << true << 130LL << 1 << "l1 2x100; x* 1x130 lp=100 by=sam";
    QTest::newRow("the normal price changes nothing") << 3 << true << 100LL << 2 << "l1* 3x100";
    QTest::newRow("no price is refused") << 3 << true << 0LL << 2 << "l1* 3x100";
  }
  void reduceLine() {
    QFETCH(int, quantity);
    QFETCH(bool, each);
    QFETCH(qint64, pence);
    QFETCH(int, units);
    const auto basket = basketOf({product("A", 100)})->setQuantity("l1", quantity);
    const auto changed = basket->reduceLine("l1", QString("sam"), each, "x", pence, units);
    QTEST(describe(changed), "lines");
    // Equal text alone would also pass for a rebuilt copy, so an unchanged result must be the same
    // object as well.
    if (describe(changed) == describe(basket)) QCOMPARE(changed.get(), basket.get());
  }

  void aChangedLineChangesAsAWhole() {
    auto basket = fiveAt100()->reduceLine("l1", QString("sam"), false, "x", 450, 5);
    QCOMPARE(describe(basket), QString("l1* 5x100 dlp=450 by=sam"));
    // The line already carries a change, so the single unit asked for is ignored: all five take
    // the new price, 5 × 80 = 400, and the new approver replaces the old one.
    basket = basket->reduceLine("l1", QString("jo"), true, "x", 80, 1);
    QCOMPARE(describe(basket), QString("l1* 5x100 dlp=400 by=jo"));
    // The normal total on a changed line takes the change away.
    QCOMPARE(describe(basket->reduceLine("l1", QString("jo"), true, "x", 100, 1)), QString("l1* 5x100"));
    QCOMPARE(describe(basket->discountLine("l1")), QString("l1* 5x100"));
    const auto plain = fiveAt100();
    QCOMPARE(plain->discountLine("l1").get(), plain.get());
  }

  void reduceLineLeavesOtherLinesAlone() {
    Product loose = product("W", 1000);
    loose.saleUnit = SaleUnit::kg;
    auto basket = Basket::empty()->add(loose, {.newLineId = "w", .quantityMilli = 500});
    // A weighed line added without a scanned code takes no cashier price, even one below its
    // normal 500.
    QCOMPARE(basket->reduceLine("w", QString("sam"), false, "x", 100, 1).get(), basket.get());
    auto reduced = basketOf({})->add(product("A", 100), {.newLineId = "r", .reduction = LineReduction{"r1", 50}});
    QCOMPARE(reduced->reduceLine("r", QString("sam"), false, "x", 20, 1).get(), reduced.get());
    QCOMPARE(reduced->reduceLine("nope", QString("sam"), false, "x", 20, 1).get(), reduced.get());

    // With a scanned code the weighed line is priced as one pack: 400 replaces its 500, while 600
    // would be a raise and is refused.
    auto pack = Basket::empty()->add(loose, {.newLineId = "p", .quantityMilli = 500, .scannedCode = QString("c")});
    QCOMPARE(describe(pack->reduceLine("p", QString("sam"), true, "x", 400, 1)),
             QString("p* 1x1000 @500 dlp=400 by=sam"));
    QCOMPARE(pack->reduceLine("p", QString("sam"), true, "x", 600, 1).get(), pack.get());
  }

  void withDiscountClampsToTheNormalPrice() {
    BasketLine line = *fiveAt100()->lines[0];
    // A unit price above the normal 100 is no discount, so neither the price nor its approver may
    // stay on the line.
    const auto higher = line.withDiscount(150, std::nullopt, QString("sam"));
    QVERIFY(!higher.discounted());
    QCOMPARE(higher.discountApprovedBy, std::nullopt);
    QCOMPARE(higher.discountPricePence, std::nullopt);
    const auto lower = line.withDiscount(90, std::nullopt, QString("sam"));
    QCOMPARE(lower.manualDiscountPence(), std::int64_t(50));
    QCOMPARE(lower.discountApprovedBy, QString("sam"));
    // A line price above the normal total is no discount at all.
    QCOMPARE(line.withDiscount(std::nullopt, 800, QString("sam")).discountLinePricePence, std::nullopt);
    QCOMPARE(line.withDiscount(std::nullopt, 450, QString("sam")).discountLinePricePence, std::int64_t(450));

    Product loose = product("W", 1000);
    loose.saleUnit = SaleUnit::kg;
    const auto weighed = *Basket::empty()->add(loose, {.newLineId = "w", .quantityMilli = 500})->lines[0];
    // A weighed line does take a raise, as a new price per kilo: 1200 × 0.5 = 600. The old 1000
    // stays as list price, which lets a call with no prices restore 500.
    const auto raised = weighed.withDiscount(1200, std::nullopt, QString("sam"));
    QCOMPARE(raised.unitPricePence, std::int64_t(1200));
    QCOMPARE(raised.listPricePence, std::int64_t(1000));
    QCOMPARE(raised.grossPence(), std::int64_t(600));
    QCOMPARE(raised.withDiscount(std::nullopt, std::nullopt, {}).grossPence(), std::int64_t(500));
  }

  void unitPriceGroupsPutTheBasePriceFirst() {
    // The base price leads although 90 comes first in the input, and the two separate 90s gather
    // into one group. A base price no unit has gets no group, as the next check shows.
    QCOMPARE(unitPriceGroups({90, 100, 90, 110}, 100), (QList<UnitPriceGroup>{{1, 100}, {2, 90}, {1, 110}}));
    QCOMPARE(unitPriceGroups({90, 90}, 100), (QList<UnitPriceGroup>{{2, 90}}));
  }

  void priceUnits_data() {
    QTest::addColumn<Prices>("prices");
    QTest::addColumn<QString>("lines");
    QTest::newRow("one unit lowered") << Prices{100, 100, 80} << "l1* 2x100 m:0; n1 1x100 dp=80 by=lower";
    QTest::newRow("one unit raised") << Prices{120, 100, 100} << "l1* 2x100 m:0; n1 1x120 lp=100 by=higher";
    // With no unit left at the normal price, the 80 group stays on l1 and the 90 goes to a new
    // line. Neither shows m:0, since changed lines take no promotion.
    QTest::newRow("every unit lowered") << Prices{80, 90, 80} << "l1* 2x100 dp=80 by=lower; n1 1x100 dp=90 by=lower";
    QTest::newRow("a wrong number of prices") << Prices{100, 80} << "l1* 3x100 m:0";
    QTest::newRow("a price below a penny") << Prices{100, 0, 100} << "l1* 3x100 m:0";
    QTest::newRow("the same prices") << Prices{100, 100, 100} << "l1* 3x100 m:0";
  }
  void priceUnits() {
    QFETCH(Prices, prices);
    // The deal needs four units and the line has three, so it can only show as an offer saving 0.
    const auto offer = promotion("m", PromotionType::multibuy, {item("A")}, 250, 4);
    const auto basket =
        basketOf({product("A", 100)})->setQuantity("l1", 3)->copyWith({.promotions = QList<Promotion>{offer}});
    const auto priced =
        basket->priceUnits("l1", prices, ids(), {.higherBy = QString("higher"), .lowerBy = QString("lower")});
    QTEST(describe(priced), "lines");
  }

  void unitsBackAtTheNormalPriceJoinAPlainLine() {
    auto basket =
        basketOf({product("A", 100)})->setQuantity("l1", 4)->reduceLine("l1", QString("sam"), true, "x", 80, 2);
    QCOMPARE(describe(basket), QString("l1 2x100; x* 2x100 dlp=160 by=sam"));
    QCOMPARE(basket->lineById("x")->unitPrices(), (QList<std::int64_t>{80, 80}));
    // The unit back at 100 joins l1 and x disappears; the unit at 70 gets a new id rather than
    // keeping x.
    const auto joined = basket->priceUnits("x", {100, 70}, ids(), {.lowerBy = QString("jo")});
    QCOMPARE(describe(joined), QString("l1 3x100; n1* 1x100 dp=70 by=jo"));
    const auto allBack = basket->priceUnits("x", {100, 100}, ids(), {});
    QCOMPARE(describe(allBack), QString("l1* 4x100"));
    // Without joining, x stays as the normal line. The unit still at 80 keeps its first approver,
    // because its price did not change.
    const auto kept = basket->priceUnits("x", {100, 80}, ids(), {.lowerBy = QString("jo"), .join = false});
    QCOMPARE(describe(kept), QString("l1 2x100; x* 1x100; n1 1x100 dp=80 by=sam"));
  }

  void pricesByUnitOnlyForPlainCountedLines() {
    auto basket = basketOf({product("A", 100), product("O", std::nullopt)});
    QVERIFY(basket->pricesByUnit("l1"));
    QVERIFY(!basket->pricesByUnit("l2"));
    QVERIFY(!basket->setWaste("l1", 1, "Damaged", "d")->pricesByUnit("l1"));
    QVERIFY(!basket->voidLine("l1")->pricesByUnit("l1"));
    QVERIFY(!basket->pricesByUnit("nope"));
  }
};

QTEST_GUILESS_MAIN(TestBasketCashier)
#include "tst_basket_cashier.moc"
