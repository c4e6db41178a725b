// Catalogue changes in the demo shop: edits, quick adds and day prices kept
// in the demo store and shown by its look-ups, and the staged view of an edit.
#include <QTest>

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/domain/catalogue_exception.h"
#include "support/task_wait.h"

namespace {

// An active product priced at 90 pence, with a PLU only when one is given. It is not in any store
// until a test inserts it.
Product demoProduct(const QString& id, const std::optional<QString>& plu = std::nullopt) {
  Product p;
  p.id = id;
  p.name = QStringLiteral("Loose leeks");
  p.departmentId = QStringLiteral("d-veg");
  p.pluCode = plu;
  p.pricePence = 90;
  p.active = true;
  return p;
}

// Runs the change and returns the message of the CatalogueException it throws, or an empty string
// if it succeeds. Any other exception passes through and fails the test, so a crash cannot pass
// for a refusal.
template <typename F>
QString refusal(F&& change) {
  try {
    change();
  } catch (const CatalogueException& e) {
    return e.message();
  }
  return {};
}

}  // namespace

// Most tests write through the repository and read the result back through its look-ups. The last
// one needs no store, as it works on a Product alone.
class TestMockProductEdits : public QObject {
  Q_OBJECT
 private slots:
  void anEditIsShownByTheLookUps() {
    auto store = std::make_shared<MockStore>();
    store->products.insert("x1", demoProduct("x1", QStringLiteral("3001")));
    // Holds the code that x1 is about to take, spelt with zeros in front, so the clash shows only
    // when spellings are treated as equal.
    store->products.insert("x2", demoProduct("x2", QStringLiteral("003002")));
    MockCatalogueRepository catalogue(store);
    int changes = 0;
    QObject::connect(store.get(), &MockStore::changes, [&changes] { ++changes; });

    ProductEdit edit;
    edit.productId = QStringLiteral("x1");
    // The blanks must be gone from the stored name.
    edit.name = QStringLiteral(" Leeks ");
    edit.pluCode = QStringLiteral("3002");
    edit.pricePence = 120;
    edit.vat = VatChoice{false, 0, std::nullopt};
    // Taking a PLU that another product holds is allowed in an edit: x1 gets 3002 and x2 loses
    // 003002. A quick add with a taken PLU is refused instead, as a later test shows.
    awaitTask(catalogue.editProduct(edit, QStringLiteral("nobody"), std::nullopt));

    const Product edited = *awaitTask(catalogue.productById("x1"));
    QCOMPARE(edited.name, QStringLiteral("Leeks"));
    QCOMPARE(edited.pluCode, QStringLiteral("3002"));
    QCOMPARE(edited.pricePence, 120);
    // The edit was made by "nobody", and the new price must still carry some non-empty name for
    // who changed it.
    QVERIFY(edited.priceChangedBy && !edited.priceChangedBy->isEmpty());
    QCOMPARE(edited.vatRate, 0);
    QVERIFY(awaitTask(catalogue.productById("x2"))->pluCode != QStringLiteral("003002"));
    QVERIFY(!awaitTask(catalogue.productForEdit("x1"))->vatFollowsCategory);
    QVERIFY(store->editedProductIds.contains("x1"));
    // The signal may come after the edit has finished, so this waits for it.
    QTRY_VERIFY(changes > 0);
  }

  void refusals_data() {
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "nothing"
                             << "That product isn’t here any more.";
    QTest::newRow("a kit's part weighed") << "p2"
                                          << "This product is part of a kit, so it can’t be sold by weight.";
  }
  void refusals() {
    QFETCH(QString, productId);
    QFETCH(QString, message);
    auto store = std::make_shared<MockStore>();
    MockCatalogueRepository catalogue(store);
    ProductEdit edit;
    edit.productId = productId;
    // The same edit is tried on both products. For p2 it would turn a product sold singly into one
    // sold by the kilo.
    edit.saleUnit = SaleUnit::kg;
    QCOMPARE(refusal([&] { awaitTask(catalogue.editProduct(edit, "u1", std::nullopt)); }), message);
    // A refused edit must leave the sale unit as it was. The contains check comes first because
    // the index operator on a Qt map adds a blank entry for a missing key.
    if (store->products.contains(productId)) QCOMPARE(store->products[productId].saleUnit, SaleUnit::each);
  }

  void quickAddsAndTheirRefusals() {
    auto store = std::make_shared<MockStore>();
    MockCatalogueRepository catalogue(store);
    ProductDraft draft;
    draft.id = QStringLiteral("n1");
    draft.name = QStringLiteral("Oat milk");
    draft.departmentId = QStringLiteral("d-veg");
    // This barcode belongs to p1, and so does the PLU 4011 used below. The barcode is replaced by
    // a free one before the PLU is tried, so each refusal has a single cause.
    draft.barcode = QStringLiteral("5012345000015");
    draft.pricePence = 185;
    QCOMPARE(refusal([&] { awaitTask(catalogue.saveProduct(draft, "u1")); }),
             QStringLiteral("Another product already has this barcode"));
    draft.barcode = QStringLiteral("5099999999999");
    draft.pluCode = QStringLiteral("4011");
    QCOMPARE(refusal([&] { awaitTask(catalogue.saveProduct(draft, "u1")); }),
             QStringLiteral("Another product already has this product code"));
    draft.pluCode.reset();
    // With both clashes removed, the same draft is accepted under the same id, so the refusals do
    // not block a corrected attempt.
    awaitTask(catalogue.saveProduct(draft, "u1"));
    const std::optional<Product> added = awaitTask(catalogue.findByCode("5099999999999"));
    QVERIFY(added);
    QCOMPARE(added->pricePence, 185);
    QVERIFY(awaitTask(catalogue.productForEdit("n1")));
    QVERIFY(!awaitTask(catalogue.productForEdit("k1")));
  }

  void aDayPricePricesAnUnpricedProduct() {
    auto store = std::make_shared<MockStore>();
    Product unpriced = demoProduct("x1");
    unpriced.pricePence.reset();
    store->products.insert("x1", unpriced);
    MockCatalogueRepository catalogue(store);
    awaitTask(catalogue.rememberDayPrice("x1", 75, "Sam"));
    // By now the product has a price of 75 from the first call. The second must replace it with
    // 80, so a day price is not limited to products without one.
    awaitTask(catalogue.rememberDayPrice("x1", 80, "Sam"));
    QCOMPARE(awaitTask(catalogue.productById("x1"))->pricePence, 80);
  }

  void stagedEditsShowOnTheProduct() {
    Product product = demoProduct("x1");
    product.vatRate = 20;
    product.taxRateId = QStringLiteral("tr-s");
    product.priceChangedBy = QStringLiteral("Sam");
    ShownEdits edits;
    edits.customName = QStringLiteral("Leeks");
    // Follows the category and names no rate. The product therefore keeps its rate of 20 while its
    // old tax rate id is dropped, as it may no longer fit.
    edits.vat = VatChoice{true, std::nullopt, std::nullopt};
    edits.age = AgeRule{true, false, 18};
    const Product shown = product.copyWithEdits(edits);
    QCOMPARE(shown.displayName(), QStringLiteral("Leeks"));
    QCOMPARE(shown.vatRate, 20);
    QCOMPARE(shown.taxRateId, std::optional<QString>());
    QVERIFY(shown.ageRestricted && shown.bornBan);
    QCOMPARE(shown.minAge, 18);
    // No price was staged, so both the price and the name of who changed it must carry over.
    QCOMPARE(shown.priceChangedBy, QStringLiteral("Sam"));
    QCOMPARE(shown.pricePence, 90);
  }
};

QTEST_GUILESS_MAIN(TestMockProductEdits)
#include "tst_mock_product_edits.moc"
