// Wastage lines: a wastage basket as stock movements, one per product and
// reason, with kits replaced by their stock-tracked parts, and the prices
// printed on the wastage slip.
#include <QTest>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/basket_wastage.h"
#include "features/sale/domain/pricing/pricing_fixtures.h"

using namespace fixtures;
using Costs = std::optional<QHash<QString, std::int64_t>>;

namespace {
// Writes a line as product, reason, thousandths/count, name and @price, so "A Damaged 6000/6 Item
// A @100" is six units at 100p. A dash stands for a missing reason or price, which keeps it apart
// from a price of 0.
QString describe(const QList<WastageLine>& lines) {
  QStringList described;
  for (const auto& l : lines)
    described << QStringLiteral("%1 %2 %3/%4 %5 @%6")
                     .arg(l.productId, l.reason.value_or("-"))
                     .arg(l.milli)
                     .arg(l.count)
                     .arg(l.name)
                     .arg(l.sellingPence ? QString::number(*l.sellingPence) : "-");
  return described.join("; ");
}

// Hands back the basket that setWaste returns, so calls can be nested; the innermost line is
// marked first.
BasketPtr wasted(BasketPtr basket, const QString& id, int quantity, const QString& reason) {
  return basket->setWaste(id, quantity, reason, reason.toLower());
}
}  // namespace

// The tests build a basket, mark lines as waste through wasted and compare what wastageLines makes
// of it. Amounts are in thousandths of a unit or kilo.
class TestWastageLine : public QObject {
  Q_OBJECT
 private slots:
  void linesJoinByProductAndReason() {
    const Product a = product("A", 100);
    auto basket = basketOf({a, a, product("B", 50)});
    QCOMPARE(basket->lines.size(), size_t(2));
    // Different scanned codes give these two A units lines of their own, so the same product can
    // be wasted for two reasons.
    basket = basket->add(a, {.newLineId = "l3", .scannedCode = QString("x")});
    basket = basket->add(a, {.newLineId = "l4", .scannedCode = QString("y")});
    basket = wasted(wasted(wasted(wasted(basket, "l1", 2, "Damaged"), "l2", 1, "Damaged"), "l3", 3, "Out of date"),
                    "l4", 4, "Damaged");
    // The last line joined the first on the basket itself; the wastage keeps
    // one line per product and reason whatever the basket holds.
    QCOMPARE(describe(wastageLines(*basket)),
             QString("A Damaged 6000/6 Item A @100; B Damaged 1000/1 Item B @50; A Out of date 3000/3 Item A @100"));
  }

  // The weights add up to 550, while the count goes up by one for each weighed line, whatever it
  // weighs.
  void weighedLinesCountOnce() {
    Product loose = product("W", 1299);
    loose.saleUnit = SaleUnit::kg;
    auto basket = Basket::empty()->add(loose, {.newLineId = "w1", .quantityMilli = 350});
    basket = basket->add(loose, {.newLineId = "w2", .quantityMilli = 200});
    basket = wasted(wasted(basket, "w1", 1, "Dropped"), "w2", 1, "Dropped");
    const auto lines = wastageLines(*basket);
    QCOMPARE(describe(lines), QString("W Dropped 550/2 Item W @1299"));
    // Changing the reason of w2 leaves w1 alone under Dropped, and it comes first. Its price is
    // 0.350 × 1299 = 454.65, rounded to 455.
    const auto single = wastageLines(*wasted(basket, "w2", 1, "Other"));
    QCOMPARE(wastageSlipLines(single, std::nullopt).front(),
             (WastageSlipLine{350, "Item W", QString("Dropped"), std::nullopt, 455}));
  }

  void kitsWasteTheirTrackedParts() {
    Product kit = product("K", 500);
    kit.isKit = true;
    // Two kits use two P1 and four P2. The bag is not stock-tracked and drops out, and the kit's
    // own price of 500 appears nowhere.
    kit.kitComponents = {KitComponent{"P1", "Bread", 1, 120, 0, {}, {}, true, {}},
                         KitComponent{"P2", "Cheese slice", 2, std::nullopt, 0, {}, {}, true, {}},
                         KitComponent{"P3", "Bag", 1, 5, 20, {}, {}, false, {}}};
    const auto basket = wasted(basketOf({kit})->setQuantity("l1", 2), "l1", 2, "Damaged");
    QCOMPARE(describe(wastageLines(*basket)),
             QString("P1 Damaged 2000/2 Bread @120; P2 Damaged 4000/4 Cheese slice @-"));
  }

  // Of four lines just O is left: U is not tracked, A was not marked, and B was voided after it
  // was marked. O has no price and shows 0, unlike a kit part, which shows none.
  void onlyLiveTrackedWasteLinesCount() {
    Product untracked = product("U", 100);
    untracked.trackStock = false;
    auto basket = basketOf({untracked, product("A", 100), product("B", 100), product("O", std::nullopt)});
    basket = wasted(wasted(wasted(basket, "l1", 1, "Damaged"), "l3", 1, "Damaged"), "l4", 2, "Damaged");
    basket = basket->voidLine("l3");
    QCOMPARE(describe(wastageLines(*basket)), QString("O Damaged 2000/2 Item O @0"));
  }

  // No table at all means costs are not printed; a table without the product leaves that line's
  // cost empty, too. The -1 stands for no cost. For 1.5 units at 45 the cost is 67.5, rounded to
  // 68.
  void slipPricesAndCosts_data() {
    QTest::addColumn<Costs>("costs");
    QTest::addColumn<qint64>("cost");
    QTest::newRow("costs not printed") << Costs() << -1LL;
    QTest::newRow("a cost for the product") << Costs(QHash<QString, std::int64_t>{{"A", 45}}) << 68LL;
    QTest::newRow("no cost for the product") << Costs(QHash<QString, std::int64_t>{{"B", 45}}) << -1LL;
  }
  void slipPricesAndCosts() {
    QFETCH(Costs, costs);
    QFETCH(qint64, cost);
    const QList<WastageLine> lines{{"A", 1500, QString("d"), QString("Damaged"), "Apples", 99, 2},
                                   {"B", 1000, {}, {}, "Bag", std::nullopt, 1}};
    const auto slip = wastageSlipLines(lines, costs);
    QCOMPARE(slip.size(), 2);
    // 1.5 × 99 is 148.5, and the half rounds up. The bag below has no selling price and must stay
    // without one instead of showing 0.
    QCOMPARE(slip[0].sellingPence, std::optional<std::int64_t>(149));
    QCOMPARE(qint64(slip[0].costPence.value_or(-1)), cost);
    QCOMPARE(slip[1].sellingPence, std::nullopt);
  }
};

// Needs no display, as only basket and slip data are tested.
QTEST_GUILESS_MAIN(TestWastageLine)
#include "tst_wastage_line.moc"
