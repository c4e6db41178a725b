// The sale screen drawn offscreen over the demo shop, driven as staff and a
// scanner would: scans in a burst (one unknown), a look-up slowed on purpose
// with codes arriving meanwhile, a swiped card typed into the product box, ID
// checks for alcohol and for tobacco under the born-2009 rule, and a long
// sale for review.
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/routes/screen_controllers.h"
#include "app/routes/session_sale_screen.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "core/db/local/scan_stats.h"
#include "core/db/till_db_fixture.h"
#include "core/demo/mock_store.h"
#include "core/hardware/till_sound.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

const QString kMilk = QStringLiteral("5012345000046");     // £1.35
const QString kCola = QStringLiteral("5012345000060");     // £1.45
const QString kEggs = QStringLiteral("5012345000053");     // £2.29
const QString kLager = QStringLiteral("5012345000077");    // 18+, £6.50
const QString kWine = QStringLiteral("5012345000183");     // 18+, £7.99
const QString kTobacco = QStringLiteral("5012345000152");  // £16.50
const QString kUnknown = QStringLiteral("5012345999991");

// The demo catalogue, every product look-up taking `delay` on the clock seam.
class SlowCatalogue final : public CatalogueRepository {
 public:
  SlowCatalogue(std::shared_ptr<CatalogueRepository> inner, Millis delay, Millis packDelay = Millis(0))
      : _inner(std::move(inner)), _delay(delay), _packDelay(packDelay) {}

  QCoro::Task<std::optional<Product>> findByCode(QString code) override {
    co_await sleepFor(_delay);
    co_return co_await _inner->findByCode(code);
  }
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override { return _inner->notForSaleName(code); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override { return _inner->findScaleLabel(code); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override { return _inner->findReduction(code); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString id) override { return _inner->reductionLeftMilli(id); }
  // The pack size has no time limit of its own.
  QCoro::Task<std::int64_t> packSize(QString code) override {
    if (_packDelay > Millis(0)) co_await sleepFor(_packDelay);
    co_return co_await _inner->packSize(code);
  }
  QCoro::Task<std::optional<Product>> productById(QString id) override { return _inner->productById(id); }
  QCoro::Task<std::optional<Product>> departmentItem(QString id) override { return _inner->departmentItem(id); }
  QCoro::Task<QList<Product>> searchProducts(ProductQuery query, int limit, int offset) override {
    return _inner->searchProducts(query, limit, offset);
  }
  std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>> onList,
                                                   CatalogueErrorListener onError) override {
    return _inner->watchDepartments(std::move(onList), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                CatalogueErrorListener onError) override {
    return _inner->watchTaxRates(std::move(onList), std::move(onError));
  }
  QCoro::Task<std::optional<QString>> taxRateIdByCode(QString code) override { return _inner->taxRateIdByCode(code); }
  std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()> onChange,
                                                      CatalogueErrorListener onError) override {
    return _inner->watchProductChanges(std::move(onChange), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                  CatalogueErrorListener onError) override {
    return _inner->watchPromotions(std::move(onList), std::move(onError));
  }
  QCoro::Task<std::optional<EditableProduct>> productForEdit(QString id) override { return _inner->productForEdit(id); }
  QCoro::Task<void> editProduct(ProductEdit edit, QString actorId, std::optional<QString> staffId) override {
    return _inner->editProduct(std::move(edit), actorId, staffId);
  }
  QCoro::Task<void> saveProduct(ProductDraft draft, QString actorId) override {
    return _inner->saveProduct(std::move(draft), actorId);
  }
  QCoro::Task<QList<PluHolder>> pluHolders() override { return _inner->pluHolders(); }
  QCoro::Task<void> rememberDayPrice(QString productId, std::int64_t pricePence, QString enteredBy) override {
    return _inner->rememberDayPrice(productId, pricePence, enteredBy);
  }
  QCoro::Task<void> logQuickAdd(QString productId, QString actorId, std::optional<QString> staffId,
                                std::int64_t pricePence) override {
    return _inner->logQuickAdd(productId, actorId, staffId, pricePence);
  }

 private:
  std::shared_ptr<CatalogueRepository> _inner;
  Millis _delay;
  Millis _packDelay;
};

StaffMember ann() {
  StaffMember member;
  member.id = QStringLiteral("ann");
  member.name = QStringLiteral("Ann Smith");
  return member;
}

Shift openShift() {
  Shift shift;
  shift.id = QStringLiteral("shift-1");
  shift.openedBy = QStringLiteral("ann");
  shift.openedAt = tillNow();
  return shift;
}

// Counts the unknown-barcode warnings instead of playing them.
class CountedSounds final : public TillSound {
 public:
  QCoro::Task<> memberChime() override { co_return; }
  QCoro::Task<> unknownBarcode() override {
    ++unknown;
    co_return;
  }
  QCoro::Task<> zReminder() override { co_return; }
  QCoro::Task<> prepareCard() override { co_return; }
  QCoro::Task<> cardProcessing() override { co_return; }
  int unknown = 0;
};

struct DeskOptions {
  std::shared_ptr<TillSound> sounds = std::make_shared<CountedSounds>();
  std::shared_ptr<ScanStats> scanStats{};
  std::optional<Millis> slowLookUps{};
  std::optional<Millis> slowPackSizes{};
  // The demo layout without its product grids, so search results drop down.
  bool withoutProductGrids = false;
};

// The demo till with Ann signed in and a shift open, and the sale screen on show.
struct SaleDesk {
  StartPc pc;
  StartBindings demo;
  std::unique_ptr<ProviderContainer> container;
  std::shared_ptr<MockStore> store;
  std::shared_ptr<BasketNotifier> basket;
  SaleScreenController* controller = nullptr;
  QmlHarness harness;

  explicit SaleDesk(DeskOptions options = {})
      : demo(awaitTask(buildOverrides(pc.options(true)))), container(demo.makeContainer()) {
    if (options.slowLookUps || options.slowPackSizes) {
      auto slow = std::make_shared<SlowCatalogue>(container->read(catalogueRepositoryProvider),
                                                  options.slowLookUps.value_or(Millis(0)),
                                                  options.slowPackSizes.value_or(Millis(0)));
      container->overrideWithValue<CatalogueRepository>(catalogueRepositoryProvider, slow);
    }
    if (options.withoutProductGrids) {
      PosTemplate layout = MockPosTemplateRepository::demoLayout();
      QList<LayoutItem> items;
      for (const LayoutItem& item : layout.items)
        if (item.kind != ItemKind::products) items << item;
      layout = layout.copyWith({.items = items});
      container->overrideWithValue<PosTemplateRepository>(
          posTemplateRepositoryProvider,
          std::make_shared<MockPosTemplateRepository>(layout, std::make_shared<PosTemplateChannel>()));
    }
    container->overrideWithValue<TillSound>(tillSoundProvider, options.sounds);
    if (options.scanStats) container->overrideWithValue<ScanStats>(scanStatsProvider, options.scanStats);
    store = container->read(mockStoreProvider);
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    basket = container->read(basketProvider);
    // A desk shows the screen in no till window; it holds nothing, so one serves every desk.
    static WindowlessSaleScreen windowless;
    controller = qobject_cast<SaleScreenController*>(makeSaleScreenController(*container, nullptr, windowless));
  }

  ~SaleDesk() {
    if (!controller->parent()) delete controller;
  }

  // The screen, with the number pad beside it as a layout places it.
  bool show() {
    const bool loaded = harness.load(
        "import QtQuick\nimport Vantrel.SaleScreen\n"
        "Item { id: root; width: 1440; height: 900; required property var controller\n"
        "  SaleScreen { anchors.fill: parent; controller: root.controller\n"
        "    SearchKeypad { x: 40; y: 420; width: 360; height: 400\n"
        "      keyAction: function (key) { root.controller.keypadKey(key) } } } }\n",
        {{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    if (loaded) controller->setParent(harness.root());
    harness.settle();
    return loaded;
  }

  void scan(const QString& code) {
    harness.type(code);
    harness.key(Qt::Key_Return);
  }

  void wait(Millis span) {
    pc.clock.advance(span);
    harness.settle();
  }

  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  [[nodiscard]] QString amount(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item ? item->property("amount").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  [[nodiscard]] bool shows(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item && item->isVisible();
  }

  // Each live line as the list shows it: its product, quantity and total
  // ("p4 × 1 £1.35"), or a note where its name is not the product's.
  [[nodiscard]] QStringList linesOnScreen() const {
    QStringList out;
    for (const SaleLineRow& row : controller->lines()->rows()) {
      const QString& id = row.id;
      const BasketLinePtr line = basket->basket()->lineById(id);
      if (text("line-name-" + id) != shownProductName(line->product.displayName())) {
        out << QStringLiteral("<wrong name %1>").arg(text("line-name-" + id));
        continue;
      }
      out << line->product.id + " × " + QString::number(line->quantity) + " " + text("line-total-" + id);
    }
    return out;
  }
  // The basket's live lines in the same form.
  [[nodiscard]] QStringList linesInBasket() const {
    QStringList out;
    for (const BasketLinePtr& line : basket->basket()->liveLines())
      out << line->product.id + " × " + QString::number(line->quantity) + " " + formatPence(line->totalPence());
    return out;
  }

  [[nodiscard]] QList<TillJournalEntry> ageChecks() const {
    QList<TillJournalEntry> out;
    for (const TillJournalEntry& entry : store->journal)
      if (entry.event == TillJournalEvent::ageCheck) out << entry;
    return out;
  }
};

// The lowest scroll position a list passes through from now on.
class LowestScroll : public QObject {
  Q_OBJECT
 public:
  explicit LowestScroll(QQuickItem* list) : _list(list), lowest(list->property("contentY").toReal()) {
    connect(list, SIGNAL(contentYChanged()), this, SLOT(note()));
  }

 private slots:
  void note() { lowest = std::min(lowest, _list->property("contentY").toReal()); }

 private:
  QQuickItem* _list;

 public:
  qreal lowest;
};

}  // namespace

class TestSaleScreen : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void threeCodesScannedInABurstOneUnknown() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QCOMPARE(desk.text("sale-panel-title"), QStringLiteral("Current sale"));
    QCOMPARE(desk.text("sale-item-count"), QStringLiteral("0 items"));
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    QSignalSpy quickAdd(desk.controller, &SaleScreenController::quickAddWanted);

    desk.scan(kMilk);
    desk.scan(kUnknown);
    desk.scan(kCola);

    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QTRY_VERIFY(!desk.controller->lookingUp());
    const QStringList lines{QStringLiteral("p4 × 1 £1.35"), QStringLiteral("p6 × 1 £1.45")};
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(desk.linesOnScreen(), lines);
    QCOMPARE(desk.basket->basket()->totalPence(), 280);
    QCOMPARE(desk.amount("basket-total"), QStringLiteral("£2.80"));
    QCOMPARE(desk.text("sale-item-count"), QStringLiteral("2 items"));
    QCOMPARE(desk.harness.find("charge-button")->property("label").toString(), QStringLiteral("Charge £2.80"));
    // Nothing the scanner sent stayed in the box.
    QCOMPARE(desk.text("search-field"), QString());

    // The unknown code is handed to quick add, and staff are told.
    QCOMPARE(quickAdd.count(), 1);
    QCOMPARE(quickAdd.first().at(0).toString(), kUnknown);
    QCOMPARE(quickAdd.first().at(1).toBool(), true);
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("We can’t find ") + kUnknown);

    // Each look-up left one "scan" entry: two sales, one not found.
    QStringList outcomes;
    for (const DeviceLogEntry& entry : desk.container->read(deviceLogProvider)->entries())
      if (entry.op == QStringLiteral("scan")) outcomes << entry.code.value_or(QStringLiteral("sold"));
    QCOMPARE(outcomes, (QStringList{"sold", "not_found", "sold"}));
  }

  void scansTheShopAnsweredAreCountedAndUnknownBarcodesHeard() {
    auto sounds = std::make_shared<CountedSounds>();
    TillDbFixture till;
    auto stats = std::make_shared<ScanStats>(till.db);
    SaleDesk desk({.sounds = sounds, .scanStats = stats});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    // Words looked up from the box are no scan: neither counted nor heard.
    desk.controller->textEdited(QStringLiteral("zzzz"));
    desk.controller->submitSearch();
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(sounds->unknown, 0);
    desk.wait(1000ms);
    desk.scan(kUnknown);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(sounds->unknown, 1);
    desk.wait(1000ms);
    desk.scan(kCola);
    QTRY_COMPARE(desk.controller->lineCount(), 2);

    // Two scans answered by the shop's own catalogue; the unknown one is not among them.
    std::optional<ScanDay> today;
    QTRY_VERIFY((today = awaitTask(stats->today())) && today->scans["shop"]["n"] == 2);
    QCOMPARE(today->scans.size(), std::size_t(1));
    QCOMPARE(sounds->unknown, 1);
  }

  void aSlowLookUpKeepsEveryCodeInOrderOnce() {
    SaleDesk desk({.slowLookUps = 1500ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    // Four codes while the first look-up is still waiting on the catalogue.
    desk.scan(kMilk);
    desk.scan(kCola);
    desk.scan(kMilk);
    desk.scan(kEggs);
    QVERIFY(desk.controller->lookingUp());
    QCOMPARE(desk.controller->waitingScans(), 3);
    QCOMPARE(desk.controller->lineCount(), 0);
    QCOMPARE(desk.text("search-field"), QString());

    desk.wait(1500ms);
    QCOMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QCOMPARE(desk.controller->waitingScans(), 2);
    // A code scanned now waits behind the others.
    desk.scan(kCola);
    QCOMPARE(desk.controller->waitingScans(), 3);

    for (int n = 0; n < 4; ++n) desk.wait(1500ms);
    QVERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->waitingScans(), 0);
    const QStringList lines{"p4 × 2 £2.70", "p6 × 2 £2.90", "p5 × 1 £2.29"};
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(desk.linesOnScreen(), lines);
    QCOMPARE(desk.amount("basket-total"), formatPence(2 * 135 + 2 * 145 + 229));
  }

  void digitsThatLandInTheBoxDuringALookUpAreCleared_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("scanner digits") << "501234"
                                    << "";
    QTest::newRow("a word") << "tea"
                            << "tea";
  }
  void digitsThatLandInTheBoxDuringALookUpAreCleared() {
    QFETCH(QString, typed);
    QFETCH(QString, left);
    SaleDesk desk({.slowLookUps = 1000ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    // A word looked up from the box finds products, so the box is left as it is.
    desk.controller->textEdited(QStringLiteral("crisps"));
    desk.controller->submitSearch();
    QVERIFY(desk.controller->lookingUp());
    desk.controller->textEdited(typed);
    desk.wait(1000ms);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.text("search-field"), left);
  }

  void aStuckLookUpIsReportedOnce() {
    SaleDesk desk({.slowPackSizes = 20000ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy stuck(desk.controller, &SaleScreenController::scanStuck);
    desk.scan(kMilk);
    desk.wait(7900ms);
    QCOMPARE(stuck.count(), 0);
    desk.wait(200ms);
    QCOMPARE(stuck.count(), 1);
    QCOMPARE(stuck.first().at(0).toString(), QStringLiteral("product box"));
    QCOMPARE(stuck.first().at(3).toString(), QStringLiteral("pack size lookup"));
    QCOMPARE(stuck.first().at(4).toString(), QStringLiteral("scanner keys"));
    desk.wait(12000ms);
    QCOMPARE(stuck.count(), 1);
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void keysThatWentNowhereAreReportedOncePerRun() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy lost(desk.controller, &SaleScreenController::scanKeysLost);
    auto keys = [&](int count, Millis gap) {
      for (int n = 0; n < count; ++n) {
        desk.controller->keyWentNowhere(QStringLiteral("5"));
        desk.wait(gap);
      }
    };
    keys(5, 20ms);
    QCOMPARE(lost.count(), 0);
    keys(3, 20ms);  // the sixth reports, the seventh and eighth do not
    QCOMPARE(lost.count(), 1);
    desk.wait(100ms);
    keys(5, 59ms);
    QCOMPARE(lost.count(), 1);
    keys(1, 60ms);
    QCOMPARE(lost.count(), 2);
    // Typed slowly, keys never add up to a run.
    keys(8, 60ms);
    QCOMPARE(lost.count(), 2);
  }

  void anIdCheckLeftOpenIsNoStuckScan() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy stuck(desk.controller, &SaleScreenController::scanStuck);
    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.wait(60000ms);
    QCOMPARE(stuck.count(), 0);
    QVERIFY(desk.controller->lookingUp());
    desk.harness.click(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    desk.wait(60000ms);
    QCOMPARE(stuck.count(), 0);
  }

  void aFullQueueDropsTheTwentyFirstCode() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy full(desk.controller, &SaleScreenController::scanQueueFull);
    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    // Twenty-one codes while staff check ID, milk and cola by turns.
    for (int n = 0; n < 21; ++n) desk.scan(n % 2 ? kCola : kMilk);
    QCOMPARE(desk.controller->waitingScans(), 20);
    QCOMPARE(full.count(), 1);
    QCOMPARE(full.first().at(0).toInt(), 20);

    desk.harness.click(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_COMPARE(desk.controller->waitingScans(), 0);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.linesInBasket(), (QStringList{"p7 × 1 £6.50", "p4 × 10 £13.50", "p6 × 10 £14.50"}));
  }

  void aProductCheckThatRaisesAnAgeChecksIdAtOnce() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kCola);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    // The check makes cola 18+ while it is on the sale.
    auto check = [&]() -> QCoro::Task<> {
      Product cola = desk.basket->basket()->liveLines().front()->product;
      cola.ageRestricted = true;
      cola.minAge = 18;
      desk.basket->productSaved(cola, false);
      co_return;
    };
    auto run = desk.controller->productCheckOnSale(check);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.harness.click(QStringLiteral("refusal-reason-RefusalReason.noId"));
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("No ID, so this item was taken off the sale."));
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("refused")));
  }

  void aSwipedCardIsDroppedWithNothingKept_data() {
    QTest::addColumn<QString>("swipe");
    QTest::addColumn<int>("keyGapMs");
    QTest::newRow("track 1 in a burst") << "%B4111111111111111^SMITH/JOHN^25121010000000000000?" << 0;
    QTest::newRow("track 2 in a burst") << ";4111111111111111=25121010000000000000?" << 0;
    QTest::newRow("track 1 typed slowly") << "%B4111111111111111^SMITH/JOHN^2512?" << 120;
    QTest::newRow("track 2 typed slowly") << ";4111111111111111=2512?" << 120;
  }
  void aSwipedCardIsDroppedWithNothingKept() {
    QFETCH(QString, swipe);
    QFETCH(int, keyGapMs);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy quickAdd(desk.controller, &SaleScreenController::quickAddWanted);
    QSignalSpy toasts(desk.controller, &SaleScreenController::toastShown);
    QStringList searched;
    connect(desk.controller, &SaleScreenController::debouncedQueryChanged, this,
            [&] { searched << desk.controller->debouncedQuery(); });
    const std::size_t logged = desk.container->read(deviceLogProvider)->entries().size();

    for (const QChar key : swipe) {
      desk.harness.type(QString(key));
      if (keyGapMs) desk.wait(Millis(keyGapMs));
    }
    desk.harness.key(Qt::Key_Return);
    desk.wait(1000ms);

    QCOMPARE(desk.text("search-field"), QString());
    QVERIFY(desk.basket->empty());
    QCOMPARE(quickAdd.count(), 0);
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(desk.container->read(deviceLogProvider)->entries().size(), logged);
    for (const QString& query : searched) QVERIFY2(!query.contains(QStringLiteral("4111")), qPrintable(query));

    // The box takes the next code as usual.
    desk.wait(1000ms);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
  }

  void alcoholAsksChallenge25OnceASale() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    QCOMPARE(desk.text("age-heading"), QStringLiteral("Does the customer look 25 or over?"));
    const QString checking = desk.text("age-pill-name");
    // The demo lager has no category, so it is tagged by its age.
    QCOMPARE(desk.text("age-pill-tag"), QStringLiteral("18+"));
    // Eighteen years before the fake clock's day.
    QCOMPARE(desk.text("age-date-line"), QStringLiteral("Born on or before 09/03/2007"));
    QVERIFY(!desk.shows("age-born-note"));
    QVERIFY(desk.shows("refusal-reason-RefusalReason.noId"));
    QVERIFY(!desk.harness.find("born-later-IdShown.passport") ||
            !desk.harness.find("born-later-IdShown.passport")->isVisible());
    desk.harness.saveScreen(QStringLiteral("sale-screen-age-check"));
    QVERIFY(desk.controller->lookingUp());
    QCOMPARE(desk.controller->lineCount(), 0);

    // A code scanned while staff check ID waits its turn, and nothing of it reaches the box.
    desk.scan(kMilk);
    QCOMPARE(desk.controller->waitingScans(), 1);
    QCOMPARE(desk.text("search-field"), QString());

    desk.harness.click(QStringLiteral("id-shown-IdShown.looks25"));
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QCOMPARE(desk.linesInBasket(), (QStringList{"p7 × 1 £6.50", "p4 × 1 £1.35"}));
    QTRY_VERIFY(desk.harness.find("search-field")->hasActiveFocus());
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(checking, desk.basket->basket()->liveLines().front()->product.displayName());
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("passed")));
    QCOMPARE(desk.ageChecks().at(0).saleId, desk.basket->basket()->id);

    // A second 18+ item is covered by the pass.
    desk.scan(kWine);
    QTRY_COMPARE(desk.controller->lineCount(), 3);
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(desk.ageChecks().size(), 1);
  }

  void tobaccoRefusedForIdLeavesItsJournalRow() {
    SaleDesk desk;
    desk.store->products[QStringLiteral("p15")].bornBan = true;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);

    desk.scan(kTobacco);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    QCOMPARE(desk.text("age-heading"), QStringLiteral("Decline 09"));
    QCOMPARE(desk.text("age-date-line"), QStringLiteral("Born before 01/01/2009"));
    QVERIFY(desk.shows("age-born-note"));
    QVERIFY(desk.shows("born-later-IdShown.passport"));
    QVERIFY(desk.shows("born-later-note"));
    desk.harness.saveScreen(QStringLiteral("sale-screen-age-check-tobacco"));

    desk.harness.click(QStringLiteral("refusal-reason-RefusalReason.noId"));
    // A second tap before the dialog is gone changes nothing.
    desk.controller->ageCheck()->decide(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("No ID, so this item wasn’t added."));
    QCOMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    const TillJournalEntry refused = desk.ageChecks().at(0);
    QCOMPARE(refused.outcome, std::optional<QString>(QStringLiteral("refused")));
    QCOMPARE(refused.productId, std::optional<QString>(QStringLiteral("p15")));
    QCOMPARE(refused.minAge, std::optional<int>(18));
    QCOMPARE(refused.saleId, desk.basket->basket()->id);

    // Tobacco stays refused on this sale, without asking again (scanned
    // after the double-scan window).
    desk.wait(600ms);
    desk.scan(kTobacco);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("Tobacco was refused on this sale."));
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void anIdShowingBornIn2009Or18PlusRefusesOnlyTheTobacco() {
    SaleDesk desk;
    desk.store->products[QStringLiteral("p15")].bornBan = true;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    desk.scan(kTobacco);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.harness.click(QStringLiteral("born-later-IdShown.drivingLicence"));
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("This item wasn’t added."));
    // Refused, then passed for 18 on the same ID.
    QTRY_COMPARE(desk.ageChecks().size(), 2);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("refused")));
    QCOMPARE(desk.ageChecks().at(1).outcome, std::optional<QString>(QStringLiteral("passed")));

    // Alcohol then sells without a new check.
    desk.scan(kLager);
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QVERIFY(!desk.shows("age-check-dialog"));
  }

  void codesThatSellNothingSayWhy_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("logged");
    QTest::newRow("unknown barcode") << kUnknown << QStringLiteral("We can’t find ") + kUnknown << "not_found";
    QTest::newRow("a link") << "https://example.com/offer"
                            << "That isn’t a product barcode. Scan the barcode on the item."
                            << "not_a_barcode";
    QTest::newRow("an ended reduction") << "R000002"
                                        << "This reduced price has ended. Scan the product’s own barcode."
                                        << "reduction_ended";
  }
  void codesThatSellNothingSayWhy() {
    QFETCH(QString, code);
    QFETCH(QString, toast);
    QFETCH(QString, logged);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(code);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), toast);
    QVERIFY(desk.basket->empty());
    QCOMPARE(desk.text("search-field"), QString());
    const auto& entries = desk.container->read(deviceLogProvider)->entries();
    QVERIFY(!entries.empty());
    QCOMPARE(entries.back().code, std::optional<QString>(logged));
    QCOMPARE(entries.back().device, std::optional<QString>(QStringLiteral("scanner keys")));
  }

  void aLiveReducedLabelSellsAtItsPrice() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(QStringLiteral("R000001"));
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    const BasketLinePtr line = desk.basket->basket()->liveLines().front();
    QVERIFY(line->reductionId);
    QCOMPARE(desk.text("line-promotion-" + line->id), QStringLiteral("Reduced"));
    QCOMPARE(desk.text("line-total-" + line->id), formatPence(line->totalPence()));
    QVERIFY(line->totalPence() < line->product.pricePence.value_or(0));
  }

  void aPaidInBeingKeyedHoldsProductsBackButAPaidOutDoesNot() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    auto cashLines = desk.container->read(cashLinesProvider);
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 500;
    cashLines->add(paidOut);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);

    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPence = 500;
    cashLines->add(paidIn);
    desk.scan(kCola);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("Finish the Paid in first. Void line takes it off."));
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void whatTheRestOfTheScreenAsks() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    SaleScreenController& screen = *desk.controller;

    // A paid out may be keyed beside a sale with lines, and only then.
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));
    desk.scan(kMilk);
    QTRY_COMPARE(screen.lineCount(), 1);
    QVERIFY(screen.paidOutBeside(CashMovementType::paidOut));
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidIn));
    screen.setPaying(true);
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));
    screen.setPaying(false);
    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    desk.container->read(cashLinesProvider)->add(paidIn);
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));

    QVERIFY(SaleScreenController::inWastage(QStringLiteral("void-line")));
    QVERIFY(SaleScreenController::inWastage(QStringLiteral("profile")));
    QVERIFY(!SaleScreenController::inWastage(QStringLiteral("park")));
    QVERIFY(!screen.refundShownOff(TillAction::refund));

    // The first quick-key page's action keys, only with a quick-keys item.
    PosTemplate layout;
    QuickKeyPage page;
    page.name = QStringLiteral("Main");
    page.keys << QuickKey{.kind = QuickKeyKind::product, .refId = QStringLiteral("p4")}
              << QuickKey{.kind = QuickKeyKind::action, .refId = toText(TillAction::paidOut)}
              << QuickKey{.kind = QuickKeyKind::action, .refId = toText(TillAction::paidOut)};
    layout.quickKeyPages << page;
    QVERIFY(SaleScreenController::quickKeyActionsOnScreen(layout).isEmpty());
    layout.items << LayoutItem{.id = QStringLiteral("keys"), .kind = ItemKind::quickKeys, .w = 20, .h = 20};
    QCOMPARE(SaleScreenController::quickKeyActionsOnScreen(layout), QList<TillAction>{TillAction::paidOut});
  }

  void cashLinesGoWhenThePersonChanges() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    auto cashLines = desk.container->read(cashLinesProvider);
    auto staff = desk.container->read(currentStaffProvider);
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 300;
    cashLines->add(paidOut);

    StaffMember renamed = ann();
    renamed.name = QStringLiteral("Ann Jones");
    staff->set(renamed);
    QCOMPARE(cashLines->lines().size(), 1);

    StaffMember bob;
    bob.id = QStringLiteral("bob");
    bob.name = QStringLiteral("Bob Lee");
    staff->set(bob);
    QVERIFY(cashLines->lines().isEmpty());
  }

  void theBoxEmptiesWhenASaleEnds() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.controller->textEdited(QStringLiteral("tea"));
    QCOMPARE(desk.text("search-field"), QStringLiteral("tea"));
    desk.container->read(saleEndedProvider)->set(CompletedSale{});
    desk.harness.settle();
    QCOMPARE(desk.text("search-field"), QString());
  }

  void aDepartmentKeyThenAPriceKeyedOnThePad() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.controller->departmentKey(QStringLiteral("bakery"));
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    const QString line = desk.basket->basket()->liveLines().front()->id;
    QCOMPARE(desk.text("line-total-" + line), QStringLiteral("Enter price"));

    // 250 keyed on the pad prices the waiting line; nothing is looked up.
    for (const char* key : {"pad-2", "pad-5", "pad-0"}) desk.harness.press(desk.harness.find(key));
    QCOMPARE(desk.text("search-field"), QStringLiteral("250"));
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    const std::size_t logged = desk.container->read(deviceLogProvider)->entries().size();
    desk.harness.press(desk.harness.find("pad-enter"));
    QTRY_COMPARE(desk.text("line-total-" + line), QStringLiteral("£2.50"));
    QCOMPARE(desk.text("search-field"), QString());
    QCOMPARE(desk.container->read(deviceLogProvider)->entries().size(), logged);
  }

  void thePadKeysAndTheMultiplier() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    for (const char* key : {"pad-7", "pad-4"}) desk.harness.press(desk.harness.find(key));
    QCOMPARE(desk.text("search-field"), QStringLiteral("74"));
    QVERIFY(desk.shows("search-clear"));
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    desk.harness.press(desk.harness.find("pad-back"));
    QCOMPARE(desk.text("search-field"), QStringLiteral("7"));
    desk.harness.press(desk.harness.find("pad-clear"));
    QCOMPARE(desk.text("search-field"), QString());
    QVERIFY(!desk.shows("search-clear"));

    // Three of the next item, then a code keyed on the pad.
    desk.harness.press(desk.harness.find("pad-3"));
    desk.controller->keypadKey(QStringLiteral("times"));
    QTRY_VERIFY(desk.shows("pending-quantity"));
    QCOMPARE(desk.harness.find("pending-quantity")->property("text").toString(), QStringLiteral("Next item × 3"));
    for (const QChar digit : kCola) desk.controller->keypadKey(QString(digit));
    desk.harness.press(desk.harness.find("pad-enter"));
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p6 × 3 £4.35"});
    QVERIFY(!desk.shows("pending-quantity"));
    const auto& entries = desk.container->read(deviceLogProvider)->entries();
    QCOMPARE(entries.back().device, std::optional<QString>(QStringLiteral("number pad")));
  }

  void wordsTypedBringUpResultsToSell() {
    SaleDesk desk({.withoutProductGrids = true});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    // Typed by hand: each key a moment after the last.
    auto typeByHand = [&](const QString& text) {
      for (const QChar key : text) {
        desk.harness.type(QString(key));
        desk.wait(200ms);
      }
    };
    typeByHand(QStringLiteral("mi"));
    desk.wait(300ms);
    QCOMPARE(desk.text("search-field"), QStringLiteral("mi"));
    QVERIFY(!desk.shows("search-dropdown"));

    typeByHand(QStringLiteral("lk"));
    desk.wait(300ms);
    QTRY_VERIFY(desk.shows("search-dropdown"));
    QVERIFY(desk.shows("search-result-p4"));
    desk.harness.saveScreen(QStringLiteral("sale-screen-search"));
    desk.harness.click(QStringLiteral("search-result-p4"));
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QCOMPARE(desk.text("search-field"), QString());
    QTRY_VERIFY(!desk.shows("search-dropdown"));
  }

  void aQuickProductKeyTakesThePriceKeyedFirst_data() {
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("left");
    QTest::newRow("an open price at the keyed price")
        << "250"
        << "open" << QStringList{"open × 1 £2.50"} << QString() << QString();
    QTest::newRow("pounds and pence as written") << "3.5"
                                                 << "open" << QStringList{"open × 1 £3.50"} << QString() << QString();
    QTest::newRow("a priced product keeps its own price")
        << "250"
        << "p4" << QStringList{} << "This item has its own price. Press Clear, then tap it."
        << "250";
    QTest::newRow("more than may be keyed")
        << "10000.00"
        << "open" << QStringList{} << "The most you can key is £9,999.99." << QString();
    QTest::newRow("seven digits are no price") << "1234567"
                                               << "p4" << QStringList{"p4 × 1 £1.35"} << QString() << "1234567";
    QTest::newRow("nothing keyed") << ""
                                   << "p4" << QStringList{"p4 × 1 £1.35"} << QString() << QString();
  }
  void aQuickProductKeyTakesThePriceKeyedFirst() {
    QFETCH(QString, keyed);
    QFETCH(QString, product);
    QFETCH(QStringList, lines);
    QFETCH(QString, toast);
    QFETCH(QString, left);
    SaleDesk desk;
    Product open = desk.store->products.value(QStringLiteral("p4"));
    open.id = QStringLiteral("open");
    open.name = QStringLiteral("Loose sweets");
    open.barcode = std::nullopt;
    open.pricePence = std::nullopt;
    desk.store->products.insert(open.id, open);
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.controller->textEdited(keyed);
    desk.controller->quickProduct(product);
    QTRY_COMPARE(desk.linesInBasket(), lines);
    desk.harness.settle();
    QCOMPARE(desk.controller->lastToast(), toast);
    QCOMPARE(desk.text("search-field"), left);
  }

  void aVoidedLineSellsAgain_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<std::optional<int>>("count");
    QTest::addColumn<std::optional<qint64>>("price");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two more of a priced line")
        << "p4" << std::optional<int>(2) << std::optional<qint64>() << QStringList{"p4 × 2 £2.70"};
    QTest::newRow("the count dialog closed")
        << "p4" << std::optional<int>() << std::optional<qint64>() << QStringList{};
    QTest::newRow("a line that waited for its price is priced anew")
        << "open" << std::optional<int>(1) << std::optional<qint64>(250) << QStringList{"open × 1 £2.50"};
    QTest::newRow("the price dialog closed")
        << "open" << std::optional<int>(1) << std::optional<qint64>() << QStringList{};
  }
  void aVoidedLineSellsAgain() {
    QFETCH(QString, product);
    QFETCH(std::optional<int>, count);
    QFETCH(std::optional<qint64>, price);
    QFETCH(QStringList, lines);
    SaleDesk desk;
    Product open = desk.store->products.value(QStringLiteral("p4"));
    open.id = QStringLiteral("open");
    open.pricePence = std::nullopt;
    desk.store->products.insert(open.id, open);

    // The screen's own state over the open sale, its dialogs answering as staff would.
    ScreenServicesFake services;
    services.addAgainCount = count;
    services.pricing = true;
    services.price = price;
    SaleScreenController screen(services.inputs(desk.basket.get(), desk.container->read(catalogueRepositoryProvider)));

    QCOMPARE(desk.basket->add(desk.store->products.value(product)), AddOutcome::added);
    const QString lineId = desk.basket->basket()->liveLines().front()->id;
    awaitTask(desk.basket->voidProduct(product, QStringLiteral("ann")));
    QVERIFY(desk.basket->empty());

    awaitTask(screen.sellAgain(lineId));
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(services.pricesAsked, product == QStringLiteral("open") && count ? 1 : 0);
  }

  void aLongSaleKeepsItsPlaceAsLinesComeChangeAndGo() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    const Product milk = desk.store->products.value(QStringLiteral("p4"));
    for (int n = 1; n <= 25; ++n) {
      Product product = milk;
      product.id = QStringLiteral("extra-%1").arg(n);
      product.name = QStringLiteral("Item %1").arg(n);
      product.size = std::nullopt;
      product.barcode = std::nullopt;
      QCOMPARE(desk.basket->add(product), AddOutcome::added);
    }
    desk.harness.settle();
    desk.harness.finishAnimations();
    QQuickItem* list = desk.harness.find(QStringLiteral("sale-lines"));
    QVERIFY(list);
    QVERIFY(list->property("atYEnd").toBool());
    const qreal settled = list->property("contentY").toReal();
    QVERIFY(settled > 0);
    // The list must never fly back towards its first line on the way.
    const LowestScroll lowest(list);
    auto inView = [&](const QString& id) {
      QQuickItem* name = desk.harness.find("line-name-" + id);
      if (!name || !name->isVisible()) return false;
      const QRectF box = name->mapRectToItem(list, name->boundingRect());
      return box.top() >= 0 && box.bottom() <= list->height();
    };

    // A scanned line joins the end and is in view at once.
    desk.scan(kCola);
    QTRY_COMPARE(desk.controller->lineCount(), 26);
    desk.harness.settle();
    const QString cola = desk.basket->basket()->liveLines().back()->id;
    QVERIFY(inView(cola));
    QVERIFY(list->property("atYEnd").toBool());
    QCOMPARE(lowest.lowest, settled);

    // One more of it changes its row where it stands: the same items, new figures.
    const QPointer<QQuickItem> colaName = desk.harness.find("line-name-" + cola);
    const QPointer<QQuickItem> firstName =
        desk.harness.find("line-name-" + desk.basket->basket()->liveLines().at(20)->id);
    QVERIFY(colaName && firstName);
    desk.controller->stepLine(cola, 1);
    desk.harness.settle();
    QCOMPARE(desk.text("line-total-" + cola), QStringLiteral("£2.90"));
    QCOMPARE(desk.text("line-detail-" + cola), QStringLiteral("£1.45 each"));
    QCOMPARE(desk.harness.find("line-name-" + cola), colaName.data());
    QVERIFY(firstName);
    // Grown by its detail line, it is still in view at the end.
    QVERIFY(inView(cola));
    QCOMPARE(lowest.lowest, settled);

    // A voided line leaves the list; the rest stay where they are.
    const BasketLinePtr gone = desk.basket->basket()->liveLines().at(22);
    awaitTask(desk.basket->voidProduct(gone->product.id, QStringLiteral("ann")));
    desk.harness.settle();
    QCOMPARE(desk.controller->lineCount(), 25);
    // The view lays out the removal on its next frame.
    QTRY_VERIFY(!desk.shows("line-name-" + gone->id));
    QCOMPARE(desk.harness.find("line-name-" + cola), colaName.data());
    QTRY_VERIFY(inView(cola));
    QCOMPARE(list->property("count").toInt(), 25);
    QStringList listed;
    for (const SaleLineRow& row : desk.controller->lines()->rows()) listed << row.id;
    QStringList live;
    for (const BasketLinePtr& line : desk.basket->basket()->liveLines()) live << line->id;
    QCOMPARE(listed, live);
    QVERIFY2(lowest.lowest > settled - 100, qPrintable(QString::number(lowest.lowest)));
  }

  void theArrowKeysMoveTheSelectionWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<int>>("moves");
    // Up, Down, then Down held so the keyboard repeats it.
    QTest::newRow("the product box has the focus") << QStringLiteral("box") << QList<int>{-1, 1, 1};
    QTest::newRow("nothing has the focus") << QStringLiteral("nothing") << QList<int>{-1, 1, 1};
    QTest::newRow("another box on the screen has it") << QStringLiteral("customer") << QList<int>{-1, 1, 1};
    QTest::newRow("a dialog over the screen has it") << QStringLiteral("dialog") << QList<int>{};
    QTest::newRow("paying") << QStringLiteral("paying") << QList<int>{};
    QTest::newRow("a sale left open by someone else") << QStringLiteral("left open") << QList<int>{};
  }
  void theArrowKeysMoveTheSelectionWhereverTheFocusIs() {
    QFETCH(QString, state);
    QFETCH(QList<int>, moves);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    QQuickItem* content = desk.harness.window()->contentItem();
    QQmlComponent other(&desk.harness.engine());
    other.setData("import QtQuick\nRectangle { width: 300; height: 40; TextInput { anchors.fill: parent } }", {});
    QScopedPointer<QQuickItem> box(qobject_cast<QQuickItem*>(other.create()));
    QVERIFY2(box, qPrintable(other.errorString()));
    if (state == u"nothing") {
      content->forceActiveFocus();
    } else if (state == u"customer") {
      // A text box of the screen's own, such as the customer box.
      box->setParentItem(desk.harness.find(QStringLiteral("sale-placed-items")));
      box->childItems().first()->forceActiveFocus();
    } else if (state == u"dialog") {
      // Dialogs are placed over the whole window, after the screen.
      box->setParentItem(content);
      box->childItems().first()->forceActiveFocus();
    } else if (state == u"paying") {
      desk.controller->setPaying(true);
    } else if (state == u"left open") {
      desk.container->read(leftOpenProvider)->set(LeftOpenSale{});
    }
    desk.harness.settle();

    QSignalSpy moved(desk.controller, &SaleScreenController::moveLineWanted);
    desk.harness.key(Qt::Key_Up);
    desk.harness.key(Qt::Key_Down);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(desk.harness.window(), &held);
    QList<int> steps;
    for (const QList<QVariant>& call : moved) steps << call.first().toInt();
    QCOMPARE(steps, moves);
    // The keys never type into the product box.
    QCOMPARE(desk.controller->searchText(), QString());
  }

  void aThirtyLineSale() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    const Product milk = desk.store->products.value(QStringLiteral("p4"));
    for (int n = 1; n <= 30; ++n) {
      Product product = milk;
      product.id = QStringLiteral("extra-%1").arg(n);
      product.name = n % 3 == 0 ? QStringLiteral("Extra mature farmhouse cheddar with caramelised onion %1").arg(n)
                                : QStringLiteral("Item %1").arg(n);
      product.size = std::nullopt;
      product.barcode = std::nullopt;
      product.pricePence = 100 + n;
      QCOMPARE(desk.basket->add(product), AddOutcome::added);
      if (n % 4 == 0) desk.basket->setPendingQuantity(3);
      // Two bags of crisps on their 2 for £1.50 offer, mid-sale.
      if (n == 15) {
        QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p10"))), AddOutcome::added);
        QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p10"))), AddOutcome::added);
      }
    }
    desk.harness.settle();
    desk.harness.finishAnimations();
    QCOMPARE(desk.controller->lineCount(), 31);
    QVERIFY(!desk.controller->savings().isEmpty());
    QCOMPARE(desk.amount("basket-total"), formatPence(desk.basket->basket()->totalPence()));
    desk.harness.saveScreen(QStringLiteral("sale-screen-30-lines"));
  }
};

QTEST_MAIN(TestSaleScreen)
#include "tst_sale_screen.moc"
