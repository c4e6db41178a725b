// The session's catalogue values as screens hold them: a product, its
// editable form and a quick-key page kept only while held and built afresh
// after; the promotions read again only when the till moves shop; the
// editable product's failure reported and held for the screen.
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

#include "app/session/catalogue_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "keelson/errors.h"

namespace {

// The demo catalogue, counting the live reads it opens and failing the
// editable form when told.
class CountingCatalogue final : public CatalogueRepository {
 public:
  // The store is shared with the Session, so a product changed there is what the demo repository
  // reads next.
  explicit CountingCatalogue(std::shared_ptr<MockStore> store) : _demo(std::move(store)) {}

  // These count watches opened and are not lowered when one is closed, so a value dropped and
  // watched again shows as 2.
  int productWatches = 0;
  int promotionWatches = 0;
  int editAsks = 0;
  bool failEdits = false;

  // Calls that no test counts go straight to the demo repository, whose task is returned as it is.
  QCoro::Task<std::optional<Product>> findByCode(QString code) override { return _demo.findByCode(code); }
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override { return _demo.notForSaleName(code); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override { return _demo.findScaleLabel(code); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override { return _demo.findReduction(code); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString id) override { return _demo.reductionLeftMilli(id); }
  QCoro::Task<std::int64_t> packSize(QString code) override { return _demo.packSize(code); }
  QCoro::Task<std::optional<Product>> productById(QString id) override { return _demo.productById(id); }
  QCoro::Task<std::optional<Product>> departmentItem(QString id) override { return _demo.departmentItem(id); }
  QCoro::Task<QList<Product>> searchProducts(ProductQuery query, int limit, int offset) override {
    return _demo.searchProducts(std::move(query), limit, offset);
  }
  std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>> onList,
                                                   CatalogueErrorListener onError) override {
    return _demo.watchDepartments(std::move(onList), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                CatalogueErrorListener onError) override {
    return _demo.watchTaxRates(std::move(onList), std::move(onError));
  }
  QCoro::Task<std::optional<QString>> taxRateIdByCode(QString code) override { return _demo.taxRateIdByCode(code); }
  std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()> onChange,
                                                      CatalogueErrorListener onError) override {
    // Counted as the watch is opened. A product, an editable product and a quick-key page each
    // open one of these, which lets one test serve all three families.
    ++productWatches;
    return _demo.watchProductChanges(std::move(onChange), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                  CatalogueErrorListener onError) override {
    ++promotionWatches;
    return _demo.watchPromotions(std::move(onList), std::move(onError));
  }
  // A coroutine itself, unlike its neighbours that hand on a task. The exception is therefore kept
  // in the task and met by whoever awaits it, instead of leaving the call directly.
  QCoro::Task<std::optional<EditableProduct>> productForEdit(QString productId) override {
    // Counted before the throw, so a failed ask counts as well; the failing row relies on this to
    // reach 2.
    ++editAsks;
    if (failEdits) throw std::runtime_error("the catalogue is closed");
    co_return co_await _demo.productForEdit(productId);
  }
  QCoro::Task<void> editProduct(ProductEdit edit, QString actorId, std::optional<QString> staffId) override {
    return _demo.editProduct(std::move(edit), std::move(actorId), std::move(staffId));
  }
  QCoro::Task<void> saveProduct(ProductDraft draft, QString actorId) override {
    return _demo.saveProduct(std::move(draft), std::move(actorId));
  }
  QCoro::Task<QList<PluHolder>> pluHolders() override { return _demo.pluHolders(); }
  QCoro::Task<void> rememberDayPrice(QString productId, std::int64_t pricePence, QString enteredBy) override {
    return _demo.rememberDayPrice(std::move(productId), pricePence, std::move(enteredBy));
  }
  QCoro::Task<void> logQuickAdd(QString productId, QString actorId, std::optional<QString> staffId,
                                std::int64_t pricePence) override {
    return _demo.logQuickAdd(std::move(productId), std::move(actorId), std::move(staffId), pricePence);
  }

 private:
  MockCatalogueRepository _demo;
};

const QString kMilk = QStringLiteral("t-milk");

// A container over the demo store with one product of our own for sale.
struct Session {
  // The order of these members matters: the store is read from the container and the catalogue is
  // built on the store. They are destroyed the other way round, the container last.
  ProviderContainer container;
  std::shared_ptr<MockStore> store = container.read(mockStoreProvider);
  std::shared_ptr<CountingCatalogue> catalogue = std::make_shared<CountingCatalogue>(store);

  Session() {
    Product milk;
    milk.id = kMilk;
    milk.name = QStringLiteral("Milk");
    milk.active = true;
    milk.ranged = true;
    milk.inShop = true;
    milk.pricePence = 95;
    store->products.insert(kMilk, milk);
    // Done in the constructor, before a test can read a provider that depends on the catalogue.
    // The pointer is converted to the base type that the provider holds.
    container.overrideWithValue(catalogueRepositoryProvider, std::shared_ptr<CatalogueRepository>(catalogue));
  }

  // The product is altered first and the change announced after, so a listener that reads at once
  // finds the new values.
  void changeMilk(const std::function<void(Product&)>& change) {
    change(store->products[kMilk]);
    store->changed();
  }
};

// Only the shop differs between calls; the till's id, number and name are fixed, so a test can
// change one thing at a time.
TillIdentity tillAt(const QString& siteId) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 1;
  identity.tillName = QStringLiteral("Front");
  identity.site.id = siteId;
  return identity;
}

// Every report made while it lives, by where it was made.
class ReportsSeen {
 public:
  // Adds its listener at the end of a list shared by the whole process. The listener holds its own
  // share of the phrases and not a pointer to this object.
  ReportsSeen() {
    errorListeners().push_back(
        [where = _where](const QString& phrase, const std::exception_ptr&, const ErrorStack&) { *where << phrase; });
  }
  // Takes off the last listener, whichever that is. Objects of this class must therefore go in the
  // reverse of the order they were made, with no later listener left on the list.
  ~ReportsSeen() { errorListeners().pop_back(); }
  [[nodiscard]] const QStringList& where() const { return *_where; }

 private:
  std::shared_ptr<QStringList> _where = std::make_shared<QStringList>();
};

// Builds a new page on each call, so a family must find its entry by the page's content for has()
// and a second watch() to meet the first.
QuickKeyPage milkPage() { return {QStringLiteral("Front"), {QuickKey{QuickKeyKind::product, kMilk}}}; }

}  // namespace

// Lets a function be a column of test data, which QTest stores as a meta type. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::function<void(TillIdentity&)>)

class TestCatalogueProviders : public QObject {
  Q_OBJECT

 private slots:
  // Each family keeps one entry per argument while it is held; once let go
  // it is dropped, and the next watch reads the catalogue afresh.
  void aFamilyEntryLivesOnlyWhileHeld_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("product") << QStringLiteral("product");
    QTest::newRow("editable product") << QStringLiteral("editable");
    QTest::newRow("quick-key page") << QStringLiteral("quick keys");
  }
  void aFamilyEntryLivesOnlyWhileHeld() {
    QFETCH(QString, family);
    Session session;
    // The three families return different types, so their entries are held here as plain QObjects.
    // The lambdas capture the family and not an entry, so they keep no entry alive themselves.
    std::function<std::shared_ptr<QObject>()> watch;
    std::function<bool()> held;
    if (family == QLatin1String("product")) {
      auto products = session.container.read(productProvider);
      watch = [products] { return products->watch(kMilk); };
      held = [products] { return products->has(kMilk); };
    } else if (family == QLatin1String("editable")) {
      auto editables = session.container.read(editableProductProvider);
      watch = [editables] { return editables->watch(kMilk); };
      held = [editables] { return editables->has(kMilk); };
    } else {
      auto pages = session.container.read(quickKeyItemsProvider);
      watch = [pages] { return pages->watch(milkPage()); };
      held = [pages] { return pages->has(milkPage()); };
    }

    auto first = watch();
    QVERIFY(held());
    // The second handle lasts only for this statement. The same pointer, and still one watch on
    // the next line, show that both calls met the same entry.
    QCOMPARE(watch().get(), first.get());
    QCOMPARE(session.catalogue->productWatches, 1);

    // This was the last handle. The check that follows does not wait, so the entry must be gone as
    // soon as the handle is.
    first.reset();
    QVERIFY(!held());
    auto again = watch();
    QVERIFY(held());
    // One watch for the first entry and one for the new one. A count still at 1 would mean the old
    // entry had been reused.
    QCOMPARE(session.catalogue->productWatches, 2);
  }

  void aProductFollowsTheCatalogueUntilLetGo() {
    Session session;
    auto products = session.container.read(productProvider);
    auto milk = products->watch(kMilk);
    auto nothing = products->watch(QStringLiteral("no-such-product"));
    // An unknown id finishes loading too, just without a product. So loaded() tells "not there"
    // from "not read yet", and must be waited for before product() is judged.
    QTRY_VERIFY(milk->loaded() && nothing->loaded());
    QCOMPARE(milk->product()->name, QStringLiteral("Milk"));
    QVERIFY(!nothing->product());

    // The handle is not watched again here: the new name has to arrive in the entry already held.
    session.changeMilk([](Product& milk) { milk.name = QStringLiteral("Semi-skimmed milk"); });
    QTRY_COMPARE(milk->product()->name, QStringLiteral("Semi-skimmed milk"));

    // Changed while nobody held it: the new entry reads the product as it is now.
    milk.reset();
    session.changeMilk([](Product& milk) { milk.name = QStringLiteral("Whole milk"); });
    auto fresh = products->watch(kMilk);
    QTRY_VERIFY(fresh->loaded());
    QCOMPARE(fresh->product()->name, QStringLiteral("Whole milk"));
  }

  // Only a move to another shop reads the promotions again.
  void promotionsFollowTheShopOnly_data() {
    QTest::addColumn<std::function<void(TillIdentity&)>>("change");
    // The total number of watches, the first one included: 1 means the change caused no new read,
    // 2 that it caused one.
    QTest::addColumn<int>("reads");
    QTest::newRow("till renamed") << std::function<void(TillIdentity&)>([](TillIdentity& till) {
      till.tillName = QStringLiteral("Back");
    }) << 1;
    QTest::newRow("till renumbered") << std::function<void(TillIdentity&)>([](TillIdentity& till) {
      till.tillNumber = 7;
    }) << 1;
    QTest::newRow("moved to another shop")
        << std::function<void(TillIdentity&)>([](TillIdentity& till) { till.site.id = QStringLiteral("site-2"); }) << 2;
  }
  void promotionsFollowTheShopOnly() {
    QFETCH(std::function<void(TillIdentity&)>, change);
    QFETCH(int, reads);
    Session session;
    auto identity = session.container.read(tillIdentityProvider);
    // Set before the promotions are read, so that the first watch is already for site-1 and the
    // count starts from 1.
    identity->set(tillAt(QStringLiteral("site-1")));
    auto promotions = session.container.read(promotionsProvider);
    QTRY_VERIFY(promotions->value().has_value());
    QCOMPARE(session.catalogue->promotionWatches, 1);

    // The change is made on a copy and then set, so the provider still has the old identity to
    // compare with the new one.
    TillIdentity changed = *identity->value();
    change(changed);
    identity->set(changed);
    // Compared without waiting: a move to site-2 must open its second watch within set() itself.
    QCOMPARE(session.catalogue->promotionWatches, reads);
    // After a move the promotions have to arrive again for the new shop; after a rename or a new
    // number they must still be there.
    QTRY_VERIFY(promotions->value().has_value());
  }

  // Asked again whenever the product changes; a failure is reported under
  // its name and held for the screen, with no value.
  void anEditableProductIsAskedAfreshAndCarriesItsFailure_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("answered") << false;
    QTest::newRow("failed") << true;
  }
  void anEditableProductIsAskedAfreshAndCarriesItsFailure() {
    QFETCH(bool, fails);
    Session session;
    // Told to fail before the first watch, as watching is what sets off the ask. The report
    // listener is in place before it for the same reason.
    session.catalogue->failEdits = fails;
    ReportsSeen reports;
    auto editable = session.container.read(editableProductProvider)->watch(kMilk);
    QTRY_VERIFY(!editable->loading());
    QCOMPARE(session.catalogue->editAsks, 1);

    // Exactly one of error and value is present once loading ends: the failed row has an error and
    // no value, the answered row the reverse.
    QCOMPARE(editable->error() != nullptr, fails);
    QCOMPARE(editable->value().has_value(), !fails);
    if (!fails) QCOMPARE(editable->value()->product.name, QStringLiteral("Milk"));
    // Counts only reports under this name, so others do not disturb it. It is checked before the
    // product changes, as that leads to a second ask.
    QCOMPARE(reports.where().count(QStringLiteral("productForEdit")), fails ? 1 : 0);

    session.changeMilk([](Product& milk) { milk.name = QStringLiteral("Whole milk"); });
    // The failing row must reach 2 as well, so a failure does not stop the entry from following
    // the product.
    QTRY_COMPARE(session.catalogue->editAsks, 2);
    // The ask is counted when it starts, before its answer is in, so the name is read only once
    // loading has ended.
    QTRY_VERIFY(!editable->loading());
    if (!fails) QCOMPARE(editable->value()->product.name, QStringLiteral("Whole milk"));
  }

  // A product key shows only while its product is in the shop, and comes
  // back when it is, with no other event.
  void aQuickKeyPageFollowsItsProducts() {
    Session session;
    auto page = session.container.read(quickKeyItemsProvider)->watch(milkPage());
    QTRY_COMPARE(page->value().size(), 1);
    QCOMPARE(page->value().first().product->id, kMilk);

    // The key leaves the page although the product is still active and ranged; being out of the
    // shop is enough.
    session.changeMilk([](Product& milk) { milk.inShop = false; });
    QTRY_VERIFY(page->value().isEmpty());
    session.changeMilk([](Product& milk) { milk.inShop = true; });
    QTRY_COMPARE(page->value().size(), 1);
  }

  void theCashLineIsTheFirstOfTheSale() {
    // A bare container is enough, since the cash lines need neither the demo product nor the
    // counting catalogue.
    ProviderContainer container;
    auto lines = container.read(cashLinesProvider);
    auto first = container.read(cashLineProvider);
    QVERIFY(!first->value());

    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 500;
    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPence = 200;
    // Type and amount both differ between the two lines, so the comparisons cannot mistake one for
    // the other. Adding the second leaves the 500 paid out as the first.
    lines->add(paidOut);
    lines->add(paidIn);
    QCOMPARE(first->value(), std::optional<CashLine>(paidOut));
    // With the paid-out line gone, the 200 paid in moves up to index 0 and becomes the value
    // without the provider being read again.
    lines->removeAt(0);
    QCOMPARE(first->value(), std::optional<CashLine>(paidIn));
    lines->clear();
    QVERIFY(!first->value());
  }
};

QTEST_MAIN(TestCatalogueProviders)
#include "tst_catalogue_providers.moc"
