// A barcode the shop lacks, scanned on the running sale screen: the product
// check opens over it (typed words that match nothing still go to quick add),
// a product found in the cloud catalogue is priced and saved through the
// cloud and lands on the sale with its pack's units, and Close gives the scan
// box its keys back with nothing sold.
#include <QQuickItem>
#include <QTest>

#include "features/product_check/presentation/product_check_dialog.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_price_check_service.h"
#include "support/running_till.h"

namespace {

const QString kLacked = QStringLiteral("5012345678900");
const QString kMilk = QStringLiteral("5012345000046");

// The controller of the dialog loaded from `qml` that is on show, if any: the
// root item holding it, with its frame (named `key`) open.
template <typename Controller>
Controller* openDialog(QmlHarness& ui, const char* key) {
  QList<QQuickItem*> pending{ui.window()->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (auto* controller = qobject_cast<Controller*>(item->property("controller").value<QObject*>())) {
      const QObject* frame = item->findChild<QObject*>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
      if (frame && frame->property("opened").toBool()) return controller;
    }
    pending += item->childItems();
  }
  return nullptr;
}

// Whether any dialog's frame named `key` is open.
bool frameOpen(QmlHarness& ui, const char* key) {
  QList<QQuickItem*> pending{ui.window()->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    const QObject* frame = item->findChild<QObject*>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
    if (frame && frame->property("opened").toBool()) return true;
    pending += item->childItems();
  }
  return false;
}

// The demo till whose price checks go to the loopback backend as till t1.
struct CheckingTill {
  std::shared_ptr<SharedCatalogueRepository> cloud;
  RunningTill till{demoStaff().at(2), [this](ProviderContainer& c) {
                     c.overrideWith<SharedCatalogueRepository>(
                         sharedCatalogueRepositoryProvider,
                         [this](ProviderContainer&) -> std::shared_ptr<SharedCatalogueRepository> { return cloud; });
                   }};
  MemoryLocalStore store;
  TillStore tills{store};
  ApiClient api{till.pc.backend.baseUrl()};
  FakePriceCheckService service{till.pc.backend, "Till t1:secret"};

  CheckingTill() {
    awaitTask(tills.save(sampleTillIdentity(), QStringLiteral("secret")));
    cloud = std::make_shared<ApiSharedCatalogueRepository>(api, RowKeeper{}, nullptr, tills);
  }

  ProductCheckDialogState* check() const { return openDialog<ProductCheckDialogState>(*till.ui, "product-check-frame"); }
  [[nodiscard]] bool scanBoxHasKeys() const {
    QQuickItem* box = till.find("search-field");
    return box && box->hasActiveFocus();
  }
};

}  // namespace

class TestUnknownBarcodeCheck : public QObject {
  Q_OBJECT

 private slots:
  void aProductFoundInTheCloudIsSavedAndSoldByThePack() {
    CheckingTill t;
    FakePriceCheckService::Barcode& lacked = t.service.code(kLacked);
    lacked.product = {{"found", false}, {"item", FakePriceCheckService::details(QStringLiteral("Oat milk 1l"))}};
    lacked.added = {{"found", true},
                    {"added", true},
                    {"packQty", 4},
                    {"product",
                     {{"id", "p-oat"},
                      {"name", "Oat milk 1l"},
                      {"departmentId", "grocery"},
                      {"barcode", kLacked.toStdString()},
                      {"saleUnit", "each"},
                      {"pricePence", 249}}}};
    QVERIFY(t.till.show());

    t.till.burst(kLacked);
    QVERIFY(t.till.pumpUntil([&] { return t.check() && t.check()->hasDraft() && !t.check()->waiting(); }));
    ProductCheckDialogState* check = t.check();
    QCOMPARE(check->nameText(), QStringLiteral("Oat milk 1l"));
    QVERIFY(!check->canSave());
    // Staff heard the code was unknown, once.
    QCOMPARE(t.till.sound->unknownBarcodes, 1);

    // One of the demo shop's departments, which stand as its categories.
    QString categoryId;
    for (const Department& department : std::as_const(t.till.shop->departments)) {
      if (!department.isTag) categoryId = department.id;
    }
    QVERIFY(!categoryId.isEmpty());
    check->keep(ProductEdit{.departmentId = categoryId});
    check->setPriceText(QStringLiteral("249"));
    QVERIFY(check->canSave());
    t.till.ui->saveScreen(QStringLiteral("unknown-barcode-check-filled"));
    check->save();

    QVERIFY(t.till.pumpUntil([&] { return t.till.lineCount() == 1; }));
    QVERIFY(!t.check());
    QCOMPARE(t.service.callsTo(kLacked, QStringLiteral("/product")), 2);  // the look-up and the add
    int posts = 0;
    for (const FakeRequest& request : t.till.pc.backend.requestsTo(FakePriceCheckService::pathOf(kLacked) +
                                                                   QStringLiteral("/product")))
      posts += request.method == "POST" ? 1 : 0;
    QCOMPARE(posts, 1);
    const BasketLinePtr line = t.till.firstLine();
    QCOMPARE(line->product.id, QStringLiteral("p-oat"));
    // One scan of the pack's barcode sold its four units.
    QCOMPARE(line->quantity, 4);
    QCOMPARE(t.service.refused, 0);
  }

  // A code the till's copy lacks but the shop's cloud catalogue has: the
  // check closes by itself and the pack is sold, with nothing added.
  void aProductOfTheShopInTheCloudIsSoldAtOnce() {
    CheckingTill t;
    t.service.code(kLacked).product = {{"found", true},
                                       {"packQty", 6},
                                       {"product",
                                        {{"id", "p-cans"},
                                         {"name", "Cola 6 pack"},
                                         {"departmentId", "grocery"},
                                         {"saleUnit", "each"},
                                         {"pricePence", 145}}}};
    QVERIFY(t.till.show());

    t.till.burst(kLacked);
    QVERIFY(t.till.pumpUntil([&] { return t.till.lineCount() == 1; }));
    QVERIFY(!t.check());
    QCOMPARE(t.till.firstLine()->product.id, QStringLiteral("p-cans"));
    QCOMPARE(t.till.firstLine()->quantity, 6);
    int posts = 0;
    for (const FakeRequest& request : t.till.pc.backend.requests()) posts += request.method == "POST" ? 1 : 0;
    QCOMPARE(posts, 0);
  }

  void closingTheCheckSellsNothingAndGivesTheScanBoxItsKeys() {
    CheckingTill t;
    t.service.code(kLacked);
    QVERIFY(t.till.show());

    t.till.burst(kLacked);
    QVERIFY(t.till.pumpUntil([&] { return t.check() && !t.check()->waiting(); }));
    t.till.ui->finishAnimations();
    // A scan of a known product while the check is open waits for it to close.
    for (const QChar c : kMilk) {
      t.check()->keyDown(QString(c), false, false);
      t.till.pc.clock.advance(Millis(8));
    }
    t.check()->keyDown(QString(), true, false);
    t.till.ui->settle();
    QCOMPARE(t.till.lineCount(), 0);

    t.till.ui->click(QStringLiteral("pf-close"));
    QVERIFY(t.till.pumpUntil([&] { return !t.check(); }));
    QVERIFY(t.till.pumpUntil([&] { return t.till.lineCount() == 1; }));
    QCOMPARE(t.till.firstLine()->product.barcode, std::optional<QString>(kMilk));
    QVERIFY(t.till.pumpUntil([&] { return t.scanBoxHasKeys(); }));
    QVERIFY(!frameOpen(*t.till.ui, "quick-add-dialog"));
  }

  void typedWordsThatMatchNothingStillGoToQuickAdd() {
    CheckingTill t;
    QVERIFY(t.till.show());

    t.till.ui->type(QStringLiteral("zzqx"));
    t.till.ui->key(Qt::Key_Return);
    QVERIFY(t.till.pumpUntil([&] { return frameOpen(*t.till.ui, "quick-add-dialog"); }));
    QVERIFY(!t.check());
    QCOMPARE(t.till.sound->unknownBarcodes, 0);
  }
};

QTEST_MAIN(TestUnknownBarcodeCheck)
#include "tst_unknown_barcode_check.moc"
