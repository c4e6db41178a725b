// What every catalogue does alike, run against the till database's and the
// demo shop's over the same few products: a code finds the product for sale
// in any of its forms, a switched-off or deleted one only by name; an extra
// barcode sells its pack; a product is found by id in any state; search ranks
// code hits, then names that begin with the words, then names whose words
// begin with them, then the rest; a product's category is its department;
// departments and tax rates are watched live.
// The till's own changes read back alike: an edit, with the names, PLU moves
// and refusals staff meet; a quick add and the codes it may not take; the
// PLU holders; a day price. Watchers hear product changes and promotions.
// The demo shop's reduced-price labels are made up for the demo, so they are
// not compared; the journal of catalogue changes is the database's alone (the
// demo keeps none), so what is compared is what the catalogue reads back.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <memory>

#include "core/demo/mock_store.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/domain/catalogue_exception.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/store_contract.h"

using namespace std::chrono_literals;

namespace {

// A product of the shop as both stores hold it.
struct Stocked {
  QString id;
  QString name;
  // In the database a field left unset here is a column left out of the row, not an empty text.
  std::optional<QString> barcode{};
  std::optional<QString> plu{};
  bool active = true;
  bool deleted = false;
  bool departmentItem = false;
  // Products cost 100p unless they say otherwise; std::nullopt is a product with no price, which a
  // day price can then fill.
  std::optional<std::int64_t> price = 100;
  // Sets just the mark. What the kit holds is written out by hand in Subject, once for each store,
  // so another kit needs its parts added in both places.
  bool kit = false;
  std::optional<QString> systemKey{};
  // The demo shop takes its VIP price of 90p from this flag, but the database's row names cheddar
  // itself. Flagging another product needs another row in product_group_prices, or the two stores
  // differ.
  bool memberPriced = false;
  // Marks a product shared with the catalogue: renaming it sets the shown name, and a quick add
  // leaves its stored name and size alone.
  std::optional<QString> catalogueItem{};
  std::optional<QString> shownName{};
  std::optional<QString> brand{};
  std::optional<QString> size{};
  std::optional<QString> department{};
};

// Many expectations hang on this list. Another product with "bean" in its name changes the search
// results, any new PLU changes the list of holders, and one above 4000 changes the next free PLU.
// The short entries go by position: id, name, barcode, PLU, active, deleted, department item.
QList<Stocked> shopProducts() {
  return {
      {"beans", "Beans", QStringLiteral("5012345678900")},
      {"apples", "Apples", std::nullopt, QStringLiteral("0042")},
      {"cola", "Cola", QStringLiteral("5000000000000")},
      {"old-milk", "Old milk", QStringLiteral("5099999999996"), QStringLiteral("555"), false},
      {"gone", "Gone", QStringLiteral("5088888888880"), QStringLiteral("556"), true, true},
      {"sprouts", "Bean sprouts"},
      {"baked", "Baked beans"},
      {"jelly", "Adzuki jellybean"},
      {"off-bean", "Bean feast", std::nullopt, std::nullopt, false},
      {"sweets", "Beans misc", std::nullopt, std::nullopt, true, false, true},
      {.id = "leeks", .name = "Loose leeks", .plu = QStringLiteral("3001")},
      {.id = "carrots", .name = "Carrots", .plu = QStringLiteral("003002")},
      {.id = "mushrooms", .name = "Mushrooms", .price = std::nullopt},
      // A kit of one cola, whose PLU is printed on its labels.
      {.id = "hamper", .name = "Gift hamper", .plu = QStringLiteral("4000"), .kit = true},
      {.id = "cheddar", .name = "Cheddar", .memberPriced = true},
      {.id = "cashback", .name = "Cashback", .systemKey = QStringLiteral("cashback")},
      {.id = "tea",
       .name = "Tea bags",
       .catalogueItem = QStringLiteral("ci-tea"),
       .shownName = QStringLiteral("Tea"),
       .size = QStringLiteral("80 bags")},
      {.id = "ketchup", .name = "Tomato ketchup", .plu = QStringLiteral("3100"), .brand = QStringLiteral("b-red")},
      {.id = "crisps", .name = "Ready salted crisps", .department = QStringLiteral("d-snacks")},
  };
}

// The demo shop's manager, who approves the edits below.
const QString kManager = QStringLiteral("demo-staff-manager");
// Has no row in the database's till_staff, so tests that check a name use the manager or the owner
// instead.
const QString kCashier = QStringLiteral("demo-staff-cashier-1");

// A product keyed on the till with only what a quick add needs.
ProductDraft oatMilk(const QString& id) {
  // Has no price, barcode or PLU; a test adds those it needs. The id is the caller's, so giving an
  // existing product's id changes that product.
  ProductDraft draft;
  draft.id = id;
  draft.name = QStringLiteral("Oat milk");
  draft.departmentId = QStringLiteral("d-dairy");
  return draft;
}

// A department as a test gives it, turned into a row or a Department by keepDepartments. Entries
// go by position: id, name, sort, active, deleted.
struct Rack {
  QString id;
  QString name;
  int sort = 0;
  bool active = true;
  bool deleted = false;
};

// One shop behind either store, chosen by kind. With the database _till is set; with the demo shop
// _till is null and _store and _memory are set, which is what the helpers branch on. Tests work
// through catalogue and use the helpers for what sync would bring. A watch should be declared
// after its Subject, so that it is let go first.
class Subject {
 public:
  // The clock member is set up by its own initialiser before this body runs, so it is already in
  // place when the stores are filled.
  explicit Subject(const QString& kind) {
    // Each case starts at the same moment on a till clock nothing has read yet.
    useClockDifference(Micros(0));
    if (isDatabase(kind)) {
      // On the till's clock, as the demo shop is, so a test moves both alike.
      _till = std::make_unique<CatalogueDbFixture>([] { return tillNow(); });
      // Each product needs two rows: its own, and one in site_products that puts it in shop s1.
      QJsonArray products;
      QJsonArray shopRows;
      for (const Stocked& stocked : shopProducts()) {
        // Flags go in as 1 or 0, and a missing price as JSON null.
        QJsonObject row{{"id", stocked.id},
                        {"name", stocked.name},
                        {"active", stocked.active ? 1 : 0},
                        {"price_pence", stocked.price ? QJsonValue(qint64(*stocked.price)) : QJsonValue()},
                        {"sale_unit", "ea"},
                        {"department_item", stocked.departmentItem ? 1 : 0},
                        {"is_kit", stocked.kit ? 1 : 0}};
        // From here a column is added when the product has a value for it. An empty text instead
        // would be a value of its own, not the lack of one.
        if (stocked.barcode) row.insert("barcode", *stocked.barcode);
        if (stocked.plu) row.insert("plu_code", *stocked.plu);
        // The time itself is not compared; having one is what makes the row deleted.
        if (stocked.deleted) row.insert("deleted_at", "2025-01-01T00:00:00Z");
        if (stocked.systemKey) row.insert("system_key", *stocked.systemKey);
        if (stocked.catalogueItem) row.insert("catalogue_item_id", *stocked.catalogueItem);
        if (stocked.shownName) row.insert("display_name", *stocked.shownName);
        if (stocked.brand) row.insert("brand_id", *stocked.brand);
        if (stocked.size) row.insert("size", *stocked.size);
        if (stocked.department) row.insert("department_id", *stocked.department);
        products << row;
        // Deleted and switched-off products get their shop row too, so their own state is what
        // keeps them from sale. For beans the row's id is "sp-beans".
        shopRows << QJsonObject{{"id", "sp-" + stocked.id}, {"site_id", "s1"}, {"product_id", stocked.id}};
      }
      // The second extra barcode of cola has no pack_qty and must sell one; the first sells six.
      // The tax rates and staff names here have to match those MockStore comes with, since the
      // demo branch below does not set them.
      _till->keepRows(
          {{"products", products},
           {"site_products", shopRows},
           {"sites", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Corner Shop"}, {"own_products", 1}}}},
           {"product_barcodes",
            QJsonArray{
                QJsonObject{{"id", "pb1"}, {"product_id", "cola"}, {"barcode", "5000000000017"}, {"pack_qty", 6}},
                QJsonObject{{"id", "pb2"}, {"product_id", "cola"}, {"barcode", "5000000000024"}}}},
           {"product_kit_components",
            QJsonArray{QJsonObject{
                {"id", "k1"}, {"kit_product_id", "hamper"}, {"component_product_id", "cola"}, {"quantity", 1}}}},
           {"product_group_prices",
            QJsonArray{
                QJsonObject{{"id", "g1"}, {"product_id", "cheddar"}, {"group_code", "VIP"}, {"price_pence", 90}}}},
           {"brands", QJsonArray{QJsonObject{{"id", "b-red"}, {"name", "Red Jar"}, {"organisation_id", "o1"}}}},
           {"till_staff", QJsonArray{QJsonObject{{"id", "ts1"}, {"user_id", kManager}, {"name", "Daniel Hughes"}},
                                     QJsonObject{{"id", "ts2"},
                                                 {"user_id", QStringLiteral("demo-staff-owner")},
                                                 {"name", "Margaret Okafor"},
                                                 {"display_name", "Maggie"}}}},
           {"tax_rates",
            QJsonArray{taxRow("tax-std", "std", "Standard rate", 2000),
                       taxRow("tax-reduced", "reduced", "Reduced rate", 500),
                       taxRow("tax-zero", "zero", "Zero rate", 0), taxRow("tax-exempt", "exempt", "Exempt", 0)}}});
      // Points into the fixture that _till owns, so it is good for as long as this Subject.
      catalogue = &_till->catalogue;
      return;
    }
    _store = std::make_shared<MockStore>();
    // Products, departments and promotions are emptied so that the test's own are the only ones.
    // The demo's tax rates and staff are used as they come.
    _store->products.clear();
    _store->departments.clear();
    _store->promotions.clear();
    for (const Stocked& stocked : shopProducts()) {
      Product product;
      product.id = stocked.id;
      product.name = stocked.name;
      product.barcode = stocked.barcode;
      product.pluCode = stocked.plu;
      product.active = stocked.active;
      product.deleted = stocked.deleted;
      product.departmentItem = stocked.departmentItem;
      product.pricePence = stocked.price;
      // Does for the demo what the site_products row does for the database.
      product.inShop = true;
      product.isKit = stocked.kit;
      product.systemKey = stocked.systemKey;
      product.catalogueItemId = stocked.catalogueItem;
      product.customName = stocked.shownName;
      product.brandId = stocked.brand;
      product.size = stocked.size;
      // Here the department is a plain text, so having none is the empty text; the database row
      // leaves the column out. The category test checks that both read back as no category.
      product.departmentId = stocked.department.value_or(QString());
      // 90p for the VIP group beside the usual 100p, the same figures as row g1 in the database.
      if (stocked.memberPriced) product.groupPrices.insert(QStringLiteral("VIP"), 90);
      _store->products.insert(product.id, product);
    }
    // The kit's id leads to its parts: a hamper holds cola, which is why cola may not be sold by
    // weight.
    _store->kits = {{"hamper", {KitComponent{.productId = QStringLiteral("cola")}}}};
    _store->brands = {{"b-red", DemoBrand{"b-red", "Red Jar"}}};
    // Both codes lead to cola, but just the first has a pack size below. The second must fall back
    // to one, as the row without pack_qty does.
    _store->extraBarcodes = {{"5000000000017", "cola"}, {"5000000000024", "cola"}};
    _store->extraBarcodePacks = {{"5000000000017", 6}};
    // Shares _store with this Subject, so what the helpers put there is what this catalogue reads.
    _memory = std::make_unique<MockCatalogueRepository>(_store);
    catalogue = _memory.get();
  }

  // The back office's departments, as sync brings them.
  void keepDepartments(const QList<Rack>& racks) const {
    // Adds to or replaces what is there by id and leaves other departments standing. A department
    // is taken away by keeping it again as switched off or deleted, not by leaving it out.
    if (_till) {
      QJsonArray rows;
      for (const Rack& rack : racks) {
        QJsonObject row{{"id", rack.id}, {"name", rack.name}, {"sort", rack.sort}, {"active", rack.active ? 1 : 0}};
        // A deleted department still arrives as a row, so the catalogue itself has to leave it
        // out.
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
      // Inserting under an id already there replaces that department, which matches keeping a row
      // again in the database.
      _store->departments.insert(department.id, department);
    }
    // The map was written directly, so the watchers have to be told. Once after the loop is
    // enough, and they never see half the list.
    _store->changed();
  }

  // A product the back office added, as sync brings it.
  void keepProduct(const QString& id, const QString& name) const {
    // Neither store marks this product as in the shop: there is no site_products row, and inShop
    // is left alone for the demo. It serves to set off a change, not to be sold.
    if (_till) {
      _till->keepRows(
          {{"products", QJsonArray{QJsonObject{{"id", id}, {"name", name}, {"active", 1}, {"price_pence", 100}}}}});
      return;
    }
    Product product;
    product.id = id;
    product.name = name;
    product.active = true;
    product.pricePence = 100;
    _store->products.insert(id, product);
    _store->changed();
  }

  // The shop's promotions, as sync brings them; each runs in this shop.
  void keepPromotions(const QList<Promotion>& promotions) const {
    // The database spreads a promotion over four tables, while the demo takes the list as it is.
    // As the demo's list is replaced outright, callers pass every promotion they still want, not
    // just the new one.
    if (_till) {
      QJsonArray rows;
      QJsonArray items;
      QJsonArray shops;
      QJsonArray groups;
      for (const Promotion& promotion : promotions) {
        QJsonObject row{{"id", promotion.id},
                        {"name", promotion.name},
                        {"type", toString(promotion.type)},
                        {"value", qint64(promotion.value)},
                        {"buy_qty", promotion.buyQty},
                        {"free_qty", promotion.freeQty},
                        {"mix_kind", toString(promotion.mixKind)}};
        // A promotion without a start or an end leaves the column out, so it reads back as having
        // none.
        if (promotion.startsAt) row.insert("starts_at", isoNow(*promotion.startsAt));
        if (promotion.endsAt) row.insert("ends_at", isoNow(*promotion.endsAt));
        rows << row;
        // Items have no id of their own, so the position makes one: the meal's two are "meal-0"
        // and "meal-1". Keeping the same promotion again gives the same ids.
        for (qsizetype i = 0; i < promotion.items.size(); ++i) {
          const PromotionItem& item = promotion.items[i];
          QJsonObject itemRow{{"id", QStringLiteral("%1-%2").arg(promotion.id).arg(i)},
                              {"promotion_id", promotion.id},
                              {"product_id", item.productId.value_or(QString())}};
          // Quantity, group number and group name are left out when unset, so that an item outside
          // a meal deal compares equal when it is read back.
          if (item.qty) itemRow.insert("qty", *item.qty);
          if (item.groupNo) itemRow.insert("group_no", *item.groupNo);
          if (item.groupName) itemRow.insert("group_name", *item.groupName);
          items << itemRow;
        }
        // Ties the promotion to shop s1, the one shop the fixture has.
        shops << QJsonObject{{"id", "ps-" + promotion.id}, {"promotion_id", promotion.id}, {"site_id", "s1"}};
        // One row for each customer group with a value of its own: the meal's 350 for staff
        // becomes the row "meal-staff".
        for (const auto& [group, value] : promotion.groupValues) {
          groups << QJsonObject{{"id", promotion.id + "-" + group},
                                {"promotion_id", promotion.id},
                                {"group_code", group},
                                {"value", qint64(value)}};
        }
      }
      // All four tables go in with one call, so a promotion arrives together with its items, shop
      // and group values.
      _till->keepRows(
          {{"promotions", rows}, {"promotion_items", items}, {"promotion_sites", shops}, {"promotion_groups", groups}});
      return;
    }
    // Replaces the whole list, then tells the watchers, as the database does of its own accord
    // when rows are kept.
    _store->promotions = promotions;
    _store->changed();
  }

  // Lets the store's change notices and the reads they start run.
  void settle() const {
    // The first pass runs notices already waiting, which may start reads.
    QCoreApplication::processEvents();
    // The answer is thrown away; what counts is the trip to the database between the two passes,
    // so the second can deliver what the reads brought. The demo shop has no database to wait for.
    if (_till) (void)_till->rows(QStringLiteral("SELECT 1"));
    QCoreApplication::processEvents();
  }

  // Time for both stores: the database's catalogue and the demo shop both
  // read the till's clock.
  FakeClock clock{catalogueNow()};
  // Not owned: it points into _till or at _memory, whichever the constructor made.
  CatalogueRepository* catalogue = nullptr;

 private:
  // The rate is in hundredths of a percent: 2000 here goes with the 20 that the edits below give
  // for tax-std, and 500 with the 5 for tax-reduced.
  static QJsonObject taxRow(const char* id, const char* code, const char* name, int rateBp) {
    return {{"id", id}, {"code", code}, {"name", name}, {"rate_bp", rateBp}};
  }

  // Either this is set or the two below are, never all three.
  std::unique_ptr<CatalogueDbFixture> _till;
  std::shared_ptr<MockStore> _store;
  std::unique_ptr<MockCatalogueRepository> _memory;
};

}  // namespace

// Every test runs once against each store. The kind column names the store and Subject builds it
// afresh, so a change made by one case is not seen by the next.
class TestCatalogueRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  // addStoreRows takes the values after kind and supplies kind itself, so one line here stands for
  // a case in both stores.
  void aCodeFindsTheProductForSale_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("forSale");     // empty for none
    QTest::addColumn<QString>("notForSale");  // the name given for a product not for sale
    addStoreRows("barcode", QStringLiteral("5012345678900"), QStringLiteral("beans"), QString());
    addStoreRows("blanks around", QStringLiteral(" 5012345678900 "), QStringLiteral("beans"), QString());
    addStoreRows("extra barcode", QStringLiteral("5000000000017"), QStringLiteral("cola"), QString());
    addStoreRows("PLU as stored", QStringLiteral("0042"), QStringLiteral("apples"), QString());
    // Leading zeros do not count when a PLU is looked up: 42 finds the product stored as 0042.
    addStoreRows("PLU keyed short", QStringLiteral("42"), QStringLiteral("apples"), QString());
    addStoreRows("switched off, by barcode", QStringLiteral("5099999999996"), QString(), QStringLiteral("Old milk"));
    addStoreRows("switched off, by PLU", QStringLiteral("555"), QString(), QStringLiteral("Old milk"));
    // Deleted products answer by name as well as switched-off ones, so staff can be told what the
    // thing was.
    addStoreRows("deleted", QStringLiteral("5088888888880"), QString(), QStringLiteral("Gone"));
    addStoreRows("unknown", QStringLiteral("5000000000999"), QString(), QString());
    // Blanks come down to no code at all, which must not match the many products that have no
    // barcode or PLU.
    addStoreRows("empty", QStringLiteral("  "), QString(), QString());
  }
  void aCodeFindsTheProductForSale() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, forSale);
    QFETCH(QString, notForSale);
    const Subject shop(kind);
    // The two questions share out the answer: a product for sale is found here and gives no name
    // below, one not for sale does the reverse, and an unknown code gives neither.
    const std::optional<Product> found = awaitTask(shop.catalogue->findByCode(code));
    // An empty id stands for nothing found, so both outcomes fit in one column.
    QCOMPARE(found ? found->id : QString(), forSale);
    const std::optional<QString> name = awaitTask(shop.catalogue->notForSaleName(code));
    QCOMPARE(name.value_or(QString()), notForSale);
  }

  void aScanSellsItsPack_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("units");
    // The cast is needed: Qt Test checks that a value has exactly the type its column was declared
    // with.
    addStoreRows("six-pack barcode", QStringLiteral("5000000000017"), qint64(6));
    addStoreRows("extra barcode without a pack", QStringLiteral("5000000000024"), qint64(1));
    addStoreRows("product's own barcode", QStringLiteral("5000000000000"), qint64(1));
    // A code nobody knows counts as one unit and not as a failure; finding the product is
    // findByCode's part.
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
    // Switched off, so findByCode would not give it, yet by id it comes back whole.
    const std::optional<Product> off = awaitTask(shop.catalogue->productById(QStringLiteral("old-milk")));
    QVERIFY(off);
    QCOMPARE(off->name, QStringLiteral("Old milk"));
    QVERIFY(!off->forSale());
    // An id nobody has gives an empty answer, not an exception.
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("no-such-product"))), std::nullopt);
  }

  // For "bean", Bean sprouts and Beans both begin with it and go by name; Baked beans has a later
  // word that begins with it; Adzuki jellybean has it inside a word. Bean feast is switched off
  // and Beans misc is a department key, so neither appears.
  void searchRanksCodesThenNamesThenWords_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Neither switched-off products nor department keys are offered.
    addStoreRows("a word", QStringLiteral("bean"), QStringList{"sprouts", "beans", "baked", "jelly"});
    addStoreRows("a barcode", QStringLiteral("5012345678900"), QStringList{"beans"});
    // Two letters find nothing, although several names begin with them.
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
    // Given out of order on purpose. Alcohol and News share sort 2 and so go by name, while Old
    // and Gone have sort 0 and would come first if they were not left out.
    shop.keepDepartments({{"d-news", "News", 2},
                          {"d-bakery", "Bakery", 1},
                          {"d-alcohol", "Alcohol", 2},
                          {"d-old", "Old", 0, false},
                          {"d-gone", "Gone", 0, true, true}});
    // Declared before the watch, so that it is still there for as long as the watch may call its
    // listener.
    Heard<QList<Department>> heard;
    auto watch = shop.catalogue->watchDepartments(heard.listener());
    // Tries again while events run, because the list may arrive some time after the watch is made.
    QTRY_COMPARE(idsOf(heard.last()), (QStringList{"d-bakery", "d-alcohol", "d-news"}));

    // Bakery and Alcohol are not mentioned and must stay. Fruit comes in at the front by its sort,
    // and News goes because it is now switched off.
    shop.keepDepartments({{"d-fruit", "Fruit", 0}, {"d-news", "News", 2, false}});
    QTRY_COMPARE(idsOf(heard.last()), (QStringList{"d-fruit", "d-bakery", "d-alcohol"}));
  }

  // Rates of the same size are left in each store's own order: the demo
  // shop's fixed list is what the quick-add dialog's pictures show.
  // The age check and the per-category limits name a product's category.
  void aProductsCategoryIsItsDepartment_data() { addStoreKinds(); }
  void aProductsCategoryIsItsDepartment() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    // No departments exist until now; crisps already carry the id d-snacks, so the name can be
    // looked up.
    shop.keepDepartments({{"d-snacks", "Crisps & snacks", 1}});
    const std::optional<Product> crisps = awaitTask(shop.catalogue->productById(QStringLiteral("crisps")));
    QVERIFY(crisps);
    QCOMPARE(crisps->categoryName, std::optional<QString>(QStringLiteral("Crisps & snacks")));
    const std::optional<Product> beans = awaitTask(shop.catalogue->productById(QStringLiteral("beans")));
    QVERIFY(beans);
    // Beans have no department, which must read as no category and not as one with an empty name.
    QCOMPARE(beans->categoryName, std::nullopt);
  }

  void taxRatesGoHighestFirst_data() { addStoreKinds(); }
  void taxRatesGoHighestFirst() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    Heard<QList<TaxRate>> heard;
    auto watch = shop.catalogue->watchTaxRates(heard.listener());
    // Waits for the full list first, so that the checks below do not run on an empty one.
    QTRY_COMPARE(heard.last().size(), 4);
    QList<int> rates;
    // Compares the sizes alone: the last two are both 0, and which of them comes first may differ
    // between the stores.
    for (const TaxRate& rate : heard.last()) rates << rate.rateBp;
    QCOMPARE(rates, (QList<int>{2000, 500, 0, 0}));
    // Nothing else has a rate of 2000, so the first place is certain and the whole record can be
    // compared.
    QCOMPARE(heard.last().first(), (TaxRate{"tax-std", "std", "Standard rate", 2000}));

    QCOMPARE(awaitTask(shop.catalogue->taxRateIdByCode(QStringLiteral("reduced"))),
             std::optional<QString>("tax-reduced"));
    // An unknown code gives no id; it does not fall back to some other rate.
    QCOMPARE(awaitTask(shop.catalogue->taxRateIdByCode(QStringLiteral("luxury"))), std::nullopt);
  }

  void onlyPlainProductsCanBeEdited_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<bool>("editable");
    addStoreRows("a plain product", QStringLiteral("leeks"), true);
    // Being off sale does not stop an edit, whereas being deleted does.
    addStoreRows("switched off", QStringLiteral("old-milk"), true);
    addStoreRows("missing", QStringLiteral("no-such-product"), false);
    addStoreRows("deleted", QStringLiteral("gone"), false);
    addStoreRows("a kit", QStringLiteral("hamper"), false);
    addStoreRows("a department key product", QStringLiteral("sweets"), false);
    addStoreRows("kept by the system", QStringLiteral("cashback"), false);
  }
  void onlyPlainProductsCanBeEdited() {
    QFETCH(QString, kind);
    QFETCH(QString, productId);
    QFETCH(bool, editable);
    const Subject shop(kind);
    const std::optional<EditableProduct> read = awaitTask(shop.catalogue->productForEdit(productId));
    QCOMPARE(read.has_value(), editable);
    // For a product that may not be edited the empty answer is the whole result, and there is
    // nothing further to look at.
    if (!read) return;
    QCOMPARE(read->product.id, productId);
    // The shop's products are stocked with no VAT or age rule of their own, so both must be read
    // as following the category.
    QVERIFY(read->vatFollowsCategory);
    QVERIFY(read->ageFollowsCategory);
  }

  void anEditIsReadBackEverywhere_data() { addStoreKinds(); }
  // Two edits in a row on one product: the first sets rules of its own, the second hands them back
  // to the category. A field left unset in an edit must keep its value, which the PLU after the
  // first edit and the price after the second both show.
  void anEditIsReadBackEverywhere() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    ProductEdit edit;
    edit.productId = QStringLiteral("leeks");
    edit.name = QStringLiteral(" Leek bunch ");
    // No such department has been kept in either store; the edit stores the id as given.
    edit.departmentId = QStringLiteral("d-veg");
    // The first value says whether the category's rate is followed. Here it is not, so 5 and
    // tax-reduced belong to the product itself.
    edit.vat = VatChoice{false, 5, QStringLiteral("tax-reduced")};
    edit.age = AgeRule{true, false, 18};
    edit.pricePence = 120;
    awaitTask(shop.catalogue->editProduct(edit, kManager, kCashier));

    // Looked up by the PLU it had before, which the edit did not mention and so must not have
    // lost.
    const std::optional<Product> edited = awaitTask(shop.catalogue->findByCode(QStringLiteral("3001")));
    QVERIFY(edited);
    QCOMPARE(edited->id, QStringLiteral("leeks"));
    // The blanks around the keyed name are gone.
    QCOMPARE(edited->displayName(), QStringLiteral("Leek bunch"));
    QCOMPARE(edited->departmentId, QStringLiteral("d-veg"));
    QCOMPARE(edited->vatRate, 5);
    QCOMPARE(edited->taxRateId, QStringLiteral("tax-reduced"));
    QVERIFY(edited->ageRestricted);
    QCOMPARE(edited->minAge, 18);
    QVERIFY(edited->bornBan);
    QCOMPARE(edited->pricePence, 120);
    // The fake clock stands still, so the time of the change can be compared exactly.
    QCOMPARE(edited->priceChangedAt, catalogueNow());

    // Whether a rule is the product's own is stored with it, and does not have to be worked out by
    // comparing rates or ages.
    const std::optional<EditableProduct> again = awaitTask(shop.catalogue->productForEdit(QStringLiteral("leeks")));
    QVERIFY(again);
    QVERIFY(!again->vatFollowsCategory);
    QVERIFY(!again->ageFollowsCategory);

    // Back to the category's rules, and sold by weight.
    ProductEdit back;
    back.productId = QStringLiteral("leeks");
    // Following the category still comes with a rate, and that rate is what the product shows
    // below.
    back.vat = VatChoice{true, 20, QStringLiteral("tax-std")};
    back.age = AgeRule{false, true, std::nullopt};
    back.saleUnit = SaleUnit::kg;
    awaitTask(shop.catalogue->editProduct(back, kManager, std::nullopt));
    const std::optional<EditableProduct> followed = awaitTask(shop.catalogue->productForEdit(QStringLiteral("leeks")));
    QVERIFY(followed);
    QVERIFY(followed->vatFollowsCategory);
    QVERIFY(followed->ageFollowsCategory);
    QCOMPARE(followed->product.vatRate, 20);
    QVERIFY(!followed->product.ageRestricted);
    QCOMPARE(followed->product.saleUnit, SaleUnit::kg);
    // The second edit gave no price, so the 120 from the first one stands.
    QCOMPARE(followed->product.pricePence, 120);
  }

  void aRenameGoesToTheNameStaffSee_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");  // empty for none of its own
    // This product belongs to the shop alone, so its stored name changes and no shown name is
    // needed.
    addStoreRows("the shop's own product", QStringLiteral("leeks"), QStringLiteral(" Leek bunch "),
                 QStringLiteral("Leek bunch"), QString());
    // The stored name is shared, so it stays, and the new one is kept as the shop's shown name in
    // place of "Tea".
    addStoreRows("a shared product", QStringLiteral("tea"), QStringLiteral("Green tea"), QStringLiteral("Tea bags"),
                 QStringLiteral("Green tea"));
    // Once trimmed, the new name equals the stored one, so the shown name is dropped instead of
    // being kept as a copy.
    addStoreRows("a shared product, back to its own name", QStringLiteral("tea"), QStringLiteral(" Tea bags "),
                 QStringLiteral("Tea bags"), QString());
    // Ketchup has a brand but no catalogue item, and still its stored name stays put and the new
    // one goes to the shown name.
    addStoreRows("a branded product", QStringLiteral("ketchup"), QStringLiteral("Ketchup"),
                 QStringLiteral("Tomato ketchup"), QStringLiteral("Ketchup"));
    // Named as it is stored, a branded product is shown without its brand.
    addStoreRows("a branded product, back to its own name", QStringLiteral("ketchup"), QStringLiteral("Tomato ketchup"),
                 QStringLiteral("Tomato ketchup"), QStringLiteral("Tomato ketchup"));
  }
  void aRenameGoesToTheNameStaffSee() {
    QFETCH(QString, kind);
    QFETCH(QString, productId);
    QFETCH(QString, newName);
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    const Subject shop(kind);
    ProductEdit edit;
    edit.productId = productId;
    edit.name = newName;
    awaitTask(shop.catalogue->editProduct(edit, kManager, std::nullopt));
    const std::optional<Product> renamed = awaitTask(shop.catalogue->productById(productId));
    QVERIFY(renamed);
    QCOMPARE(renamed->name, name);
    // Having no shown name is compared as the empty text, which is how the column says none.
    QCOMPARE(renamed->customName.value_or(QString()), shownName);
  }

  // Carrots hold 003002. Both spellings mean that PLU, so either must take it from them.
  void aNewPluMovesTheProductHoldingIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("plu");
    addStoreRows("as held", QStringLiteral("003002"));
    addStoreRows("spelled otherwise", QStringLiteral("3002"));
  }
  void aNewPluMovesTheProductHoldingIt() {
    QFETCH(QString, kind);
    QFETCH(QString, plu);
    const Subject shop(kind);
    ProductEdit edit;
    // Leeks give up 3001 for the PLU that carrots hold. The edit goes through, and it is carrots
    // that get a new one.
    edit.productId = QStringLiteral("leeks");
    edit.pluCode = plu;
    awaitTask(shop.catalogue->editProduct(edit, kManager, std::nullopt));
    QCOMPARE(awaitTask(shop.catalogue->findByCode(QStringLiteral("3002")))->id, QStringLiteral("leeks"));
    // The next PLU above every one in use.
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("carrots")))->pluCode, QStringLiteral("4001"));
  }

  // Each case pairs one thing that is refused with changes that would be fine alone, so a store
  // that writes part of an edit before refusing it is caught.
  void aRefusedEditChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<std::optional<SaleUnit>>("saleUnit");
    QTest::addColumn<std::optional<QString>>("plu");
    QTest::addColumn<QString>("refusal");
    const QString gone = QStringLiteral("That product isn’t here any more.");
    const QString kitPart = QStringLiteral("This product is part of a kit, so it can’t be sold by weight.");
    const QString memberPriced = QStringLiteral("This product has member prices, so it can’t be sold by weight.");
    const QString kitPlu = QStringLiteral("That PLU belongs to a kit. Use another code.");
    // Unset in an edit means leave it as it is; these two names make the rows below readable.
    const std::optional<SaleUnit> same;
    const std::optional<QString> noPlu;
    addStoreRows("missing", QStringLiteral("no-such-product"), same, noPlu, gone);
    addStoreRows("deleted", QStringLiteral("gone"), same, noPlu, gone);
    // Cola is the part the hamper holds. A kit counts its parts, which does not go with selling by
    // weight.
    addStoreRows("weighing a kit's part", QStringLiteral("cola"), std::optional(SaleUnit::kg), noPlu, kitPart);
    addStoreRows("weighing a member-priced product", QStringLiteral("cheddar"), std::optional(SaleUnit::g), noPlu,
                 memberPriced);
    addStoreRows("the PLU of a kit", QStringLiteral("leeks"), same, std::optional(QStringLiteral("4000")), kitPlu);
    // Leading zeros do not get round the refusal: 04000 is the hamper's 4000.
    addStoreRows("the PLU of a kit spelled otherwise", QStringLiteral("leeks"), same,
                 std::optional(QStringLiteral("04000")), kitPlu);
  }
  void aRefusedEditChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, productId);
    QFETCH(std::optional<SaleUnit>, saleUnit);
    QFETCH(std::optional<QString>, plu);
    QFETCH(QString, refusal);
    const Subject shop(kind);
    // For a missing product this is empty, and the comparison at the end then shows that the
    // refused edit did not create one.
    const std::optional<Product> before = awaitTask(shop.catalogue->productById(productId));
    // Every holder is noted, not just this product, since taking a PLU can change another
    // product's as well.
    const QList<PluHolder> holdersBefore = awaitTask(shop.catalogue->pluHolders());
    ProductEdit edit;
    edit.productId = productId;
    edit.saleUnit = saleUnit;
    edit.pluCode = plu;
    // A name and a price that would be accepted by themselves; after the refusal neither may have
    // been kept.
    edit.name = QStringLiteral("Renamed");
    edit.pricePence = 300;
    QCOMPARE(refusalOf<CatalogueException>(shop.catalogue->editProduct(edit, kManager, std::nullopt)), refusal);
    QCOMPARE(awaitTask(shop.catalogue->productById(productId)), before);
    QCOMPARE(awaitTask(shop.catalogue->pluHolders()), holdersBefore);
  }

  void aQuickAddIsSoldByItsCodes_data() { addStoreKinds(); }
  void aQuickAddIsSoldByItsCodes() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    ProductDraft draft;
    draft.id = QStringLiteral("oat-milk");
    draft.staffId = kCashier;
    draft.name = QStringLiteral(" Oat milk ");
    // Nothing but a blank, which must be stored as no size at all.
    draft.size = QStringLiteral(" ");
    draft.departmentId = QStringLiteral("d-dairy");
    draft.barcode = QStringLiteral("5000000000031");
    draft.pluCode = QStringLiteral("777");
    draft.pricePence = 185;
    draft.vatRate = 5;
    draft.taxRateId = QStringLiteral("tax-reduced");
    // With this and ageFollowsCategory both off, the rate and age given here are the product's
    // own, which the read for editing confirms below.
    draft.vatFollowsCategory = false;
    draft.ageRestricted = true;
    draft.minAge = 18;
    draft.ageFollowsCategory = false;
    draft.unitsPerCase = 6;
    awaitTask(shop.catalogue->saveProduct(draft, kManager));

    const std::optional<Product> added = awaitTask(shop.catalogue->findByCode(QStringLiteral("5000000000031")));
    QVERIFY(added);
    QCOMPARE(added->id, QStringLiteral("oat-milk"));
    QCOMPARE(added->name, QStringLiteral("Oat milk"));
    QCOMPARE(added->size, std::nullopt);
    QCOMPARE(added->departmentId, QStringLiteral("d-dairy"));
    QCOMPARE(added->pricePence, 185);
    QCOMPARE(added->vatRate, 5);
    QCOMPARE(added->taxRateId, QStringLiteral("tax-reduced"));
    QVERIFY(added->ageRestricted);
    QCOMPARE(added->minAge, 18);
    // The draft names no sale unit, so the product is sold singly.
    QCOMPARE(added->saleUnit, SaleUnit::each);
    QCOMPARE(added->unitsPerCase, 6);
    QCOMPARE(awaitTask(shop.catalogue->findByCode(QStringLiteral("777")))->id, QStringLiteral("oat-milk"));
    const std::optional<EditableProduct> editable = awaitTask(shop.catalogue->productForEdit(draft.id));
    QVERIFY(editable);
    QVERIFY(!editable->vatFollowsCategory);
    QVERIFY(!editable->ageFollowsCategory);

    // Saved again, the same product changes.
    draft.pricePence = 199;
    // The id is the same, so this is a change and not a second product, and the barcode and PLU it
    // already holds do not count as taken.
    awaitTask(shop.catalogue->saveProduct(draft, kManager));
    QCOMPARE(awaitTask(shop.catalogue->productById(draft.id))->pricePence, 199);
    const QList<PluHolder> holders = awaitTask(shop.catalogue->pluHolders());
    // Exactly one holder of 777: a second save that added instead of replacing would give two.
    QCOMPARE(std::count_if(holders.begin(), holders.end(), [](const PluHolder& h) { return h.pluCode == "777"; }), 1);
  }

  void aSharedProductKeepsItsOwnFacts_data() { addStoreKinds(); }
  // Tea is shared with the catalogue. The draft's name and size are passed over without an error,
  // while the shown name, department and price are the shop's to set.
  void aSharedProductKeepsItsOwnFacts() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    ProductDraft draft;
    draft.id = QStringLiteral("tea");
    draft.name = QStringLiteral("Other name");
    draft.size = QStringLiteral("1 kg");
    // Replaces the shown name "Tea" and is trimmed on the way in.
    draft.displayName = QStringLiteral(" Breakfast tea ");
    draft.departmentId = QStringLiteral("d-drinks");
    draft.pricePence = 250;
    awaitTask(shop.catalogue->saveProduct(draft, kManager));
    const std::optional<Product> saved = awaitTask(shop.catalogue->productById(QStringLiteral("tea")));
    QVERIFY(saved);
    // Still as stocked, not the "Other name" of the draft.
    QCOMPARE(saved->name, QStringLiteral("Tea bags"));
    QCOMPARE(saved->size, QStringLiteral("80 bags"));
    QCOMPARE(saved->displayName(), QStringLiteral("Breakfast tea"));
    QCOMPARE(saved->departmentId, QStringLiteral("d-drinks"));
    QCOMPARE(saved->pricePence, 250);
  }

  void aQuickAddRefusesCodesAnotherHolds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("barcode");  // empty for none
    QTest::addColumn<QString>("plu");      // empty for none
    QTest::addColumn<QString>("refusal");
    const QString barcodeTaken = QStringLiteral("Another product already has this barcode");
    const QString pluTaken = QStringLiteral("Another product already has this product code");
    // The text refusalOf gives when the call goes through, so cases with and without a refusal
    // share one column.
    const QString fine = QStringLiteral("(no refusal)");
    addStoreRows("another's barcode", QStringLiteral("new"), QStringLiteral("5012345678900"), QString(), barcodeTaken);
    // Deleting a product does not free its barcode.
    addStoreRows("a deleted product's barcode", QStringLiteral("new"), QStringLiteral("5088888888880"), QString(),
                 barcodeTaken);
    // A code in the list of extra barcodes is as much taken as a product's main one.
    addStoreRows("another's extra barcode", QStringLiteral("new"), QStringLiteral("5000000000024"), QString(),
                 barcodeTaken);
    addStoreRows("another's PLU", QStringLiteral("new"), QString(), QStringLiteral("0042"), pluTaken);
    // From here the id is that of the product already holding the code, so saving it is a change
    // to that product and no clash.
    addStoreRows("its own barcode", QStringLiteral("beans"), QStringLiteral("5012345678900"), QString(), fine);
    addStoreRows("its own extra barcode", QStringLiteral("cola"), QStringLiteral("5000000000024"), QString(), fine);
    addStoreRows("its own PLU", QStringLiteral("apples"), QString(), QStringLiteral("0042"), fine);
  }
  void aQuickAddRefusesCodesAnotherHolds() {
    QFETCH(QString, kind);
    QFETCH(QString, productId);
    QFETCH(QString, barcode);
    QFETCH(QString, plu);
    QFETCH(QString, refusal);
    const Subject shop(kind);
    // For the rows with an existing id this also renames that product to Oat milk, which is how
    // the last check sees that the save took effect.
    ProductDraft draft = oatMilk(productId);
    if (!barcode.isEmpty()) draft.barcode = barcode;
    if (!plu.isEmpty()) draft.pluCode = plu;
    draft.pricePence = 185;
    QCOMPARE(refusalOf<CatalogueException>(shop.catalogue->saveProduct(draft, kManager)), refusal);
    const std::optional<Product> after = awaitTask(shop.catalogue->productById(productId));
    // Both sides are yes or no: the product bears the draft's name exactly when nothing was
    // refused. For a refused "new" there is no product at all, and the two sides agree on no.
    QCOMPARE(after.has_value() && after->name == draft.name, refusal == QStringLiteral("(no refusal)"));
  }

  // Switched-off products keep their PLUs; a kit is marked, as its PLU is
  // printed on its labels and cannot move.
  void pluHoldersAreTheProductsNotDeleted_data() { addStoreKinds(); }
  void pluHoldersAreTheProductsNotDeleted() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    QList<PluHolder> holders = awaitTask(shop.catalogue->pluHolders());
    // The catalogue promises no order here, so the list is sorted by id before it is compared.
    std::sort(holders.begin(), holders.end(), [](const PluHolder& a, const PluHolder& b) { return a.id < b.id; });
    // PLUs come back spelled as stored, zeros included. The deleted product's 556 is missing,
    // while the switched-off one's 555 is listed.
    QCOMPARE(holders, (QList<PluHolder>{{"apples", "Apples", "0042", false},
                                        {"carrots", "Carrots", "003002", false},
                                        {"hamper", "Gift hamper", "4000", true},
                                        {"ketchup", "Tomato ketchup", "3100", false},
                                        {"leeks", "Loose leeks", "3001", false},
                                        {"old-milk", "Old milk", "555", false}}));
  }

  // Who the database does not know it names nobody; the demo names its first
  // member of staff, as its own edits rely on.
  void aPriceChangeNamesWhoMadeIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("named");
    addStoreRows("by their name", kManager, QStringLiteral("Daniel Hughes"));
    // This row in till_staff has a display_name as well as a name, and the display_name is the one
    // shown.
    addStoreRows("by the name they go by", QStringLiteral("demo-staff-owner"), QStringLiteral("Maggie"));
  }
  void aPriceChangeNamesWhoMadeIt() {
    QFETCH(QString, kind);
    QFETCH(QString, actor);
    QFETCH(QString, named);
    const Subject shop(kind);
    ProductEdit edit;
    edit.productId = QStringLiteral("beans");
    edit.pricePence = 95;
    // The second argument is the one whose name goes with the price; the last is left empty.
    awaitTask(shop.catalogue->editProduct(edit, actor, std::nullopt));
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("beans")))->priceChangedBy, named);
  }

  // Mushrooms are the one product stocked without a price. For beans the keyed price must not
  // stand in front of the 100p they already have.
  void aDayPricePricesOnlyAProductWithoutOne_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<qint64>("price");
    addStoreRows("without a price", QStringLiteral("mushrooms"), qint64(80));
    addStoreRows("with a price", QStringLiteral("beans"), qint64(100));
  }
  void aDayPricePricesOnlyAProductWithoutOne() {
    QFETCH(QString, kind);
    QFETCH(QString, productId);
    QFETCH(qint64, price);
    // Not const, unlike most of the others, because the test moves its clock.
    Subject shop(kind);
    // The latest keyed price is the one kept.
    awaitTask(shop.catalogue->rememberDayPrice(productId, 75, kCashier));
    awaitTask(shop.catalogue->rememberDayPrice(productId, 80, kCashier));
    const std::optional<Product> priced = awaitTask(shop.catalogue->productById(productId));
    QCOMPARE(priced->pricePence, price);
    // 80 is used as the sign of the case without a stored price, so neither row may use it for
    // anything else.
    QCOMPARE(priced->dayPriced, price == 80);

    // The next shop day starts without it.
    shop.clock.setPcNow(shopDayEnd(catalogueNow()) + 1h);
    // An hour past the end of the shop day. Nothing is written in between, so it is the time alone
    // that ends the day price.
    const std::optional<Product> nextDay = awaitTask(shop.catalogue->productById(productId));
    // Mushrooms are back to having no price, and beans are still at 100p.
    QCOMPARE(nextDay->pricePence, price == 80 ? std::nullopt : std::optional<std::int64_t>(price));
    QVERIFY(!nextDay->dayPriced);
  }

  // The cloud adds the product; the till only journals it, even before the
  // product has synced.
  void aQuickAddThroughTheCloudChangesNoProduct_data() { addStoreKinds(); }
  void aQuickAddThroughTheCloudChangesNoProduct() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    const std::optional<Product> before = awaitTask(shop.catalogue->productById(QStringLiteral("beans")));
    // No product has this id, and the call must still go through without an exception.
    awaitTask(shop.catalogue->logQuickAdd(QStringLiteral("from-the-cloud"), kManager, kCashier, 250));
    // Noting the quick add must not make up a product; that comes later, when it is synced.
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("from-the-cloud"))), std::nullopt);
    QCOMPARE(awaitTask(shop.catalogue->productById(QStringLiteral("beans"))), before);
  }

  // A refused edit changes nothing, so its watchers must not be told. Every other kind must be
  // told exactly once.
  void productChangesAreHeard_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("heard");
    addStoreRows("an edit", QStringLiteral("edit"), true);
    addStoreRows("a quick add", QStringLiteral("quick add"), true);
    addStoreRows("a day price", QStringLiteral("day price"), true);
    addStoreRows("a product synced", QStringLiteral("synced"), true);
    addStoreRows("a refused edit", QStringLiteral("refused"), false);
  }
  void productChangesAreHeard() {
    QFETCH(QString, kind);
    QFETCH(QString, change);
    QFETCH(bool, heard);
    Subject shop(kind);
    // Counts the calls, so being told twice for one change fails as much as not being told.
    int told = 0;
    auto watch = shop.catalogue->watchProductChanges([&told] { ++told; });
    // Makes the chosen change once, then gives it time to be heard. It takes a product id so that
    // the second round touches another product and is a real change in its own right.
    auto changeOnce = [&shop, &change](const QString& productId) {
      if (change == QLatin1String("edit")) {
        ProductEdit edit;
        edit.productId = productId;
        edit.pricePence = 95;
        awaitTask(shop.catalogue->editProduct(edit, kManager, std::nullopt));
      } else if (change == QLatin1String("quick add")) {
        // The id is made from the one given, such as "beans-new", so that each round adds a new
        // product. It has no barcode or PLU that could be refused.
        awaitTask(shop.catalogue->saveProduct(oatMilk(productId + QStringLiteral("-new")), kManager));
      } else if (change == QLatin1String("day price")) {
        // Beans and cola have prices, so the price shown stays as it was; the watchers are told
        // all the same.
        awaitTask(shop.catalogue->rememberDayPrice(productId, 80, kCashier));
      } else if (change == QLatin1String("synced")) {
        shop.keepProduct(productId + QStringLiteral("-synced"), QStringLiteral("Oat milk"));
      } else {
        ProductEdit edit;
        // A deleted product is refused whatever the round, so productId is not used here.
        edit.productId = QStringLiteral("gone");
        edit.pricePence = 95;
        // Makes sure the edit really was refused, or the silence would prove nothing. A failure
        // here leaves the lambda but not the test.
        QVERIFY(refusalOf<CatalogueException>(shop.catalogue->editProduct(edit, kManager, std::nullopt)) !=
                QStringLiteral("(no refusal)"));
      }
      shop.settle();
      // The database tells its watchers at most once in a short while.
      shop.clock.advance(1s);
      // A notice held back by that limit comes out now, after the clock has moved on. The demo
      // shop has told its watcher already and must not do so again.
      shop.settle();
    };
    // Filling the shop may have left notices on their way. They are run off here, before the
    // change, so that they are not taken for the one under test.
    shop.settle();
    changeOnce(QStringLiteral("beans"));
    // Still 0 after the notices from filling the shop, or exactly 1 more for a change that counts;
    // being told at all before the change would fail here.
    QCOMPARE(told, heard ? 1 : 0);

    // A watch let go hears nothing more.
    watch.reset();
    // The same kind of change on another product, so the count would go up if the watch were still
    // alive.
    changeOnce(QStringLiteral("cola"));
    QCOMPARE(told, heard ? 1 : 0);
  }

  // No order is promised: the basket keeps the running ones by id.
  void promotionsAreWatchedLive_data() { addStoreKinds(); }
  void promotionsAreWatchedLive() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    // Builds one that began a day ago and has no end. Its name is the id in capitals, so a mix-up
    // of the two shows in a comparison.
    auto promotion = [](const char* id, PromotionType type, std::int64_t value, QList<PromotionItem> items) {
      Promotion made;
      made.id = QString::fromLatin1(id);
      made.name = made.id.toUpper();
      made.type = type;
      made.value = value;
      made.items = std::move(items);
      made.startsAt = catalogueNow() - 24h;
      return made;
    };
    // One of the product, with no group unless given; groups are for the parts of a meal deal.
    auto item = [](const char* productId, std::optional<int> groupNo = std::nullopt,
                   std::optional<QString> groupName = std::nullopt) {
      PromotionItem made;
      made.productId = QString::fromLatin1(productId);
      made.qty = 1;
      made.groupNo = groupNo;
      made.groupName = groupName;
      return made;
    };
    // Takes its own copy, so both sides of a comparison can be sorted without changing what was
    // heard.
    auto byId = [](QList<Promotion> promotions) {
      std::sort(promotions.begin(), promotions.end(),
                [](const Promotion& a, const Promotion& b) { return a.id < b.id; });
      return promotions;
    };
    // Any two of beans and baked beans for 150; its items have no group.
    Promotion twoFor = promotion("two-for", PromotionType::multibuy, 150, {item("beans"), item("baked")});
    twoFor.buyQty = 2;
    // Two groups, a main and a drink, so that group numbers and names have to survive being
    // stored.
    Promotion meal = promotion("meal", PromotionType::mealDeal, 399,
                               {item("leeks", 1, QStringLiteral("Main")), item("cola", 2, QStringLiteral("Drink"))});
    // Staff get the meal at 350 instead of 399, which covers the table of group values.
    meal.groupValues = {{"staff", 350}};
    meal.endsAt = catalogueNow() + 24h * 7;
    // Kept before the watch starts, so the first list heard has to hold what was there already.
    shop.keepPromotions({twoFor, meal});

    Heard<QList<Promotion>> heard;
    auto watch = shop.catalogue->watchPromotions(heard.listener());
    QTRY_COMPARE(byId(heard.last()), byId({twoFor, meal}));

    // One that starts next week is the shop's too.
    Promotion later = promotion("later", PromotionType::buyGetFree, 0, {item("cheddar")});
    later.buyQty = 1;
    later.freeQty = 1;
    // Set on this one alone, so that something other than the default is read back too.
    later.mixKind = MixKind::perProduct;
    later.startsAt = catalogueNow() + 24h * 7;
    // All three are given again, because the demo's list is replaced by what is passed.
    shop.keepPromotions({twoFor, meal, later});
    // The new one is heard through the same watch, a week before it starts: the list is not cut
    // down to what is running now.
    QTRY_COMPARE(byId(heard.last()), byId({twoFor, meal, later}));
  }
};

// A core application is enough, as nothing here draws. The moc file follows because the test class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestCatalogueRepositoryContract)
#include "tst_catalogue_repository_contract.moc"
