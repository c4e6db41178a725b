// Offer texts and nudges: the words every deal is shown in, what the customer
// should add next, and which promotion the prompt under the sale lines picks.
#include <QTest>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/offer_texts.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"
#include "keelson/format/money.h"

using namespace fixtures;
using Lines = QList<PromotionLine>;
using Step = std::optional<QString>;

namespace {
// Takes the promotion by value, so a freshly built one can be wrapped in place and a named one
// stays as it was.
Promotion mixed(Promotion p, MixKind kind) {
  p.mixKind = kind;
  return p;
}

// The line id is the product id in lower case, so naming a product twice would give two lines the
// same id. Each unit costs 100.
Lines units(const QList<QPair<QString, int>>& counts) {
  Lines lines;
  for (const auto& [id, count] : counts) lines << line(id.toLower(), id, count, 100);
  return lines;
}

// One item from each of three numbered groups makes the deal; the group names are the words the
// next step uses for what is lacking.
const Promotion kMeal =
    promotion("md", PromotionType::mealDeal, {item("M", 1, "main"), item("S", 2, "snack"), item("D", 3, "drink")}, 399);
}  // namespace

class TestOfferTexts : public QObject {
  Q_OBJECT
 private slots:
  // Qt calls this before each test function and each data row. The expected texts are in pounds
  // and pence, so a currency left over from elsewhere would break them.
  void init() { resetCurrencyForTests(); }

  // The numbers after the item list are the value, the count to buy and the count to get. The
  // label joins the deal type and the terms with a dot, except for the three plain price cuts at
  // the end, which read just "Price off".
  void dealWords_data() {
    QTest::addColumn<Promotion>("promotion");
    QTest::addColumn<QString>("dealType");
    QTest::addColumn<QString>("lineLabel");
    QTest::newRow("three for") << promotion("p", PromotionType::multibuy, {}, 500, 3) << "Multibuy"
                               << "Multibuy \u00b7 3 for \u00a35.00";
    QTest::newRow("any three for") << mixed(promotion("p", PromotionType::mixAndMatch, {}, 500, 3), MixKind::anyFor)
                                   << "Mix and match"
                                   << "Mix and match \u00b7 Any 3 for \u00a35.00";
    // Getting one item turns a multibuy from "Multibuy" into "Free item", and a value of 0 makes
    // the words end in "free".
    QTest::newRow("buy one get one free") << promotion("p", PromotionType::multiBuy, {}, 0, 1, 1) << "Free item"
                                          << "Free item \u00b7 Buy 1 get 1 free";
    // With a value, the price is for the whole group: 2 bought and 1 to get make "3 for" 500
    // pence.
    QTest::newRow("buy two get one at a group price")
        << promotion("p", PromotionType::multibuy, {}, 500, 2, 1) << "Free item"
        << "Free item \u00b7 Buy 2 get 1 \u00b7 3 for \u00a35.00";
    // For buy-get the value is the price of the item to get, not of the group; 99 shows as 99p,
    // and 0 in the next row as "free".
    QTest::newRow("buy two get one cheaper")
        << mixed(promotion("p", PromotionType::mixAndMatch, {}, 99, 2, 1), MixKind::buyGet)
        << "Buy one, get one cheaper"
        << "Buy one, get one cheaper \u00b7 Buy 2 get 1 for 99p";
    QTest::newRow("buy-get for nothing") << mixed(promotion("p", PromotionType::mixAndMatch, {}, 0, 2, 1),
                                                  MixKind::buyGet)
                                         << "Buy one, get one cheaper"
                                         << "Buy one, get one cheaper \u00b7 Buy 2 get 1 free";
    QTest::newRow("bundle") << mixed(promotion("p", PromotionType::mixAndMatch, {}, 250), MixKind::perProduct)
                            << "Bundle"
                            << "Bundle \u00b7 \u00a32.50";
    QTest::newRow("free item") << promotion("p", PromotionType::buyGetFree, {}, 0, 2, 1) << "Free item"
                               << "Free item \u00b7 Buy 2 get 1 free";
    QTest::newRow("meal deal") << kMeal << "Meal deal"
                               << "Meal deal \u00b7 \u00a33.99";
    QTest::newRow("fixed price") << promotion("p", PromotionType::fixedPrice, {}, 600) << "Deal"
                                 << "Deal \u00b7 \u00a36.00";
    // No figure appears in these three labels, so the value in the row has no effect on the
    // expected words.
    QTest::newRow("percent off") << promotion("p", PromotionType::percentOff, {}, 1000) << "Deal"
                                 << "Price off";
    QTest::newRow("amount off") << promotion("p", PromotionType::amountOff, {}, 10) << "Deal"
                                << "Price off";
    QTest::newRow("price") << promotion("p", PromotionType::price, {}, 80) << "Deal"
                           << "Price off";
  }
  void dealWords() {
    QFETCH(Promotion, promotion);
    QTEST(offerDealType(promotion), "dealType");
    QTEST(offerLineLabel(promotion), "lineLabel");
  }

  // An empty step means there is nothing to add, either because the deal is complete or because it
  // does not apply.
  void nextSteps_data() {
    QTest::addColumn<Promotion>("promotion");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Step>("step");
    const auto bogof = promotion("p", PromotionType::multibuy, {item("A")}, 0, 1, 1);
    // A group is 1 + 1 = 2 units. Three units fill one group and leave one over, so one more is
    // needed, and that one is free.
    QTest::newRow("free item with three units") << bogof << units({{"A", 3}}) << Step("Add 1 more, it\u2019s free");
    const auto b2g1 = promotion("p", PromotionType::buyGetFree, {item("A")}, 0, 2, 1);
    // Here a group is 3 units. With one in the basket two are lacking, but one of them must still
    // be paid for, hence the longer wording.
    QTest::newRow("buy two get one with one") << b2g1 << units({{"A", 1}}) << Step("Add 2 more, 1 of them free");
    QTest::newRow("buy two get one with two") << b2g1 << units({{"A", 2}}) << Step("Add 1 more, it\u2019s free");
    QTest::newRow("buy two get one with three") << b2g1 << units({{"A", 3}}) << Step();
    // One to buy and three to get make a group of 4, so with two units both missing ones are free
    // and the text turns plural.
    const auto b1g3 = promotion("p", PromotionType::buyGetFree, {item("A")}, 0, 1, 3);
    QTest::newRow("buy one get three with two") << b1g3 << units({{"A", 2}}) << Step("Add 2 more, they\u2019re free");
    const auto threeFor = promotion("p", PromotionType::multibuy, {item("A"), item("B")}, 500, 3);
    // Units of different covered products count together: 3 + 1 = 4 is one group of three and one
    // over, so 2 more are needed. Six units leave nothing over.
    QTest::newRow("three for with four") << threeFor << units({{"A", 3}, {"B", 1}}) << Step("Add 2 more");
    QTest::newRow("three for with six") << threeFor << units({{"A", 6}}) << Step();
    // If the weighed B line counted, there would be four units and the step would be "Add 2 more".
    QTest::newRow("weighed lines never count")
        << threeFor << (units({{"A", 3}}) << line("w", "B", 1, 100, 250)) << Step();
    QTest::newRow("nothing covered") << threeFor << units({{"C", 1}}) << Step();
    QTest::newRow("percent off never has a next step")
        << promotion("p", PromotionType::percentOff, {item("A")}, 1000) << units({{"A", 1}}) << Step();
    QTest::newRow("meal deal with only a main") << kMeal << units({{"M", 1}}) << Step("Add a snack and a drink");
    // One of each group is used up by a complete deal. The spare main starts a second one, which
    // lacks a snack and a drink.
    QTest::newRow("meal deal with two mains and a snack")
        << kMeal << units({{"M", 2}, {"S", 1}, {"D", 1}}) << Step("Add a snack and a drink");
    QTest::newRow("complete meal deal") << kMeal << units({{"M", 1}, {"S", 1}, {"D", 1}}) << Step();
    // The last group has no name. With just a main, the named groups are listed and the unnamed
    // one is passed over; once it alone is lacking, the general wording is used. The article is
    // "an" before a small or a capital vowel.
    const auto fruit =
        promotion("md", PromotionType::mealDeal,
                  {item("M", 1, "main"), item("A", 2, "apple"), item("O", 3, "Orange"), item("X", 4)}, 399);
    QTest::newRow("articles before vowels") << fruit << units({{"M", 1}}) << Step("Add an apple and an Orange");
    QTest::newRow("unnamed groups") << fruit << units({{"M", 1}, {"A", 1}, {"O", 1}})
                                    << Step("Add the rest of the deal");
    QTest::newRow("fixed price") << promotion("fp", PromotionType::fixedPrice, {item("A"), item("B")}, 300)
                                 << units({{"A", 1}}) << Step("Add the rest of the deal");
    // The bundle needs two of A and one of B. A third A begins another bundle, and that step is
    // worded generally, with no names or counts.
    const auto bundle =
        mixed(promotion("b", PromotionType::mixAndMatch, {item("A", {}, {}, 2), item("B")}, 250), MixKind::perProduct);
    QTest::newRow("complete bundle") << bundle << units({{"A", 2}, {"B", 1}}) << Step();
    QTest::newRow("bundle and a spare") << bundle << units({{"A", 3}, {"B", 1}}) << Step("Add the rest of the deal");
    // A is the group to buy, two of them, and B the group to get. While A is short the step counts
    // what is still to buy; after that it offers the item to get.
    const auto buyGet =
        mixed(promotion("bg", PromotionType::mixAndMatch, {item("A", 1), item("B", 2)}, 0, 2, 1), MixKind::buyGet);
    QTest::newRow("buy-get with one to buy") << buyGet << units({{"A", 1}}) << Step("Add 1 more to get the deal");
    QTest::newRow("buy-get bought, nothing to get")
        << buyGet << units({{"A", 2}}) << Step("Add 1 more, it\u2019s free");
    QTest::newRow("buy-get complete") << buyGet << units({{"A", 2}, {"B", 1}}) << Step();
    // At a price of 50 the item to get is no longer free, so the "free" wording would be wrong.
    auto cheaper = buyGet;
    cheaper.value = 50;
    QTest::newRow("buy-get at a price, bought") << cheaper << units({{"A", 2}}) << Step("Add the rest of the deal");
  }
  void nextSteps() {
    QFETCH(Promotion, promotion);
    QFETCH(Lines, lines);
    QTEST(offerNextStep(promotion, lines), "step");
  }

  void nudgeForTheNewestLineOffer() {
    const auto pair = promotion("p", PromotionType::multibuy, {item("A"), item("B")}, 150, 2);
    auto basket = basketOf({product("C", 100), product("A", 100)})
                      ->copyWith({.promotions = QList<Promotion>{pair}, .clearSelection = true});
    // Nothing selected: the newest line's offer, with how to earn it.
    const OfferNudge earn{false, std::nullopt, "Multibuy", "2 for \u00a31.50", QString("Add 1 more")};
    // The promotion covers A, which was added last, and not C. One unit of the two is there, so
    // the nudge is inactive and says what to add.
    QCOMPARE(basket->offerNudge(), std::optional<OfferNudge>(earn));
    // The short offer is the same nudge together with the name of the line's product.
    QCOMPARE(basket->shortOffer(), std::optional<ShortOffer>(ShortOffer{earn, "Item A"}));

    // Complete, the deal no longer nudges unless its line is selected.
    basket = basket->add(product("B", 100), {.newLineId = "l3"})->copyWith({.clearSelection = true});
    // A and B cost 200 apart and 150 together; the saving of 50 is shared between the two equal
    // lines.
    QCOMPARE(basket->lines[1]->promotion->savingPence, std::int64_t(25));
    QVERIFY(!basket->offerNudge());
    // The same complete deal is shown when its line is selected, marked active and with no next
    // step.
    const auto selected = basket->copyWith({.selectedLineId = QString("l2")})->offerNudge();
    QCOMPARE(selected, std::optional<OfferNudge>(OfferNudge{true, std::nullopt, "Multibuy", "2 for \u00a31.50", {}}));
    // Line l1 is C, which no deal covers; a selected line does not fall back to another line's
    // offer.
    QVERIFY(!basket->copyWith({.selectedLineId = QString("l1")})->offerNudge());
  }

  void nudgeForTheSelectedLinesFirstPromotion() {
    const auto threeFor = promotion("m", PromotionType::multibuy, {item("A")}, 250, 3);
    const auto pair = promotion("p", PromotionType::multibuy, {item("A")}, 180, 2);
    // Five units at 100 cost 500. Three for 250 and two for 180 come to 430, less than two pairs
    // and a single at 460, so both deals apply to the line.
    const auto basket =
        basketOf({product("A", 100)})->setQuantity("l1", 5)->copyWith({.promotions = QList<Promotion>{pair, threeFor}});
    QCOMPARE(basket->lines[0]->promotionLabels(),
             QString("Multibuy \u00b7 3 for \u00a32.50, Multibuy \u00b7 2 for \u00a31.80"));
    // The nudge follows the order of the line's own labels, not that of the promotions list, where
    // the pair comes first. Five units are one short of a second three-for, yet the active nudge
    // names no next step.
    const auto nudge = basket->offerNudge();
    QVERIFY(nudge);
    QCOMPARE(nudge->dealLabel, QString("3 for \u00a32.50"));
    QVERIFY(nudge->active);
    QCOMPARE(nudge->nextStep, std::nullopt);
  }

  void nudgeAtAnotherQuantity() {
    const auto threeFor = promotion("m", PromotionType::multibuy, {item("A")}, 250, 3);
    const auto basket = basketOf({product("A", 100)})->copyWith({.promotions = QList<Promotion>{threeFor}});
    // Asks what the nudge would be at another quantity, without changing the sale: two units lack
    // one, three complete the deal, and zero has no offer. The last check holds the line to its
    // quantity of 1.
    const auto atTwo = basket->offerNudgeAt("l1", 2);
    QCOMPARE(atTwo,
             std::optional<OfferNudge>(OfferNudge{false, {}, "Multibuy", "3 for \u00a32.50", QString("Add 1 more")}));
    const auto atThree = basket->offerNudgeAt("l1", 3);
    QVERIFY(atThree && atThree->active && !atThree->nextStep);
    QVERIFY(!basket->offerNudgeAt("l1", 0));
    QCOMPARE(basket->lines[0]->quantity, 1);
  }

  void cashierPricesAndTierPricesNeverNudge() {
    const auto threeFor = promotion("m", PromotionType::multibuy, {item("A")}, 250, 3);
    auto basket = basketOf({product("A", 100)})->copyWith({.promotions = QList<Promotion>{threeFor}});
    // Shows first that the untouched line does nudge, so the two empty results below come from the
    // cashier's price and the waste. Both calls leave this basket as it is and start from the same
    // state.
    QVERIFY(basket->offerNudge());
    QVERIFY(!basket->reduceLine("l1", QString("sam"), true, "x", 90, 1)->offerNudge());
    QVERIFY(!basket->setWaste("l1", 1, "Damaged", "d")->offerNudge());

    // The customer's group "vip" gives a price of 150 in place of 200. That is kept on the line as
    // a promotion with the id "tier:T", so a line having a promotion is not enough to make it
    // nudge.
    Product tiered = product("T", 200);
    tiered.groupPrices = {{"vip", 150}};
    Customer vip{"c1", "cust-1", QString("Sam"), {"vip"}, {}, {}, {}, {}, {}};
    const auto priced = basketOf({tiered})->copyWith({.customer = vip});
    QCOMPARE(priced->lines[0]->promotion->promotionId, QString("tier:T"));
    QVERIFY(!priced->offerNudge());
    QVERIFY(!priced->shortOffer());
  }
};

QTEST_GUILESS_MAIN(TestOfferTexts)
#include "tst_offer_texts.moc"
