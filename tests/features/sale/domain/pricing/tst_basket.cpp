// The basket and its lines: every figure worked out from a line's fields, and
// the operations that add products and change or void lines, mark waste and
// carry the cashback charge, always returning a new, re-priced basket.
#include <QTest>

#include <stdexcept>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"

using namespace fixtures;

namespace {
// The product's own price equals the charged price, so the line starts with no discount, promotion
// or raise, and each case adds just the field it is about.
BasketLine counted(int quantity, std::int64_t unit) {
  BasketLine line;
  line.id = "l1";
  line.product = product("A", unit);
  line.quantity = quantity;
  line.unitPricePence = unit;
  return line;
}

// Builds on a count line of quantity 1 and adds a weight in thousandths of a kilogram, so the unit
// price becomes a price per kilogram. Without a code the line stands for loose goods, with one for
// a scanned pack. The two follow different discount rules below.
BasketLine weighed(std::int64_t milli, std::int64_t unit, std::optional<QString> code = std::nullopt) {
  BasketLine line = counted(1, unit);
  line.product.saleUnit = SaleUnit::kg;
  line.quantityMilli = milli;
  line.scannedCode = code;
  return line;
}

// The id doubles as the name, and the saving covers one unit. The tier flag is what turns the
// reported discount source from "promotion" into "tier".
LinePromotion saving(const QString& id, std::int64_t pence, bool tier = false) {
  return LinePromotion{id, id, std::nullopt, pence, 1, std::nullopt, tier, std::nullopt};
}

Product weighedProduct(const QString& id, std::int64_t price) {
  Product p = product(id, price);
  p.saleUnit = SaleUnit::kg;
  return p;
}

// Every product built here sits in the "sweets" department, so two of them with different ids
// count together towards a department limit but separately towards their own. An empty limit sets
// none.
Product limited(const QString& id, std::optional<int> perSale, std::optional<int> perDepartment,
                std::optional<QString> departmentName = std::nullopt) {
  Product p = product(id, 100, "sweets");
  p.maxPerSale = perSale;
  p.categoryMaxPerSale = perDepartment;
  p.categoryName = departmentName;
  return p;
}
}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Each test builds its own basket, so order does not matter. Operations return a new
// basket, which is why many checks compare pointers: the same pointer back means the operation
// changed nothing.
class TestBasket : public QObject {
  Q_OBJECT
 private slots:
  // A row's values must have exactly the column's declared type. The expected figures are
  // therefore written with LL, as qint64 is long long while std::int64_t may be plain long.
  void lineFigures_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("manual");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<QString>("source");

    QTest::newRow("plain") << counted(3, 100) << 300LL << 0LL << 0LL << "none";
    // A line price is for the whole line: 300 − 200 leaves a discount of 100, not 100 per unit.
    auto linePrice = counted(3, 100);
    linePrice.discountLinePricePence = 200;
    QTest::newRow("line price") << linePrice << 300LL << 100LL << 100LL << "price";
    // The unit price of 50 would give 300 − 150 = 150 off; the expected 50 shows that the line
    // price of 250 decided.
    auto both = linePrice;
    both.discountLinePricePence = 250;
    both.discountPricePence = 50;
    QTest::newRow("line price wins over unit price") << both << 300LL << 50LL << 50LL << "price";
    auto unitPrice = counted(3, 100);
    unitPrice.discountPricePence = 80;
    QTest::newRow("unit price") << unitPrice << 300LL << 60LL << 60LL << "price";
    // 10 % would take 20. The flat 500 wins, but is cut to the gross of 200 so the total cannot go
    // below zero.
    auto flat = counted(2, 100);
    flat.discountFlatPence = 500;
    flat.discountPercent = 10;
    QTest::newRow("flat pence wins over percent, clamped to gross") << flat << 200LL << 200LL << 200LL << "manual";
    // 10 % of 15 is 1.5, which rounds to 2. The promotion's 5 is not added on top, since a manual
    // discount takes its place.
    auto percent = counted(1, 15);
    percent.discountPercent = 10;
    percent.promotion = saving("p", 5);
    QTest::newRow("percent rounds half away and replaces promotions") << percent << 15LL << 2LL << 2LL << "manual";
    // 80 + 50 = 130 is more than the line is worth, so the discount stops at 100. Promotion
    // savings stay out of the manual figure.
    auto promoted = counted(1, 100);
    promoted.promotion = saving("p", 80);
    promoted.others = {saving("q", 50)};
    QTest::newRow("promotion savings clamp to gross") << promoted << 100LL << 0LL << 100LL << "promotion";
    auto tier = counted(2, 100);
    tier.promotion = saving("tier:A", 40, true);
    QTest::newRow("tier price") << tier << 200LL << 0LL << 40LL << "tier";
    // The offer is attached but saves 0, so the source must read "none" and not "promotion".
    auto offer = counted(2, 100);
    offer.promotion = saving("p", 0);
    QTest::newRow("an offer that saves nothing yet") << offer << 200LL << 0LL << 0LL << "none";
    // Half a kilogram at 1000 is 500. Loose goods have no fixed pack to price, so the line price
    // of 100 is left out of the figures.
    auto loose = weighed(500, 1000);
    loose.discountLinePricePence = 100;
    QTest::newRow("loose weighed line ignores a line price") << loose << 500LL << 0LL << 0LL << "none";
    // The weight works out at 1.51 × 400 = 604, but the printed label of 603 is the gross. The
    // discount is then taken from the label: 603 − 500 = 103.
    auto pack = weighed(1510, 400, QString("2101234005031"));
    pack.labelPricePence = 603;
    pack.discountLinePricePence = 500;
    QTest::newRow("scanned pack honours a line price") << pack << 603LL << 103LL << 103LL << "price";
    // 1.25 × 299 = 373.75 rounds to 374, and the lower price gives 1.25 × 200 = 250, so 124 is
    // taken off.
    auto weighedPrice = weighed(1250, 299);
    weighedPrice.discountPricePence = 200;
    QTest::newRow("weighed line at a lower unit price") << weighedPrice << 374LL << 124LL << 124LL << "price";
    // The saving is worked out as for a plain unit price; the reduction id changes just the source
    // code.
    auto reduced = counted(1, 100);
    reduced.discountPricePence = 70;
    reduced.reductionId = "r1";
    QTest::newRow("reduced label") << reduced << 100LL << 30LL << 30LL << "reduction";
    // A charged price above the list price is no negative discount: the figures stay at 0, yet the
    // source still says that the price was changed.
    auto raised = counted(2, 120);
    raised.listPricePence = 100;
    QTest::newRow("raised") << raised << 240LL << 0LL << 0LL << "price";
  }
  // The total has no column of its own because it must equal gross minus discount in every row.
  // The casts bring the line's std::int64_t figures to the column type that QCOMPARE needs.
  void lineFigures() {
    QFETCH(BasketLine, line);
    QFETCH(qint64, gross);
    QFETCH(qint64, manual);
    QFETCH(qint64, discount);
    QFETCH(QString, source);
    QCOMPARE(qint64(line.grossPence()), gross);
    QCOMPARE(qint64(line.manualDiscountPence()), manual);
    QCOMPARE(qint64(line.discountPence()), discount);
    QCOMPARE(qint64(line.totalPence()), gross - discount);
    QCOMPARE(line.discountSourceCode(), source);
  }

  void unitPricesShareTheNetPrice() {
    auto line = counted(3, 100);
    QCOMPARE(line.unitPrices(), (QList<std::int64_t>{100, 100, 100}));
    // 200 over three units is 66 with 2 left over. The spare pennies go to the first units, so the
    // list still adds up to exactly 200.
    line.discountLinePricePence = 200;
    QCOMPARE(line.unitPrices(), (QList<std::int64_t>{67, 67, 66}));
    // A price cut is not reported as a percentage, even though one could be worked out from it.
    QVERIFY(!line.keyedPercent());
    // 13 % of 396 is 51.48: 345 left over four units.
    auto percent = counted(4, 99);
    // The discount rounds to 51 before the split, leaving 345 = 4 × 86 + 1, so the first unit
    // carries the extra penny.
    percent.discountPercent = 13;
    QCOMPARE(percent.keyedPercent(), std::optional<int>(13));
    QCOMPARE(percent.unitPrices(), (QList<std::int64_t>{87, 86, 86, 86}));
    // A weighed line has no separate units to share the price between, so the list is empty.
    QVERIFY(weighed(500, 100).unitPrices().isEmpty());
  }

  void lineLabelsAndPacks() {
    auto line = counted(2, 100);
    line.promotion =
        LinePromotion{"m", "Three for two", QString("Multibuy \u00b7 3 for \u00a32.00"), 50, 2, {}, false, {}};
    // This promotion has no label, so its name "Extra" appears in the joined text, while the first
    // one shows its label instead of its name.
    line.others = {LinePromotion{"x", "Extra", std::nullopt, 10, 1, {}, false, {}}};
    QCOMPARE(line.promotionLabels(), QString("Multibuy \u00b7 3 for \u00a32.00, Extra"));
    QVERIFY(line.promoted());
    // Both promotions are still attached, but a manual percentage replaces them, so the line no
    // longer counts as promoted.
    line.discountPercent = 5;
    QVERIFY(!line.promoted());

    // The count comes from the packs, not from the quantity of 1. The price of each is a share of
    // the label, 1000 ÷ 3 = 333; the weight would have given 1200 ÷ 3 = 400.
    auto pack = weighed(3000, 400, QString("code"));
    pack.packs = 3;
    pack.labelPricePence = 1000;
    QCOMPARE(pack.count(), 3);
    QCOMPARE(pack.normalEachPence(), std::int64_t(333));
    QCOMPARE(pack.packGrossPence(), std::int64_t(333));
    // The normal price is the list price of 100, not the raised 120 that is charged.
    auto raised = counted(2, 120);
    raised.listPricePence = 100;
    QCOMPARE(raised.normalEachPence(), std::int64_t(100));
    QCOMPARE(raised.count(), 2);
  }

  void vatOfLinesAndOfTheBasket() {
    QCOMPARE(counted(1, 120).vatPence(), std::int64_t(20));
    // The parts are worth 150 and 2 × 50 = 100 on their own, 250 together, but the kit sells for
    // 240. Food gets 240 × 150 ÷ 250 = 144, and VAT is taken per share: 144 × 20 ÷ 120 = 24 for
    // food and 0 for paper.
    auto kit = counted(1, 240);
    kit.product.isKit = true;
    KitComponent food{"F", "Food", 1, 150, 20, {}, {}, true, {}};
    KitComponent paper{"N", "Paper", 2, 50, 0, {}, {}, true, {}};
    kit.product.kitComponents = {food, paper};
    QCOMPARE(kit.kitShares().size(), 2);
    QCOMPARE(kit.kitShares()[0].pence, std::int64_t(144));
    QCOMPARE(kit.vatPence(), std::int64_t(24));

    // 996 at 20 % holds 166 of VAT; 4 at 0 % none: a 10 % basket discount on
    // the 1,000 subtotal scales the VAT to round(900 × 166 ÷ 1000).
    Product zero = product("Z", 4);
    zero.vatRate = 0;
    auto basket = withDiscountPercent(basketOf({product("A", 996), zero}), 10);
    QCOMPARE(basket->subtotalPence(), std::int64_t(1000));
    QCOMPARE(basket->discountPence(), std::int64_t(100));
    QCOMPARE(basket->totalPence(), std::int64_t(900));
    QCOMPARE(basket->vatPence(), std::int64_t(149));
    // Neither line is discounted, so the whole saving is the basket's own 10 %.
    QCOMPARE(basket->savingsPence(), std::int64_t(100));
  }

  void voidedLinesCountForNothing() {
    auto basket = basketOf({product("A", 100)});
    // A weighed line counts as one item whatever its weight, which makes the count 2 with the unit
    // of A.
    basket = basket->add(weighedProduct("W", 500), {.newLineId = "l2", .quantityMilli = 250});
    QCOMPARE(basket->itemCount(), 2);
    // Voided lines stay in the list, so emptiness has to be judged by live lines and not by the
    // list's size. With no live line left there is nothing to select either.
    basket = basket->voidLine("l1")->voidLine("l2");
    QVERIFY(basket->isEmpty());
    QCOMPARE(basket->lines.size(), size_t(2));
    QCOMPARE(basket->subtotalPence(), std::int64_t(0));
    QCOMPARE(basket->vatPence(), std::int64_t(0));
    QCOMPARE(basket->savingsPence(), std::int64_t(0));
    QCOMPARE(basket->itemCount(), 0);
    QVERIFY(!basket->firstPriceNeeded());
    // A basket without live lines is not ready as waste, although no line in it lacks a reason.
    QVERIFY(!basket->wasteReady());
    QVERIFY(!basket->selectedLineId);
  }

  void addMergesRevivesAndAppends() {
    const Product a = product("A", 100);
    auto basket = basketOf({a});
    // The pending quantity of 3 joins the 1 already there, so the offered id "l2" goes unused. It
    // then drops back to 1, or the next product would be added three times as well.
    basket = basket->copyWith({.pendingQuantity = 3})->add(a, {.newLineId = "l2"});
    QCOMPARE(describe(basket), QString("l1* 4x100"));
    QCOMPARE(basket->pendingQuantity, 1);

    basket = basket->add(product("B", 50), {.newLineId = "l2"})->voidLine("l1");
    QCOMPARE(describe(basket), QString("l1 4x100 void; l2* 1x50"));
    // Adding a product whose line was voided brings that line back with just the new quantity: 2,
    // not 4 + 2. It keeps its place and its old id, and becomes the selected line.
    basket = basket->copyWith({.pendingQuantity = 2})->add(a, {.newLineId = "l3"});
    QCOMPARE(describe(basket), QString("l1* 2x100; l2 1x50"));

    // A scanned code that the existing line does not have keeps the product on a line of its own,
    // and so does a price other than the product's, as in the next step.
    basket = basket->add(a, {.newLineId = "l3", .scannedCode = QString("5012345678900")});
    QCOMPARE(describe(basket), QString("l1 2x100; l2 1x50; l3* 1x100"));
    basket = basket->add(a, {.newLineId = "l4", .unitPricePence = 90});
    QCOMPARE(describe(basket), QString("l1 2x100; l2 1x50; l3 1x100; l4* 1x90"));
  }

  void addOpenPriceAndWeighedProducts() {
    const Product open = product("O", std::nullopt);
    // The second add merges although no price is known yet; both units wait at 0 for one price,
    // which setLinePrice then gives to each of them while clearing the flag.
    auto basket = basketOf({open, open});
    QCOMPARE(describe(basket), QString("l1* 2x0 price?"));
    QCOMPARE(basket->firstPriceNeeded()->id, QString("l1"));
    basket = basket->setLinePrice("l1", 250);
    QCOMPARE(describe(basket), QString("l1* 2x250"));
    // A keyed price for a product without its own price never merges.
    basket = basket->add(open, {.newLineId = "l2", .unitPricePence = 250});
    QCOMPARE(describe(basket), QString("l1 2x250; l2* 1x250"));

    const Product loose = weighedProduct("W", 1299);
    // Equal weights of one product do not merge, because each line stands for one weighing. 0.35 ×
    // 1299 = 454.65 comes to 455 on each.
    basket = basket->add(loose, {.newLineId = "l3", .quantityMilli = 350});
    basket = basket->add(loose, {.newLineId = "l4", .quantityMilli = 350});
    QCOMPARE(describe(basket), QString("l1 2x250; l2 1x250; l3 1x1299 @350; l4* 1x1299 @350"));
    QCOMPARE(basket->lineById("l4")->grossPence(), std::int64_t(455));
    // Loose goods cannot be priced without a weight, and a price of 0 is refused too. Both throw
    // instead of adding a line that costs nothing.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)basket->add(loose, {.newLineId = "l5"}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             (void)basket->add(weighedProduct("X", 0), {.newLineId = "l5", .quantityMilli = 100}));
  }

  void addReducedLabels() {
    const Product a = product("A", 100);
    // The number is the reduced price in pence, not a percentage. On the weighed line below it is
    // per kilogram: 0.4 × 1000 = 400 becomes 0.4 × 50 = 20, a discount of 380.
    const LineReduction half{"r1", 50};
    auto basket = Basket::empty()->add(a, {.newLineId = "l1", .reduction = half});
    basket = basket->add(a, {.newLineId = "l2", .reduction = half});
    basket = basket->add(a, {.newLineId = "l3", .reduction = LineReduction{"r1", 40}});
    // A reduced price above the normal one is cut to the normal 100. The line keeps its id r2 but
    // does not count as reduced.
    basket = basket->add(a, {.newLineId = "l4", .reduction = LineReduction{"r2", 500}});
    QCOMPARE(describe(basket), QString("l1 2x100 dp=50 red=r1; l3 1x100 dp=40 red=r1; l4* 1x100 dp=100 red=r2"));
    QVERIFY(basket->lineById("l1")->reduced());
    QVERIFY(!basket->lineById("l4")->reduced());
    // Counted units weigh in as 1000 each, so the 2 + 1 units under r1 give 3000 even though their
    // prices differ. The weighed line later adds its 400.
    QCOMPARE(basket->reducedMilli("r1"), std::int64_t(3000));
    basket = basket->add(weighedProduct("W", 1000), {.newLineId = "l5", .quantityMilli = 400, .reduction = half});
    QCOMPARE(basket->lineById("l5")->manualDiscountPence(), std::int64_t(380));
    QCOMPARE(basket->reducedMilli("r1"), std::int64_t(3400));
  }

  void setQuantityKeepsALinePriceInProportion() {
    auto basket =
        basketOf({product("A", 100)})->setQuantity("l1", 3)->reduceLine("l1", QString("sam"), false, "x", 200, 3);
    QCOMPARE(describe(basket), QString("l1* 3x100 dlp=200 by=sam"));
    basket = basket->setQuantity("l1", 6);
    QCOMPARE(describe(basket), QString("l1* 6x100 dlp=400 by=sam"));
    basket = basket->setQuantity("l1", 3);
    QCOMPARE(describe(basket), QString("l1* 3x100 dlp=200 by=sam"));
    // 299 for three scales to 100 for one: no discount is left, and the
    // approver goes with it.
    auto line = *basket->lineById("l1");
    line.discountLinePricePence = 299;
    QCOMPARE(line.copyWith(1).discountApprovedBy, std::nullopt);
    QVERIFY(!line.copyWith(1).discountLinePricePence);
    // An unchanged quantity and an unknown id both hand back the very same basket, while 0 voids
    // the line and leaves its quantity and price as they were.
    QCOMPARE(basket->setQuantity("l1", 3).get(), basket.get());
    QCOMPARE(basket->setQuantity("nope", 3).get(), basket.get());
    QCOMPARE(describe(basket->setQuantity("l1", 0)), QString("l1 3x100 dlp=200 by=sam void"));
  }

  void setQuantityOfScannedPacks() {
    auto basket = Basket::empty()->add(weighedProduct("W", 400),
                                       {.newLineId = "l1", .quantityMilli = 1510, .scannedCode = QString("code")});
    // Lines are shared and constant, so the pack is set up by changing a copy of the line and
    // putting it into a copy of the basket.
    auto packed = std::make_shared<Basket>(*basket);
    auto line = *basket->lines[0];
    line.packs = 2;
    line.labelPricePence = 603;
    packed->lines[0] = std::make_shared<const BasketLine>(line);
    // Weight and label follow the number of packs: 1510 ÷ 2 × 3 = 2265, and 3 × 301 = 903, where
    // 301 is the whole pence of 603 ÷ 2.
    const auto three = BasketPtr(packed)->setQuantity("l1", 3);
    QCOMPARE(describe(three), QString("l1* 1x400 @2265 packs=3 label=903"));
    // A loose weighed line keeps its weight.
    const auto loose = Basket::empty()->add(weighedProduct("W", 400), {.newLineId = "l1", .quantityMilli = 500});
    QCOMPARE(loose->setQuantity("l1", 4).get(), loose.get());
  }

  // The rows sit around the limit of 999 units a line: 1200 is cut to it, 300 + 600 fits and joins
  // under the first id, and 600 + 600 would pass it. Joining there would lose 201 units, so both
  // lines stay.
  void wasteLinesMergeWithoutLosingUnits_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("lines");
    QTest::newRow("a large waste line is clamped") << 1200 << 0 << "l1* 999x100 waste=Damaged";
    QTest::newRow("waste lines of one product and reason join") << 300 << 600 << "l1* 900x100 waste=Damaged";
    QTest::newRow("a join past 999 keeps both lines")
        << 600 << 600 << "l1 600x100 waste=Damaged; l2* 600x100 waste=Damaged";
  }
  void wasteLinesMergeWithoutLosingUnits() {
    QFETCH(int, first);
    QFETCH(int, second);
    const Product a = product("A", 100);
    auto basket = basketOf({a})->setWaste("l1", first, "Damaged", "d");
    if (second > 0) {
      // A line already marked as waste does not take in an ordinary add, so the same product opens
      // a second line that can then be marked itself.
      basket = basket->add(a, {.newLineId = "l2"});
      QCOMPARE(basket->lines.size(), size_t(2));
      basket = basket->setWaste("l2", second, "Damaged", "d");
    }
    QTEST(describe(basket), "lines");
    QVERIFY(basket->wasteReady());
  }

  void wasteKeepsAWeightAndDropsCashierChanges() {
    auto basket = Basket::empty()->add(weighedProduct("W", 1000), {.newLineId = "l1", .quantityMilli = 350});
    // The quantity of 5 has no effect on a weighed line; what is wasted is its weight.
    basket = basket->setWaste("l1", 5, "Out of date", "ood");
    QCOMPARE(describe(basket), QString("l1* 1x1000 @350 waste=Out of date"));
    // Marking waste removes the reduced price and the approver, as the line then shows just its
    // quantity, normal price and reason.
    auto discounted = basketOf({product("A", 100)})->reduceLine("l1", QString("sam"), true, "x", 80, 1);
    QCOMPARE(describe(discounted->setWaste("l1", 2, "Damaged", "d")), QString("l1* 2x100 waste=Damaged"));
    QVERIFY(!basketOf({product("A", 100)})->wasteReady());
  }

  void savedProductReachesItsLines() {
    Product a = product("A", 100);
    auto basket = basketOf({a, product("B", 50)});
    basket = basket->add(a, {.newLineId = "l3", .scannedCode = QString("code")});
    Product edited = a;
    edited.name = "Apples";
    edited.pricePence = 120;
    // With false the new details reach the line but its price stays at 100; with true the plain
    // line moves to 120. The line with a scanned code keeps its price in both cases.
    const auto kept = basket->withSavedProduct(edited, false);
    QCOMPARE(describe(kept), QString("l1 1x100; l2 1x50; l3* 1x100"));
    QCOMPARE(kept->lines[0]->product.name, QString("Apples"));
    QCOMPARE(describe(basket->withSavedProduct(edited, true)), QString("l1 1x120; l2 1x50; l3* 1x100"));
    QCOMPARE(basket->withSavedProduct(product("C", 10), true).get(), basket.get());
    Product byWeight = edited;
    // A switch from counting to weighing would leave a line without a weight, so the lines are not
    // touched at all.
    byWeight.saleUnit = SaleUnit::kg;
    QCOMPARE(basket->withSavedProduct(byWeight, true).get(), basket.get());
  }

  void copyWithRepricesOnlyForLinesPromotionsAndBuyers() {
    const auto offer = promotion("m", PromotionType::multibuy, {item("A")}, 150, 2);
    auto basket = basketOf({product("A", 100)});
    // The basket is a new object, but its line is the same object as before, which proves that no
    // pricing ran.
    const auto same = basket->copyWith({.vipColleaguePrices = false, .overLimit = QSet<QString>{}});
    QVERIFY(same.get() != basket.get());
    QCOMPARE(same->lines[0].get(), basket->lines[0].get());
    // The deal needs 2 and there is 1, so it is attached with a saving of 0.
    const auto priced = basket->copyWith({.promotions = QList<Promotion>{offer}});
    QCOMPARE(priced->lines[0]->promotion->promotionId, QString("m"));
    QCOMPARE(priced->lines[0]->promotion->savingPence, std::int64_t(0));
    // Clearing wins over values passed in the same call, and the one flag drops all three age
    // answers. The id behaves the same way below.
    const auto cleared =
        priced->copyWith({.ageChecked = 18, .lookedAge = 25, .bornBanChecked = true, .clearAgeChecked = true});
    QVERIFY(!cleared->ageChecked && !cleared->lookedAge && !cleared->bornBanChecked);
    QCOMPARE(priced->copyWith({.id = QString("sale"), .clearId = true})->id, std::nullopt);
  }

  void cashbackChargeLineIsProtected() {
    Product department = product("cb", std::nullopt, "cashback");
    department.vatRate = 0;
    auto basket = basketOf({product("A", 100)});
    // The rate passed in is used instead of the department's 0: 50 × 20 ÷ 120 = 8.33, so 8 of VAT.
    // The selection stays on the shopping line.
    const auto charged = basket->withCashbackCharge(department, 50, "c1", QString("std"), 20);
    QCOMPARE(describe(charged), QString("l1* 1x100; c1 1x50"));
    QCOMPARE(charged->lines[1]->product.name, QString("Cashback charge"));
    QCOMPARE(charged->lines[1]->vatPence(), std::int64_t(8));
    // A sale holds one charge: asking for another, even at 75, changes nothing, and neither does a
    // charge of 0.
    QCOMPARE(charged->withCashbackCharge(department, 75, "c2", {}, 20).get(), charged.get());
    QCOMPARE(basket->withCashbackCharge(department, 0, "c1", {}, 20).get(), basket.get());

    QCOMPARE(charged->setQuantity("c1", 3).get(), charged.get());
    QCOMPARE(charged->voidLine("c1").get(), charged.get());
    QCOMPARE(charged->setWaste("c1", 1, "Damaged", "d").get(), charged.get());
    QCOMPARE(charged->reduceLine("c1", QString("sam"), false, "x", 10, 1).get(), charged.get());
    QVERIFY(!charged->pricesByUnit("c1"));
    QCOMPARE(describe(charged->add(department, {.newLineId = "l2", .unitPricePence = 50})),
             QString("l1 1x100; c1 1x50; l2* 1x50"));
    // The charge counts as an item and in the subtotal, but not among the shopping lines. A basket
    // holding just the charge is therefore not empty and yet has no shopping.
    QCOMPARE(charged->itemCount(), 2);
    QCOMPARE(charged->subtotalPence(), std::int64_t(150));
    QCOMPARE(charged->shoppingLines().size(), size_t(1));

    // Removing a selected charge moves the selection to the remaining line, or to none when it
    // stood alone, so the id never points at a missing line.
    const auto selected = charged->copyWith({.selectedLineId = QString("c1")})->withoutCashbackCharge();
    QCOMPARE(describe(selected), QString("l1* 1x100"));
    QVERIFY(!selected->cashbackChargeLineId);
    const auto alone = Basket::empty()->withCashbackCharge(department, 50, "c1", {}, 20);
    QVERIFY(!alone->isEmpty());
    QVERIFY(alone->shoppingLines().empty());
    QVERIFY(!alone->copyWith({.selectedLineId = QString("c1")})->withoutCashbackCharge()->selectedLineId);
  }

  void packLimitsAreRefusedAndForgotten() {
    const Product a = limited("A", 2, std::nullopt);
    auto basket = basketOf({a, a});
    // 2 on the sale plus 1 more passes the limit of 2. The basket does not remember this by
    // itself; refusedOver has to be given the broken keys.
    QCOMPARE(basket->limitsBrokenBy(a, 1), QSet<QString>{"product:A"});
    QVERIFY(basket->limitsBrokenBy(a, 0).isEmpty());
    basket = basket->refusedOver(basket->limitsBrokenBy(a, 1));
    QVERIFY(basket->isOverLimit(*basket->lines[0]));
    QCOMPARE(basket->limitReached(), std::optional<LimitReached>(LimitReached{2, "Item A"}));
    // The refusal is forgotten once the sale drops below the limit, by a smaller quantity or a
    // void. Marking the same 2 as waste leaves the count at the limit, so it stays.
    const auto fewer = basket->setQuantity("l1", 1);
    QVERIFY(fewer->overLimit.isEmpty());
    QVERIFY(!fewer->limitReached());
    QVERIFY(basket->voidLine("l1")->overLimit.isEmpty());
    QCOMPARE(basket->setWaste("l1", 2, "Damaged", "d")->overLimit, QSet<QString>{"product:A"});

    // Asking for 5 breaks the limit of 3, but none of the product is on the sale, so no refusal is
    // kept.
    const auto first = Basket::empty()->refusedOver(Basket::empty()->limitsBrokenBy(limited("B", 3, {}), 5));
    QVERIFY(first->overLimit.isEmpty());
  }

  void departmentLimitsAndRoom_data() {
    QTest::addColumn<std::optional<QString>>("departmentName");
    QTest::addColumn<QString>("label");
    QTest::newRow("named department") << std::optional<QString>("Sweets") << "Sweets";
    QTest::newRow("unnamed department") << std::optional<QString>() << "These items";
  }
  void departmentLimitsAndRoom() {
    QFETCH(std::optional<QString>, departmentName);
    QFETCH(QString, label);
    // A product limit of 0 means no limit, so just the department's appears. Its key uses the
    // department id, while the name serves as the label shown.
    const Product b = limited("B", 0, 4, departmentName);
    QCOMPARE(packLimitsOf(b), (QList<PackLimit>{{"category:sweets", 4}}));
    auto basket = basketOf({b})->setQuantity("l1", 4);
    basket = basket->refusedOver(basket->limitsBrokenBy(b, 1));
    QCOMPARE(basket->limitReached(), std::optional<LimitReached>(LimitReached{4, label}));

    // Room for a line of 2: the product allows 5 with 4 on the sale (3); the
    // department allows 6 with 7 counted, but never less than the line holds.
    const Product c = limited("C", 5, 6, departmentName);
    auto room = basketOf({c, product("D", 10)})->setQuantity("l1", 2);
    room = room->add(c, {.newLineId = "l3", .scannedCode = QString("x")})->setQuantity("l3", 2);
    // The other C line holds 2, so the product leaves 5 − 2 = 3 and the department 6 − 2 = 4; the
    // tighter one is returned with its own limit and label.
    QCOMPARE(room->quantityLimitOf(*room->lines[0]), std::optional<QuantityLimit>(QuantityLimit{3, 5, "Item C"}));
    // The other lines now hold 5 of the department's 6, which would leave 1, but this line already
    // has 2.
    room = room->add(limited("E", {}, 6), {.newLineId = "l4"})->setQuantity("l4", 3);
    QCOMPARE(room->quantityLimitOf(*room->lines[0]), std::optional<QuantityLimit>(QuantityLimit{2, 6, label}));
    QVERIFY(!room->quantityLimitOf(*room->lines[1]));
  }

  // The sale has been checked for 18 with a look age of 25. A need is met by either answer
  // reaching far enough: 21 is above 18, so it depends on a look age of at most 25.
  void ageAnswersCountWhileTheSaleHasLines_data() {
    QTest::addColumn<int>("minAge");
    QTest::addColumn<std::optional<int>>("lookAge");
    QTest::addColumn<bool>("done");
    QTest::newRow("checked for 18, needs 18") << 18 << std::optional<int>() << true;
    QTest::newRow("needs 21, looked 25") << 21 << std::optional<int>(25) << true;
    QTest::newRow("needs 21 without a look age") << 21 << std::optional<int>() << false;
    QTest::newRow("needs 21, look age above the one checked") << 21 << std::optional<int>(30) << false;
  }
  void ageAnswersCountWhileTheSaleHasLines() {
    QFETCH(int, minAge);
    QFETCH(std::optional<int>, lookAge);
    QFETCH(bool, done);
    const auto basket = basketOf({product("A", 100)})->copyWith({.ageChecked = 18, .lookedAge = 25});
    QCOMPARE(basket->ageCheckDoneFor(minAge, lookAge), done);
    // Voiding the one live line makes the answers count for nothing, so they cannot carry over to
    // the next customer's goods.
    QVERIFY(!basket->voidLine("l1")->ageCheckDoneFor(minAge, lookAge));
  }

  void bornBanAnswers() {
    auto basket = basketOf({product("A", 100)})->copyWith({.lookedAge = 25});
    // Having looked for 25 covers a look age of 25 but not 30. An explicit check covers 30 as
    // well, and a refusal overrides both.
    QVERIFY(basket->bornBanCheckDone(25));
    QVERIFY(!basket->bornBanCheckDone(30));
    QVERIFY(basket->copyWith({.bornBanChecked = true})->bornBanCheckDone(30));
    const auto refused = basket->copyWith({.bornBanChecked = true, .bornBanRefused = true});
    QVERIFY(!refused->bornBanCheckDone(25));
    QVERIFY(refused->bornBanRefusedNow());
    // Without a live line a refusal no longer holds, and even a fresh check does not count as
    // done.
    const auto voided = refused->voidLine("l1");
    QVERIFY(!voided->bornBanRefusedNow());
    QVERIFY(!voided->copyWith({.bornBanChecked = true})->bornBanCheckDone(25));
  }
};

// No window is needed, so the tests run on a core application. The moc output is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBasket)
#include "tst_basket.moc"
