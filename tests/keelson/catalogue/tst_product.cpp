// Products as the till sells them: the name shown, the price a row sells at,
// shortened names, copies and the cashback charge copy.
#include <QTest>

#include "keelson/catalogue/product.h"

using Pence = std::optional<qint64>;
using Text = std::optional<QString>;

// Checks Product and the two free functions sellingPrice and shownProductName. Each function
// ending in _data fills a table, and Qt Test runs the function of the same name without that
// ending once for each row, so QFETCH names and types must match the columns. The copy tests
// compare whole products, which also catches a change to a field nobody asked to change. No state
// is shared, so the tests can run in any order.
class TestProduct : public QObject {
  Q_OBJECT
 private slots:
  void displayNameAddsTheBrandOnlyWhenMissing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Text>("customName");
    QTest::addColumn<Text>("brand");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no brand") << "Baked beans" << Text("") << Text() << "Baked beans";
    QTest::newRow("brand added") << "Baked beans" << Text() << Text("Brookfield") << "Brookfield Baked beans";
    QTest::newRow("custom name wins") << "Baked beans" << Text("Beans!") << Text("Brookfield") << "Beans!";
    // An empty custom name counts as none, so the name is still built from brand and product name.
    QTest::newRow("empty custom name is ignored")
        << "Baked beans" << Text("") << Text("Brookfield") << "Brookfield Baked beans";
    // The brand is compared with its bracketed part, the punctuation and the case set aside, yet
    // the name is shown exactly as stored. Here the brand comes down to "brookfield", which the
    // name already begins with.
    QTest::newRow("brackets and punctuation ignored")
        << "brookfield-baked beans" << Text() << Text("Brookfield (UK)") << "brookfield-baked beans";
    QTest::newRow("blanks inside the brand ignored")
        << "HighlandSpring Water" << Text() << Text("Highland Spring") << "HighlandSpring Water";
    // Case folding has to reach beyond ASCII: "ÉGLISE" must match "Église", or the brand would be
    // shown twice.
    QTest::newRow("accented letters count") << "Église pâté" << Text() << Text("ÉGLISE") << "Église pâté";
    // A brand made only of punctuation would leave nothing to compare once that is stripped, so it
    // is matched as it was given. This name begins with "&" and stays as it is; "Crisps" in the
    // next row gains it.
    QTest::newRow("lone ampersand as given, matching") << "& Co crisps" << Text() << Text("&") << "& Co crisps";
    QTest::newRow("lone ampersand as given, not matching") << "Crisps" << Text() << Text("&") << "& Crisps";
    QTest::newRow("empty brand") << "Crisps" << Text() << Text("") << "Crisps";
    // Setting the brackets aside leaves no text here, so nothing can match and the brand goes in
    // front as written.
    QTest::newRow("brand only in brackets") << "Crisps" << Text() << Text("(UK)") << "(UK) Crisps";
  }
  void displayNameAddsTheBrandOnlyWhenMissing() {
    QFETCH(QString, name);
    QFETCH(Text, customName);
    QFETCH(Text, brand);
    QFETCH(QString, shown);
    const Product product{.id = "p1", .name = name, .customName = customName, .brandName = brand};
    QCOMPARE(product.displayName(), shown);
  }

  void sellingPriceFallsBackToTheSuggestedPriceForCountedGoods_data() {
    QTest::addColumn<Pence>("price");
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<Pence>("suggested");
    QTest::addColumn<Pence>("selling");
    QTest::newRow("own price") << Pence(199) << SaleUnit::each << Pence(150) << Pence(199);
    // A price of zero counts as no price for counted goods, just like a missing or negative one.
    QTest::newRow("zero takes suggested") << Pence(0) << SaleUnit::each << Pence(150) << Pence(150);
    QTest::newRow("none takes suggested") << Pence() << SaleUnit::each << Pence(150) << Pence(150);
    QTest::newRow("negative takes suggested") << Pence(-5) << SaleUnit::each << Pence(150) << Pence(150);
    // A suggestion of zero is no help either, so the row's own price comes back unchanged: zero
    // stays zero, and in the next row none stays none.
    QTest::newRow("no useful suggestion keeps zero") << Pence(0) << SaleUnit::each << Pence(0) << Pence(0);
    QTest::newRow("no suggestion keeps none") << Pence() << SaleUnit::each << Pence() << Pence();
    // Goods sold by weight or volume keep whatever price they have, even none or zero, and the
    // suggestion of 150 is passed over.
    QTest::newRow("weighed never takes suggested") << Pence() << SaleUnit::kg << Pence(150) << Pence();
    QTest::newRow("weighed zero stays zero") << Pence(0) << SaleUnit::ml << Pence(150) << Pence(0);
  }
  void sellingPriceFallsBackToTheSuggestedPriceForCountedGoods() {
    QFETCH(Pence, price);
    QFETCH(SaleUnit, unit);
    QFETCH(Pence, suggested);
    QFETCH(Pence, selling);
    QCOMPARE(sellingPrice(price, unit, suggested), selling);
  }

  void longNamesAreShortenedInTheMiddle() {
    // Exactly 100 characters is the longest name left whole.
    const QString hundred = QString(50, 'a') + QString(50, 'b');
    QCOMPARE(shownProductName(hundred), hundred);
    // One character too many: 49 + 3 + 49 = 101. The middle gives way to two dots, leaving 49 + 2
    // + 49 = 100.
    const QString longer = QString(49, 'a') + "XYZ" + QString(49, 'b');
    QCOMPARE(shownProductName(longer), QString(49, 'a') + ".." + QString(49, 'b'));
    QCOMPARE(shownProductName(longer).size(), 100);
    // A character outside the basic plane counts once and is never split.
    const QString emoji = QString::fromUtf8("\U0001F34E");
    // QString holds each of these characters as two UTF-16 units, so 101 of them have a size() of
    // 202. Cutting by units could leave half a character at the join.
    const QString fruity = emoji.repeated(101);
    QCOMPARE(shownProductName(fruity), emoji.repeated(49) + ".." + emoji.repeated(49));
    // Its size() is 200, but it counts as 100 characters and so is not shortened.
    QCOMPARE(shownProductName(emoji.repeated(100)), emoji.repeated(100));
  }

  void copyWithChangesOnlyWhatItIsGiven() {
    const Product beans{.id = "p1", .name = "Beans", .barcode = "5000000000001", .pricePence = 120, .active = true};
    // Leaving barcode out of the changes means "keep it", so removing one needs the separate
    // clearBarcode flag.
    const Product dearer = beans.copyWith({.clearBarcode = true, .pricePence = 135});
    QCOMPARE(dearer.pricePence, Pence(135));
    QCOMPARE(dearer.barcode, Text());
    // Undoing both changes must give a product equal to the first, which shows that nothing else
    // moved on the way.
    QCOMPARE(dearer.copyWith({.barcode = "5000000000001", .pricePence = 120}), beans);
    QCOMPARE(beans.pricePence, Pence(120));  // the original is untouched
    QCOMPARE(beans.copyWith({}), beans);
  }

  void cashbackChargeCopyTakesTheGivenVat_data() {
    QTest::addColumn<Text>("taxRateId");
    QTest::addColumn<std::optional<int>>("vatRate");
    QTest::addColumn<int>("expectedRate");
    QTest::addColumn<Text>("expectedTaxRateId");
    QTest::newRow("nothing given keeps the product's") << Text() << std::optional<int>() << 0 << Text("zero");
    QTest::newRow("same rate keeps the product's id") << Text() << std::optional<int>(0) << 0 << Text("zero");
    // The product's tax id "zero" goes with its own rate of 0, so it must not be kept beside a
    // rate of 20.
    QTest::newRow("other rate drops the id") << Text() << std::optional<int>(20) << 20 << Text();
    QTest::newRow("given id wins") << Text("std") << std::optional<int>(20) << 20 << Text("std");
    // An id given without a rate replaces the id only; the rate stays at the product's 0.
    QTest::newRow("id alone keeps the rate") << Text("std") << std::optional<int>() << 0 << Text("std");
  }
  void cashbackChargeCopyTakesTheGivenVat() {
    QFETCH(Text, taxRateId);
    QFETCH(std::optional<int>, vatRate);
    QFETCH(int, expectedRate);
    QFETCH(Text, expectedTaxRateId);
    // Fills fields the copy must drop or reset, such as brand, barcode, cost, group prices, kit
    // parts and age limits, so that anything carried over by mistake makes the comparison fail.
    const Product fee{.id = "fee",
                      .name = "Card fee",
                      .brandName = "Bank",
                      .barcode = "123",
                      .departmentId = "cashback",
                      .categoryName = "Cashback charge",
                      .departmentColour = "#123456",
                      .pricePence = 50,
                      .costPence = 10,
                      .vatRate = 0,
                      .taxRateId = "zero",
                      .groupPrices = {{"vip", 40}},
                      .memberPrices = {MemberPrice{.price = 30}},
                      .saleUnit = SaleUnit::kg,
                      .favourite = true,
                      .isKit = true,
                      .kitComponents = {KitComponent{.productId = "x"}},
                      .unitsPerCase = 12,
                      .ageRestricted = true,
                      .minAge = 18,
                      .bornBan = true,
                      .trackStock = true,
                      .onHandMilli = 5000,
                      .ranged = false,
                      .ownLabel = true,
                      .active = false,
                      .deleted = true};
    // The id, department, colour and price are carried over, and the name comes from the category
    // name. Fields not listed here, deleted among them, must be at Product's defaults.
    const Product expected{.id = "fee",
                           .name = "Cashback charge",
                           .departmentId = "cashback",
                           .departmentColour = "#123456",
                           .pricePence = 50,
                           .vatRate = expectedRate,
                           .taxRateId = expectedTaxRateId,
                           .saleUnit = SaleUnit::each,
                           .departmentItem = true,
                           .unitsPerCase = 1,
                           .trackStock = false,
                           .ranged = true,
                           .inShop = true,
                           .active = true};
    QCOMPARE(fee.copyForCashbackCharge(taxRateId, vatRate), expected);
  }
};

// Runs the tests with a core application and no GUI. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
