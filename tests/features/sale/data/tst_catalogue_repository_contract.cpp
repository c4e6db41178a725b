// What every catalogue does alike, run against the till database's and the
// demo shop's over the same few products: a code finds the product for sale
// in any of its forms, a switched-off or deleted one only by name; an extra
// barcode sells its pack; a product is found by id in any state; search ranks
// code hits, then names that begin with the words, then names whose words
// begin with them, then the rest; departments and tax rates are watched live.
// The demo shop's reduced-price labels are made up for the demo, so they are
// not compared.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "core/demo/mock_store.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "support/store_contract.h"

namespace {

// A product of the shop as both stores hold it.
struct Stocked {
  QString id;
  QString name;
  std::optional<QString> barcode{};
  std::optional<QString> plu{};
  bool active = true;
  bool deleted = false;
  bool departmentItem = false;
};

QList<Stocked> shopProducts() {
  return {
      {"beans", "Beans", QStringLiteral("5012345678900")},
      {"apples", "Apples", std::nullopt, QStringLiteral("0042")},
      {"cola", "Cola", QStringLiteral("5000000000000")},
      {"old-milk", "Old milk", QStringLiteral("5099999999996"), QStringLiteral("555"), false},
      {"gone", "Gone", QStringLiteral("5088888888880"), std::nullopt, true, true},
      {"sprouts", "Bean sprouts"},
      {"baked", "Baked beans"},
      {"jelly", "Adzuki jellybean"},
      {"off-bean", "Bean feast", std::nullopt, std::nullopt, false},
      {"sweets", "Beans misc", std::nullopt, std::nullopt, true, false, true},
  };
}

struct Rack {
  QString id;
  QString name;
  int sort = 0;
  bool active = true;
  bool deleted = false;
};

class Subject {
 public:
  explicit Subject(const QString& kind) {
    if (isDatabase(kind)) {
      _till = std::make_unique<CatalogueDbFixture>();
      QJsonArray products;
      QJsonArray shopRows;
      for (const Stocked& stocked : shopProducts()) {
        QJsonObject row{
            {"id", stocked.id},   {"name", stocked.name}, {"active", stocked.active ? 1 : 0},
            {"price_pence", 100}, {"sale_unit", "ea"},    {"department_item", stocked.departmentItem ? 1 : 0}};
        if (stocked.barcode) row.insert("barcode", *stocked.barcode);
        if (stocked.plu) row.insert("plu_code", *stocked.plu);
        if (stocked.deleted) row.insert("deleted_at", "2025-01-01T00:00:00Z");
        products << row;
        shopRows << QJsonObject{{"id", "sp-" + stocked.id}, {"site_id", "s1"}, {"product_id", stocked.id}};
      }
      _till->keepRows(
          {{"products", products},
           {"site_products", shopRows},
           {"sites", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Corner Shop"}, {"own_products", 1}}}},
           {"product_barcodes",
            QJsonArray{
                QJsonObject{{"id", "pb1"}, {"product_id", "cola"}, {"barcode", "5000000000017"}, {"pack_qty", 6}},
                QJsonObject{{"id", "pb2"}, {"product_id", "cola"}, {"barcode", "5000000000024"}}}},
           {"tax_rates",
            QJsonArray{taxRow("tax-std", "std", "Standard rate", 2000),
                       taxRow("tax-reduced", "reduced", "Reduced rate", 500),
                       taxRow("tax-zero", "zero", "Zero rate", 0), taxRow("tax-exempt", "exempt", "Exempt", 0)}}});
      catalogue = &_till->catalogue;
      return;
    }
    _store = std::make_shared<MockStore>();
    _store->products.clear();
    _store->departments.clear();
    for (const Stocked& stocked : shopProducts()) {
      Product product;
      product.id = stocked.id;
      product.name = stocked.name;
      product.barcode = stocked.barcode;
      product.pluCode = stocked.plu;
      product.active = stocked.active;
      product.deleted = stocked.deleted;
      product.departmentItem = stocked.departmentItem;
      product.pricePence = 100;
      product.inShop = true;
      _store->products.insert(product.id, product);
    }
    _store->extraBarcodes = {{"5000000000017", "cola"}, {"5000000000024", "cola"}};
    _store->extraBarcodePacks = {{"5000000000017", 6}};
    _memory = std::make_unique<MockCatalogueRepository>(_store);
    catalogue = _memory.get();
  }

  // The back office's departments, as sync brings them.
  void keepDepartments(const QList<Rack>& racks) const {
    if (_till) {
      QJsonArray rows;
      for (const Rack& rack : racks) {
        QJsonObject row{{"id", rack.id}, {"name", rack.name}, {"sort", rack.sort}, {"active", rack.active ? 1 : 0}};
        if (rack.deleted) row.insert("deleted_at", "2025-01-01T00:00:00Z");
        rows << row;
      }
      _till->keepRows({{"departments", rows}});
      return;
    }
    for (const Rack& rack : racks) {
      Department department;
      department.id = rack.id;
      department.name = rack.name;
      department.sort = rack.sort;
      department.active = rack.active;
      department.deleted = rack.deleted;
      _store->departments.insert(department.id, department);
    }
    _store->changed();
  }

  CatalogueRepository* catalogue = nullptr;

 private:
  static QJsonObject taxRow(const char* id, const char* code, const char* name, int rateBp) {
    return {{"id", id}, {"code", code}, {"name", name}, {"rate_bp", rateBp}};
  }

  std::unique_ptr<CatalogueDbFixture> _till;
  std::shared_ptr<MockStore> _store;
  std::unique_ptr<MockCatalogueRepository> _memory;
};

}  // namespace

class TestCatalogueRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void aCodeFindsTheProductForSale_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("forSale");     // empty for none
    QTest::addColumn<QString>("notForSale");  // the name given for a product not for sale
    addStoreRows("barcode", QStringLiteral("5012345678900"), QStringLiteral("beans"), QString());
    addStoreRows("blanks around", QStringLiteral(" 5012345678900 "), QStringLiteral("beans"), QString());
    addStoreRows("extra barcode", QStringLiteral("5000000000017"), QStringLiteral("cola"), QString());
    addStoreRows("PLU as stored", QStringLiteral("0042"), QStringLiteral("apples"), QString());
    addStoreRows("PLU keyed short", QStringLiteral("42"), QStringLiteral("apples"), QString());
    addStoreRows("switched off, by barcode", QStringLiteral("5099999999996"), QString(), QStringLiteral("Old milk"));
    addStoreRows("switched off, by PLU", QStringLiteral("555"), QString(), QStringLiteral("Old milk"));
    addStoreRows("deleted", QStringLiteral("5088888888880"), QString(), QStringLiteral("Gone"));
    addStoreRows("unknown", QStringLiteral("5000000000999"), QString(), QString());
    addStoreRows("empty", QStringLiteral("  "), QString(), QString());
  }
  void aCodeFindsTheProductForSale() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, forSale);
    QFETCH(QString, notForSale);
    const Subject shop(kind);
    const std::optional<Product> found = awaitTask(shop.catalogue->findByCode(code));
    QCOMPARE(found ? found->id : QString(), forSale);
    const std::optional<QString> name = awaitTask(shop.catalogue->notForSaleName(code));
    QCOMPARE(name.value_or(QString()), notForSale);
  }

  void aScanSellsItsPack_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("units");
    addStoreRows("six-pack barcode", QStringLiteral("5000000000017"), qint64(6));
    addStoreRows("extra barcode without a pack", QStringLiteral("5000000000024"), qint64(1));
    addStoreRows("product's own barcode", QStringLiteral("5000000000000"), qint64(1));
    addStoreRows("unknown code", QStringLiteral("123"), qint64(1));
  }
  void aScanSellsItsPack() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(qint64, units);
    const Subject shop(kind);
    QCOMPARE(awaitTask(shop.catalogue->packSize(code)), units);
  }

  void aProductIsFoundByIdInAnyState_data() { addStoreKinds(); }
  void aProductIsFoundByIdInAnyState() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    const std::optional<Product> off = awaitTask(shop.catalogue->productById(QStringLiteral("old-milk")));
    QVERIFY(off);
    QCOMPARE(off->name, QStringLiteral("Old milk"));
    QVERIFY(!off->forSale());
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("no-such-product"))), std::nullopt);
  }

  void searchRanksCodesThenNamesThenWords_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Neither switched-off products nor department keys are offered.
    addStoreRows("a word", QStringLiteral("bean"), QStringList{"sprouts", "beans", "baked", "jelly"});
    addStoreRows("a barcode", QStringLiteral("5012345678900"), QStringList{"beans"});
    addStoreRows("too short", QStringLiteral("be"), QStringList{});
  }
  void searchRanksCodesThenNamesThenWords() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const Subject shop(kind);
    QCOMPARE(idsOf(awaitTask(shop.catalogue->searchProducts(ProductQuery{text}, 10))), found);
    // A page further on follows the same order.
    QCOMPARE(idsOf(awaitTask(shop.catalogue->searchProducts(ProductQuery{text}, 2, 1))), found.mid(1, 2));
  }

  void departmentsAreWatchedInTheirOrder_data() { addStoreKinds(); }
  void departmentsAreWatchedInTheirOrder() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    shop.keepDepartments({{"d-news", "News", 2},
                          {"d-bakery", "Bakery", 1},
                          {"d-alcohol", "Alcohol", 2},
                          {"d-old", "Old", 0, false},
                          {"d-gone", "Gone", 0, true, true}});
    Heard<QList<Department>> heard;
    auto watch = shop.catalogue->watchDepartments(heard.listener());
    QTRY_COMPARE(idsOf(heard.last()), (QStringList{"d-bakery", "d-alcohol", "d-news"}));

    shop.keepDepartments({{"d-fruit", "Fruit", 0}, {"d-news", "News", 2, false}});
    QTRY_COMPARE(idsOf(heard.last()), (QStringList{"d-fruit", "d-bakery", "d-alcohol"}));
  }

  // Rates of the same size are left in each store's own order: the demo
  // shop's fixed list is what the quick-add dialog's pictures show.
  void taxRatesGoHighestFirst_data() { addStoreKinds(); }
  void taxRatesGoHighestFirst() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    Heard<QList<TaxRate>> heard;
    auto watch = shop.catalogue->watchTaxRates(heard.listener());
    QTRY_COMPARE(heard.last().size(), 4);
    QList<int> rates;
    for (const TaxRate& rate : heard.last()) rates << rate.rateBp;
    QCOMPARE(rates, (QList<int>{2000, 500, 0, 0}));
    QCOMPARE(heard.last().first(), (TaxRate{"tax-std", "std", "Standard rate", 2000}));

    QCOMPARE(awaitTask(shop.catalogue->taxRateIdByCode(QStringLiteral("reduced"))),
             std::optional<QString>("tax-reduced"));
    QCOMPARE(awaitTask(shop.catalogue->taxRateIdByCode(QStringLiteral("luxury"))), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestCatalogueRepositoryContract)
#include "tst_catalogue_repository_contract.moc"
