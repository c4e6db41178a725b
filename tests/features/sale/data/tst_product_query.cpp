// Products as the till database gives them: which price wins for this shop
// at this moment, the cost, whether the product belongs to the shop, age
// rules and limits from its department, stock, kit parts, group and member
// prices, and how a row becomes a product.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/catalogue_rows.h"

using namespace std::chrono_literals;
using Pence = std::optional<std::int64_t>;

namespace {

// The tables of one case: the product "p1" (its fields merged over a plain
// counted product at 100p) and the other rows.
QJsonObject withProduct(const QJsonObject& productFields, QJsonObject tables = {}) {
  QJsonObject product{{"id", "p1"}, {"name", "Baked beans"}, {"active", 1}, {"price_pence", 100}, {"sale_unit", "ea"}};
  for (auto field = productFields.begin(); field != productFields.end(); ++field) product[field.key()] = *field;
  // Products already among the tables are kept and p1 goes in front of them, so a case can add
  // siblings or stock products without losing them.
  QJsonArray products = tables.value("products").toArray();
  products.prepend(product);
  tables["products"] = products;
  return tables;
}

// Meant for products that must exist. A missing one stops the whole run, as the test would have
// nothing left to compare.
Product readP1(CatalogueDbFixture& till, const QString& id = QStringLiteral("p1")) {
  const std::optional<Product> product = awaitTask(till.catalogue.productById(id));
  if (!product) qFatal("no product");
  return *product;
}

// Gives a data row the exact type of its Pence column; a bare number would not match the type the
// column was declared with.
Pence pence(std::int64_t value) { return Pence(value); }

}  // namespace

// Each test fills the tables with rows, reads products through the catalogue and checks the fields
// that the query worked out. The clock and the till's identity decide much of the outcome: the
// shop is s1, and the times in the rows are set around the current moment with at(). Nothing is
// written through the catalogue here, so a case is described fully by its rows and its expected
// values.
class TestProductQuery : public QObject {
  Q_OBJECT
 private slots:
  // The cases go from the plain price to the special ones, each adding rows that should or should
  // not win. inShop tells whether the shop has taken the product on, which can be false even when
  // a price was found.
  void shopPriceChain_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<Pence>("price");
    QTest::addColumn<bool>("inShop");

    // Priced at 150 so that it differs from the product's own 100 and shows which of the two was
    // used.
    const QJsonObject shopRow{{"id", "sp1"}, {"site_id", "s1"}, {"product_id", "p1"}, {"price_pence", 150}};
    // Builds a scheduled price for shop s1, made an hour ago unless the extra fields say
    // otherwise. Those fields replace the defaults, so a case can change the shop or blank the
    // price.
    auto scheduled = [](const char* id, const QString& startsAt, int price, const QJsonObject& extra = {}) {
      QJsonObject row{{"id", id},
                      {"site_id", "s1"},
                      {"product_id", "p1"},
                      {"price_pence", price},
                      {"starts_at", startsAt},
                      {"created_at", at(-3600s)}};
      for (auto field = extra.begin(); field != extra.end(); ++field) row[field.key()] = *field;
      return row;
    };

    QTest::newRow("the product's own price") << withProduct({}) << pence(100) << true;
    QTest::newRow("the shop row's price")
        << withProduct({}, {{"site_products", QJsonArray{shopRow}}}) << pence(150) << true;
    // A start equal to the current moment already counts; in the next case it lies one second
    // ahead and the shop row's 150 still holds.
    QTest::newRow("scheduled price starting now")
        << withProduct({}, {{"site_products", QJsonArray{shopRow}},
                            {"scheduled_prices", QJsonArray{scheduled("sc1", at(0s), 90)}}})
        << pence(90) << true;
    QTest::newRow("scheduled price a second later")
        << withProduct({}, {{"site_products", QJsonArray{shopRow}},
                            {"scheduled_prices", QJsonArray{scheduled("sc1", at(1s), 90)}}})
        << pence(150) << true;
    // Both rows have started, but either mark alone takes a row out of the running.
    QTest::newRow("cancelled or applied scheduled prices")
        << withProduct({},
                       {{"site_products", QJsonArray{shopRow}},
                        {"scheduled_prices", QJsonArray{scheduled("sc1", at(-60s), 90, {{"cancelled_at", at(-30s)}}),
                                                        scheduled("sc2", at(-60s), 80, {{"applied_at", at(-30s)}})}}})
        << pence(150) << true;
    QTest::newRow("another shop's scheduled price")
        << withProduct({}, {{"site_products", QJsonArray{shopRow}},
                            {"scheduled_prices", QJsonArray{scheduled("sc1", at(-60s), 90, {{"site_id", "s2"}})}}})
        << pence(150) << true;
    // A row with a null price must be passed over. Taken as the winner, it would leave the product
    // without a price in place of 150.
    QTest::newRow("scheduled price without a price")
        << withProduct(
               {}, {{"site_products", QJsonArray{shopRow}},
                    {"scheduled_prices", QJsonArray{scheduled("sc1", at(-60s), 0, {{"price_pence", QJsonValue()}})}}})
        << pence(150) << true;
    // sc2 started 60 seconds ago, after the other two at 120 and 180, so its 80 wins. Neither the
    // lowest price nor the order of the rows decides.
    QTest::newRow("the latest start wins")
        << withProduct({},
                       {{"scheduled_prices", QJsonArray{scheduled("sc1", at(-120s), 90), scheduled("sc2", at(-60s), 80),
                                                        scheduled("sc3", at(-180s), 70)}}})
        << pence(80) << true;
    // sc1 was made 600 seconds ago and sc2 7200 seconds ago, so sc1 wins with 80 although its id
    // is the lower one.
    QTest::newRow("same start: the later made wins")
        << withProduct({},
                       {{"scheduled_prices", QJsonArray{scheduled("sc2", at(-60s), 90, {{"created_at", at(-7200s)}}),
                                                        scheduled("sc1", at(-60s), 80, {{"created_at", at(-600s)}})}}})
        << pence(80) << true;
    // Start and making time are equal for both, so the id settles it, sc2 over sc1. This last step
    // keeps the result the same from one read to the next.
    QTest::newRow("same start and making: the higher id wins")
        << withProduct(
               {}, {{"scheduled_prices", QJsonArray{scheduled("sc2", at(-60s), 90), scheduled("sc1", at(-60s), 80)}}})
        << pence(90) << true;

    // A shop row with price 0 and a suggested price, used to tell a price of zero from a real one.
    const QJsonObject zeroShopRow{
        {"id", "sp1"}, {"site_id", "s1"}, {"product_id", "p1"}, {"price_pence", 0}, {"suggested_price_pence", 120}};
    // Still valid for a day and entered a minute ago, so it is usable in each case that includes
    // it.
    const QJsonObject dayPrice{{"id", "dp1"},
                               {"product_id", "p1"},
                               {"price_pence", 90},
                               {"valid_until", at(86400s)},
                               {"entered_at", at(-60s)}};
    // A shop price of 0 is not sold at 0p. It gives way to the suggested 120, and the product's
    // own 100 is not used either.
    QTest::newRow("price 0 takes the suggested price")
        << withProduct({}, {{"site_products", QJsonArray{zeroShopRow}}}) << pence(120) << true;
    // With 0 in the shop row and nothing suggested, the day price of 90 is taken and again not the
    // product's 100.
    QTest::newRow("no suggested price: the day price")
        << withProduct({}, {{"site_products",
                             QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','price_pence':0}")}},
                            {"day_prices", QJsonArray{dayPrice}}})
        << pence(90) << true;
    QTest::newRow("no price anywhere: the day price")
        << withProduct({{"price_pence", QJsonValue()}}, {{"day_prices", QJsonArray{dayPrice}}}) << pence(90) << true;
    // Valid until one second ago, so it no longer counts. The product is then left without a price
    // but still belongs to the shop.
    QTest::newRow("a day price that ran out")
        << withProduct({{"price_pence", QJsonValue()}},
                       {{"day_prices", QJsonArray{QJsonObject{{"id", "dp1"},
                                                              {"product_id", "p1"},
                                                              {"price_pence", 90},
                                                              {"valid_until", at(-1s)},
                                                              {"entered_at", at(-60s)}}}}})
        << Pence() << true;
    // dp2 wins because it was entered 30 seconds ago against 60, although dp1 stays valid for
    // longer.
    QTest::newRow("the latest day price")
        << withProduct({{"price_pence", QJsonValue()}},
                       {{"day_prices", QJsonArray{dayPrice, QJsonObject{{"id", "dp2"},
                                                                        {"product_id", "p1"},
                                                                        {"price_pence", 95},
                                                                        {"valid_until", at(3600s)},
                                                                        {"entered_at", at(-30s)}}}}})
        << pence(95) << true;
    // A day price only fills a gap; it never overrides a real price of 250.
    QTest::newRow("a shop price ignores the day price")
        << withProduct({}, {{"site_products",
                             QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','price_pence':250}")}},
                            {"day_prices", QJsonArray{dayPrice}}})
        << pence(250) << true;
    // A suggested price is not used for a product sold by the kilo, so no price remains and the
    // till has to ask for one.
    QTest::newRow("weighed: never the suggested price")
        << withProduct(
               {{"sale_unit", "kg"}, {"price_pence", QJsonValue()}},
               {{"site_products",
                 QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','suggested_price_pence':120}")}}})
        << Pence() << true;
    // The same product as before with a day price added: the 120 is still passed over and the 90
    // is used.
    QTest::newRow("weighed with a day price")
        << withProduct(
               {{"sale_unit", "kg"}, {"price_pence", QJsonValue()}},
               {{"site_products",
                 QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','suggested_price_pence':120}")}},
                {"day_prices", QJsonArray{dayPrice}}})
        << pence(90) << true;

    // A shop that keeps its own products, and the prices of a product it has not taken on.
    const QJsonArray ownShops = QJsonArray{parse("{'id':'s1','name':'Corner','own_products':1}"),
                                           parse("{'id':'s2','name':'High St'}"), parse("{'id':'s3','name':'Station'}"),
                                           parse("{'id':'s4','name':'Closed','deleted_at':'2025-01-01T00:00:00Z'}")};
    // With own_products at 0 each product belongs to the shop, and rows in shop_prices are not
    // looked at.
    QTest::newRow("other shops' products stay their own price when the shop keeps none")
        << withProduct({}, {{"sites", QJsonArray{parse("{'id':'s1','name':'Corner','own_products':0}")}},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}}})
        << pence(100) << true;
    // The shop keeps its own range and has no row for p1, so the product counts as not taken on.
    // It still shows the 130 of shop s2, which gives staff a price to start from.
    QTest::newRow("not yet in the shop: another shop's price")
        << withProduct({}, {{"sites", ownShops},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}}})
        << pence(130) << false;
    // Row a is the oldest but is marked as not ranged, so it comes last. Row b has no ranged value
    // and counts as ranged, like c. Of these two, c from March is older than b from June, so 145
    // wins.
    QTest::newRow("not yet in the shop: ranged shops first, then the oldest")
        << withProduct({}, {{"sites", ownShops},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'a','site_id':'s2','product_id':'p1','price_pence':130,'ranged':0,"
                                              "'created_at':'2024-01-01T00:00:00Z'}"),
                                        parse("{'id':'b','site_id':'s3','product_id':'p1','price_pence':140,"
                                              "'created_at':'2024-06-01T00:00:00Z'}"),
                                        parse("{'id':'c','site_id':'s2','product_id':'p1','price_pence':145,'ranged':1,"
                                              "'created_at':'2024-03-01T00:00:00Z'}")}}})
        << pence(145) << false;
    // Shop s4 is marked as deleted, so its 130 is skipped and the product's own price is used.
    QTest::newRow("not yet in the shop: a closed shop's price is not taken")
        << withProduct({}, {{"sites", ownShops},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'x','site_id':'s4','product_id':'p1','price_pence':130}")}}})
        << pence(100) << false;
    // s1 is this till's own shop. A row for it in shop_prices neither gives a price nor takes the
    // product on; only site_products, shop_adds or a special kind of product does.
    QTest::newRow("not yet in the shop: its own shop's row is no other shop's")
        << withProduct({}, {{"sites", ownShops},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'x','site_id':'s1','product_id':'p1','price_pence':130}")}}})
        << pence(100) << false;
    // The row in shop_adds does two things: its 125 goes before the 130 of the other shop, and the
    // product counts as in the shop at once.
    QTest::newRow("added on this till: its added price, in the shop")
        << withProduct(
               {}, {{"sites", ownShops},
                    {"shop_prices", QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}},
                    {"shop_adds", QJsonArray{parse("{'id':'a1','product_id':'p1','price_pence':125}")}}})
        << pence(125) << true;
    // Until the first pull has finished, a missing shop row proves nothing, so the product is
    // treated as taken on. The other shop's 130 is then not used.
    QTest::newRow("while the first pull runs it counts as in the shop")
        << withProduct(
               {}, {{"sites", ownShops},
                    {"shop_prices", QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}},
                    {"rest_pull_state", QJsonArray{parse("{'id':'first-pull','value':'x'}")}}})
        << pence(100) << true;
    // Neither this product nor the one the system keeps has a shop row. Without this rule a shop
    // with its own range would lose its department keys.
    QTest::newRow("a department key product is always in the shop")
        << withProduct({{"department_item", 1}}, {{"sites", ownShops}}) << pence(100) << true;
    QTest::newRow("a product the system keeps is always in the shop")
        << withProduct({{"system_key", "cashback"}}, {{"sites", ownShops}}) << pence(100) << true;
    // The shop row has no price of its own but is enough to take the product on. The price falls
    // back to the product's 100, not to the other shop's 130.
    QTest::newRow("a shop row takes the product on")
        << withProduct({}, {{"sites", ownShops},
                            {"site_products", QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1'}")}},
                            {"shop_prices",
                             QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}}})
        << pence(100) << true;
  }
  void shopPriceChain() {
    QFETCH(QJsonObject, tables);
    CatalogueDbFixture till;
    till.keepRows(tables);
    const Product product = readP1(till);
    // QTEST compares with the named column of the current row, so the names here must match those
    // declared with addColumn.
    QTEST(product.pricePence, "price");
    QTEST(product.inShop, "inShop");
  }

  void scheduledPricesFollowTheClock() {
    // The same database read a moment later gives the scheduled price.
    Instant now = catalogueNow();
    // The clock reads now by reference, so the later step of 600 seconds reaches the same open
    // database.
    CatalogueDbFixture till([&now] { return now; });
    till.keepRows(withProduct({}, {{"scheduled_prices", QJsonArray{QJsonObject{{"id", "sc1"},
                                                                               {"site_id", "s1"},
                                                                               {"product_id", "p1"},
                                                                               {"price_pence", 90},
                                                                               {"starts_at", at(600s)}}}}}));
    QCOMPARE(readP1(till).pricePence, pence(100));
    // Lands exactly on the start time, which already counts as started.
    now += 600s;
    QCOMPARE(readP1(till).pricePence, pence(90));
  }

  void aTillWithoutIdentityTakesEveryShopsScheduledPrices() {
    CatalogueDbFixture till;
    // Without an identity there is no shop to filter by, so even a row of s9, which is not this
    // till's usual shop, applies.
    till.identity.reset();
    till.keepRows(withProduct({}, {{"scheduled_prices", QJsonArray{QJsonObject{{"id", "sc1"},
                                                                               {"site_id", "s9"},
                                                                               {"product_id", "p1"},
                                                                               {"price_pence", 90},
                                                                               {"starts_at", at(-60s)}}}}}));
    QCOMPARE(readP1(till).pricePence, pence(90));
  }

  // The cost that applies in this shop, as against the product's general cost, which every case
  // sets to 60.
  void shopCost_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<Pence>("shopCost");
    const QJsonArray ownShops{parse("{'id':'s1','name':'Corner','own_products':1}"),
                              parse("{'id':'s2','name':'High St'}")};
    QTest::newRow("the product's cost") << withProduct({{"cost_pence", 60}}) << pence(60);
    QTest::newRow("the shop row's cost")
        << withProduct(
               {{"cost_pence", 60}},
               {{"site_products", QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','cost_pence':55}")}}})
        << pence(55);
    // The shop row has no cost and says that only its own may be used, so the result is none and
    // must not fall back to 60.
    QTest::newRow("own cost only, even when none")
        << withProduct({{"cost_pence", 60}},
                       {{"site_products",
                         QJsonArray{parse("{'id':'sp1','site_id':'s1','product_id':'p1','own_cost_only':1}")}}})
        << Pence();
    // The price would be the other shop's 130. Setting it against the product's general cost of 60
    // would mix figures from two sources, so no cost is given.
    QTest::newRow("not yet in the shop and priced elsewhere: none")
        << withProduct(
               {{"cost_pence", 60}},
               {{"sites", ownShops},
                {"shop_prices", QJsonArray{parse("{'id':'x','site_id':'s2','product_id':'p1','price_pence':130}")}}})
        << Pence();
    // With no other shop's price in play, the product's own cost goes with its own price.
    QTest::newRow("not yet in the shop and priced nowhere: the product's")
        << withProduct({{"cost_pence", 60}}, {{"sites", ownShops}}) << pence(60);
  }
  void shopCost() {
    QFETCH(QJsonObject, tables);
    CatalogueDbFixture till;
    till.keepRows(tables);
    const Product product = readP1(till);
    QTEST(product.shopCostPence, "shopCost");
    // The general cost has to stay 60 in every case, whatever the shop's cost turns out to be.
    QCOMPARE(product.costPence, pence(60));
  }

  void ageRulesAndLimitsComeFromTheDepartment() {
    CatalogueDbFixture till;
    // One parent department with three categories under it: spirits with a higher age, an inactive
    // one with the highest age and a ban, and tobacco with a ban but no age.
    till.keepRows(
        parse("{'departments':["
              "{'id':'drink','name':'Drinks','colour':'#112233','min_age':16,'born_ban':0,'max_per_sale':12,"
              "'active':1},"
              "{'id':'spirits','name':'Spirits','parent_id':'drink','min_age':18,'active':1},"
              "{'id':'old','name':'Old','parent_id':'drink','min_age':21,'born_ban':1,'active':0},"
              "{'id':'tobacco','name':'Tobacco','parent_id':'drink','born_ban':1,'active':1}],"
              "'products':["
              "{'id':'key','name':'Drinks','department_id':'drink','department_item':1,'active':1},"
              "{'id':'whisky','name':'Whisky','department_id':'spirits','age_restricted':1,'min_age':18,"
              "'active':1,'max_per_sale':2},"
              "{'id':'cola','name':'Cola','department_id':'spirits','active':1},"
              "{'id':'own','name':'Own ban','department_id':'tobacco','age_follows_category':0,'born_ban':0,"
              "'active':1}]}"));
    // A department key product is held to the strictest of its department and live categories.
    const Product key = readP1(till, "key");
    // The key has no age fields itself, so all of this comes from the tree. The age is 18, the
    // higher of 16 and 18; the 21 belongs to an inactive category and is left out. The ban comes
    // from tobacco, as drinks itself has none.
    QVERIFY(key.ageRestricted);
    QCOMPARE(key.minAge, std::optional<int>(18));
    QVERIFY(key.bornBan);
    // The limit is the department's own 12.
    QCOMPARE(key.categoryMaxPerSale, std::optional<int>(12));
    QCOMPARE(key.categoryName, std::optional<QString>("Drinks"));

    const Product whisky = readP1(till, "whisky");
    QVERIFY(whisky.ageRestricted);
    QCOMPARE(whisky.minAge, std::optional<int>(18));
    // The product's own limit and that of its category are kept apart, so the caller can apply
    // each in its own way.
    QCOMPARE(whisky.maxPerSale, std::optional<int>(2));
    // Spirits sets no limit, and the 12 of its parent is not handed down. This differs from the
    // colour just below, which is.
    QCOMPARE(whisky.categoryMaxPerSale, std::optional<int>());
    // A category without a colour shows its parent's.
    QCOMPARE(whisky.departmentColour, std::optional<QString>("#112233"));

    // Only the born ban follows the category; the age check is the product's own.
    const Product cola = readP1(till, "cola");
    // Its category has a minimum age of 18, yet the product shows none, since it sets no
    // restriction itself.
    QVERIFY(!cola.ageRestricted);
    QCOMPARE(cola.minAge, std::optional<int>());
    QVERIFY(!cola.bornBan);

    const Product own = readP1(till, "own");
    // The category bans, but the product has stopped following it and says 0, so its own value
    // wins.
    QVERIFY(!own.bornBan);
    // Added to the same database after earlier reads. It has no follow flag, so it takes on the
    // tobacco ban, which shows that following is the default.
    till.keep("products", "own2", parse("{'name':'Follows','department_id':'tobacco','active':1}"));
    QVERIFY(readP1(till, "own2").bornBan);
  }

  // The department has no minimum age to impose, so the 16 set on the key product must survive
  // instead of being wiped by an empty result.
  void departmentItemWithoutDepartmentAgeKeepsItsOwn() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'departments':["
              "{'id':'news','name':'News','active':1}],'products':["
              "{'id':'key','name':'News','department_id':'news','department_item':1,'age_restricted':1,"
              "'min_age':16,'active':1}]}"));
    const Product key = readP1(till, "key");
    QVERIFY(key.ageRestricted);
    QCOMPARE(key.minAge, std::optional<int>(16));
  }

  // Stock is counted in thousandths of a unit, and the whole units are derived from that. No stock
  // known is kept apart from a stock of zero.
  void stockIsTheLevelAndWaitingMovements_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<Pence>("onHandMilli");
    QTest::addColumn<Pence>("onHand");
    QTest::newRow("no stock known") << withProduct({}) << Pence() << Pence();
    // Where both figures are present the thousandths win, so the 9 is ignored. 2500 is 2.5 units
    // and is shown as 3.
    QTest::newRow("level in thousandths")
        << withProduct({}, {{"stock_levels",
                             QJsonArray{parse("{'id':'l1','product_id':'p1','on_hand_milli':2500,'on_hand':9}")}}})
        << pence(2500) << pence(3);
    QTest::newRow("level in units")
        << withProduct({}, {{"stock_levels", QJsonArray{parse("{'id':'l1','product_id':'p1','on_hand':4}")}}})
        << pence(4000) << pence(4);
    // 4 units are 4000, less 1000 and less 500, which leaves 2500. The second movement has both
    // figures, and its -9 units are ignored in favour of the thousandths.
    QTest::newRow("level and movements")
        << withProduct(
               {},
               {{"stock_levels", QJsonArray{parse("{'id':'l1','product_id':'p1','on_hand':4}")}},
                {"stock_movements",
                 QJsonArray{parse("{'id':'m1','product_id':'p1','quantity_delta':-1}"),
                            parse("{'id':'m2','product_id':'p1','quantity_delta_milli':-500,'quantity_delta':-9}")}}})
        << pence(2500) << pence(3);
    // Movements count even without a level to start from, and the result may go below zero.
    QTest::newRow("movements alone")
        << withProduct({},
                       {{"stock_movements", QJsonArray{parse("{'id':'m1','product_id':'p1','quantity_delta':-2}")}}})
        << pence(-2000) << pence(-2);
    // All three products draw on the stock of "single": 10000 less 1000, 2000 and 3000 leaves
    // 4000. The level of 99 stored for p1 itself plays no part, because p1 points elsewhere.
    QTest::newRow("a pack counts the stock of its stock product and its siblings")
        << withProduct(
               {{"stock_product_id", "single"}},
               {{"products", QJsonArray{parse("{'id':'single','name':'Single','active':1}"),
                                        parse("{'id':'twin','name':'Twin','stock_product_id':'single','active':1}")}},
                {"stock_levels", QJsonArray{parse("{'id':'l1','product_id':'single','on_hand':10}"),
                                            parse("{'id':'l2','product_id':'p1','on_hand':99}")}},
                {"stock_movements", QJsonArray{parse("{'id':'m1','product_id':'single','quantity_delta':-1}"),
                                               parse("{'id':'m2','product_id':'twin','quantity_delta':-2}"),
                                               parse("{'id':'m3','product_id':'p1','quantity_delta':-3}")}}})
        << pence(4000) << pence(4);
  }
  void stockIsTheLevelAndWaitingMovements() {
    QFETCH(QJsonObject, tables);
    CatalogueDbFixture till;
    till.keepRows(tables);
    const Product product = readP1(till);
    // Both figures are compared, so the rounding to whole units is covered along with the sum.
    QTEST(product.onHandMilli, "onHandMilli");
    QTEST(product.onHand, "onHand");
  }

  void kitPartsInOrderWithTheirPricesAndStock() {
    CatalogueDbFixture till;
    // The parts are written out of order and with a row for another kit, so the result depends on
    // the sort numbers and on the filter by kit. Parts are priced by the same rules as products:
    // the roll by its scheduled price of 180 in place of 200, the tea by the shop's 160 in place
    // of 150.
    till.keepRows(
        parse("{'products':["
              "{'id':'kit','name':'Breakfast deal','is_kit':1,'active':1,'price_pence':299},"
              "{'id':'roll','name':'Roll','display_name':'Bacon roll','price_pence':200,'vat_rate':20,"
              "'tax_rate_id':'std','department_id':'hot','track_stock':1},"
              "{'id':'tea','name':'Tea','price_pence':150,'vat_rate':0},"
              "{'id':'napkin','name':'Napkin','price_pence':0,'track_stock':0}],"
              "'product_kit_components':["
              "{'id':'k2','kit_product_id':'kit','component_product_id':'tea','quantity':1,'sort':2},"
              "{'id':'k1','kit_product_id':'kit','component_product_id':'roll','quantity':2,'sort':1},"
              "{'id':'k3','kit_product_id':'kit','component_product_id':'napkin','sort':3},"
              "{'id':'k4','kit_product_id':'other','component_product_id':'tea','quantity':1,'sort':0}],"
              "'site_products':["
              "{'id':'sp1','site_id':'s1','product_id':'tea','price_pence':160}],"
              "'scheduled_prices':["
              "{'id':'sc1','site_id':'s1','product_id':'roll','price_pence':180,"
              "'starts_at':'2025-03-09T11:00:00Z'}],"
              "'stock_levels':["
              "{'id':'l1','product_id':'roll','on_hand':10},"
              "{'id':'l2','product_id':'tea','on_hand_milli':5000}],"
              "'stock_movements':["
              "{'id':'m1','product_id':'roll','quantity_delta':-4}]}"));
    const Product kit = readP1(till, "kit");
    QVERIFY(kit.isKit);
    // The list also fixes what missing values become. The napkin has no quantity and gets 1, and
    // no VAT rate and gets 20; the tea has no stock setting and counts as tracked. The roll has 10
    // less a movement of 4, so 6000 thousandths.
    const QList<KitComponent> expected{
        KitComponent{.productId = "roll",
                     .name = "Bacon roll",
                     .quantity = 2,
                     .pricePence = 180,
                     .vatRate = 20,
                     .taxRateId = QString("std"),
                     .departmentId = QString("hot"),
                     .trackStock = true,
                     .onHandMilli = 6000},
        KitComponent{.productId = "tea",
                     .name = "Tea",
                     .quantity = 1,
                     .pricePence = 160,
                     .vatRate = 0,
                     .trackStock = true,
                     .onHandMilli = 5000},
        KitComponent{.productId = "napkin",
                     .name = "Napkin",
                     .quantity = 1,
                     .pricePence = 0,
                     .vatRate = 20,
                     .trackStock = false,
                     .onHandMilli = 0},
    };
    QCOMPARE(kit.kitComponents, expected);
    // 6 rolls make 3 kits, 5 teas make 5: the kit has stock for 3.
    QCOMPARE(kit.onHandMilli, pence(3000));
    // The napkin has 0 on hand but does not track stock, so it must not hold the kit down to 0.
    QCOMPARE(kit.onHand, pence(3));
  }

  // No part sets a limit, so the kit's stock is unknown and not zero. The level of 50 stored for
  // the kit itself is not used, since a kit's stock comes only from its parts.
  void kitOfPartsThatTrackNoStockHasNone() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'products':["
              "{'id':'kit','name':'Gift','is_kit':1,'active':1},"
              "{'id':'card','name':'Card','track_stock':0}],"
              "'product_kit_components':["
              "{'id':'k1','kit_product_id':'kit','component_product_id':'card','quantity':1}],"
              "'stock_levels':["
              "{'id':'l1','product_id':'kit','on_hand':50}]}"));
    const Product kit = readP1(till, "kit");
    QCOMPARE(kit.onHandMilli, Pence());
    QCOMPARE(kit.onHand, Pence());
  }

  void groupPricesFromTheShopElseTheOrganisation() {
    CatalogueDbFixture till;
    // Covers the four outcomes for a group: trade has only the organisation's 80, staff has a shop
    // price of 65 that goes before the 70, vip has no price and is missing from the result, and
    // old is inactive, so its 10 is dropped.
    till.keepRows(
        withProduct({{"group_prices_enabled", 1}},
                    parse("{'prk_groups':["
                          "{'id':'g1','code':'trade','active':1},"
                          "{'id':'g2','code':'staff','active':1},"
                          "{'id':'g3','code':'vip','active':1},"
                          "{'id':'g4','code':'old','active':0}],"
                          "'product_group_prices':["
                          "{'id':'o1','product_id':'p1','group_code':'trade','price_pence':80},"
                          "{'id':'o2','product_id':'p1','group_code':'staff','price_pence':70},"
                          "{'id':'o3','product_id':'p1','group_code':'old','price_pence':10}],"
                          "'site_product_group_prices':["
                          "{'id':'s1','site_id':'s1','product_id':'p1','group_code':'staff','price_pence':65}]}")));
    QCOMPARE(readP1(till).groupPrices, (QMap<QString, std::int64_t>{{"trade", 80}, {"staff", 65}}));

    // Changes the stored JSON of the row directly, so the only difference between the two reads is
    // the flag. At 0 it hides all group prices although their rows are still there.
    till.exec(QStringLiteral("UPDATE ps_data__products SET data = json_set(data, '$.group_prices_enabled', 0)"));
    QCOMPARE(readP1(till).groupPrices, (QMap<QString, std::int64_t>{}));
  }

  // The text comes out of a database column, so whatever it holds must give a list, if need be an
  // empty one, and not an error.
  void groupAmountsKeepWholeNumbersOnly_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<GroupAmounts>("amounts");
    // b stays in front of a, so the amounts keep the order of the text and are not sorted by key.
    QTest::newRow("in the order written") << "{'b':2,'a':1}" << GroupAmounts{{"b", 2}, {"a", 1}};
    // Text, a fraction and a null are each left out on their own, without losing the valid amount
    // beside them.
    QTest::newRow("other values dropped") << "{'a':100,'b':'x','c':1.5,'d':null}" << GroupAmounts{{"a", 100}};
    QTest::newRow("not JSON") << "{oops" << GroupAmounts{};
    // Valid JSON, but a list has no group codes to go with its numbers.
    QTest::newRow("a list") << "[1,2]" << GroupAmounts{};
    QTest::newRow("empty text") << "" << GroupAmounts{};
  }
  void groupAmountsKeepWholeNumbersOnly() {
    QFETCH(QString, json);
    QTEST(groupAmountsFromJson(json.replace(u'\'', u'"')), "amounts");
  }

  void memberPricesOfAnyOfTheProductsBarcodes() {
    CatalogueDbFixture till;
    // The barcodes and hours columns hold JSON as text, with @ written where that inner JSON has a
    // double quote. m1 matches the product's main barcode and m2 its extra one. The others each
    // fail on one point: m3 has ended, m4 has no price, m5 is not JSON, m6 is a single text and
    // not a list, and m7 names another barcode.
    till.keepRows(withProduct(
        {{"barcode", "5000000000017"}},
        parse("{'product_barcodes':["
              "{'id':'b1','product_id':'p1','barcode':'5000000000024','pack_qty':6}],"
              "'prk_member_prices':["
              "{'id':'m1','member_price_id':'mp1','name':'Members','price_pence':85,"
              "'barcodes':'[@5000000000017@]','status':'active','tier':'gold',"
              "'hours':'{@from@:@09:00@,@to@:@17:00@}','starts_at':'2025-03-01T00:00:00Z'},"
              "{'id':'m2','member_price_id':'mp2','price_pence':80,'barcodes':'[@5000000000024@,@x@]',"
              "'status':'active','hours':'not json'},"
              "{'id':'m3','member_price_id':'mp3','price_pence':70,'barcodes':'[@5000000000017@]',"
              "'status':'ended'},"
              "{'id':'m4','member_price_id':'mp4','barcodes':'[@5000000000017@]','status':'active'},"
              "{'id':'m5','member_price_id':'mp5','price_pence':60,'barcodes':'not a list','status':'active'},"
              "{'id':'m6','member_price_id':'mp6','price_pence':60,'barcodes':'@5000000000017@','status':'active'},"
              "{'id':'m7','member_price_id':'mp7','price_pence':60,'barcodes':'[@5999999999999@]',"
              "'status':'active'}]}")));
    const QList<MemberPrice> prices = readP1(till).memberPrices;
    QCOMPARE(prices.size(), 2);
    QCOMPARE(prices[0].id, std::optional<QString>("mp1"));
    QCOMPARE(prices[0].price, 85);
    QCOMPARE(prices[0].tier, std::optional<QString>("gold"));
    QCOMPARE(prices[0].hoursFrom, std::optional<QString>("09:00"));
    QCOMPARE(prices[0].startsAt, parseIso("2025-03-01T00:00:00Z"));
    QCOMPARE(prices[1].id, std::optional<QString>("mp2"));
    // Hours that cannot be read cost only the hours. The member price itself stays, with no start
    // time of day.
    QCOMPARE(prices[1].hoursFrom, std::optional<QString>());
  }

  void rowBecomesAProduct() {
    CatalogueDbFixture till;
    // One row with nearly every field set, some to awkward values: an empty display name, an
    // unknown sale unit and a deletion date. Fields left out on purpose, such as the VAT rate and
    // the stock setting, show the defaults.
    till.keepRows(
        parse("{'brands':["
              "{'id':'b1','name':'Dale Farm'}],'departments':["
              "{'id':'dairy','name':'Dairy','colour':'#0288D1'}],"
              "'products':["
              "{'id':'p1','name':'Milk','display_name':'','brand_id':'b1','department_id':'dairy',"
              "'barcode':'501','plu_code':'0042','size':'2 pint','image_url':'img.png',"
              "'catalogue_item_id':'c1','badge':'New','button_colour':'grey','favourite':1,'own_label':1,"
              "'active':1,'price_pence':135,'sale_unit':'zz','units_per_case':12,"
              "'deleted_at':'2025-03-01T00:00:00Z'}],"
              "'site_products':["
              "{'id':'sp1','site_id':'s1','product_id':'p1','ranged':0,'reorder_level':5,'reorder_qty':10,"
              "'price_changed_at':'2025-03-08T10:00:00Z','price_changed_by':'Sam'}]}"));
    const Product p = readP1(till);
    // An empty display name counts as none, so the shown name is made of brand and name. The raw
    // empty text is still handed on in customName, as the next line checks.
    QCOMPARE(p.displayName(), QStringLiteral("Dale Farm Milk"));
    QCOMPARE(p.customName, std::optional<QString>(""));
    QCOMPARE(p.brandName, std::optional<QString>("Dale Farm"));
    QCOMPARE(p.departmentId, QStringLiteral("dairy"));
    QCOMPARE(p.categoryName, std::optional<QString>("Dairy"));
    QCOMPARE(p.departmentColour, std::optional<QString>("#0288D1"));
    QCOMPARE(p.pluCode, std::optional<QString>("0042"));
    // The unit "zz" is unknown and is read as sold by the each, without failing the read.
    QCOMPARE(p.saleUnit, SaleUnit::each);
    // The row has no VAT rate, and 20 is the value used then.
    QCOMPARE(p.vatRate, 20);
    QCOMPARE(p.buttonColour, std::optional<KeyTint>(KeyTint::neutral));
    // productById still gives a deleted product, marked as deleted. forSale() must then be false
    // even though active is set, so callers have to ask it and not active alone.
    QVERIFY(p.favourite && p.ownLabel && p.active && p.deleted && !p.forSale());
    QVERIFY(p.trackStock);
    QCOMPARE(p.unitsPerCase, 12);
    // The shop row exists, which takes the product on, but says 0 here, so being in the shop and
    // being ranged are two separate facts.
    QVERIFY(!p.ranged);
    QCOMPARE(p.reorderLevel, pence(5));
    QCOMPARE(p.reorderQty, pence(10));
    QCOMPARE(p.priceChangedAt, parseIso("2025-03-08T10:00:00Z"));
    QCOMPARE(p.priceChangedBy, std::optional<QString>("Sam"));
    QCOMPARE(p.groupPrices, (QMap<QString, std::int64_t>{}));
    QCOMPARE(p.kitComponents, QList<KitComponent>{});

    // An unknown id is an ordinary empty answer, unlike the broken row in the next test.
    QCOMPARE(awaitTask(till.catalogue.productById("nothing")), std::optional<Product>());
  }

  // A row without a name cannot be shown or sold sensibly, so the read throws BrokenCatalogueRow
  // and does not return an empty result, which would look like a product that does not exist.
  void aProductWithoutANameFailsTheRead() {
    CatalogueDbFixture till;
    till.keep("products", "p1", parse("{'active':1}"));
    QVERIFY_THROWS_EXCEPTION(BrokenCatalogueRow, awaitTask(till.catalogue.productById("p1")));
  }

  void departmentItemIsTheLiveOpenPriceProduct() {
    CatalogueDbFixture till;
    // Department g has three candidates and only one fits: the first is inactive, the second is an
    // ordinary product, the third is the live key. In n the only key product is deleted.
    till.keepRows(
        parse("{'products':["
              "{'id':'off','name':'Grocery','department_id':'g','department_item':1,'active':0},"
              "{'id':'plain','name':'Beans','department_id':'g','active':1},"
              "{'id':'key','name':'Grocery','department_id':'g','department_item':1,'active':1},"
              "{'id':'gone','name':'News','department_id':'n','department_item':1,'active':1,"
              "'deleted_at':'2025-01-01T00:00:00Z'}]}"));
    QCOMPARE(awaitTask(till.catalogue.departmentItem("g"))->id, QStringLiteral("key"));
    // A deleted key and an unknown department give the same empty answer.
    QCOMPARE(awaitTask(till.catalogue.departmentItem("n")), std::optional<Product>());
    QCOMPARE(awaitTask(till.catalogue.departmentItem("none")), std::optional<Product>());
  }
};

// Like the other tests here it runs without a GUI, and the generated moc code has to be included
// below it, as the test class lives in this source file.
QTEST_GUILESS_MAIN(TestProductQuery)
#include "tst_product_query.moc"
