// The demo catalogue over the in-memory demo store: the same code look-ups
// as the till's, the one demo reduction, department key products made on
// first use, the fixed tax rates, and live reads that follow the store.
#include <QTest>

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "support/task_wait.h"

// The tests share a MockStore with the repository through a shared_ptr, so they can change the
// store directly and then read the effect through the repository. They lean on the products,
// departments and promotions that a new store already holds.
class TestMockCatalogueRepository : public QObject {
  Q_OBJECT
 private slots:
  void codesFindDemoProducts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("productId");
    QTest::newRow("barcode") << "5012345000015"
                             << "p1";
    QTest::newRow("PLU as stored") << "4011"
                                   << "p1";
    // Zeros in front must not matter: 002001 has to lead to p2.
    QTest::newRow("PLU spelt with zeros") << "002001"
                                          << "p2";
    QTest::newRow("extra barcode") << "5012345000237"
                                   << "p1";
    QTest::newRow("blanks around") << " 5012345000046 "
                                   << "p4";
    QTest::newRow("unknown") << "5099999999999"
                             << "";
    // An empty code must find nothing, although products may have no PLU at all to compare it
    // with.
    QTest::newRow("empty") << ""
                           << "";
  }
  void codesFindDemoProducts() {
    QFETCH(QString, code);
    QFETCH(QString, productId);
    MockCatalogueRepository catalogue(std::make_shared<MockStore>());
    const std::optional<Product> found = awaitTask(catalogue.findByCode(code));
    QCOMPARE(found ? found->id : QString(), productId);
  }

  // Separates three answers for a product that is off sale: findByCode hides it, notForSaleName
  // gives its name, and productById still returns it whole. Both ways of leaving sale are covered,
  // inactive for p4 and deleted for p8.
  void switchedOffProductsAreNamedNotSold() {
    auto store = std::make_shared<MockStore>();
    store->products[QStringLiteral("p4")].active = false;
    store->products[QStringLiteral("p8")].deleted = true;
    MockCatalogueRepository catalogue(store);
    QCOMPARE(awaitTask(catalogue.findByCode("5012345000046")), std::optional<Product>());
    QCOMPARE(awaitTask(catalogue.notForSaleName("5012345000046")),
             std::optional<QString>("Dale Farm Semi-skimmed milk"));
    QCOMPARE(awaitTask(catalogue.notForSaleName("5012345000084")),
             std::optional<QString>("Cocoa & Co Milk chocolate bar"));
    // p1 is still on sale, so there is no name to give here.
    QCOMPARE(awaitTask(catalogue.notForSaleName("5012345000015")), std::optional<QString>());
    // The product keeps its demo stock.
    QCOMPARE(awaitTask(catalogue.productById("p4"))->onHand, std::optional<std::int64_t>(20));
    QVERIFY(!awaitTask(catalogue.productById("p4"))->active);
    QCOMPARE(awaitTask(catalogue.productById("nothing")), std::optional<Product>());
  }

  void scaleLabelsFindDemoPlus() {
    MockCatalogueRepository catalogue(std::make_shared<MockStore>());
    // Item code 04011 is the bananas' PLU 4011; the value is their price.
    const std::optional<ScaleScan> scan = awaitTask(catalogue.findScaleLabel("2004011001252"));
    // Stops the test before the dereferences below if the label was not read.
    QVERIFY(scan);
    QCOMPARE(scan->product->id, QStringLiteral("p1"));
    // The label 2004011001252 splits into 20, item code 04011, value 00125 and check digit 2. The
    // value becomes a price of 125 pence, with no other field of the sale set.
    QCOMPARE(scan->label.saleOf(*scan->product), std::optional<ScaleSale>(ScaleSale{.pricePence = 125}));
    // The same label with its last digit changed from 2 to 3. The check digit no longer fits, so
    // the label is refused even though its item code is known.
    QCOMPARE(awaitTask(catalogue.findScaleLabel("2004011001253")), std::optional<ScaleScan>());
  }

  // A reduction look-up has three outcomes: a label that can be sold, a label that has ended, and
  // no such label. The optional and the variant inside it keep the last two apart.
  void oneDemoReductionAtHalfPrice() {
    MockCatalogueRepository catalogue(std::make_shared<MockStore>());
    // Typed with a small r, while the codes below use a capital, so case must not matter.
    const std::optional<ReducedScan> scan = awaitTask(catalogue.findReduction("r000001"));
    QVERIFY(scan && std::holds_alternative<ReducedLabel>(*scan));
    const ReducedLabel& label = std::get<ReducedLabel>(*scan);
    QCOMPARE(label.id, QStringLiteral("reduction-1"));
    QVERIFY(!label.product.departmentItem && label.product.saleUnit == SaleUnit::each);
    // Whole pence are divided, so an odd price rounds down: 125 would give 62.
    QCOMPARE(label.pricePence, *label.product.pricePence / 2);
    // Quantities are in thousandths, so 3000 is three items. reductionLeftMilli below must give
    // the same figure for the label's id.
    QCOMPARE(label.leftMilli, std::int64_t(3000));
    QCOMPARE(awaitTask(catalogue.findReduction("R000002")), std::optional<ReducedScan>(ReducedLabelEnded{}));
    QCOMPARE(awaitTask(catalogue.findReduction("X000001")), std::optional<ReducedScan>());
    QCOMPARE(awaitTask(catalogue.reductionLeftMilli("reduction-1")), std::int64_t(3000));
    QCOMPARE(awaitTask(catalogue.packSize("5012345000237")), std::int64_t(1));
  }

  // The first request for a department builds a product and puts it in the store, and a later
  // request returns an equal one. The id is built from the department's, as dept-item-dairy is
  // from dairy.
  void departmentItemsAreMadeOnceAndKept() {
    auto store = std::make_shared<MockStore>();
    store->departments[QStringLiteral("news")].active = false;
    MockCatalogueRepository catalogue(store);
    const std::optional<Product> item = awaitTask(catalogue.departmentItem("dairy"));
    QVERIFY(item);
    QCOMPARE(item->id, QStringLiteral("dept-item-dairy"));
    QCOMPARE(item->name, QStringLiteral("Dairy"));
    QCOMPARE(item->vatRate, 0);
    // The product has no price of its own, though it counts as for sale.
    QCOMPARE(item->pricePence, std::optional<std::int64_t>());
    QVERIFY(item->departmentItem && item->forSale() && item->inShop && !item->trackStock && !item->ageRestricted);
    QVERIFY(store->products.contains("dept-item-dairy"));
    QCOMPARE(awaitTask(catalogue.departmentItem("dairy")), item);
    // A department that is switched off and one that does not exist both give no product.
    QCOMPARE(awaitTask(catalogue.departmentItem("news")), std::optional<Product>());
    QCOMPARE(awaitTask(catalogue.departmentItem("nothing")), std::optional<Product>());
  }

  void liveReadsFollowTheStore() {
    auto store = std::make_shared<MockStore>();
    MockCatalogueRepository catalogue(store);
    QList<QList<Department>> departments;
    // The returned handle has to be kept, as letting go of it ends the watch. Departments and
    // promotions are delivered once straight away, which the size checks below confirm before the
    // event loop has run. The product change watch makes no such first call.
    auto departmentWatch = catalogue.watchDepartments([&](const QList<Department>& list) { departments << list; });
    QList<QList<Promotion>> promotions;
    auto promotionWatch = catalogue.watchPromotions([&](const QList<Promotion>& list) { promotions << list; });
    int changes = 0;
    auto changeWatch = catalogue.watchProductChanges([&] { ++changes; });
    QCOMPARE(departments.size(), 1);
    QCOMPARE(departments[0].first().id, QStringLiteral("alcohol"));
    QCOMPARE(promotions.size(), 1);
    QCOMPARE(promotions[0], store->promotions);

    // Editing the store directly tells nobody. The watchers hear of it through changed(), so that
    // call comes after both edits.
    store->departments[QStringLiteral("alcohol")].deleted = true;
    store->promotions.removeFirst();
    store->changed();
    // Delivery may wait for the event loop, which QTRY_COMPARE keeps running. With alcohol
    // deleted, bakery becomes the first department.
    QTRY_COMPARE(departments.size(), 2);
    QCOMPARE(departments[1].first().id, QStringLiteral("bakery"));
    QCOMPARE(promotions.size(), 2);
    // One of three demo promotions was removed, so two are left.
    QCOMPARE(promotions[1].size(), 2);
    QCOMPARE(changes, 1);

    // Ends two of the three watches and leaves the promotions watch running.
    departmentWatch.reset();
    changeWatch.reset();
    store->changed();
    // Waiting on the watch that still runs shows that the change was delivered. Only then do the
    // unchanged counts below prove that the other two watches have stopped.
    QTRY_COMPARE(promotions.size(), 3);
    QCOMPARE(departments.size(), 2);
    QCOMPARE(changes, 1);
  }

  void fixedTaxRates() {
    MockCatalogueRepository catalogue(std::make_shared<MockStore>());
    QList<TaxRate> rates;
    // The list arrives during this call, so the checks can follow without waiting.
    auto watch = catalogue.watchTaxRates([&](const QList<TaxRate>& list) { rates = list; });
    QCOMPARE(rates.size(), 4);
    QCOMPARE(rates[0], (TaxRate{"tax-std", "std", "Standard rate", 2000}));
    QCOMPARE(awaitTask(catalogue.taxRateIdByCode("reduced")), std::optional<QString>("tax-reduced"));
    QCOMPARE(awaitTask(catalogue.taxRateIdByCode("luxury")), std::optional<QString>());
  }

  void aContainerStartsWithTheDemoCatalogue() {
    ProviderContainer container;
    const std::shared_ptr<CatalogueRepository> catalogue = container.read(catalogueRepositoryProvider);
    QVERIFY(dynamic_cast<MockCatalogueRepository*>(catalogue.get()));
    // The rename goes through the container's store and is read back through its catalogue, which
    // works only if both providers share one store.
    container.read(mockStoreProvider)->products[QStringLiteral("p1")].name = QStringLiteral("Plantains");
    QCOMPARE(awaitTask(catalogue->productById("p1"))->name, QStringLiteral("Plantains"));
  }

  // The expected ids belong to the products built in the test function below. Their order matters,
  // as the results are compared as lists.
  void searchesTheDemoProducts_data() {
    QTest::addColumn<ProductQuery>("query");
    QTest::addColumn<QStringList>("ids");
    auto typed = [](const QString& text) { return ProductQuery{text}; };
    // Sorted by name and not by custom name: milk comes last as "Semi skimmed milk", where its
    // custom name would put it second.
    QTest::newRow("everything in the shop, by name") << typed("") << QStringList{"bar", "cola", "buttons", "milk"};
    // Milk comes before buttons because its custom name starts with the typed text, while buttons
    // only has it in the middle of its name.
    QTest::newRow("code first, then name prefix") << typed("choc") << QStringList{"bar", "milk", "buttons"};
    // The size is stored as "500 ml", so the blank before the unit must not matter.
    QTest::newRow("words and an amount") << typed("cola 500ml") << QStringList{"cola"};
    QTest::newRow("a barcode, even out of the shop") << typed("5000000000100") << QStringList{"away"};
    QTest::newRow("a PLU spelling") << typed("12") << QStringList{"cola"};
    // "Coca Cola" starts with these letters, so the empty result shows that two letters are too
    // few to search names.
    QTest::newRow("two letters") << typed("co") << QStringList{};
    // If the percent sign worked as a wildcard, this would match "Coca Cola".
    QTest::newRow("a pattern sign is itself") << typed("c%a") << QStringList{};
    QTest::newRow("favourites") << ProductQuery{"", {}, true} << QStringList{"buttons"};
    QTest::newRow("department") << ProductQuery{"", QString("d1")} << QStringList{"bar", "buttons"};
    // Buttons also matches the text but is marked as not ranged, so it drops out.
    QTest::newRow("ranged") << ProductQuery{"choc", {}, false, true} << QStringList{"bar", "milk"};
  }

  void searchesTheDemoProducts() {
    QFETCH(ProductQuery, query);
    QFETCH(QStringList, ids);
    auto store = std::make_shared<MockStore>();
    // Clears the demo products so that the results depend only on those added here.
    store->products.clear();
    auto add = [&](const char* id, const char* name, const std::function<void(Product&)>& more = {}) {
      Product product;
      product.id = id;
      product.name = name;
      product.active = true;
      product.inShop = true;
      // Runs after the defaults are set, so a product can undo them, as "away" does with inShop
      // and "off" with active.
      if (more) more(product);
      store->products.insert(product.id, product);
    };
    add("bar", "Chocolate Bar", [](Product& p) { p.departmentId = "d1"; });
    add("buttons", "Milk Chocolate Buttons", [](Product& p) {
      p.departmentId = "d1";
      p.favourite = true;
      p.ranged = false;
    });
    add("milk", "Semi skimmed milk", [](Product& p) { p.customName = "Chocolate-free milk"; });
    add("cola", "Coca Cola", [](Product& p) {
      p.size = "500 ml";
      p.pluCode = "0012";
    });
    add("away", "Chocolate Orange", [](Product& p) {
      p.inShop = false;
      p.barcode = "5000000000100";
    });
    add("off", "Chocolate Off", [](Product& p) { p.active = false; });
    // Matches "choc" and is active and in the shop, so only its departmentItem flag keeps it out
    // of the results.
    add("item", "Chocolate misc", [](Product& p) { p.departmentItem = true; });
    MockCatalogueRepository catalogue(store);
    QStringList found;
    // A limit of 10 is above the seven products added, so nothing is cut off here.
    for (const Product& product : awaitTask(catalogue.searchProducts(query, 10))) found << product.id;
    QCOMPARE(found, ids);
    // Pages follow the same order.
    QStringList paged;
    // Reads the same result two at a time. Three ids take offsets 0 and 2, the second page holding
    // one product. Where no ids are expected the loop does not run, and the check above is the one
    // that counts.
    for (int offset = 0; offset < ids.size(); offset += 2) {
      for (const Product& product : awaitTask(catalogue.searchProducts(query, 2, offset))) paged << product.id;
    }
    QCOMPARE(paged, ids);
  }
};

QTEST_GUILESS_MAIN(TestMockCatalogueRepository)
#include "tst_mock_catalogue_repository.moc"
