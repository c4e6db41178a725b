// The demo store: its shop data, live reads that follow every change signal,
// stock moves in units and thousandths, and products completed with brand,
// kit parts, price and stock.
#include <QCoreApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "core/demo/mock_store.h"

class TestMockStore : public QObject {
  Q_OBJECT
 private slots:
  void demoShopHoldsTheListedData() {
    const MockStore store;
    QCOMPARE(store.departments.size(), 11);
    // The position in this list is also the expected sort value, so the order of the entries is
    // part of the check.
    const QList<std::pair<QString, int>> vat{{"alcohol", 20}, {"bakery", 0},      {"confectionery", 20},
                                             {"dairy", 0},    {"food-to-go", 20}, {"fruit-veg", 0},
                                             {"grocery", 0},  {"household", 20},  {"news", 0},
                                             {"tobacco", 20}, {"services", 0}};
    for (int sort = 0; sort < vat.size(); ++sort) {
      const Department& d = store.departments.value(vat[sort].first);
      QCOMPARE(d.vatRate, vat[sort].second);
      QCOMPARE(d.sort, sort);
    }

    QCOMPARE(store.brands.size(), 12);
    QCOMPARE(std::count_if(store.brands.cbegin(), store.brands.cend(), [](const DemoBrand& b) { return !b.active; }),
             1);

    QCOMPARE(store.products.size(), 22);
    // Collects the departments in use. Each product must name a department that exists, and a set
    // of 11 then means that none of the 11 departments is without a product.
    QSet<QString> covered;
    for (const Product& p : store.products) {
      QVERIFY2(store.departments.contains(p.departmentId), qPrintable(p.id));
      covered.insert(p.departmentId);
    }
    QCOMPARE(covered.size(), 11);
    QCOMPARE(store.products.value("p20").saleUnit, SaleUnit::kg);
    QVERIFY(store.products.value("p1").pluCode && store.products.value("p2").pluCode);
    QCOMPARE(std::count_if(store.products.cbegin(), store.products.cend(),
                           [](const Product& p) { return !p.barcode.has_value(); }),
             2);
    // Keyed by the barcode, with the product id as the value.
    QCOMPARE(store.extraBarcodes.size(), 1);
    QCOMPARE(store.extraBarcodes.first(), QStringLiteral("p1"));

    QCOMPARE(store.stockUnits.size(), 16);
    QCOMPARE(store.stockUnits.value("p19"), 3);
    QCOMPARE(store.stockMilli.value("p20"), 8500);
    // The units are the thousandths rounded: 8500 is 8.5 and is kept as 9. Both maps hold the
    // product, so a change to one has to be made in the other.
    QCOMPARE(store.stockUnits.value("p20"), 9);
    QCOMPARE(store.drafts.size(), 5);
    // Gives the shop a product below its reorder level, with 3 in stock. The level is optional and
    // is dereferenced here, so p19 must have one.
    QVERIFY(store.stockUnits.value("p19") < *store.drafts.value("p19").reorderLevel);
    QVERIFY(!store.drafts.value("p16").reorderQty);

    QCOMPARE(store.promotions.size(), 3);
    const Promotion& bogof = store.promotions.at(0);
    QCOMPARE(bogof.name, QStringLiteral("Buy 1 get 1 free"));
    QVERIFY(bogof.type == PromotionType::multibuy && bogof.buyQty == 1 && bogof.freeQty == 1 && bogof.cheapestFree());
    QVERIFY(bogof.covers(store.products.value("p8")));
    const Promotion& twoFor = store.promotions.at(1);
    QCOMPARE(twoFor.name, QStringLiteral("2 for \u00a31.50"));
    // Money is in pence, so 150 is the 1.50 of the name.
    QVERIFY(twoFor.buyQty == 2 && twoFor.value == 150 && twoFor.covers(store.products.value("p10")));
    const Promotion& meal = store.promotions.at(2);
    QCOMPARE(meal.name, QStringLiteral("Meal deal \u00a33.99"));
    QVERIFY(meal.type == PromotionType::mealDeal && meal.value == 399);
    // The outer list has one entry for each choice in the deal, and the inner one holds the
    // products for that choice.
    QCOMPARE(meal.groups().size(), 3);
    QCOMPARE(meal.groups().at(0).at(0).groupName, QStringLiteral("Main"));
    QCOMPARE(meal.groups().at(2).at(0).productId, QStringLiteral("p6"));

    QCOMPARE(store.refundReasons.size(), 5);
    for (const CashReason& r : store.refundReasons) {
      QCOMPARE(r.sharedKey, r.id);
      // Goods that are faulty or out of date must not go back on the shelf; the other three
      // reasons return the item to stock.
      QCOMPARE(r.returnToStock, r.id != "rr-faulty" && r.id != "rr-date");
    }
    // Pointers are listed so that the loop does not copy the lists.
    for (const auto* list : {&store.paidOutReasons, &store.paidInReasons, &store.noFloatReasons, &store.holdReasons,
                             &store.voidReasons, &store.noSaleReasons, &store.wastageReasons}) {
      QCOMPARE(list->size(), 3);
    }
    QCOMPARE(store.expenseCategories.last().sort, 3);
    QCOMPARE(store.suppliers.size(), 2);
    // These fill up as the shop is used, so a new store must start without them.
    QVERIFY(store.dayPrices.isEmpty() && store.priceChanges.isEmpty() && store.editedProductIds.isEmpty());
  }

  void watcherGetsTheValueAtOnceAndAfterEveryChange() {
    MockStore store;
    QList<qint64> seen;
    // The first function reads the value and the second receives it. The returned handle keeps the
    // watch going until it is reset.
    auto watch = store.watch<qint64>([&store] { return store.stockUnits.value("p1"); },
                                     [&seen](const qint64& units) { seen << units; });
    // Already filled here although no events have run, so the first value is handed over inside
    // the call to watch.
    QCOMPARE(seen, QList<qint64>{120});

    store.moveStock("p1", -3);
    // Moving stock does not signal by itself; the caller does so once its changes are complete.
    store.changed();
    // The signal arrives through the event loop, after the caller's changes.
    QCOMPARE(seen.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(seen, (QList<qint64>{120, 117}));

    // A change elsewhere in the store still re-reads.
    store.suppliers.clear();
    store.changed();
    QCoreApplication::processEvents();
    // The value 117 comes a second time because the watcher does not compare it with the one
    // before. Code that receives it must cope with repeats.
    QCOMPARE(seen, (QList<qint64>{120, 117, 117}));

    // Ends the watch, so the change signalled next is not read and the list stays at three.
    watch.reset();
    store.changed();
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 3);
  }

  // A move is given in whole units or, when milli is set, in thousandths; the rows with milli pass
  // 0 units. Afterwards both maps must agree.
  void moveStock_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<std::optional<qint64>>("milli");
    QTest::addColumn<qint64>("afterMilli");
    QTest::addColumn<qint64>("afterUnits");
    // 8500 less 250 is 8250 thousandths, which rounds down to 8 units.
    QTest::newRow("a quarter kilo off 8.5 kg")
        << "p20" << qint64(0) << std::optional<qint64>(-250) << qint64(8250) << qint64(8);
    QTest::newRow("three sold of 120") << "p1" << qint64(-3) << std::optional<qint64>() << qint64(117000)
                                       << qint64(117);
    // 120000 less 500 is 119500, or 119.5 units, which rounds to 120: the unit count stays the
    // same while the thousandths move.
    QTest::newRow("half a unit rounds away from zero")
        << "p1" << qint64(0) << std::optional<qint64>(-500) << qint64(119500) << qint64(120);
    // The product has no entry yet, so it counts as 0 and goes to -2. Stock may be negative and is
    // not stopped at zero.
    QTest::newRow("no stock starts from 0")
        << "p3" << qint64(-2) << std::optional<qint64>() << qint64(-2000) << qint64(-2);
  }
  void moveStock() {
    QFETCH(QString, product);
    QFETCH(qint64, units);
    QFETCH(std::optional<qint64>, milli);
    MockStore store;
    QSignalSpy spy(&store, &MockStore::changes);
    store.moveStock(product, units, milli);
    QFETCH(qint64, afterMilli);
    QFETCH(qint64, afterUnits);
    // The casts bring the stored value to the type of the test column, since the two sides of the
    // comparison should have one type.
    QCOMPARE(qint64(store.stockMilli.value(product)), afterMilli);
    QCOMPARE(qint64(store.stockUnits.value(product)), afterUnits);
    QCoreApplication::processEvents();
    // Events are run first, because a signal sent through the event loop would otherwise be missed
    // and the count would be 0 for the wrong reason.
    QCOMPARE(spy.count(), 0);
  }

  void kitIsCompletedFromItsPartsStock() {
    const MockStore store;
    const Product kit = store.withStock(store.products.value("k1"));
    // The kit has no count of its own to show. Two croissants go into one kit and 60 are on hand,
    // so 30 can be made; the other part, with 96, does not limit it.
    QCOMPARE(kit.onHand, 30);
    QCOMPARE(kit.onHandMilli, 30000);
    QCOMPARE(kit.kitComponents.size(), 2);
    const KitComponent& croissant = kit.kitComponents.at(0);
    QCOMPARE(croissant.productId, QStringLiteral("p2"));
    QCOMPARE(croissant.quantity, 2);
    // The part's name is the display name of the completed product, so it is compared with a part
    // that has gone through withStock too.
    QCOMPARE(croissant.name, store.withStock(store.products.value("p2")).displayName());
    QCOMPARE(croissant.pricePence, store.products.value("p2").pricePence);
    QCOMPARE(croissant.onHandMilli, 60000);
    QCOMPARE(kit.kitComponents.at(1).onHandMilli, 96000);
  }

  void productIsHandedOutAsTheShopSellsIt() {
    MockStore store;
    const Instant changedAt = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1));
    // Must be in the store before withStock is called, since that is when the product is filled
    // in. The product returned is a separate value.
    store.priceChanges.insert("p19", PriceChange{changedAt, "Sam"});
    const Product tea = store.withStock(store.products.value("p19"));
    // The product refers to its brand and department by id; the name and colour are looked up for
    // it.
    QCOMPARE(tea.brandName, store.brands.value("b-soft").name);
    QCOMPARE(tea.departmentColour, store.departments.value("grocery").colour);
    QCOMPARE(tea.reorderLevel, 10);
    QCOMPARE(tea.reorderQty, 20);
    QCOMPARE(tea.onHand, 3);
    QCOMPARE(tea.onHandMilli, 3000);
    // For this product the shop's own cost is the cost that is handed out.
    QCOMPARE(tea.costPence, tea.shopCostPence);
    QCOMPARE(tea.priceChangedAt, changedAt);
    QCOMPARE(tea.priceChangedBy, QStringLiteral("Sam"));

    // A product that is not counted on the shelf has no stock.
    QCOMPARE(store.withStock(store.products.value("p17")).onHand, std::nullopt);

    // The shop's own price wins over the catalogue's.
    store.drafts["p19"].pricePence = 299;
    // The draft is changed after tea was made, so the product is completed again to see the new
    // price.
    QCOMPARE(store.withStock(store.products.value("p19")).pricePence, 299);
  }

  // The sold column is the price that withStock gives, and forDay tells whether it came from the
  // day price. A price of 0 counts as not priced.
  void dayPriceOnlyForAnUnpricedProduct_data() {
    QTest::addColumn<std::optional<qint64>>("ownPrice");
    QTest::addColumn<std::optional<qint64>>("dayPrice");
    QTest::addColumn<std::optional<qint64>>("sold");
    QTest::addColumn<bool>("forDay");
    QTest::newRow("priced 0, day price 150")
        << std::optional<qint64>(0) << std::optional<qint64>(150) << std::optional<qint64>(150) << true;
    QTest::newRow("no price, day price 150")
        << std::optional<qint64>() << std::optional<qint64>(150) << std::optional<qint64>(150) << true;
    // With no day price to use, the 0 is kept as it is and does not turn into an empty price.
    QTest::newRow("priced 0, no day price")
        << std::optional<qint64>(0) << std::optional<qint64>() << std::optional<qint64>(0) << false;
    QTest::newRow("priced 250, day price ignored")
        << std::optional<qint64>(250) << std::optional<qint64>(150) << std::optional<qint64>(250) << false;
    // A day price of 0 is ignored, so the product still has no price and is not marked as day
    // priced.
    QTest::newRow("day price 0 is none") << std::optional<qint64>() << std::optional<qint64>(0)
                                         << std::optional<qint64>() << false;
  }
  void dayPriceOnlyForAnUnpricedProduct() {
    QFETCH(std::optional<qint64>, ownPrice);
    QFETCH(std::optional<qint64>, dayPrice);
    MockStore store;
    // A copy of a product that has no price of its own. Changing it leaves the store's entry
    // alone, and withStock works from the copy it is given.
    Product misc = store.products.value("p3");
    if (ownPrice) misc.pricePence = *ownPrice;
    if (dayPrice) store.dayPrices.insert(misc.id, *dayPrice);
    QFETCH(std::optional<qint64>, sold);
    const std::optional<std::int64_t> price = store.withStock(misc).pricePence;
    QCOMPARE(price ? std::optional<qint64>(*price) : std::nullopt, sold);
    // The store's answer and the flag on the completed product are checked against the same
    // column, so the two cannot drift apart.
    QTEST(store.pricedForDay(misc), "forDay");
    QTEST(store.withStock(misc).dayPriced, "forDay");
  }
};

// Processing events needs an application object, which this main provides without a GUI.
QTEST_GUILESS_MAIN(TestMockStore)
#include "tst_mock_store.moc"
