// The promotion engine and the promotion values it prices with: which deals
// take which units, how savings are shared to the penny, when the search
// beats the greedy pass, and how a promotion narrows to the sale's groups.
#include <QRandomGenerator>
#include <QTest>

#include "features/sale/domain/pricing/pricing_fixtures.h"
#include "features/sale/domain/promotion_engine.h"

using namespace fixtures;
using Promotions = QList<Promotion>;
using Lines = QList<PromotionLine>;

namespace {
// Takes the promotion by value, so a shared constant such as kThreeFor keeps having no each price
// while the returned copy has one.
Promotion withEach(Promotion p, std::int64_t each) {
  p.eachPence = each;
  return p;
}

// M1 and M2 share group number 1, so they are alternatives for one place. The deal needs one unit
// from each of the three groups, and value is the price in pence for the whole set.
Promotion mealDeal(std::int64_t value) {
  return promotion("md", PromotionType::mealDeal,
                   {item("M1", 1, "main"), item("M2", 1, "main"), item("S", 2, "snack"), item("D", 3, "drink")}, value);
}

// Two units of A and one of B together for 250. The last argument of item is the number of units
// the bundle needs of that product.
Promotion bundle() {
  auto p = promotion("bd", PromotionType::mixAndMatch, {item("A", {}, {}, 2), item("B", {}, {}, 1)}, 250);
  p.mixKind = MixKind::perProduct;
  return p;
}

// Group 1 holds what must be bought and group 2 what is given. The closing 2 and 1 are the units
// to buy and the units that come free, and the price of 0 plays no part.
Promotion buyGet() {
  auto p = promotion("bg", PromotionType::mixAndMatch, {item("A", 1), item("B", 2)}, 0, 2, 1);
  p.mixKind = MixKind::buyGet;
  return p;
}

// Any three units from A to D for 220. The rows share this constant, so a variant has to be made
// from a copy.
const Promotion kThreeFor =
    promotion("m", PromotionType::multibuy, {item("A"), item("B"), item("C"), item("D")}, 220, 3);
// This and kAmountOffP below both cover P, so they compete for the same units. The search rows
// depend on that conflict: three for 200 against 30 off a unit.
const Promotion kMultibuyP = promotion("mb", PromotionType::multibuy, {item("P")}, 200, 3);
const Promotion kAmountOffP = promotion("ao", PromotionType::amountOff, {item("P")}, 30);

// Fillers that raise the number of candidate promotions without disturbing the result: x1 takes a
// penny off Q1, x2 a penny off Q2 and so on, so no two of them want the same unit.
Promotions smallOnes(int count) {
  Promotions list;
  for (int i = 1; i <= count; ++i)
    list << promotion(QStringLiteral("x%1").arg(i), PromotionType::amountOff, {item(QStringLiteral("Q%1").arg(i))}, 1);
  return list;
}

// The lines the fillers apply to, one unit of 10p for each product. The count must match the one
// given to smallOnes and smallSavings, or the expected text no longer fits.
Lines smallLines(int count) {
  Lines list;
  for (int i = 1; i <= count; ++i) list << line(QStringLiteral("q%1").arg(i), QStringLiteral("Q%1").arg(i), 1, 10);
  return list;
}

// The expected text for the fillers. arg() replaces both places marked %1, so a count of 2 gives
// "q1=x1:1/1; q2=x2:1/1".
QString smallSavings(int count) {
  QStringList parts;
  for (int i = 1; i <= count; ++i) parts << QStringLiteral("q%1=x%1:1/1").arg(i);
  return parts.join(QStringLiteral("; "));
}
}  // namespace

// Most tests compare savings as text written by describe: "p=mb:100/3 ao:30/1" means that on line
// p promotion mb saved 100 pence over three units and ao saved 30 over one. Lines are parted by ";
// ", and a line without a saving is left out, so an empty text means nothing was saved. Money is
// in whole pence throughout, and the expected numbers fix how odd pennies are rounded and shared.
class TestPromotionEngine : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this first and then calls workedExamples once for every row, with the columns
  // read back by name.
  void workedExamples_data() {
    QTest::addColumn<Promotions>("promotions");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("savings");

    const Lines fourUnits{line("a", "A", 1, 100), line("b", "B", 1, 80), line("c", "C", 1, 70), line("d", "D", 1, 60)};
    // The three dearest units cost 250, so the deal saves 30. Shared by price that is 12, 9.6 and
    // 8.4; rounded down they make 29, and the odd penny goes to b, which has the largest fraction.
    // The 60p unit stays at full price.
    QTest::newRow("3 for 220 shares 12/10/8 and leaves the fourth")
        << Promotions{kThreeFor} << fourUnits << "a=m:12/1; b=m:10/1; c=m:8/1";
    // The deal takes the same three units as before. The unit left over then costs 50 instead of
    // 60, which is a saving of 10 under the same promotion.
    QTest::newRow("3 for 220 gives the fourth unit its each price")
        << Promotions{withEach(kThreeFor, 50)} << fourUnits << "a=m:12/1; b=m:10/1; c=m:8/1; d=m:10/1";

    Lines six;
    const std::int64_t prices[] = {300, 250, 200, 150, 100, 50};
    for (int i = 0; i < 6; ++i) six << line(QString(QChar('a' + i)), QStringLiteral("P%1").arg(i), 1, prices[i]);
    // Created without items because the loop below adds all six products. The 2 and 1 are the
    // units paid for and the unit given free.
    Promotion b2g1 = promotion("g", PromotionType::buyGetFree, {}, 0, 2, 1);
    for (int i = 0; i < 6; ++i) b2g1.items << item(QStringLiteral("P%1").arg(i));
    // Taken from the dearest down, the units form 300/250/200 and 150/100/50, and the last of each
    // three is free. Making the two cheapest of all six free would save only 150 instead of 250.
    QTest::newRow("buy two get one free: the cheapest of each three")
        << Promotions{b2g1} << six << "c=g:200/1; f=g:50/1";

    const Lines pair{line("a", "A", 1, 100), line("b", "B", 1, 80)};
    // Buy one, get one, with a price of 0. Zero here means that no price is set for the pair, not
    // that both units are free, so only the 80p unit is given away.
    const auto bogof = promotion("f", PromotionType::multibuy, {item("A"), item("B")}, 0, 1, 1);
    QTest::newRow("multibuy with a free unit and no price: cheapest free") << Promotions{bogof} << pair << "b=f:80/1";
    auto pairPrice = bogof;
    pairPrice.value = 150;
    // With a price set, the pair costs 150 instead of 180. The saving of 30 splits into 16.67 and
    // 13.33, which become 17 and 13, so both lines carry a part of it.
    QTest::newRow("multibuy with a free unit and a price: the pair's price")
        << Promotions{pairPrice} << pair << "a=f:17/1; b=f:13/1";
    // Line a pays full price as the unit that earns the free one. If it also took the each price
    // of 50 it would save another 50, so units used by a deal must not be offered the each price,
    // even when they save nothing themselves.
    QTest::newRow("a unit that paid for a deal takes no each price")
        << Promotions{withEach(bogof, 50)} << pair << "b=f:80/1";

    const Lines meal{line("m1", "M1", 1, 300), line("m2", "M2", 1, 250), line("s", "S", 1, 100),
                     line("d", "D", 1, 120)};
    // With the 300p main the set costs 520 and saves 120, shared as 69.23, 23.08 and 27.69, so the
    // odd penny goes to the drink. The 250p main would save only 70, and m2 is left at full price.
    QTest::newRow("meal deal takes the dearer main")
        << Promotions{mealDeal(400)} << meal << "m1=md:69/1; s=md:23/1; d=md:28/1";
    // 300 + 100 + 120 is exactly 520, the price of the deal. A saving of zero must leave no entry
    // behind, not one of 0 pence.
    QTest::newRow("meal deal costing no more than its price saves nothing") << Promotions{mealDeal(520)} << meal << "";

    const Lines fourP{line("p", "P", 4, 100)};
    // Taking 30 off all four units saves 120. Three for 200 saves 100 and leaves a unit for the 30
    // off, 130 in all. The greedy pass settles for the 120, and trying other orders finds the 130.
    QTest::newRow("search beats the greedy pass")
        << Promotions{kAmountOffP, kMultibuyP} << fourP << "p=mb:100/3 ao:30/1";
    // The same two promotions listed the other way round must give the same result, so that list
    // order does not decide what the customer pays.
    QTest::newRow("search beats the greedy pass, other order")
        << Promotions{kMultibuyP, kAmountOffP} << fourP << "p=mb:100/3 ao:30/1";
    const auto threeFor250 = promotion("mb", PromotionType::multibuy, {item("P")}, 250, 3);
    const auto twentyOff = promotion("ao", PromotionType::amountOff, {item("P")}, 20);
    // Three for 250 saves 50, while 20 off three units saves 60. Here the deal uses up all the
    // units, so nothing can be added to it and the search must not replace the better choice.
    QTest::newRow("greedy choice stands when it saves most")
        << Promotions{threeFor250, twentyOff} << Lines{line("p", "P", 3, 100)} << "p=ao:60/3";
    QTest::newRow("greedy choice stands, other order")
        << Promotions{twentyOff, threeFor250} << Lines{line("p", "P", 3, 100)} << "p=ao:60/3";
    // The two rivals and four fillers make six candidates, and the better 130 is still found.
    // Together with the next row this fixes the limit of the search.
    QTest::newRow("six candidates are searched") << (Promotions{kAmountOffP, kMultibuyP} + smallOnes(4))
                                                 << (fourP + smallLines(4)) << "p=mb:100/3 ao:30/1; " + smallSavings(4);
    // One more filler makes seven candidates, and line p falls back to the greedy 120. A change to
    // the limit makes this row or the one before it fail.
    QTest::newRow("seven candidates keep the greedy result")
        << (Promotions{kAmountOffP, kMultibuyP} + smallOnes(5)) << (fourP + smallLines(5))
        << "p=ao:120/4; " + smallSavings(5);

    // Percentages are held in hundredths of a percent, so 1000 is 10 percent.
    const auto tenOff = promotion("pct", PromotionType::percentOff, {item("W"), item("C")}, 1000);
    // The weighed line is reckoned on its line price: a tenth of 455 is 45.5, rounded up to 46.
    // Its price per kilo, 1299, would give 130. Line c saves 30 on its two units together.
    QTest::newRow("percent off reaches weighed lines")
        << Promotions{tenOff} << Lines{line("w", "W", 1, 1299, 455), line("c", "C", 2, 150)}
        << "w=pct:46/1; c=pct:30/2";
    // The line price of 455 would leave room for 50 off, but an amount off is meant per unit, and
    // a weighed line has no whole units to count.
    QTest::newRow("a weighed line takes no amount off")
        << Promotions{promotion("ao", PromotionType::amountOff, {item("W")}, 50)} << Lines{line("w", "W", 1, 1299, 455)}
        << "";
    // 12.5 percent of 199 is 24.875, which rounds to 25 and not down to 24.
    QTest::newRow("12.5 percent of 199 saves 25")
        << Promotions{promotion("pct", PromotionType::percentOff, {item("X")}, 1250)} << Lines{line("x", "X", 1, 199)}
        << "x=pct:25/1";
    // A drops from 100 to 80 on two units and saves 40. B already costs 70, so the price of 80
    // must not raise it, and the line has no entry.
    QTest::newRow("promotional price only where it is lower")
        << Promotions{promotion("pr", PromotionType::price, {item("A"), item("B")}, 80)}
        << Lines{line("a", "A", 2, 100), line("b", "B", 1, 70)} << "a=pr:40/2";
    // Two A and one B cost 280 against 250. The 30 is shared by unit as 10.71, 10.71 and 8.57;
    // rounded down that is 28, and the two odd pennies go to the A units, giving 22 and 8. Shared
    // by line instead, it would come to 21 and 9.
    QTest::newRow("bundle takes the two dearest A and the B")
        << Promotions{bundle()} << Lines{line("a", "A", 3, 100), line("b", "B", 1, 80)} << "a=bd:22/2; b=bd:8/1";
    // A stands on the list twice with the default quantity. The two entries must add up to two
    // units rather than both being met by the same one, so the result equals the row above.
    auto twice = bundle();
    twice.items = {item("A"), item("B"), item("A")};
    QTest::newRow("a product named twice in a bundle needs both its units")
        << Promotions{twice} << Lines{line("a", "A", 3, 100), line("b", "B", 1, 80)} << "a=bd:22/2; b=bd:8/1";
    // The two A units earn one free unit from group 2, so the second B is charged in full although
    // it is of the same product.
    QTest::newRow("buy two from one group, get one from the other free")
        << Promotions{buyGet()} << Lines{line("a", "A", 2, 100), line("b", "B", 2, 80)} << "b=bg:80/1";
    QTest::newRow("nothing covers the lines") << Promotions{kThreeFor} << Lines{line("x", "X", 5, 100)} << "";
  }
  void workedExamples() {
    QFETCH(Promotions, promotions);
    QFETCH(Lines, lines);
    QFETCH(QString, savings);
    // Comparing the whole text at once also catches a saving too many, on another line or from
    // another promotion.
    QCOMPARE(describe(applyPromotions(lines, promotions), lines), savings);
  }

  // The label is made from the promotion's type, quantity and price. The second half compares a
  // whole LinePromotion, so the group, the tier flag and the member price id must all reach the
  // saving unchanged.
  void offerLabelsRideOnTheSavings() {
    const Lines fourUnits{line("a", "A", 1, 100), line("b", "B", 1, 80), line("c", "C", 1, 70)};
    const auto result = applyPromotions(fourUnits, {kThreeFor});
    QCOMPARE(result["a"].front().label, QString("Multibuy \u00b7 3 for \u00a32.20"));
    auto tier = promotion("tier:A", PromotionType::amountOff, {item("A")}, 10);
    tier.tier = true;
    tier.group = "vip";
    tier.memberPriceId = "mp1";
    const auto tiered = applyPromotions({line("a", "A", 1, 100)}, {tier});
    const LinePromotion expected{"tier:A", tier.name, std::nullopt, 10, 1, QString("vip"), true, QString("mp1")};
    QCOMPARE(tiered["a"].front(), expected);
  }

  // Random baskets and promotions: whatever the engine chooses, no line gives
  // away more units than it holds or more money than it costs, and claims it
  // recalls give exactly what working every claim out afresh gives.
  void randomBasketsKeepTheirUnitsAndMoney() {
    // The seed is fixed, so a round named in a failure message can be run again with the same
    // baskets.
    QRandomGenerator random(20261217);
    const QStringList products{"A", "B", "C", "D", "E", "F", "G", "H"};
    const QStringList departments{"d1", "d2", "d3"};
    auto productAt = [&](int i) { return products[i]; };
    // Ties a product to one department by its place in the list: A, D and G are in d1, B, E and H
    // in d2, C and F in d3. Lines of the same product therefore agree here.
    auto departmentOf = [&](const QString& id) { return departments[int(products.indexOf(id)) % 3]; };
    for (int round = 0; round < 600; ++round) {
      Lines lines;
      // The upper bound of bounded is not included, so this gives 1 to 11 lines. With eight
      // products, the same one often stands on several lines.
      const int lineCount = random.bounded(1, 12);
      for (int i = 0; i < lineCount; ++i) {
        const QString id = productAt(random.bounded(products.size()));
        const bool weighed = random.bounded(6) == 0;
        const std::int64_t unit = random.bounded(1, 600);
        lines << line(QStringLiteral("l%1").arg(i), id, weighed ? 1 : random.bounded(1, 7), unit,
                      weighed ? std::optional<std::int64_t>(random.bounded(1, 2000)) : std::nullopt, departmentOf(id));
      }
      Promotions promotions;
      const int promotionCount = random.bounded(1, 9);
      for (int i = 0; i < promotionCount; ++i) {
        // The nine types are drawn by number. A type added to the enum is not tried here until
        // this bound is raised, and the same goes for the three mix kinds below.
        const auto type = PromotionType(random.bounded(9));
        QList<PromotionItem> items;
        for (int k = random.bounded(1, 4); k > 0; --k) {
          if (random.bounded(5) == 0) {
            items << departmentItem({departments[random.bounded(3)]});
          } else {
            // Group numbers run from 0 to 3 and quantities from 0 to 2, so items asking for zero
            // units are tried too.
            auto it = item(productAt(random.bounded(products.size())), random.bounded(0, 4), {}, random.bounded(0, 3));
            items << it;
          }
        }
        // A percentage goes up to 10000, the whole price; other types get a price or an amount of
        // up to 899 pence.
        const std::int64_t value =
            type == PromotionType::percentOff ? random.bounded(0, 10001) : random.bounded(0, 900);
        auto p =
            promotion(QStringLiteral("p%1").arg(i), type, items, value, random.bounded(0, 4), random.bounded(0, 3));
        p.mixKind = MixKind(random.bounded(3));
        p.noValue = random.bounded(4) == 0;
        if (random.bounded(3) == 0) p.eachPence = random.bounded(0, 400);
        promotions << p;
      }
      const auto result = applyPromotions(lines, promotions);
      // The switch belongs to state shared by all runs. It is set back before anything is checked,
      // because a failing QCOMPARE leaves the function at once and would otherwise leave recall
      // off for the tests that follow.
      promotionEngineCounters().recallClaims = false;
      const auto afresh = applyPromotions(lines, promotions);
      promotionEngineCounters().recallClaims = true;
      QCOMPARE(describe(result, lines), describe(afresh, lines));
      for (const auto& l : lines) {
        int units = 0;
        std::int64_t saved = 0;
        for (const auto& part : result.value(l.lineId)) {
          QVERIFY2(part.savingPence >= 0, qPrintable(QStringLiteral("round %1").arg(round)));
          // Units are optional on a saving. One without them adds nothing to the count, but its
          // pence still count towards the money limit below.
          units += part.units.value_or(0);
          saved += part.savingPence;
        }
        // A weighed line costs its line price, whatever its unit price says; other lines cost unit
        // price times quantity.
        const std::int64_t gross = l.linePence.value_or(l.unitPence * l.quantity);
        QVERIFY2(units <= l.quantity, qPrintable(QStringLiteral("round %1, line %2").arg(round).arg(l.lineId)));
        QVERIFY2(saved <= gross, qPrintable(QStringLiteral("round %1, line %2").arg(round).arg(l.lineId)));
      }
    }
  }

  // Claims kept between runs are recalled only where they still hold: one
  // memory over many runs, each over some of a sale's lines in another
  // order, with quantities, prices, departments and whole products changing
  // between runs and now and then another promotion list of the same size,
  // gives every run exactly what the same lines priced with nothing kept give.
  void aKeptMemoryGivesWhatARunAfreshGives() {
    QRandomGenerator random(20261228);
    const QStringList products{"A", "B", "C", "D", "E", "F", "G", "H"};
    const QStringList departments{"d1", "d2", "d3"};
    // Draws 1 to 11 promotions, which falls on both sides of the limit of six candidates. Ids come
    // from the size of the list so far, so they run p0, p1 and upwards although the loop counts
    // down.
    auto randomPromotions = [&] {
      Promotions promotions;
      for (int i = random.bounded(1, 12); i > 0; --i) {
        const auto type = PromotionType(random.bounded(9));
        QList<PromotionItem> items;
        for (int k = random.bounded(1, 4); k > 0; --k) {
          if (random.bounded(5) == 0)
            items << departmentItem({departments[random.bounded(3)]});
          else
            items << item(products[random.bounded(products.size())], random.bounded(0, 4), {}, random.bounded(0, 3));
        }
        const std::int64_t value =
            type == PromotionType::percentOff ? random.bounded(0, 10001) : random.bounded(0, 900);
        auto p = promotion(QStringLiteral("p%1").arg(promotions.size()), type, items, value, random.bounded(0, 4),
                           random.bounded(0, 3));
        p.mixKind = MixKind(random.bounded(3));
        if (random.bounded(3) == 0) p.eachPence = random.bounded(0, 400);
        promotions << p;
      }
      return promotions;
    };
    // The department is drawn apart from the product, so two lines of one product may lie in
    // different departments. A claim recalled by product id alone would then be wrong.
    auto randomLine = [&](int n) {
      const QString id = products[random.bounded(products.size())];
      const bool weighed = random.bounded(8) == 0;
      return line(QStringLiteral("l%1").arg(n), id, weighed ? 1 : random.bounded(1, 6), random.bounded(1, 400),
                  weighed ? std::optional<std::int64_t>(random.bounded(1, 2000)) : std::nullopt,
                  departments[random.bounded(3)]);
    };
    for (int round = 0; round < 200; ++round) {
      Promotions promotions = randomPromotions();
      // Has the same length and the same ids as the first list, with one value 7 higher. Memory
      // that told lists apart by size or ids would recall claims priced with the wrong value.
      Promotions other = promotions;
      other[random.bounded(other.size())].value += 7;
      Lines pool;
      for (int n = 0; n < 10; ++n) pool << randomLine(n);
      // One memory serves all thirty runs of a round, and a new round starts with an empty one
      // because its promotions are different.
      const auto memory = newPromotionMemory();
      for (int run = 0; run < 30; ++run) {
        // A reference into the pool, so a change stays for the later runs and differences build up
        // over the round.
        PromotionLine& changed = pool[random.bounded(pool.size())];
        switch (random.bounded(6)) {
          case 0:  // one more unit, or one fewer, of the same product
            if (!changed.weighed()) changed.quantity = std::max(1, changed.quantity + random.bounded(-1, 2));
            break;
          case 1:  // the same product read again
            // A new object with equal contents: the address changes and nothing else does.
            changed.product = std::make_shared<const Product>(*changed.product);
            break;
          case 2:
            changed.unitPence = random.bounded(1, 400);
            break;
          case 3: {
            // The line holds its product as const and shared, so moving it to another department
            // means changing a copy and pointing the line at that.
            Product moved = *changed.product;
            moved.departmentId = departments[random.bounded(3)];
            changed.product = std::make_shared<const Product>(moved);
            break;
          }
          case 4:
            // Numbers from 10 up keep clear of l0 to l9, the ids the pool starts with.
            changed = randomLine(int(random.bounded(10, 1000)));
            break;
          default:
            break;
        }
        const Promotions& list = random.bounded(6) == 0 ? other : promotions;
        Lines view;
        for (const auto& l : pool)
          if (random.bounded(4) != 0) view << l;
        // Shuffles from the end and goes on to the next step one time in three, so many runs keep
        // the pool's order and others differ in a few places. A view of no lines or one is
        // skipped.
        for (qsizetype i = view.size() - 1; i > 0 && random.bounded(3) == 0; --i)
          view.swapItemsAt(i, random.bounded(int(i) + 1));
        const PromotionCover cover(list);
        CoveringLists covering;
        for (const auto& l : view) {
          cover.appendCovering(l.product->id, l.product->departmentId, covering.at);
          // Closes the line's list even when nothing covers it. The lists carry no line ids and
          // match the view by position, so a missed call would shift the promotions onto the wrong
          // lines.
          covering.endLine();
        }
        // Both ways of running are tried, and the two calls below get the same one. Otherwise they
        // could differ for a good reason, as 120 and 130 do in the worked examples.
        const auto search = random.bounded(2) == 0 ? OrderSearch::whenFew : OrderSearch::never;
        const auto kept = applyPromotions(view, list, covering, search, *memory);
        const auto afresh = applyPromotions(view, list, covering, {}, search);
        QVERIFY2(describe(kept, view) == describe(afresh, view),
                 qPrintable(QStringLiteral("round %1, run %2: %3, afresh %4")
                                .arg(round)
                                .arg(run)
                                .arg(describe(kept, view), describe(afresh, view))));
      }
    }
  }

  // The columns hold plain values, so -1 stands for no each price and an empty text for no group.
  // The LL suffix makes the numbers match the qint64 columns.
  void forCustomerNarrowsToTheSalesGroups_data() {
    QTest::addColumn<Promotion>("promotion");
    QTest::addColumn<QList<QString>>("groups");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("group");
    QTest::addColumn<qint64>("eachPence");
    QTest::addColumn<QString>("eachGroup");

    auto base = promotion("p", PromotionType::multibuy, {item("A")}, 200, 2);
    auto grouped = base;
    grouped.groupValues = {{"gold", 180}, {"G", 150}, {"H", 150}};
    // The sale has G and H, both at 150, and the result names G, the first of them. Gold is on the
    // promotion but not on the sale, so its 180 does not count.
    QTest::newRow("a group's lower value")
        << grouped << QList<QString>{"member", "G", "H"} << true << 150LL << "G" << -1LL << "";
    QTest::newRow("without the group the base value")
        << grouped << QList<QString>{"member"} << true << 200LL << "" << -1LL << "";
    auto higher = base;
    higher.groupValues = {{"G", 250}};
    // The group would pay 250 against the 200 open to everyone. The lower price stays, and no
    // group is named because none earned it.
    QTest::newRow("a higher group value is ignored")
        << higher << QList<QString>{"G"} << true << 200LL << "" << -1LL << "";
    auto groupOnly = base;
    // Marks the 0 below as no price at all. Without this flag, a sale outside the group would seem
    // to get two units for nothing.
    groupOnly.noValue = true;
    groupOnly.value = 0;
    groupOnly.groupValues = {{"G", 100}};
    QTest::newRow("only for a group the sale lacks")
        << groupOnly << QList<QString>{"member"} << false << 0LL << "" << -1LL << "";
    QTest::newRow("only for a group the sale has")
        << groupOnly << QList<QString>{"G"} << true << 100LL << "G" << -1LL << "";
    auto each = base;
    each.eachPrices = {{"everyone", 90}, {"G", 80}};
    // The lower each price of 80 wins and names G. The next row gets the 90 of "everyone", which
    // is reported without a group.
    QTest::newRow("a group's each price") << each << QList<QString>{"G"} << true << 200LL << "" << 80LL << "G";
    QTest::newRow("everyone's each price") << each << QList<QString>{"member"} << true << 200LL << "" << 90LL << "";
  }
  void forCustomerNarrowsToTheSalesGroups() {
    QFETCH(Promotion, promotion);
    QFETCH(QList<QString>, groups);
    QFETCH(bool, applies);
    const auto narrowed = promotion.forCustomer(groups);
    QCOMPARE(narrowed.has_value(), applies);
    // When the promotion does not apply there is nothing to look into, and reading through the
    // empty optional would be undefined.
    if (!applies) return;
    QFETCH(qint64, value);
    QFETCH(QString, group);
    QFETCH(qint64, eachPence);
    QFETCH(QString, eachGroup);
    QCOMPARE(qint64(narrowed->value), value);
    QCOMPARE(narrowed->group.value_or(""), group);
    QCOMPARE(qint64(narrowed->eachPence.value_or(-1)), eachPence);
    QCOMPARE(narrowed->eachGroup.value_or(""), eachGroup);
    // The group prices may be dropped or kept whole once the value is settled, but not kept in
    // part.
    QVERIFY(narrowed->groupValues.isEmpty() || narrowed->groupValues == promotion.groupValues);
  }

  void forCustomerKeepsAPlainPromotionAndAFreeDeal() {
    const auto plain = promotion("p", PromotionType::multibuy, {item("A")}, 200, 2);
    QCOMPARE(plain.forCustomer({"member"}), std::optional<Promotion>(plain));
    // Has no value, like the group-only promotion, yet it must still apply to a sale without
    // groups, because the free unit is the offer. Narrowing clears noValue and leaves a price of
    // 0, which is read as the cheapest unit free.
    auto freeDeal = promotion("f", PromotionType::multibuy, {item("A")}, 0, 1, 1);
    freeDeal.noValue = true;
    freeDeal.eachPrices = {{"everyone", 90}};
    const auto narrowed = freeDeal.forCustomer({});
    QVERIFY(narrowed);
    QCOMPARE(narrowed->value, std::int64_t(0));
    QVERIFY(!narrowed->noValue);
    QVERIFY(narrowed->cheapestFree());
  }

  void coversByProductOrDepartment() {
    // Departments match by their exact id. "drinks-bottles" is not covered although "drinks" is
    // listed, so a department below another has to be named itself.
    const auto byDepartment =
        promotion("d", PromotionType::percentOff, {departmentItem({"drinks", "drinks-cans"})}, 1000);
    QVERIFY(byDepartment.covers(product("X", {}, "drinks-cans")));
    QVERIFY(!byDepartment.covers(product("X", {}, "drinks-bottles")));
    const auto byProduct = promotion("p", PromotionType::percentOff, {item("A")}, 1000);
    QVERIFY(byProduct.covers(product("A", {}, "anything")));
    QVERIFY(!byProduct.covers(product("B", {}, "grocery")));
  }

  void mealDealGroupsInNumberOrder() {
    // The items are listed out of order on purpose. X has no number and comes first, then groups
    // 1, 2 and 3, and within group 1 M stays before M2 as listed.
    const auto deal = promotion("md", PromotionType::mealDeal,
                                {item("D", 3), item("M", 1), item("S", 2), item("X"), item("M2", 1)}, 399);
    QList<QStringList> ids;
    for (const auto& group : deal.groups()) {
      QStringList inGroup;
      for (const auto& i : group) inGroup << *i.productId;
      ids << inGroup;
    }
    QCOMPARE(ids, (QList<QStringList>{{"X"}, {"M", "M2"}, {"S"}, {"D"}}));
    // The items of a fixed price set carry no numbers, and each forms a group of its own, so the
    // set needs all three products.
    const auto fixed = promotion("fp", PromotionType::fixedPrice, {item("A"), item("B"), item("C")}, 500);
    QCOMPARE(fixed.groups().size(), 3);
  }

  void typesAndKindsAreStoredByCode() {
    // The position in this list is the number of the enum value, so reordering the enum fails
    // here. "multibuy" and "multi_buy" are two different types and must not be merged.
    const QStringList codes{"price",     "multibuy",    "mix_and_match", "meal_deal",   "fixed_price",
                            "multi_buy", "percent_off", "amount_off",    "buy_get_free"};
    for (int i = 0; i < codes.size(); ++i) {
      QCOMPARE(toString(PromotionType(i)), codes[i]);
      QVERIFY(promotionTypeFromString(codes[i]) == PromotionType(i));
    }
    QVERIFY(!promotionTypeFromString("Multibuy"));
    for (const QString code : {"any_for", "per_product", "buy_get"}) QCOMPARE(toString(mixKindFromString(code)), code);
    // An unknown or missing mix kind falls back to anyFor, whereas an unknown promotion type, even
    // one that differs only in case, gives nothing.
    QVERIFY(mixKindFromString(QString("bundle")) == MixKind::anyFor);
    QVERIFY(mixKindFromString(std::nullopt) == MixKind::anyFor);
  }

  // The start belongs to the period and the end does not, so of two promotions that follow
  // directly on each other just one runs at the moment of change.
  void promotionRunsFromItsStartUntilItsEnd() {
    auto p = promotion("p", PromotionType::price, {item("A")}, 10);
    const Instant start{std::chrono::seconds(1'800'000'000)};
    p.startsAt = start;
    p.endsAt = start + std::chrono::hours(1);
    QVERIFY(!p.runsAt(start - std::chrono::microseconds(1)));
    QVERIFY(p.runsAt(start));
    QVERIFY(!p.runsAt(start + std::chrono::hours(1)));
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below must
// stay, since Q_OBJECT is used in a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPromotionEngine)
#include "tst_promotion_engine.moc"
