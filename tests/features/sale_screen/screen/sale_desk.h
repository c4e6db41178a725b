// The sale screen drawn offscreen over the demo shop with Ann signed in and
// a shift open, for the tests of the screen and its parts: a catalogue that
// can be slowed on the clock seam, the unknown-barcode sounds counted, and
// what the screen shows read back by objectName.
#pragma once

#include <QQuickItem>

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

// Builds a demo till around a real SaleScreenController, so a test can type a scan, move the clock
// and read back what the screen draws. SaleDesk's constructor makes the container, puts in the
// overrides its options ask for, opens the shift, signs Ann in and makes the controller last. A
// test then calls show before it scans or reads items, and can compare linesOnScreen, read partly
// from the drawn items, with linesInBasket, read from the basket alone. Tests with a screen of
// their own use inputsFor instead.
inline const QString kMilk = QStringLiteral("5012345000046");     // £1.35
inline const QString kCola = QStringLiteral("5012345000060");     // £1.45
inline const QString kEggs = QStringLiteral("5012345000053");     // £2.29
inline const QString kLager = QStringLiteral("5012345000077");    // 18+, £6.50
inline const QString kWine = QStringLiteral("5012345000183");     // 18+, £7.99
inline const QString kTobacco = QStringLiteral("5012345000152");  // £16.50
inline const QString kUnknown = QStringLiteral("5012345999991");

// The demo catalogue, every product look-up taking `delay` on the clock seam.
class SlowCatalogue final : public CatalogueRepository {
 public:
  // Shares ownership of the inner catalogue, which goes on answering for the demo shop. A pack
  // delay of zero means packSize does not wait on the clock at all.
  SlowCatalogue(std::shared_ptr<CatalogueRepository> inner, Millis delay, Millis packDelay = Millis(0))
      : _inner(std::move(inner)), _delay(delay), _packDelay(packDelay) {}

  QCoro::Task<std::optional<Product>> findByCode(QString code) override {
    // The wait comes before the inner look-up, so the answer reflects the catalogue as it stands
    // once the delay has passed, not as it was when the code was scanned.
    co_await sleepFor(_delay);
    co_return co_await _inner->findByCode(code);
  }
  // Passed straight to the inner catalogue with no wait added, so a slowed till is slow only in
  // findByCode and, if asked, packSize.
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override { return _inner->notForSaleName(code); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override { return _inner->findScaleLabel(code); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override { return _inner->findReduction(code); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString id) override { return _inner->reductionLeftMilli(id); }
  // The pack size has no time limit of its own.
  QCoro::Task<std::int64_t> packSize(QString code) override {
    // Skipped at zero so that slowing the look-ups alone does not add a second stop on the clock.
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

inline StaffMember ann() {
  StaffMember member;
  member.id = QStringLiteral("ann");
  member.name = QStringLiteral("Ann Smith");
  return member;
}

// The shift is opened by the same id that ann() carries, so the signed-in member and the shift's
// opener agree. Change both together.
inline Shift openShift() {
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
  // Public so that a test which keeps its own pointer to the sounds it passed in DeskOptions can
  // read the count.
  int unknown = 0;
};

// What a test may change about the desk. An empty option leaves the demo till's own part in place;
// sounds are replaced either way, by a CountedSounds unless the test gives another. Setting
// slowLookUps to 300 ms, for example, holds findByCode for 300 ms and leaves packSize without a
// wait.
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
  // The order of these members matters. The constructor uses pc to build demo and demo to build
  // container, and destruction runs backwards, so the harness, with the screen and the controller
  // it may own, goes before the handed-on services, the basket and the container.
  StartPc pc;
  StartBindings demo;
  std::unique_ptr<ProviderContainer> container;
  std::shared_ptr<MockStore> store;
  std::shared_ptr<BasketNotifier> basket;
  // Owned by the desk until show loads the screen, and by the harness's root item from then on.
  SaleScreenController* controller = nullptr;
  // The receipt scans and wastage keys the screen hands on, noted by name.
  ScreenServicesFake handedOn;
  QmlHarness harness;

  explicit SaleDesk(DeskOptions options = {})
      : demo(awaitTask(buildOverrides(pc.options(true)))), container(demo.makeContainer()) {
    if (options.slowLookUps || options.slowPackSizes) {
      // The demo catalogue is read before the override below takes its place, so the wrapper holds
      // the original and not itself. One wrapper serves both delays, and the one not asked for
      // becomes zero.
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
      // Only the items change; the rest of the demo layout is carried over by copyWith.
      layout = layout.copyWith({.items = items});
      container->overrideWithValue<PosTemplateRepository>(
          posTemplateRepositoryProvider,
          std::make_shared<MockPosTemplateRepository>(layout, std::make_shared<PosTemplateChannel>()));
    }
    container->overrideWithValue<TillSound>(tillSoundProvider, options.sounds);
    if (options.scanStats) container->overrideWithValue<ScanStats>(scanStatsProvider, options.scanStats);
    store = container->read(mockStoreProvider);
    // The shift and the staff member are set before the controller is made, so it starts on a till
    // that is already open and signed in.
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    basket = container->read(basketProvider);
    // A desk shows the screen in no till window; it holds nothing, so one serves every desk.
    static WindowlessSaleScreen windowless;
    // One fake stands in for both modes, so receipt scans and wastage keys end up as names in
    // handedOn.steps.
    const SaleScreenModes modes{.receipts = handedOn, .wastageKeys = handedOn};
    controller = qobject_cast<SaleScreenController*>(makeSaleScreenController(*container, nullptr, windowless, modes));
  }

  ~SaleDesk() {
    // After a successful show the controller has a parent, which deletes it with the screen;
    // deleting it here as well would free it twice. With no parent it is still the desk's, and it
    // goes here while the container and the basket are alive.
    if (!controller->parent()) delete controller;
  }

  // The services of a screen of a test's own, in no window, over the desk's
  // sale and catalogue, its dialogs answered by `services`.
  [[nodiscard]] SaleScreenInputs inputsFor(ScreenServicesFake& services) {
    // The inputs borrow the basket as a raw pointer and refer to `services` itself, so the desk
    // and the fake must both outlive the screen built on them. Declare them first.
    return services.inputs(basket.get(), container->read(catalogueRepositoryProvider));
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
    // Ownership moves only when the load worked. After a failed load the controller keeps no
    // parent and the desk's destructor deletes it.
    if (loaded) controller->setParent(harness.root());
    harness.settle();
    return loaded;
  }

  // Types the code and ends it with Return, as a scanner acting as a keyboard does. A look-up
  // slowed by SlowCatalogue then needs wait to move the clock on.
  void scan(const QString& code) {
    harness.type(code);
    harness.key(Qt::Key_Return);
  }

  // Moves the clock first and settles after, so work whose delay has just run out can finish and
  // be drawn before the test reads the screen.
  void wait(Millis span) {
    pc.clock.advance(span);
    harness.settle();
  }

  // A missing item gives a text naming it, so a failed comparison says which objectName was not
  // found instead of crashing on a null pointer.
  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  [[nodiscard]] QString amount(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item ? item->property("amount").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  // isVisible also takes the parents into account, so an item inside a hidden panel counts as not
  // shown.
  [[nodiscard]] bool shows(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item && item->isVisible();
  }

  // Each live line as the list shows it: its product, quantity and total
  // ("p4 × 1 £1.35"), or a note where its name is not the product's.
  [[nodiscard]] QStringList linesOnScreen() const {
    QStringList out;
    // The rows and their order come from the controller, the quantity from the basket, and the
    // name and total from the drawn items. Every row's id must still be in the basket, as its line
    // is used without a null check.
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
    // Uses live lines, so voided ones are left out. The total is formatted from the basket's
    // pence, so a line waiting for its price, drawn as "Enter price", does not match its text on
    // screen.
    QStringList out;
    for (const BasketLinePtr& line : basket->basket()->liveLines())
      out << line->product.id + " × " + QString::number(line->quantity) + " " + formatPence(line->totalPence());
    return out;
  }

  // Returns copies in journal order, so the list stays as it was while the till goes on writing.
  [[nodiscard]] QList<TillJournalEntry> ageChecks() const {
    QList<TillJournalEntry> out;
    for (const TillJournalEntry& entry : store->journal)
      if (entry.event == TillJournalEvent::ageCheck) out << entry;
    return out;
  }
};
