// The words and figures promotion slides show: each kind of deal as a golden
// table of its template data, the kind and template a promotion gets, the
// short price, the product name and the closing words.
#include <QLocale>
#include <QTest>

#include <chrono>

#include "keelson/customer_display/deal_wording.h"
#include "keelson/format/money.h"

// Registers the column types with Qt's metatype system, through which QTest::addColumn and QFETCH
// store and fetch typed values. The macro has to stand outside any namespace, so these lines come
// before the unnamed one.
Q_DECLARE_METATYPE(PromotionFacts)
Q_DECLARE_METATYPE(PromoKind)
Q_DECLARE_METATYPE(DisplayTemplate)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<ShopDateTime>)

namespace {
using namespace std::chrono;

// Only the bundle rows pass a qty; elsewhere an item stands for one.
PromoItem item(const QString& name, std::optional<std::int64_t> price, std::optional<QString> picture = {},
               int qty = 1) {
  return PromoItem{name, price, std::move(picture), qty};
}

// Fills in what most rows need. The end date, member price and free flag keep their defaults, and
// a row that wants them sets them on the result.
PromotionFacts facts(PromoKind kind, std::int64_t value, QList<PromoGroup> groups, int buy = 0, int freeQty = 0) {
  PromotionFacts made;
  made.kind = kind;
  made.value = value;
  made.buyQty = buy;
  made.freeQty = freeQty;
  made.groups = std::move(groups);
  return made;
}

// The end of a deal as the shop's clocks show it; only the date is read.
ShopDateTime shopDay(year_month_day day) {
  // Five in the afternoon on the given day, well away from midnight, so the date is not in doubt.
  const WallTime wall = local_days(day) + hours(17);
  // The instant takes the same count as the wall time, as if the shop's clock had no offset from
  // UTC. That is enough here because only the date is used.
  return ShopDateTime{Instant(wall.time_since_epoch()), wall};
}

// `fields` over the template data's defaults: what a row leaves out must
// stay at its default.
OrderedJson expectedData(const char* fields) {
  // Starting from a default TemplateData makes every row strict: a field that templateDataOf fills
  // but the row does not mention fails the comparison.
  OrderedJson json = TemplateData().toJson();
  const OrderedJson given = OrderedJson::parse(fields);
  // A given value replaces the whole default, lists included, and nothing is merged inside it. A
  // misspelt key would be added as an extra field and make its row fail.
  for (const auto& [key, value] : given.items()) json[key] = value;
  return json;
}

const QString kOats = QStringLiteral("oats.png");
const QString kBurger = QStringLiteral("burger.png");
const QString kFries = QStringLiteral("fries.png");
}  // namespace

// Checks how a promotion's facts become the words and figures on a slide. The main table runs
// PromotionFacts through templateDataOf and compares the result as JSON with a golden text; the
// smaller tables check the pieces of wording and the choice of kind and template by themselves.
// The currency in use is shared by the whole process, so init sets it back before each run.
// Several slots bear the name of the function they test, which is why those calls are written with
// a leading "::".
class TestDealWording : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before every test function and again before every data row. Without it, a
  // currency set by useCurrency would still be in force for later rows that expect pounds.
  void init() { resetCurrencyForTests(); }

  void eachDealIsWorded_data() {
    QTest::addColumn<PromotionFacts>("deal");
    QTest::addColumn<QByteArray>("golden");

    const PromoGroup oats{"", {item("Oat Bars", 200, kOats)}};
    // The same product without a price, to show that worth and saving are then left empty and not
    // counted as zero.
    const PromoGroup unpriced{"", {item("Oat Bars", std::nullopt, kOats)}};

    PromotionFacts priceOff = facts(PromoKind::priceOff, 150, {oats});
    priceOff.endsAt = shopDay(2025y / January / 3);
    priceOff.memberPence = 120;
    // The item costs 200 and the deal 150, so the saving is 50. Beside the member price of 120,
    // the normal price is the deal's 150, which is what other customers pay, and not the item's
    // 200.
    QTest::newRow("price off, member price and end") << priceOff << QByteArray(R"({
      "name": "Oat Bars", "title": "Now £1.50", "kicker": "Now", "big": "£1.50",
      "wasPence": 200, "savePence": 50, "pictures": ["oats.png"], "memberPence": 120, "normalPence": 150,
      "ends": "Ends Friday 3 January", "items": ["Oat Bars"]})");
    QTest::newRow("price off of nothing, no product: normal price unknown")
        << facts(PromoKind::priceOff, 0, {}) << QByteArray(R"({
      "name": "Your product", "title": "Now £0", "kicker": "Now", "big": "£0",
      "pictures": [null], "items": ["Your product"]})");
    // A deal price of zero is not used as the normal price; the item's own 200 is. The saving is
    // then the full 200.
    QTest::newRow("price off of nothing keeps the item's price as normal")
        << facts(PromoKind::priceOff, 0, {oats}) << QByteArray(R"({
      "name": "Oat Bars", "title": "Now £0", "kicker": "Now", "big": "£0", "wasPence": 200, "savePence": 200,
      "pictures": ["oats.png"], "normalPence": 200, "items": ["Oat Bars"]})");

    // Worth 3 × 200 = 600 and sold for 500, so 100 is saved. The picture is repeated once for each
    // unit bought.
    QTest::newRow("multibuy 3 for £5") << facts(PromoKind::multibuy, 500, {oats}, 3) << QByteArray(R"({
      "name": "Oat Bars", "title": "3 for £5", "kicker": "3 for", "big": "£5", "wasPence": 600, "savePence": 100,
      "pictures": ["oats.png", "oats.png", "oats.png"], "normalPence": 200, "items": ["Oat Bars"]})");
    QTest::newRow("multibuy without a price: no worth, no saving")
        << facts(PromoKind::multibuy, 500, {unpriced}, 3) << QByteArray(R"({
      "name": "Oat Bars", "title": "3 for £5", "kicker": "3 for", "big": "£5",
      "pictures": ["oats.png", "oats.png", "oats.png"], "items": ["Oat Bars"]})");
    // Worth 5 × 200 = 1000 against 800. The pictures stop at three however many units the deal
    // asks for.
    QTest::newRow("multibuy of 5 shows three pictures") << facts(PromoKind::multibuy, 800, {oats}, 5) << QByteArray(R"({
      "name": "Oat Bars", "title": "5 for £8", "kicker": "5 for", "big": "£8", "wasPence": 1000, "savePence": 200,
      "pictures": ["oats.png", "oats.png", "oats.png"], "normalPence": 200, "items": ["Oat Bars"]})");
    // The picture count has a lower limit too: at least one is shown, even for a quantity of 0.
    QTest::newRow("multibuy of 0 shows one picture") << facts(PromoKind::multibuy, 500, {oats}, 0) << QByteArray(R"({
      "name": "Oat Bars", "title": "0 for £5", "kicker": "0 for", "big": "£5", "wasPence": 0, "savePence": -500,
      "pictures": ["oats.png"], "normalPence": 200, "items": ["Oat Bars"]})");

    // The customer takes 2 + 2 = 4 at 100 each, worth 400, and pays for two, so 200 is saved. The
    // pictures stop at three here as well, and the line break in the big text is part of the
    // expected data.
    QTest::newRow("buy 2 get 2 free") << facts(PromoKind::freeItem, 0, {{"", {item("Soup", 100)}}}, 2, 2)
                                      << QByteArray(R"({
      "name": "Soup", "title": "Buy 2 get 2 free", "kicker": "", "big": "Buy 2\nGet 2 free",
      "wasPence": 400, "savePence": 200, "pictures": [null, null, null], "normalPence": 100, "items": ["Soup"],
      "worthLabel": "Worth"})");

    // Each group counts with its dearest item: 150 for the main, 120 for the drink and 100 for the
    // snack make 370. The apple has no price, but its group still counts through the crisps.
    const QList<PromoGroup> meal{
        {"Main", {item("Chicken Wrap", 150, "wrap.png"), item("Cheese Roll", 120)}},
        {"Drink", {item("Cola", 120, "cola.png")}},
        {"Snack", {item("Crisps", 100), item("Apple", std::nullopt)}},
    };
    // The end of the JSON shared by the next two rows, which put their own figures in front and
    // add the closing brace.
    const QByteArray mealGroups = R"("groups": [{"name": "Main", "product": "Chicken Wrap", "picture": "wrap.png"},
        {"name": "Drink", "product": "Cola", "picture": "cola.png"},
        {"name": "Snack", "product": "Crisps", "picture": null}],
      "items": ["Chicken Wrap", "Cola", "Crisps"], "joiner": "+", "worthLabel": "Worth")";
    // Worth 370 and sold for 350, so 20 is saved.
    QTest::newRow("meal deal worth its dearest items") << facts(PromoKind::mealDeal, 350, meal) << (R"({
      "name": "Meal deal £3.50", "title": "Meal deal £3.50", "kicker": "Meal deal", "big": "£3.50",
      "wasPence": 370, "savePence": 20, )" + mealGroups + "}");
    // When nothing is saved the worth is still given, but savePence stays null and is not 0.
    QTest::newRow("meal deal at its worth saves nothing") << facts(PromoKind::mealDeal, 370, meal) << (R"({
      "name": "Meal deal £3.70", "title": "Meal deal £3.70", "kicker": "Meal deal", "big": "£3.70",
      "wasPence": 370, )" + mealGroups + "}");
    // One group without any price is enough to drop the worth, since a partial sum would be
    // misleading. The empty group keeps its place among the groups with a blank product, but adds
    // nothing to the item list.
    QTest::newRow("meal deal with an unpriced group or an empty one: no worth")
        << facts(PromoKind::mealDeal, 300, {{"Main", {item("Wrap", std::nullopt)}}, {"Drink", {}}}) << QByteArray(R"({
      "name": "Meal deal £3", "title": "Meal deal £3", "kicker": "Meal deal", "big": "£3",
      "groups": [{"name": "Main", "product": "Wrap", "picture": null}, {"name": "Drink", "product": "", "picture": null}],
      "items": ["Wrap"], "joiner": "+", "worthLabel": "Worth"})");
    QTest::newRow("meal deal without groups claims no worth") << facts(PromoKind::mealDeal, 300, {}) << QByteArray(R"({
      "name": "Meal deal £3", "title": "Meal deal £3", "kicker": "Meal deal", "big": "£3",
      "joiner": "+", "worthLabel": "Worth"})");

    // The customer chooses the items, so no worth or saving is claimed. The normal price is that
    // of the first product, and there is one picture slot per product, empty where it has no
    // picture.
    QTest::newRow("any 3 for £5") << facts(PromoKind::anyFor, 500,
                                           {{"", {item("Ale", 200, "ale.png"), item("Stout", 220)}}}, 3)
                                  << QByteArray(R"({
      "name": "Ale, Stout", "title": "Any 3 for £5", "kicker": "Any 3 for", "big": "£5",
      "pictures": ["ale.png", null], "normalPence": 200, "items": ["Ale", "Stout"], "pick": "Choose from"})");
    QTest::newRow("any-for without products") << facts(PromoKind::anyFor, 500, {}, 2) << QByteArray(R"({
      "name": "Your product", "title": "Any 2 for £5", "kicker": "Any 2 for", "big": "£5", "pick": "Choose from"})");

    // Here the item quantities count: 2 × 80 + 250 = 410, less 400 leaves 10 saved. Pictures are
    // one per item and not one per unit, and the normal price is the first item's 80.
    QTest::newRow("bundle") << facts(PromoKind::bundle, 400,
                                     {{"", {item("Crisps", 80, std::nullopt, 2), item("Dip", 250, "dip.png")}}})
                            << QByteArray(R"({
      "name": "All for £4", "title": "2 Crisps + 1 Dip", "kicker": "All for", "big": "£4",
      "wasPence": 410, "savePence": 10, "pictures": [null, "dip.png"], "normalPence": 80,
      "items": ["2 × Crisps", "1 × Dip"], "worthLabel": "Worth"})");
    QTest::newRow("bundle of unpriced items: no worth")
        << facts(PromoKind::bundle, 400, {{"", {item("Crisps", std::nullopt, std::nullopt, 2)}}}) << QByteArray(R"({
      "name": "All for £4", "title": "2 Crisps", "kicker": "All for", "big": "£4",
      "pictures": [null], "items": ["2 × Crisps"], "worthLabel": "Worth"})");
    // With no items to join into a title, the fixed word "Bundle" is used.
    QTest::newRow("bundle without items") << facts(PromoKind::bundle, 400, {}) << QByteArray(R"({
      "name": "All for £4", "title": "Bundle", "kicker": "All for", "big": "£4", "worthLabel": "Worth"})");

    // The position of a group decides its part in the deal: the first is what must be bought, the
    // second what is got.
    const QList<PromoGroup> burgerAndFries{{"Buy", {item("Burger", 350, kBurger), item("Wrap", 300)}},
                                           {"Get", {item("Fries", 150, kFries)}}};
    PromotionFacts buyGetFree = facts(PromoKind::buyGet, 0, burgerAndFries, 1);
    // The free flag, not the zero value, is set here for a deal that gives the item away, and the
    // big text becomes "Free".
    buyGetFree.free = true;
    // The saving is the full 150 of the fries. The normal price is also that of the item got, not
    // the burger's, and the name uses only the first product to buy although the title lists them
    // all.
    QTest::newRow("buy one, get fries free") << buyGetFree << QByteArray(R"({
      "name": "With any Burger", "title": "Buy Burger + Wrap, get Fries free", "kicker": "Buy 1, get 1",
      "big": "Free", "savePence": 150, "pictures": ["burger.png", "fries.png"], "normalPence": 150,
      "items": ["Burger + Wrap", "Fries"], "tags": ["BUY", "GET"]})");
    // The fries cost 50 in place of 150, so 100 is saved.
    QTest::newRow("buy two, get fries for 50p") << facts(PromoKind::buyGet, 50, burgerAndFries, 2) << QByteArray(R"({
      "name": "With any Burger", "title": "Buy Burger + Wrap, get Fries 50p", "kicker": "Buy 2, get 1",
      "big": "50p", "savePence": 100, "pictures": ["burger.png", "fries.png"], "normalPence": 150,
      "items": ["Burger + Wrap", "Fries"], "tags": ["BUY", "GET"]})");
    // The missing side shows as "…" with an empty picture, and only the side that exists gets a
    // tag. With no item to get, there is no price to work out a saving from.
    QTest::newRow("buy-get with one group has nothing to get")
        << facts(PromoKind::buyGet, 50, {burgerAndFries.first()}, 1) << QByteArray(R"({
      "name": "With any Burger", "title": "Buy Burger + Wrap, get … 50p", "kicker": "Buy 1, get 1",
      "big": "50p", "pictures": ["burger.png", null], "items": ["Burger + Wrap"], "tags": ["BUY"]})");
    // A buy quantity of 0 still reads as "Buy 1", and both picture slots are kept so that the
    // slide has its two sides.
    QTest::newRow("buy-get without products") << facts(PromoKind::buyGet, 50, {}, 0) << QByteArray(R"({
      "name": "With any product", "title": "Buy …, get … 50p", "kicker": "Buy 1, get 1", "big": "50p",
      "pictures": [null, null]})");
  }
  void eachDealIsWorded() {
    QFETCH(PromotionFacts, deal);
    QFETCH(QByteArray, golden);
    const OrderedJson wording = templateDataOf(deal).toJson();
    const OrderedJson expected = expectedData(golden.constData());
    // QVERIFY2 is used so that a failing row prints both JSON texts one above the other, which
    // makes the differing field easy to find.
    QVERIFY2(wording == expected,
             qPrintable(QStringLiteral("\n got: %1\nwant: %2")
                            .arg(QString::fromStdString(wording.dump()), QString::fromStdString(expected.dump()))));
  }

  void dealsInAnotherCurrencyUseItsMoneyText() {
    // Must come before templateDataOf, which writes the money text in the currency in use at that
    // moment.
    useCurrency(QStringLiteral("EUR"));
    const TemplateData data = templateDataOf(facts(PromoKind::multibuy, 250, {{"", {item("Tea", 99)}}}, 3));
    QCOMPARE(data.title, QStringLiteral("3 for €2.50"));
    QCOMPARE(data.big, QStringLiteral("€2.50"));
  }

  void kindOfPromotion_data() {
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<std::optional<int>>("freeQty");
    QTest::addColumn<std::optional<QString>>("mixKind");
    QTest::addColumn<PromoKind>("kind");
    QTest::addColumn<DisplayTemplate>("look");
    const std::optional<QString> none;
    QTest::newRow("multibuy") << std::optional<QString>("multibuy") << std::optional<int>() << none
                              << PromoKind::multibuy << DisplayTemplate::bigDeal;
    // It is the presence of a free quantity that decides, not its size: 0 gives freeItem, while
    // none at all gives multibuy.
    QTest::newRow("multibuy with a free quantity of 0 is free-item")
        << std::optional<QString>("multibuy") << std::optional<int>(0) << none << PromoKind::freeItem
        << DisplayTemplate::bigDeal;
    QTest::newRow("meal deal") << std::optional<QString>("meal_deal") << std::optional<int>() << none
                               << PromoKind::mealDeal << DisplayTemplate::mealDeal;
    QTest::newRow("mix and match per product")
        << std::optional<QString>("mix_and_match") << std::optional<int>() << std::optional<QString>("per_product")
        << PromoKind::bundle << DisplayTemplate::bigDeal;
    // The free quantity plays no part here; for mix and match the kind comes from the mix alone.
    QTest::newRow("mix and match buy-get")
        << std::optional<QString>("mix_and_match") << std::optional<int>(1) << std::optional<QString>("buy_get")
        << PromoKind::buyGet << DisplayTemplate::bigDeal;
    QTest::newRow("mix and match of any other mix") << std::optional<QString>("mix_and_match") << std::optional<int>()
                                                    << none << PromoKind::anyFor << DisplayTemplate::bigDeal;
    // A type that is not known becomes a plain price off, even with a free quantity of 2. The
    // match is exact, so the next row's capitals are unknown too.
    QTest::newRow("unknown type is a price off") << std::optional<QString>("spend_and_save") << std::optional<int>(2)
                                                 << none << PromoKind::priceOff << DisplayTemplate::roundel;
    QTest::newRow("a type in capitals is unknown") << std::optional<QString>("MULTIBUY") << std::optional<int>() << none
                                                   << PromoKind::priceOff << DisplayTemplate::roundel;
    QTest::newRow("no type") << none << std::optional<int>() << none << PromoKind::priceOff << DisplayTemplate::roundel;
  }
  void kindOfPromotion() {
    QFETCH(std::optional<QString>, type);
    QFETCH(std::optional<int>, freeQty);
    QFETCH(std::optional<QString>, mixKind);
    QFETCH(PromoKind, kind);
    QFETCH(DisplayTemplate, look);
    QCOMPARE(promoKindOf(type, freeQty, mixKind), kind);
    // Takes the kind from the table, not the one just worked out, so this check stands on its own.
    QCOMPARE(defaultTemplate(kind), look);
  }

  void shortPrice_data() {
    QTest::addColumn<QString>("currency");
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole pounds") << "GBP" << qint64(1000) << "£10";
    QTest::newRow("nothing") << "GBP" << qint64(0) << "£0";
    // Whole amounts are written without a thousands separator, whereas £2,500.50 below goes
    // through the full money format and has one.
    QTest::newRow("whole pounds have no separators") << "GBP" << qint64(345600) << "£3456";
    QTest::newRow("pence") << "GBP" << qint64(99) << "99p";
    QTest::newRow("just over a pound") << "GBP" << qint64(101) << "£1.01";
    QTest::newRow("pounds and pence in full") << "GBP" << qint64(250050) << "£2,500.50";
    QTest::newRow("a negative whole amount keeps its sign in front") << "GBP" << qint64(-500) << "-£5";
    // The short form with "p" belongs to pounds; 99 euro cents are written out in full.
    QTest::newRow("euro cents in full") << "EUR" << qint64(99) << "€0.99";
    QTest::newRow("whole euros") << "EUR" << qint64(500) << "€5";
    // This currency's symbol carries a space, which is dropped in front of a whole amount.
    QTest::newRow("a spaced symbol is trimmed for whole units") << "LKR" << qint64(500) << "Rs5";
  }
  void shortPrice() {
    QFETCH(QString, currency);
    QFETCH(qint64, pence);
    QFETCH(QString, expected);
    useCurrency(currency);
    // Without "::" the name would mean this test function itself.
    QCOMPARE(::shortPrice(pence), expected);
  }

  void promoName_data() {
    QTest::addColumn<std::optional<QString>>("brand");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("size");
    QTest::addColumn<QString>("expected");
    using Text = std::optional<QString>;
    // A name that already begins with the brand does not get it twice; the size is still added at
    // the end.
    QTest::newRow("name begins with the brand") << Text("Sunny") << "Sunny Oats" << Text("500g") << "Sunny Oats 500g";
    QTest::newRow("brand and size added") << Text("Sunny") << "Oat Bars" << Text("6 x 30g") << "Sunny Oat Bars 6 x 30g";
    // The size is looked for without regard to case, and the name keeps its own "30G".
    QTest::newRow("size already in the name, in another case")
        << Text("Sunny") << "Oat Bars 6 x 30G" << Text("6 x 30g") << "Sunny Oat Bars 6 x 30G";
    QTest::newRow("brand in another case") << Text("SUNNY") << "sunny oats" << Text() << "sunny oats";
    // A brand of blanks only must not leave a gap in front, and the blanks around name and size
    // are removed before they are joined.
    QTest::newRow("blanks trimmed, blank brand left out") << Text("  ") << "  Oats " << Text(" 1kg ") << "Oats 1kg";
    QTest::newRow("name only") << Text() << "Oats" << Text() << "Oats";
  }
  void promoName() {
    QFETCH(std::optional<QString>, brand);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, size);
    QFETCH(QString, expected);
    QCOMPARE(::promoName(brand, name, size), expected);
  }

  void promoEnds_data() {
    QTest::addColumn<std::optional<ShopDateTime>>("endsAt");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("no end") << std::optional<ShopDateTime>() << std::optional<QString>();
    // The day has no leading zero.
    QTest::newRow("single-digit day") << std::optional(shopDay(2025y / January / 3))
                                      << std::optional<QString>("Ends Friday 3 January");
    QTest::newRow("two-digit day") << std::optional(shopDay(2026y / December / 28))
                                   << std::optional<QString>("Ends Monday 28 December");
  }
  void promoEnds() {
    QFETCH(std::optional<ShopDateTime>, endsAt);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(::promoEnds(endsAt), expected);
    // The PC's own language does not change the slide's words.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<QString> inGerman = ::promoEnds(endsAt);
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // German would stay in force for the rows that follow.
    QLocale::setDefault(before);
    QCOMPARE(inGerman, expected);
  }
};

// The wording needs no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestDealWording)
#include "tst_deal_wording.moc"
