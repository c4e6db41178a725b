// Which keys of a quick-key page the sale screen draws, for the till's state.
#include <QTest>

#include "app/quick_keys/quick_key_items.h"

namespace {

// With no parent given, parentId stays empty and the department is top-level. With one, the tests
// treat it as a category: "c-bread" under "d-grocery" is matched by a category key.
Department department(const QString& id, std::optional<QString> parent = std::nullopt) {
  Department d;
  d.id = id;
  d.name = id;
  d.parentId = std::move(parent);
  d.active = true;
  return d;
}

// Active, ranged and in the shop, so its key shows. Each drop case then spoils a single one of
// these conditions.
Product product(const QString& id) {
  Product p;
  p.id = id;
  p.name = id;
  p.active = true;
  p.ranged = true;
  p.inShop = true;
  return p;
}

QuickKey key(QuickKeyKind kind, const QString& refId) { return {kind, refId}; }

// A page the back office filled: every kind of key once.
QuickKeyPage frontPage() {
  // Seven keys, of which six show under default settings because paid-in is off. The order matters
  // too, since the tests compare whole lists and read items by index.
  return {"Front",
          {key(QuickKeyKind::product, "p-milk"), QuickKey::blank(), key(QuickKeyKind::department, "d-grocery"),
           key(QuickKeyKind::category, "c-bread"), key(QuickKeyKind::action, "paid-in"),
           key(QuickKeyKind::action, "paid-out"), key(QuickKeyKind::product, "p-bread")}};
}

// Departments and products all there and for sale, default settings.
struct Shop {
  // The drop cases change these by position: 0 is d-grocery, 1 is c-bread. No key on the front
  // page points at d-news; it is there to serve as a parent for d-grocery.
  QList<Department> departments{department("d-grocery"), department("c-bread", QString("d-grocery")),
                                department("d-news")};
  QHash<QString, Product> products{{"p-milk", product("p-milk")}, {"p-bread", product("p-bread")}};
  int layoutReads = 0;

  // Both callbacks capture this Shop, so it must outlive the state and stay where it is. Tests
  // that alter departments do so before calling this, or alter the returned state itself.
  QuickKeyState state() {
    QuickKeyState s;
    s.departments = departments;
    s.settings = TillSettings{};
    // Answers with no pages at all and counts each call, so a test can tell whether the layout was
    // asked for.
    s.layoutPages = [this] {
      ++layoutReads;
      return QList<QuickKeyPage>{};
    };
    s.product = [this](const QString& id) -> std::optional<Product> {
      // An empty answer stands for a product that is not loaded yet, which the "milk unknown" case
      // brings about by removing it.
      if (!products.contains(id)) return std::nullopt;
      return products.value(id);
    };
    return s;
  }
};

// Keeps the order of the items, so comparing the result checks order as well as presence. A blank
// key appears in it as "blank".
QStringList refsOf(const QList<QuickKeyItem>& items) {
  QStringList refs;
  for (const QuickKeyItem& item : items) refs << item.key.refId;
  return refs;
}

}  // namespace

class TestQuickKeyItems : public QObject {
  Q_OBJECT

 private slots:
  void everyUsableKeyWithItsProductOrDepartment() {
    Shop shop;
    const QList<QuickKeyItem> items = quickKeyItems(frontPage(), shop.state());
    // Default settings: paid out on, paid in off.
    QCOMPARE(refsOf(items), (QStringList{"p-milk", "blank", "d-grocery", "c-bread", "paid-out", "p-bread"}));
    // Items 0, 2 and 3 sit at the same index as on the page, because the first key left out,
    // paid-in, comes after them at index 4.
    QCOMPARE(items[0].product->id, QString("p-milk"));
    QCOMPARE(items[2].department->id, QString("d-grocery"));
    QCOMPARE(items[3].department->id, QString("c-bread"));
    QCOMPARE(shop.layoutReads, 0);  // no cashback key, so the layout is not read
  }

  void keysThatAreDropped_data() {
    // The text must match one of the comparisons in the test exactly. A misspelt one would change
    // nothing, and the row would fail because its key is still there.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("product not ranged") << "unranged milk"
                                        << "p-milk";
    QTest::newRow("product not in the shop") << "milk not in shop"
                                             << "p-milk";
    QTest::newRow("product deleted") << "milk deleted"
                                     << "p-milk";
    QTest::newRow("product not loaded yet") << "milk unknown"
                                            << "p-milk";
    QTest::newRow("department switched off") << "grocery off"
                                             << "d-grocery";
    QTest::newRow("department deleted") << "grocery deleted"
                                        << "d-grocery";
    // The department itself stays active. Only its new parent, d-news, makes it the wrong kind for
    // a department key.
    QTest::newRow("department key for a category") << "grocery has a parent"
                                                   << "d-grocery";
    QTest::newRow("category key for a top-level department") << "bread has no parent"
                                                             << "c-bread";
  }
  void keysThatAreDropped() {
    QFETCH(QString, change);
    QFETCH(QString, dropped);
    Shop shop;
    // This refers into the hash, so it must not be used once "p-milk" has been removed; that
    // removal therefore comes after the other milk changes.
    Product& milk = shop.products["p-milk"];
    if (change == "unranged milk") milk.ranged = false;
    if (change == "milk not in shop") milk.inShop = false;
    if (change == "milk deleted") milk.deleted = true;
    if (change == "milk unknown") shop.products.remove("p-milk");
    if (change == "grocery off") shop.departments[0].active = false;
    if (change == "grocery deleted") shop.departments[0].deleted = true;
    if (change == "grocery has a parent") shop.departments[0].parentId = QString("d-news");
    if (change == "bread has no parent") shop.departments[1].parentId.reset();
    const QStringList refs = refsOf(quickKeyItems(frontPage(), shop.state()));
    QVERIFY(!refs.contains(dropped));
    // Six keys show by default, so five means that nothing else went with the dropped one. With
    // grocery off, for example, c-bread still shows although its parent is d-grocery.
    QCOMPARE(refs.size(), 5);
  }

  void whileDepartmentsLoadEveryDepartmentKeyIsDropped() {
    Shop shop;
    QuickKeyState state = shop.state();
    // No list at all, as opposed to an empty one. Both d-grocery and c-bread go, while products,
    // the blank and paid-out stay.
    state.departments.reset();
    QCOMPARE(refsOf(quickKeyItems(frontPage(), state)), (QStringList{"p-milk", "blank", "paid-out", "p-bread"}));
  }

  void paidInAndOutFollowTheSettings() {
    Shop shop;
    QuickKeyState state = shop.state();
    // Both settings are turned against their defaults, so neither check could pass on the defaults
    // alone.
    state.settings->paidInEnabled = true;
    state.settings->paidOutEnabled = false;
    QVERIFY(refsOf(quickKeyItems(frontPage(), state)).contains("paid-in"));
    QVERIFY(!refsOf(quickKeyItems(frontPage(), state)).contains("paid-out"));
    state.settings.reset();  // defaults while loading
    QVERIFY(refsOf(quickKeyItems(frontPage(), state)).contains("paid-out"));
  }

  void aNoSaleKeyNeverShows() {
    Shop shop;
    // The product key beside it shows that only the no-sale key is left out, not the whole page.
    const QuickKeyPage page{"Front", {key(QuickKeyKind::action, "no-sale"), key(QuickKeyKind::product, "p-milk")}};
    QCOMPARE(refsOf(quickKeyItems(page, shop.state())), QStringList{"p-milk"});
  }

  void cashbackOnThePaymentKeepsTheKeyOffered() {
    Shop shop;
    QuickKeyState state = shop.state();
    const QuickKeyPage page{"Front", {QuickKey::cashback(), key(QuickKeyKind::product, "p-milk")}};
    QCOMPARE(refsOf(quickKeyItems(page, state)), QStringList{"p-milk"});
    // From here the same state offers the key, though no cashback setting was changed: the amount
    // already on the payment is enough.
    state.paymentCashbackPence = 2000;
    QVERIFY(cashbackKeyOffered(state));
    QCOMPARE(refsOf(quickKeyItems(page, state)), (QStringList{"cashback", "p-milk"}));
    // The total over all three calls above, two for the page and one for the key alone. Reading
    // the layout in each of them would give 3.
    QCOMPARE(shop.layoutReads, 1);
  }

  void cashbackOfferedByTheSettings_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("on, with sale, allowed") << true << true << true << true;
    QTest::newRow("on, with sale, not allowed now") << true << true << false << false;
    QTest::newRow("switched off") << false << true << true << false;
    QTest::newRow("not with a sale, no charge") << true << false << true << false;
  }
  void cashbackOfferedByTheSettings() {
    QFETCH(bool, enabled);
    QFETCH(bool, withSale);
    QFETCH(bool, allowed);
    QFETCH(bool, offered);
    Shop shop;
    QuickKeyState state = shop.state();
    state.settings->cashbackEnabled = enabled;
    state.cashbackWithSaleAllowed = withSale;
    state.cashbackAllowed = allowed;
    QCOMPARE(cashbackKeyOffered(state), offered);
    // Without settings the key is withheld in every row, even the first, which offered it a moment
    // ago. Paid-out differs: it still shows while settings are missing.
    state.settings.reset();
    QVERIFY(!cashbackKeyOffered(state));
  }
};

QTEST_GUILESS_MAIN(TestQuickKeyItems)
#include "tst_quick_key_items.moc"
