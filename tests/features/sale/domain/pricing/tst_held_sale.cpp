// The held-sale document: a basket written as JSON with its keys in a fixed
// order, and read back against today's products, leaving out items whose
// products are gone and refusing values of the wrong type.
#include <QTest>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"

using namespace fixtures;

namespace {
// The counter sits behind a shared pointer because a std::function can be copied, and the copies
// must go on counting together. It is raised before use, so the ids run n1, n2, n3, and a new call
// to ids() starts again at n1.
std::function<QString()> ids() {
  auto next = std::make_shared<int>(0);
  return [next] { return QStringLiteral("n%1").arg(++*next); };
}

QString text(const OrderedJson& json) { return QString::fromStdString(json.dump()); }

OrderedJson parse(const char* json) { return OrderedJson::parse(json); }

// The copied basket shares its line pointers with the old one, and the lines are const, so a line
// is changed in a copy and its pointer swapped. The basket passed in keeps its own line. No basket
// method runs on the change, and an unknown id gives back a plain copy.
BasketPtr replaced(const BasketPtr& basket, const QString& lineId, const std::function<void(BasketLine&)>& change) {
  auto copy = std::make_shared<Basket>(*basket);
  for (auto& line : copy->lines) {
    if (line->id != lineId) continue;
    BasketLine changed = *line;
    change(changed);
    line = std::make_shared<const BasketLine>(changed);
  }
  return copy;
}

// With two products of the same id, the later one in the list wins.
QHash<QString, Product> catalogue(const QList<Product>& products) {
  QHash<QString, Product> byId;
  for (const auto& p : products) byId.insert(p.id, p);
  return byId;
}

// Rate 0 and id "zero" differ from the 20 and "std" in the held text, so a test can tell whether a
// line took its VAT from the product or from the document.
Product charge() {
  Product p = product("cb", std::nullopt, "cashback");
  p.vatRate = 0;
  p.taxRateId = "zero";
  return p;
}

Product weighed() {
  Product p = product("W", 400);
  p.saleUnit = SaleUnit::kg;
  return p;
}

// Holds a product for each productId in kEveryKind; taking one out would put its item into
// held.missing and fail the read-back test.
const QList<Product> kProducts{product("A", 100), weighed(),         product("B", 50), product("O", std::nullopt),
                               product("D", 200), product("R", 100), product("C", 80), charge()};

// A sale touching every key of a line.
BasketPtr everyKindOfLine() {
  // Lines are numbered in the order they are added, and later steps name them by id, so a line put
  // in between would shift the ids behind it. The new price of 120 is above the listed 100, and
  // the text then carries both, as unitPricePence and listPricePence.
  auto basket =
      basketOf({product("A", 100)})->setQuantity("l1", 2)->reduceLine("l1", QString("sam"), true, "x", 120, 2);
  basket = basket->add(weighed(), {.newLineId = "l2", .quantityMilli = 1510, .scannedCode = QString("2101234")});
  // Three packs of 1510 make 4530. The label price of 1809 is 3 x 603, while 4530 x 400 / 1000
  // gives 1812, so a label price worked out again from the weight would not match the expected
  // text.
  basket = replaced(basket, "l2", [](BasketLine& l) {
    l.packs = 3;
    l.quantityMilli = 4530;
    l.labelPricePence = 1809;
  });
  // Unlike on l1, this price is written as discountLinePricePence, and unitPricePence stays at
  // 400.
  basket = basket->reduceLine("l2", QString("jo"), false, "x", 1500, 1);
  basket = basketOf({product("B", 50), product("O", std::nullopt), product("D", 200)}, basket)->voidLine("l3");
  // Set by hand so that one line carries a percentage, a flat amount, both reason keys and an
  // approver together.
  basket = replaced(basket, "l5", [](BasketLine& l) {
    l.discountPercent = 10;
    l.discountFlatPence = 5;
    l.discountReasonId = "dent";
    l.discountReason = "Dented";
    l.discountApprovedBy = "sam";
  });
  // The reduction is written beside the price, not over it: unitPricePence stays 100, with
  // discountPricePence 50 and the id r1.
  basket = basket->add(product("R", 100), {.newLineId = "l6", .reduction = LineReduction{"r1", 50}});
  // The waste covers both units of the line, so it stays one line of quantity 2 in the text.
  basket = basketOf({product("C", 80)}, basket)->setQuantity("l7", 2)->setWaste("l7", 2, "Damaged", "d");
  // The rate and id passed here replace the product's 0 and "zero" in the text, and 50 becomes the
  // unit price of a product that has none.
  basket = basket->withCashbackCharge(charge(), 50, "l8", QString("std"), 20);
  // The five empty fields at the end are written as null, whereas a line leaves out keys such as
  // packs or voided when they are not set.
  Customer sam{"c1", "cust-1", QString("Sam"), {"vip"}, {}, {}, {}, {}, {}};
  basket = basket->copyWith({.id = QString("sale-1"), .customer = sam});
  return withDiscountPercent(basket, 5);
}

// Serves both as the expected output and as the input of the round trip. The comparison is of
// plain text, so key order and the lack of spaces count. Lines carry no id of their own, which is
// why reading needs an id generator.
const char* const kEveryKind =
    R"({"id":"sale-1","discountPercent":5,)"
    R"("customer":{"id":"c1","customerId":"cust-1","nickname":"Sam","groups":["vip"],"firstName":null,)"
    R"("lastName":null,"phone":null,"email":null,"number":null},"lines":[)"
    R"({"productId":"A","name":"Item A","quantity":2,"quantityMilli":null,"unitPricePence":120,)"
    R"("listPricePence":100,"discountApprovedBy":"sam"},)"
    R"({"productId":"W","name":"Item W","quantity":1,"quantityMilli":4530,"labelPricePence":1809,)"
    R"("scannedCode":"2101234","packs":3,"unitPricePence":400,"discountLinePricePence":1500,"discountApprovedBy":"jo"},)"
    R"({"productId":"B","name":"Item B","quantity":1,"quantityMilli":null,"unitPricePence":50,"voided":true},)"
    R"({"productId":"O","name":"Item O","quantity":1,"quantityMilli":null,"unitPricePence":0,"priceNeeded":true},)"
    R"({"productId":"D","name":"Item D","quantity":1,"quantityMilli":null,"unitPricePence":200,"discountPercent":10,)"
    R"("discountFlatPence":5,"discountReasonId":"dent","discountReason":"Dented","discountApprovedBy":"sam"},)"
    R"({"productId":"R","name":"Item R","quantity":1,"quantityMilli":null,"unitPricePence":100,)"
    R"("discountPricePence":50,"reductionId":"r1"},)"
    R"({"productId":"C","name":"Item C","quantity":2,"quantityMilli":null,"unitPricePence":80,)"
    R"("wasteReasonId":"d","wasteReason":"Damaged"},)"
    R"({"productId":"cb","name":"Cashback charge","quantity":1,"quantityMilli":null,"unitPricePence":50,)"
    R"("cashbackCharge":true,"vatRate":20,"taxRateId":"std"}]})";
}  // namespace

class TestHeldSale : public QObject {
  Q_OBJECT
 private slots:
  // A discount of 0 and an empty lines array are still written, while a missing sale id, customer
  // or staff buyer leaves no key at all.
  void writesTheKeysInOrder() {
    const auto plain = basketOf({product("A", 150)})->setQuantity("l1", 2);
    QCOMPARE(text(plain->toHeldJson()),
             QString(R"({"discountPercent":0,"lines":[{"productId":"A","name":"Item A","quantity":2,)"
                     R"("quantityMilli":null,"unitPricePence":150}]})"));
    QCOMPARE(text(everyKindOfLine()->toHeldJson()), QString(kEveryKind));
    const auto staff = Basket::empty()->copyWith({.staffBuyer = StaffBuyer{"s1", "Alex", 1234}});
    QCOMPARE(text(staff->toHeldJson()),
             QString(R"({"discountPercent":0,"staffBuyer":{"id":"s1","name":"Alex","number":1234},"lines":[]})"));
  }

  void readsBackWhatTheCashierDid() {
    // The strongest check is writing the basket out again and getting the same text; the others
    // look at what that text cannot show. The eight lines get fresh ids n1 to n8, the last one is
    // selected, and the cashback charge is found again under its new id. Promotions and age checks
    // are not in the document, so they start out empty or false.
    const auto held = Basket::fromHeldJson(parse(kEveryKind), catalogue(kProducts), ids());
    QVERIFY(held.missing.isEmpty());
    const BasketPtr& basket = held.basket;
    QCOMPARE(text(basket->toHeldJson()), QString(kEveryKind));
    QCOMPARE(basket->lines.size(), size_t(8));
    QCOMPARE(basket->lines.front()->id, QString("n1"));
    QCOMPARE(basket->selectedLineId, QString("n8"));
    QCOMPARE(basket->cashbackChargeLineId, QString("n8"));
    QCOMPARE(basket->customer->groups, QList<QString>{"vip"});
    QVERIFY(basket->promotions.isEmpty());
    QVERIFY(basket->vipColleaguePrices);
    QCOMPARE(basket->pendingQuantity, 1);
    QVERIFY(!basket->ageChecked && !basket->lookedAge && !basket->bornBanChecked && !basket->bornBanRefused);
    for (const auto& line : basket->lines) QVERIFY(!line->promotion && line->others.isEmpty());
    // The catalogue's charge has rate 0, so 20 can only have come from the document.
    QCOMPARE(basket->lines[7]->product.vatRate, 20);
  }

  void itemsWhoseProductsAreGoneAreNamed() {
    // A lost item is named by its written name, or "An item" when it has none, and uses up no id,
    // so the three lines left are n1 to n3. The text "yes" does not count as voided and does not
    // fail the read. The star lands on n2, the last line that is not void.
    const auto held = Basket::fromHeldJson(
        parse(R"({"lines":[{"productId":"X","name":"Old crisps"},{"name":"No id"},{"productId":"Y"},)"
              R"({"productId":"B","voided":true},{"productId":"A","voided":"yes"},{"productId":"B","voided":true}]})"),
        catalogue({product("A", 100), product("B", 50)}), ids());
    QCOMPARE(held.missing, (QList<QString>{"Old crisps", "No id", "An item"}));
    QCOMPARE(describe(held.basket), QString("n1 1x50 void; n2* 1x100; n3 1x50 void"));
    QCOMPARE(held.basket->discountPercent, 0);

    // A sale id or customer of the wrong type is dropped here, not refused, and with no line left
    // nothing is selected.
    const auto gone =
        Basket::fromHeldJson(parse(R"({"id":7,"customer":"x","lines":[{"productId":"X","name":"Pie"}]})"), {}, ids());
    QVERIFY(gone.basket->lines.empty());
    QVERIFY(!gone.basket->selectedLineId);
    QVERIFY(!gone.basket->id);
    QVERIFY(!gone.basket->customer);
    QCOMPARE(gone.missing, QList<QString>{"Pie"});
  }

  void aMissingPriceIsTodaysPrice() {
    // A missing quantity reads as 1. Product O has no price today either, so its line stands at 0.
    const auto held = Basket::fromHeldJson(parse(R"({"lines":[{"productId":"A"},{"productId":"O","quantity":3}]})"),
                                           catalogue({product("A", 125), product("O", std::nullopt)}), ids());
    QCOMPARE(describe(held.basket), QString("n1 1x125; n2* 3x0"));
  }

  void cashbackChargeTakesItsWrittenVat_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("vatRate");
    QTest::addColumn<QString>("taxRateId");
    // A written rate of 20 differs from the product's 0, so the product's id "zero" would no
    // longer fit and is dropped. In the next two rows the rate stays 0 and the id is kept.
    QTest::newRow("another rate without a tax rate id") << R"("vatRate":20)" << 20 << "";
    QTest::newRow("the product's own rate keeps its id") << R"("vatRate":0)" << 0 << "zero";
    QTest::newRow("no rate keeps the product's") << "" << 0 << "zero";
    QTest::newRow("a written tax rate id") << R"("vatRate":20,"taxRateId":"std")" << 20 << "std";
  }
  void cashbackChargeTakesItsWrittenVat() {
    QFETCH(QString, keys);
    // The comma is added only when there are keys, since a trailing one would be invalid JSON and
    // fail in the parser.
    const QString document =
        QStringLiteral(R"({"lines":[{"productId":"cb","unitPricePence":50,"cashbackCharge":true%1%2}]})")
            .arg(keys.isEmpty() ? "" : ",", keys);
    const auto held = Basket::fromHeldJson(OrderedJson::parse(document.toStdString()), catalogue({charge()}), ids());
    const auto& line = *held.basket->lines[0];
    QCOMPARE(held.basket->cashbackChargeLineId, QString("n1"));
    QCOMPARE(line.product.name, QString("Cashback charge"));
    QTEST(line.product.vatRate, "vatRate");
    // A missing id is compared as empty text, matching the empty column of the first row.
    QTEST(line.product.taxRateId.value_or(""), "taxRateId");
  }

  // Each document is valid JSON, so the refusal must come from reading the values. The quantity
  // 99999999999 is beyond a 32-bit int, and an empty object for lines is refused, not taken as no
  // lines. A numeric productId throws, although a missing one just makes the item count as gone.
  void wrongTypesFailTheRead_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("text quantity") << R"({"lines":[{"productId":"A","quantity":"2"}]})";
    QTest::newRow("fractional price") << R"({"lines":[{"productId":"A","unitPricePence":1.5}]})";
    QTest::newRow("numeric reason") << R"({"lines":[{"productId":"A","wasteReason":3}]})";
    QTest::newRow("numeric product id") << R"({"lines":[{"productId":5}]})";
    QTest::newRow("a line that is no object") << R"({"lines":[1]})";
    QTest::newRow("lines that are no array") << R"({"lines":{}})";
    QTest::newRow("text discount") << R"({"discountPercent":"5","lines":[]})";
    QTest::newRow("a quantity too large for a line") << R"({"lines":[{"productId":"A","quantity":99999999999}]})";
    QTest::newRow("a customer without its id") << R"({"customer":{"customerId":"x"},"lines":[]})";
  }
  void wrongTypesFailTheRead() {
    QFETCH(QString, document);
    // Product A is in the catalogue so that a row with a bad value cannot pass quietly as an item
    // whose product is gone.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)Basket::fromHeldJson(OrderedJson::parse(document.toStdString()),
                                                                       catalogue({product("A", 100)}), ids()));
  }
};

// Defines a main function, so this test must be built as its own program; it runs without a
// display.
QTEST_GUILESS_MAIN(TestHeldSale)
#include "tst_held_sale.moc"
