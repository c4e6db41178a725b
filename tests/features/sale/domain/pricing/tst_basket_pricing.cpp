// Repricing and the price chain: the buyer's group, member, VIP and colleague
// prices as tier promotions, the running promotions narrowed to the buyer,
// which lines take promotions, and an unchanged repricing keeping its objects.
#include <QRandomGenerator>
#include <QTest>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace fixtures;
using GroupPrices = QMap<QString, std::int64_t>;
using MemberPrices = QList<MemberPrice>;
using Promotions = QList<Promotion>;
using namespace std::chrono_literals;

namespace {
// The last two differ only in whether the member's prices are switched on.
enum class Buyer { customer, vipCustomer, staff, loyal, loyalPricesOff };

// Sets one kind of buyer on a copy of the basket. The groups reach only the two member cases; a
// customer's group comes from the case itself, so passing groups with any other buyer has no
// effect.
BasketPtr withBuyer(const BasketPtr& basket, Buyer buyer, const QList<QString>& groups = {}) {
  Customer customer{"c1", "cust-1", QString("Sam"), {}, {}, {}, {}, {}, {}};
  switch (buyer) {
    case Buyer::customer:
      return basket->copyWith({.customer = customer});
    case Buyer::vipCustomer:
      customer.groups = {"vip"};
      return basket->copyWith({.customer = customer});
    case Buyer::staff:
      return basket->copyWith({.staffBuyer = StaffBuyer{"s1", "Alex", 1234}});
    case Buyer::loyal:
    case Buyer::loyalPricesOff: {
      PrkMember member;
      member.groups = groups;
      member.pricesOn = buyer == Buyer::loyal;
      return basket->copyWith({.member = member});
    }
  }
  // The switch returns for every named buyer; this line only gives the function a result for a
  // value outside the enum.
  return basket;
}

// Without a tier the price is open to every buyer who gets member prices; with one, only to buyers
// in that tier.
MemberPrice memberPrice(std::int64_t price, const QString& id, std::optional<QString> tier = std::nullopt) {
  MemberPrice m;
  m.price = price;
  m.id = id;
  m.tier = tier;
  return m;
}

// A line's promotion parts: "m:50 t:10", saving after the id.
QString partsOf(const BasketLine& line) {
  QStringList parts;
  for (const auto& part : line.promotionParts())
    parts << QStringLiteral("%1:%2").arg(part.promotionId).arg(part.savingPence);
  return parts.join(QLatin1Char(' '));
}

// The promotions that run now, as the notifier hands them to the basket.
Promotions runningNow(const Promotions& loaded) {
  // Till time is read during this call, so a list made earlier does not follow the clock: a test
  // that moves the clock has to call this again and hand the basket the new list.
  Promotions running;
  for (const auto& p : loaded)
    if (p.runsAt(tillNow())) running.append(p);
  return running;
}

// Promotions on products no sale here holds, so the ones that matter sit
// among many, as in a shop.
Promotions elsewhere(int count) {
  // Ids and products are x0 on X0, x1 on X1 and so on, which cannot meet the single-letter
  // products used in the sales here.
  Promotions list;
  for (int i = 0; i < count; ++i)
    list.append(
        promotion(QStringLiteral("x%1").arg(i), PromotionType::amountOff, {item(QStringLiteral("X%1").arg(i))}, 5));
  return list;
}

// Falls exactly on a minute, so that 30 seconds later is still the same minute and 60 seconds
// later is the next one.
const Instant kNoon = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h;

// Every field of a line's promotions, its main one first.
QString fullPartsOf(const BasketLine& line) {
  // Missing values are written out as -1 or "-", so a part without a group or unit count cannot
  // look like one that has them. The four texts go into one arg call, which fills them in a single
  // pass: a percent sign inside a label is then not taken for a marker.
  QStringList parts;
  auto describe = [](const LinePromotion& p) {
    return QStringLiteral("%1:%2/%3 %4 %5 %6 %7")
        .arg(p.promotionId)
        .arg(p.savingPence)
        .arg(p.units.value_or(-1))
        .arg(p.label.value_or("-"), p.group.value_or("-"), p.tier ? "tier" : "", p.memberPriceId.value_or("-"));
  };
  if (line.promotion) parts << describe(*line.promotion);
  // The others are written in their stored order, so two lines with the same parts in a different
  // order count as different.
  for (const auto& other : line.others) parts << describe(other);
  return parts.join(QStringLiteral("; "));
}

// Each line's total, in order: "400 150".
QString totals(const BasketPtr& basket) {
  // Voided lines are listed too, so positions match basket->lines.
  QStringList list;
  for (const auto& line : basket->lines) list << QString::number(line->totalPence());
  return list.join(QLatin1Char(' '));
}
}  // namespace

class TestBasketPricing : public QObject {
  Q_OBJECT
 private slots:
  // Product A costs 200 in every row. The tier text holds the promotion's name, the saving on one
  // unit, the group it came from and the member price id, with "-" where there is none. An empty
  // text means no special price applies.
  void tierPricesFromGroupsMembersAndVip_data() {
    QTest::addColumn<Buyer>("buyer");
    QTest::addColumn<QList<QString>>("memberGroups");
    QTest::addColumn<bool>("vipColleaguePrices");
    QTest::addColumn<GroupPrices>("groupPrices");
    QTest::addColumn<MemberPrices>("memberPrices");
    QTest::addColumn<QString>("tier");

    const MemberPrices staffPrices{memberPrice(150, "mp1"), memberPrice(110, "mp2", QString("colleague"))};
    // With colleague prices off, both the group price of 120 and the colleague member price of 110
    // are passed over. The open member price is left: 200 − 150 = 50.
    QTest::newRow("staff buyer without colleague prices gets member prices")
        << Buyer::staff << QList<QString>{} << false << GroupPrices{{"colleague", 120}} << staffPrices
        << "Member price 50 member mp1";
    // Now the colleague tier applies and its lowest price wins: 110 from the member price beats
    // 120 from the group, saving 90.
    QTest::newRow("staff buyer with colleague prices")
        << Buyer::staff << QList<QString>{} << true << GroupPrices{{"colleague", 120}} << staffPrices
        << "Colleague price 90 colleague mp2";
    QTest::newRow("a VIP member price below the VIP group price")
        << Buyer::vipCustomer << QList<QString>{} << true << GroupPrices{{"vip", 150}}
        << MemberPrices{memberPrice(140, "m1", QString("vip"))} << "VIP price 60 vip m1";
    // The VIP price of 150 beats the member group's 160. It comes from the group prices, so there
    // is no member price id to report.
    QTest::newRow("a VIP group price") << Buyer::vipCustomer << QList<QString>{} << true
                                       << GroupPrices{{"vip", 150}, {"member", 160}} << MemberPrices{}
                                       << "VIP price 50 vip -";
    // Switching VIP prices off does not leave the buyer with nothing: the member group price still
    // counts, 200 − 160 = 40.
    QTest::newRow("VIP prices switched off")
        << Buyer::vipCustomer << QList<QString>{} << false << GroupPrices{{"vip", 150}, {"member", 160}}
        << MemberPrices{} << "Member price 40 member -";
    // The gold tier only decides who may have the price. The promotion is still named and grouped
    // as a member price.
    QTest::newRow("a gold member price counts as a member price")
        << Buyer::loyal << QList<QString>{"gold"} << true << GroupPrices{}
        << MemberPrices{memberPrice(130, "g1", QString("gold"))} << "Member price 70 member g1";
    QTest::newRow("a member price for a tier the sale lacks")
        << Buyer::loyal << QList<QString>{} << true << GroupPrices{}
        << MemberPrices{memberPrice(130, "g1", QString("gold"))} << "";
    // A special price has to be below the unit price. At 200 against 200 there is no promotion at
    // all, not one that saves 0.
    QTest::newRow("a group price equal to the unit price")
        << Buyer::vipCustomer << QList<QString>{} << true << GroupPrices{{"vip", 200}} << MemberPrices{} << "";
    // The switch covers everything the member brings: the VIP group, the member group price and
    // the open member price are all left out.
    QTest::newRow("a member whose prices are off counts as nobody")
        << Buyer::loyalPricesOff << QList<QString>{"vip"} << true << GroupPrices{{"vip", 150}, {"member", 100}}
        << MemberPrices{memberPrice(100, "m1")} << "";
    QTest::newRow("a plain customer gets member prices")
        << Buyer::customer << QList<QString>{} << true << GroupPrices{{"vip", 150}}
        << MemberPrices{memberPrice(180, "m1")} << "Member price 20 member m1";
  }
  void tierPricesFromGroupsMembersAndVip() {
    QFETCH(Buyer, buyer);
    QFETCH(QList<QString>, memberGroups);
    QFETCH(bool, vipColleaguePrices);
    QFETCH(GroupPrices, groupPrices);
    QFETCH(MemberPrices, memberPrices);
    QFETCH(QString, tier);
    FakeClock clock;
    Product a = product("A", 200);
    a.groupPrices = groupPrices;
    a.memberPrices = memberPrices;
    // The basket is built first and the buyer added after, so the special price has to come from
    // repricing lines that are already there.
    auto basket = basketOf({a})->setQuantity("l1", 2)->copyWith({.vipColleaguePrices = vipColleaguePrices});
    basket = withBuyer(basket, buyer, memberGroups);
    const auto& line = *basket->lines[0];
    if (tier.isEmpty()) {
      QVERIFY(!line.promotion);
      QCOMPARE(line.totalPence(), std::int64_t(400));
      return;
    }
    QVERIFY(line.promotion);
    const LinePromotion& p = *line.promotion;
    QCOMPARE(p.promotionId, QString("tier:A"));
    QVERIFY(p.tier);
    QVERIFY(!p.label);
    // The line holds two units, so half its saving is the saving per unit named in the row. The
    // label is checked apart: tier promotions have none, unlike a deal.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(p.name)
                 .arg(p.savingPence / 2)
                 .arg(p.group.value_or("-"), p.memberPriceId.value_or("-")),
             tier);
    QCOMPARE(line.discountSourceCode(), QString("tier"));
    QVERIFY(!basket->offerNudge());
  }

  void memberPricesRunOnlyBetweenTheirDates() {
    FakeClock clock;
    const Instant now = clock.pcNow();
    Product a = product("A", 200);
    MemberPrice ended = memberPrice(100, "old");
    // Both prices meet the clock at their very limit. A price has ended at its end instant and
    // runs from its start instant; if the end still counted, the lower 100 would win and the total
    // would be 100 instead of 150.
    ended.endsAt = now;
    MemberPrice running = memberPrice(150, "now");
    running.startsAt = now;
    a.memberPrices = {ended, running};
    const auto basket = withBuyer(basketOf({a}), Buyer::customer);
    QCOMPARE(basket->lines[0]->promotion->memberPriceId, QString("now"));
    QCOMPARE(basket->totalPence(), std::int64_t(150));
  }

  // Lines of one product at different unit prices each come down exactly to
  // the special price; a cashier's price stands and takes none.
  void everyLineEndsAtItsSpecialPrice_data() {
    // One scan per keyed price, in order. The raised column is the index of the line the cashier
    // then puts up to 250, or -1 for none.
    QTest::addColumn<QList<std::int64_t>>("keyed");
    QTest::addColumn<int>("raised");
    QTest::addColumn<QString>("totals");
    QTest::newRow("a raised line, then a normal one") << QList<std::int64_t>{200, 200} << 0 << "250 150";
    QTest::newRow("a normal line, then a raised one") << QList<std::int64_t>{200, 200} << 1 << "150 250";
    // The saving differs per line so that both end at 150: 30 off the first and 50 off the second.
    // Sharing one total saving evenly would leave them at 140 and 160.
    QTest::newRow("lines at 180 and 200") << QList<std::int64_t>{180, 200} << -1 << "150 150";
    QTest::newRow("lines at 200 and 180") << QList<std::int64_t>{200, 180} << -1 << "150 150";
    // The line keyed at 140 keeps its price, since the special price never raises a line.
    QTest::newRow("a line already below the special price") << QList<std::int64_t>{140, 200} << -1 << "140 150";
  }
  void everyLineEndsAtItsSpecialPrice() {
    QFETCH(QList<std::int64_t>, keyed);
    QFETCH(int, raised);
    Product a = product("A", 200);
    a.groupPrices = {{"vip", 150}};
    // The buyer is set before the first scan, so each scan is priced for a VIP straight away, and
    // a raise has to undo a special price already given.
    auto basket = withBuyer(Basket::empty(), Buyer::vipCustomer);
    for (int i = 0; i < keyed.size(); ++i) {
      const QString id = QStringLiteral("l%1").arg(i + 1);
      // Each scan has to stay a line of its own, even at equal prices: the row that raises the
      // second line needs an l2 to exist.
      basket = basket->add(a, {.newLineId = id, .scannedCode = QString("code"), .unitPricePence = keyed[i]});
      if (raised == i) basket = basket->reduceLine(id, QString("sam"), true, "x", 250, 1);
    }
    QTEST(totals(basket), "totals");
  }

  void linesOutsideTheEngineTakeNoPromotionOrOffer() {
    const auto offer =
        promotion("m", PromotionType::multibuy, {item("A"), item("B"), item("C"), item("D"), item("E")}, 100, 3);
    auto basket = basketOf(
        {product("A", 100), product("B", 100), product("C", 100), product("D", 100), product("E", std::nullopt)});
    basket = basket->copyWith({.promotions = QList<Promotion>{offer}});
    // Shows that the deal works before the lines are changed: three units at 100 for 100 save 200,
    // and 200 ÷ 3 = 66.7 gives 66 each with two spare pennies, one of which lands here.
    QCOMPARE(basket->lines[0]->promotion->savingPence, std::int64_t(67));
    // Each call takes one line out of the deal in its own way: lowered, raised, waste and voided.
    // The fifth line has no price from the start, so none of them is left to promote.
    basket = basket->reduceLine("l1", QString("sam"), true, "x", 90, 1)
                 ->reduceLine("l2", QString("sam"), true, "x", 110, 1)
                 ->setWaste("l3", 1, "Damaged", "d")
                 ->voidLine("l4");
    for (const auto& line : basket->lines) {
      // The promotion must be missing altogether; an offer that saves 0 would fail here too.
      QVERIFY2(!line->promotion, qPrintable(line->id));
      QVERIFY(line->others.isEmpty());
    }
  }

  // A waste reason known only by its id, as a held sale may bring it back,
  // marks a waste line as surely as its text: no promotion, no offer, no
  // merging with the units being sold.
  void eitherWasteFieldMakesAWasteLine_data() {
    QTest::addColumn<QString>("reasonId");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("waste");
    QTest::newRow("neither") << QString() << QString() << false;
    QTest::newRow("reason id only") << "d" << QString() << true;
    QTest::newRow("reason text only") << QString() << "Damaged" << true;
    QTest::newRow("both") << "d"
                          << "Damaged" << true;
  }
  void eitherWasteFieldMakesAWasteLine() {
    QFETCH(QString, reasonId);
    QFETCH(QString, reason);
    QFETCH(bool, waste);
    const auto threeFor = promotion("m", PromotionType::multibuy, {item("A")}, 250, 3);
    // The test needs a line with only one of the two waste fields set, so it writes the fields
    // into a copy of the basket by hand instead of calling setWaste.
    auto held = std::make_shared<Basket>(*basketOf({product("A", 100)})->setQuantity("l1", 3));
    BasketLine line = *held->lines[0];
    if (!reasonId.isEmpty()) line.wasteReasonId = reasonId;
    if (!reason.isEmpty()) line.wasteReason = reason;
    // Lines are shared between baskets as const objects, so the changed line goes in as a new
    // object and the basket it was copied from keeps its own.
    held->lines[0] = std::make_shared<const BasketLine>(line);

    // Nothing has repriced the line since its fields were written; handing over the promotions
    // does that, and only then do the checks below mean anything.
    const auto basket = held->copyWith({.promotions = QList<Promotion>{threeFor}});
    QCOMPARE(basket->wasteReady(), waste);
    // Three units sell for 250 in the deal, while as waste they stay at 3 × 100 = 300.
    QCOMPARE(basket->totalPence(), std::int64_t(waste ? 300 : 250));
    QCOMPARE(basket->lines[0]->promotion.has_value(), !waste);
    QCOMPARE(basket->offerNudge().has_value(), !waste);
    // A further unit of the same product joins the line being sold, giving one line, but must stay
    // apart from waste, giving two.
    QCOMPARE(basket->add(product("A", 100), {.newLineId = "l2"})->lines.size(), size_t(waste ? 2 : 1));
  }

  // Promotions and member prices that start or end as the clock's minute
  // turns: the next scan prices with what runs then, although the basket
  // keeps what it worked out from its promotions between scans.
  void theNextScanPricesWithWhatRunsThen_data() {
    QTest::addColumn<Promotions>("loaded");
    QTest::addColumn<MemberPrices>("memberPrices");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The test prices at 30 seconds past noon and again exactly at this instant. A promotion
    // starting here must therefore run at the second pricing and one ending here must not.
    const Instant turn = kNoon + 1min;
    auto twoFor = promotion("two", PromotionType::multibuy, {item("A")}, 150, 2);
    auto pennyOff = promotion("off", PromotionType::amountOff, {item("A")}, 1);
    auto starting = twoFor;
    starting.startsAt = turn;
    auto ending = twoFor;
    ending.endsAt = turn;
    auto nextOne = pennyOff;
    nextOne.startsAt = turn;
    // The 30 unrelated promotions come before the tested one here and after it in the next row, so
    // its place in the list changes as well.
    QTest::newRow("a promotion starts") << (elsewhere(30) << starting) << MemberPrices{} << ""
                                        << "two:50";
    QTest::newRow("a promotion ends") << (Promotions{ending} + elsewhere(30)) << MemberPrices{} << "two:50"
                                      << "";
    // Two units at 100 in the deal save 50; once it has ended, a penny off each unit saves 2.
    QTest::newRow("one ends as another starts") << Promotions{ending, nextOne} << MemberPrices{} << "two:50"
                                                << "off:2";
    // 80 against a normal 100 saves 20 on each of two units, hence tier:A:40.
    MemberPrice later = memberPrice(80, "mp");
    later.startsAt = turn;
    MemberPrice until = memberPrice(80, "mp");
    until.endsAt = turn;
    // The member price takes both units, so the penny off has none left.
    QTest::newRow("a member price starts") << Promotions{pennyOff} << MemberPrices{later} << "off:2"
                                           << "tier:A:40";
    QTest::newRow("a member price ends") << Promotions{pennyOff} << MemberPrices{until} << "tier:A:40"
                                         << "off:2";
  }
  void theNextScanPricesWithWhatRunsThen() {
    QFETCH(Promotions, loaded);
    QFETCH(MemberPrices, memberPrices);
    FakeClock clock(kNoon + 30s);
    // Till time follows this clock from here, whatever earlier cases handed out.
    useClockDifference(0s);
    Product a = product("A", 100);
    a.memberPrices = memberPrices;
    auto basket = withBuyer(basketOf({a})->setQuantity("l1", 2), Buyer::customer);
    basket = basket->copyWith({.promotions = runningNow(loaded)});
    QTEST(partsOf(*basket->lines[0]), "before");
    clock.advance(30s);
    // The scanned product is covered by nothing, so the first line can change only through what
    // runs now. In the member price rows the promotion list is the same both times, which means
    // the basket itself has to notice that a member price started or ended.
    basket = basket->copyWith({.promotions = runningNow(loaded)})->add(product("B", 50), {.newLineId = "l2"});
    QTEST(partsOf(*basket->lines[0]), "after");
  }

  // A promotion that covers no line of the sale takes part from the scan
  // that brings in a product it covers.
  void aScanBringsInAPromotionNoLineTouched_data() {
    QTest::addColumn<Product>("scanned");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("parts");
    QTest::newRow("a multibuy on the product") << product("B", 100) << 2 << "two:50";
    QTest::newRow("one unit shows the multibuy as an offer") << product("B", 100) << 1 << "two:0";
    // A value of 1000 stands for 10 %, so one unit at 100 saves 10.
    QTest::newRow("an offer on the product's department") << product("C", 100, "bakery") << 1 << "bakery:10";
    QTest::newRow("a product no promotion covers") << product("D", 100) << 1 << "";
  }
  void aScanBringsInAPromotionNoLineTouched() {
    QFETCH(Product, scanned);
    QFETCH(int, units);
    const auto twoFor = promotion("two", PromotionType::multibuy, {item("B")}, 150, 2);
    const auto bakery = promotion("bakery", PromotionType::percentOff, {departmentItem({"bakery"})}, 1000);
    // The two promotions that matter sit in the middle and at the end of the list, so finding them
    // cannot depend on being first.
    const Promotions promotions = elsewhere(20) + Promotions{twoFor} + elsewhere(20) + Promotions{bakery};
    auto basket = basketOf({product("A", 100)})->copyWith({.promotions = promotions});
    QCOMPARE(partsOf(*basket->lines[0]), QString());
    // The pending quantity is used by the next add, so the units arrive in one scan and the deal
    // for two can save at once.
    basket = basket->copyWith({.pendingQuantity = units})->add(scanned, {.newLineId = "l2"});
    QTEST(partsOf(*basket->lines[1]), "parts");
    // The scan must leave the line it does not concern as it was, without even an offer on it.
    QCOMPARE(partsOf(*basket->lines[0]), QString());
  }

  void aCoveredLineShowsTheOfferUntilItSaves() {
    const auto offer = promotion("m", PromotionType::multibuy, {item("A")}, 250, 3);
    auto basket = basketOf({product("A", 100)})->copyWith({.promotions = QList<Promotion>{offer}});
    // With one unit of three the line carries the deal as an offer: a label to show, a saving of 0
    // and no units taken.
    const LinePromotion hint{
        "m", "Deal m", QString("Multibuy \u00b7 3 for \u00a32.50"), 0, std::nullopt, std::nullopt, false, std::nullopt};
    QCOMPARE(basket->lines[0]->promotion, std::optional<LinePromotion>(hint));
    QCOMPARE(basket->lines[0]->discountPence(), std::int64_t(0));
    QVERIFY(!basket->lines[0]->promoted());
    // The third unit completes the deal: 300 − 250 = 50 off, with all three units counted as
    // taken. Only now does promoted() turn true, so the presence of a promotion alone does not
    // mean that a line saves.
    basket = basket->setQuantity("l1", 3);
    QCOMPARE(basket->lines[0]->promotion->savingPence, std::int64_t(50));
    QCOMPARE(basket->lines[0]->promotion->units, std::optional<int>(3));
    QVERIFY(basket->lines[0]->promoted());
    // A weighed line is never offered a deal it cannot join.
    Product loose = product("A", 100);
    loose.saleUnit = SaleUnit::kg;
    // The offer is in the basket before the weighed line arrives, so the scan itself has to decide
    // that the line cannot join.
    const auto weighed = basketOf({})
                             ->copyWith({.promotions = QList<Promotion>{offer}})
                             ->add(loose, {.newLineId = "w", .quantityMilli = 500});
    QVERIFY(!weighed->lines[0]->promotion);
  }

  void mainPromotionIsTheLargestSaving() {
    const auto small = promotion("small", PromotionType::amountOff, {item("A")}, 5);
    const auto threeFor = promotion("big", PromotionType::multibuy, {item("A")}, 250, 3);
    auto basket = basketOf({product("A", 100)})->setQuantity("l1", 4);
    // The small promotion comes first in the list, so the main one can only be chosen by its
    // saving. The deal takes three units and saves 50; the fourth unit is left for the small one
    // and saves 5, together 55.
    basket = basket->copyWith({.promotions = QList<Promotion>{small, threeFor}});
    QCOMPARE(basket->lines[0]->promotion->promotionId, QString("big"));
    QCOMPARE(basket->lines[0]->others.size(), 1);
    QCOMPARE(basket->lines[0]->others[0].promotionId, QString("small"));
    QCOMPARE(basket->lines[0]->discountPence(), std::int64_t(55));
  }

  void anUnchangedRepricingKeepsItsObjects() {
    const auto offer = promotion("m", PromotionType::multibuy, {item("A")}, 150, 2);
    auto basket = basketOf({product("A", 100), product("B", 50)})->copyWith({.promotions = QList<Promotion>{offer}});
    QCOMPARE(basket->_repriced().get(), basket.get());
    // The list is a new one with equal contents, so promotions are compared by value: handing over
    // the same ones again must not make a new basket.
    QCOMPARE(basket->copyWith({.promotions = QList<Promotion>{offer}}).get(), basket.get());
    QCOMPARE(basket->withoutVoided().get(), basket.get());
    // A new buyer needs a new basket, but no price here depends on the buyer, so both lines have
    // to be the very same objects.
    const auto buyer = basket->copyWith({.staffBuyer = StaffBuyer{"s1", "Alex", 1234}});
    QVERIFY(buyer.get() != basket.get());
    QCOMPARE(buyer->lines[0].get(), basket->lines[0].get());
    QCOMPARE(buyer->lines[1].get(), basket->lines[1].get());

    const auto grown = basket->add(product("C", 70), {.newLineId = "l3"});
    QCOMPARE(grown->lines[0].get(), basket->lines[0].get());
    QCOMPARE(grown->lines[1].get(), basket->lines[1].get());
    // The second unit completes the deal for two and changes the first line; its neighbour is not
    // touched and keeps its object.
    const auto saving = grown->setQuantity("l1", 2);
    QVERIFY(saving->lines[0].get() != grown->lines[0].get());
    QCOMPARE(saving->lines[1].get(), grown->lines[1].get());

    Product charge = product("cb", std::nullopt, "cashback");
    const auto charged = saving->withCashbackCharge(charge, 50, "c1", {}, 20);
    // Taking all promotions away reprices the sale, and the basket must still know which line
    // holds the cashback charge.
    QCOMPARE(charged->copyWith({.promotions = QList<Promotion>{}})->cashbackChargeLineId, QString("c1"));
  }

  // A product edited during the sale is priced by what it is now, never by
  // claims worked out on it before: moved to another department, it loses
  // the place in a meal deal its old department gave it.
  void anEditedProductIsPricedAsItIsNow() {
    // The deal needs one unit from each of two groups: anything in department d1, and product A
    // itself. Two units of A can fill both places, but only while A belongs to d1.
    auto byDepartment = departmentItem({"d1"});
    byDepartment.groupNo = 1;
    const auto deal = promotion("meal", PromotionType::mealDeal, {byDepartment, item("A", 2)}, 150);
    Product a = product("A", 100, "d1");
    auto basket = basketOf({a})->setQuantity("l1", 2)->copyWith({.promotions = QList<Promotion>{deal}});
    QCOMPARE(basket->totalPence(), std::int64_t(150));
    // The local copy is edited and then saved into the basket. With A in d2 the first group has no
    // unit, so the deal falls away and both units cost 100 again.
    a.departmentId = "d2";
    const auto moved = basket->withSavedProduct(a, true);
    QCOMPARE(moved->totalPence(), std::int64_t(200));
    QCOMPARE(moved->savingsPence(), std::int64_t(0));
    // Back in its old department and at a new price, 2 × 120 = 240 comes down to 150, so both
    // edits must be picked up together.
    a.pricePence = 120;
    a.departmentId = "d1";
    QCOMPARE(moved->withSavedProduct(a, true)->totalPence(), std::int64_t(150));
  }

  void promotionsNarrowToTheBuyer() {
    auto offer = promotion("m", PromotionType::multibuy, {item("A")}, 180, 2);
    // Two units cost 180 for anyone and 150 for a VIP.
    offer.groupValues = {{"vip", 150}};
    auto basket =
        basketOf({product("A", 100)})->setQuantity("l1", 2)->copyWith({.promotions = QList<Promotion>{offer}});
    QCOMPARE(basket->totalPence(), std::int64_t(180));
    QCOMPARE(basket->lines[0]->promotion->group, std::nullopt);
    const auto vip = withBuyer(basket, Buyer::vipCustomer);
    QCOMPARE(vip->totalPence(), std::int64_t(150));
    QCOMPARE(vip->lines[0]->promotion->group, QString("vip"));
    // Removing the customer brings back 180, so the basket must still hold the promotion with its
    // general value and not just the version narrowed to a VIP.
    QCOMPARE(vip->copyWith({.clearCustomer = true})->totalPence(), std::int64_t(180));
    auto onlyVip = offer;
    // With no general value, only the listed groups can use the deal. A sale without a buyer then
    // shows nothing, not even an offer.
    onlyVip.noValue = true;
    QCOMPARE(basket->copyWith({.promotions = QList<Promotion>{onlyVip}})->lines[0]->promotion, std::nullopt);
  }

  // A VIP customer, a multibuy with a VIP price, a cashier's price and 10 %
  // off the whole sale, worked out by hand:
  //   tea 2 × 250, VIP price 200:            500 − 100 = 400 (VAT 0 %)
  //   biscuits 2 × 120 and crisps 1 × 90 in "3 for 250", 240 for VIP:
  //     330 − 240 = 90 off, shared 120 × 90 ÷ 330 = 32.7, 32.7, 90 × 90 ÷ 330 = 24.5
  //     → 32, 32, 24 with 2 spare pennies to the largest remainders (both
  //     biscuits): biscuits 240 − 66 = 174 (VAT 29), crisps 90 − 24 = 66 (VAT 11)
  //   milk 145 cut to 100 by the cashier:    100 (VAT 0 %)
  //   subtotal 740, 10 % off 74, total 666, VAT round(666 × 40 ÷ 740) = 36
  //   savings 74 + 100 + 66 + 24 + 45 = 309
  void aWholeSaleToThePenny() {
    FakeClock clock;
    Product tea = product("T", 250);
    tea.vatRate = 0;
    tea.groupPrices = {{"vip", 200}};
    Product milk = product("M", 145);
    milk.vatRate = 0;
    auto deal = promotion("mb", PromotionType::multibuy, {item("B"), item("C")}, 250, 3);
    deal.groupValues = {{"vip", 240}};

    // Repeated products join the line they already have, so six scans give four lines, numbered by
    // line and not by scan.
    auto basket = basketOf({tea, tea, product("B", 120), product("B", 120), product("C", 90), milk});
    QCOMPARE(describe(basket), QString("l1 2x250; l2 2x120; l3 1x90; l4* 1x145"));
    // The cashier's price goes on before the promotions and the buyer arrive; the checks below
    // show that neither changes this line afterwards.
    basket = basket->reduceLine("l4", QString("manager"), false, "x", 100, 1);
    basket = withBuyer(basket->copyWith({.promotions = QList<Promotion>{deal}}), Buyer::vipCustomer);
    basket = withDiscountPercent(basket, 10);

    QCOMPARE(totals(basket), QString("400 174 66 100"));
    // Each line names what lowered its price: a deal, a special price for the buyer, or the
    // cashier.
    QCOMPARE(basket->lines[1]->discountSourceCode(), QString("promotion"));
    QCOMPARE(basket->lines[0]->discountSourceCode(), QString("tier"));
    QCOMPARE(basket->lines[3]->discountSourceCode(), QString("price"));
    QCOMPARE(basket->subtotalPence(), std::int64_t(740));
    QCOMPARE(basket->discountPence(), std::int64_t(74));
    QCOMPARE(basket->totalPence(), std::int64_t(666));
    QCOMPARE(basket->vatPence(), std::int64_t(36));
    QCOMPARE(basket->savingsPence(), std::int64_t(309));
    // Units are counted, not lines: 2 + 2 + 1 + 1.
    QCOMPARE(basket->itemCount(), 6);
  }

  // A reprice after a scan, a void or a new quantity works out again only
  // the lines the change can reach, and keeps the rest from the last one,
  // and the engine recalls the claims of promotions whose lines it has met
  // before: random sales, changed step by step, sometimes going on from an
  // earlier basket of the same sale (whose lines the memory has moved on
  // from) and sometimes putting a quantity back as it was, price every line
  // exactly as the same lines priced afresh in a new basket.
  void eachChangePricesAsTheWholeSaleAfresh() {
    FakeClock clock;
    // The fixed seed makes every run draw the same sales, so the round and step in a failure
    // message can be reached again. Adding or removing a draw anywhere below changes all that
    // follow it.
    QRandomGenerator random(20261228);
    const QStringList departments{"d0", "d1", "d2", "d3"};
    // 150 rounds of 40 steps compare 6000 baskets. Every fifth round sells to staff.
    for (int round = 0; round < 150; ++round) {
      QList<Product> products;
      for (int i = 0; i < 14; ++i) {
        // The upper limit of bounded is not included, so prices run from 50 to 599. The
        // departments repeat every four products.
        Product p = product(QString(QChar(u'A' + i)), random.bounded(50, 600), departments[i % 4]);
        // Only the last product is sold by weight; the edit step below draws from the first 13 and
        // so never picks it.
        if (i == 13) p.saleUnit = SaleUnit::kg;
        // Some rounds sell to a colleague, whose group prices make tier promotions.
        if (round % 5 == 0 && i % 4 == 1) p.groupPrices = {{"member", *p.pricePence - random.bounded(1, 40)}};
        products << p;
      }
      Promotions promotions = elsewhere(random.bounded(0, 40));
      for (int k = random.bounded(1, 16); k > 0; --k) {
        // Draws the type by number, 0 to 8. A type with a higher number would not be tested until
        // this limit is raised.
        const auto type = PromotionType(random.bounded(9));
        QList<PromotionItem> items;
        for (int n = random.bounded(1, 4); n > 0; --n) {
          if (random.bounded(6) == 0)
            items << departmentItem({departments[random.bounded(4)]});
          else
            items << item(products[random.bounded(products.size())].id, random.bounded(0, 4), {},
                          random.bounded(0, 3));
        }
        // Percentages run from 0 to 50 %, since 5000 stands for 50 %; other types take 0 to 899.
        // Zero is drawn too, so promotions without a value are among those tested.
        const std::int64_t value =
            type == PromotionType::percentOff ? random.bounded(0, 5001) : random.bounded(0, 900);
        // The id comes from the length of the list, which grows by one each time, so every
        // promotion in a round has its own id.
        auto p = promotion(QStringLiteral("p%1").arg(promotions.size()), type, items, value, random.bounded(0, 4),
                           random.bounded(0, 3));
        p.mixKind = MixKind(random.bounded(3));
        if (random.bounded(4) == 0) p.eachPence = random.bounded(0, 400);
        promotions << p;
      }
      BasketPtr basket = Basket::empty()->copyWith({.promotions = promotions});
      if (round % 5 == 0) basket = withBuyer(basket, Buyer::staff);
      int made = 0;
      std::vector<BasketPtr> earlier;
      for (int step = 0; step < 40; ++step) {
        QString done;
        // The current basket is stored before the draw, so going back can also pick the basket it
        // is already on. At most six are kept, and an old one stays usable because changes make
        // new baskets.
        earlier.push_back(basket);
        if (earlier.size() > 6) earlier.erase(earlier.begin());
        if (random.bounded(5) == 0) basket = earlier[size_t(random.bounded(int(earlier.size())))];
        // Read after a possible step back, so that the chosen line belongs to the basket being
        // changed.
        const auto live = basket->liveLines();
        const int op = random.bounded(12);
        if (op == 11) {
          // A product edited during the sale: its lines take the new price,
          // and now and then it moves department.
          Product& edited = products[random.bounded(13)];
          edited.pricePence = random.bounded(50, 600);
          if (random.bounded(3) == 0) edited.departmentId = departments[random.bounded(4)];
          basket = basket->withSavedProduct(edited, true);
          done = QStringLiteral("edit ") + edited.id;
        } else if (op == 10 && !live.empty()) {
          // One more unit and straight back, as a scan undone.
          const BasketLinePtr& chosen = live[random.bounded(int(live.size()))];
          if (!chosen->weighed()) {
            // The chosen line is the object from before the change and still holds the old
            // quantity, so the second call puts back exactly what was there. If the line is
            // weighed, nothing happens and the unchanged basket is compared again.
            basket = basket->setQuantity(chosen->id, chosen->quantity + 1)->setQuantity(chosen->id, chosen->quantity);
            done = QStringLiteral("%1 up and back").arg(chosen->id);
          }
        } else if (op < 5 || live.empty()) {
          const Product& scanned = products[random.bounded(products.size())];
          // The count runs through the whole round and is shared with the lines split off below,
          // so going back to an earlier basket never leads to an id being used twice.
          const QString id = QStringLiteral("n%1").arg(++made);
          if (scanned.saleUnit == SaleUnit::kg) {
            basket = basket->add(scanned, {.newLineId = id, .quantityMilli = random.bounded(100, 2000)});
          } else {
            // Takes one to three units in one scan.
            basket = basket->copyWith({.pendingQuantity = random.bounded(1, 4)})->add(scanned, {.newLineId = id});
          }
          done = QStringLiteral("scan ") + scanned.id;
        } else {
          const BasketLinePtr& chosen = live[random.bounded(int(live.size()))];
          if (op < 8 && !chosen->weighed()) {
            // From 0 to 5, so setting a line to nothing is tried as well.
            const int quantity = random.bounded(0, 6);
            basket = basket->setQuantity(chosen->id, quantity);
            done = QStringLiteral("%1 to %2").arg(chosen->id).arg(quantity);
          } else if (op < 9) {
            basket = basket->voidLine(chosen->id);
            done = QStringLiteral("void ") + chosen->id;
          } else {
            // Asks for one unit up to the whole line, so both splitting and changing a line as a
            // whole come up.
            const int units = chosen->weighed() ? 1 : random.bounded(1, chosen->quantity + 1);
            basket = basket->reduceLine(chosen->id, QString("manager"), true, QStringLiteral("n%1").arg(++made),
                                        std::max<std::int64_t>(1, chosen->unitPricePence / 2), units);
            done = QStringLiteral("reduce ") + chosen->id;
          }
        }
        // Built from nothing at every step: promotions first, then the buyer, then all the lines
        // in one go. Pricing them together in a new basket gives the result that the step-by-step
        // one has to match.
        BasketPtr afresh = Basket::empty()->copyWith({.promotions = promotions});
        if (round % 5 == 0) afresh = withBuyer(afresh, Buyer::staff);
        afresh = afresh->copyWith({.lines = basket->lines});
        // Checked first because the loop below uses one index for both baskets.
        QCOMPARE(afresh->lines.size(), basket->lines.size());
        // Compares every part of every line and not just the totals, since two different ways of
        // sharing a saving can add up to the same sum.
        for (size_t i = 0; i < basket->lines.size(); ++i)
          QVERIFY2(fullPartsOf(*basket->lines[i]) == fullPartsOf(*afresh->lines[i]),
                   qPrintable(QStringLiteral("round %1, step %2 (%3), line %4: %5, afresh %6")
                                  .arg(round)
                                  .arg(step)
                                  .arg(done, basket->lines[i]->id, fullPartsOf(*basket->lines[i]),
                                       fullPartsOf(*afresh->lines[i]))));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestBasketPricing)
#include "tst_basket_pricing.moc"
