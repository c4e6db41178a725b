// The standard look's pieces of the sale screen drawn offscreen over the demo
// shop: a demo layout placed item by item, the product grids paging and
// selling, quick keys, the pay keys and payment details taking cash, the
// status box following the status lights, and a line changed through the
// quantity and price dialog. Each case saves a picture for review.
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "app/quick_keys/quick_key_items.h"
#include "core/demo/mock_store.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/status_lights.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/paged_products.h"
#include "features/sale_screen/presentation/items/pay_keys_panel.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "features/sale_screen/presentation/items/sale_layout_model.h"
#include "features/sale_screen/presentation/items/till_profile.h"
#include "features/sale_screen/presentation/items/till_status.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "keelson/format/money.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/theme/pos_color.h"
#include "support/fake_clock.h"
#include "support/fake_payment_services.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// The demo shop's catalogue and an open sale over it, with payment and the
// practice devices behind the status lights.
struct DemoTill {
  // Members are built in the order they are declared and destroyed in reverse, and many of those
  // below are made from earlier ones, so keep this order. The clock comes first and so outlives
  // the rest.
  FakeClock clock;
  // The catalogue and the sales both work over this one shop, so a test can add a product here or
  // read a finished sale straight from it.
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<MockCatalogueRepository> catalogue = std::make_shared<MockCatalogueRepository>(shop);
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(shop);
  FakeOpenSaleContext context;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  // Built from the context, repositories, cash lines and holder above, so it has to come after
  // them.
  BasketNotifier notifier{context, {sales, catalogue, nullptr}, cashLines, leftOpen};
  // The pending cards are kept in this store. The hardware settings further down get a separate
  // one, so the two do not share entries.
  std::shared_ptr<MemoryLocalStore> device = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(device);
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  FakePaymentServices seams{notifier};
  // Payment works on the same notifier, pending cards, sales and log as the rest of the till, so a
  // sale paid here empties the basket the tests look at.
  PaymentController payment{seams.paymentServices(
      notifier, cards,
      std::make_shared<AbandonedCards>(AbandonedCards::Services{.store = cards, .sales = sales, .log = log}), sales,
      log)};
  // Only the printer, drawer and terminal are switched to practice drivers. The scanner keeps its
  // default, and the status test expects it to show as inactive.
  std::shared_ptr<HardwareConfigNotifier> config = std::make_shared<HardwareConfigNotifier>(
      HardwareConfig::defaults().copyWith(
          {.printer = PrinterDriver::practice, .drawer = DrawerDriver::practice, .terminal = TerminalDriver::practice}),
      std::make_shared<MemoryLocalStore>(), log);
  // Shared with the devices, so a fault that a test sets here reaches them without rebuilding the
  // till.
  std::shared_ptr<PracticeFaults> faults = std::make_shared<PracticeFaults>();
  std::shared_ptr<TillDevices> devices = std::make_shared<TillDevices>(config, log, faults, TillDevices::Services{});
  StatusLights lights{devices, std::make_shared<PrinterStatusWatch>(devices)};

  // One fake serves both the product pages and the line editors that the tests create.
  ScreenServicesFake steps;
  ProductPages pages{catalogue, steps};
  PayKeysFacts payFacts;
  // Takes plain pointers to the payment and the notifier. Both are declared earlier, so they are
  // still alive when the panel is destroyed.
  PayKeysPanel payKeys{PayKeysPanel::Inputs{&payment, &notifier}, payFacts};
  TillStatus status{&lights};
  SaleLayoutModel layout;

  DemoTill() {
    // The shift id is read when it is asked for, not when the till is built. The function holds
    // this till's address, so a DemoTill must not be copied or moved.
    seams.shift = [this] { return context.shiftId; };
    // Gives the basket the shop's offers, which the multibuy test needs for its saving.
    context.promotionList = shop->promotions;
    pages.setDepartments(shop->departments.values());
  }

  // Both models must hold the same template: one decides what the pages contain, the other where
  // each item stands.
  void use(const PosTemplate& chosen) {
    pages.setLayout(chosen);
    layout.setLayout(chosen);
  }

  // The demo layout's quick keys as the session works them out.
  void feedQuickKeys(const PosTemplate& chosen) {
    QuickKeyState state;
    state.departments = shop->departments.values();
    state.settings = TillSettings{};
    // An id the shop does not hold gives an empty result, so a quick key may name an unknown
    // product without a made-up one being returned for it.
    state.product = [this](const QString& id) -> std::optional<Product> {
      if (!shop->products.contains(id)) return std::nullopt;
      return shop->products.value(id);
    };
    QList<QList<QuickKeyTile>> pagesOfKeys;
    for (const QuickKeyPage& page : chosen.quickKeyPages) {
      QList<QuickKeyTile> keys;
      for (const QuickKeyItem& item : quickKeyItems(page, state))
        keys << QuickKeyTile{item.key, item.product, item.department};
      // A page is added even when it has no keys, so the position of each page still matches the
      // template.
      pagesOfKeys << keys;
    }
    pages.setQuickKeyPages(pagesOfKeys);
  }

  // Waits for the catalogue's answer and unwraps it at once, so the id must be one the demo shop
  // has.
  Product product(const QString& id) { return awaitTask(catalogue->productById(id)).value(); }
};

// The four property names must match the keys in viewInputs. The 1440 by 900 size must match the
// limits in insideWindow.
QByteArray layoutView() {
  return "import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
         "Rectangle { width: 1440; height: 900; color: PosColor.canvas\n"
         "  property var layout; property var pages; property var payKeys; property var status\n"
         "  SaleLayoutView { anchors.fill: parent; layout: parent.layout; pages: parent.pages;\n"
         "    payKeys: parent.payKeys; status: parent.status } }\n";
}

// Hands over pointers to the till's own members, so the till has to outlive the view. The tests
// declare the till before the harness, which makes the harness go first.
QVariantMap viewInputs(DemoTill& till) {
  return {{"layout", QVariant::fromValue(&till.layout)},
          {"pages", QVariant::fromValue(&till.pages)},
          {"payKeys", QVariant::fromValue(&till.payKeys)},
          {"status", QVariant::fromValue(&till.status)}};
}

// A missing item gives a text that no check expects, so a failed lookup shows up as a clear
// mismatch rather than a crash.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The first visible item under `root` for which `match` holds.
QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
  // Children are searched depth first and in order, and a parent that matches wins over anything
  // inside it. Visibility in Qt Quick takes in the parents, so an item inside a hidden one does
  // not match either.
  if (!root) return nullptr;
  if (root->isVisible() && match(root)) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findItem(child, match)) return found;
  }
  return nullptr;
}

// The text alone could also match an item that is not a key, so the item must have an action
// property too. Gives null when no visible key fits.
QQuickItem* padKey(QmlHarness& harness, const QString& text) {
  return findItem(harness.window()->contentItem(), [&](QQuickItem* item) {
    return item->property("keyText").toString() == text && item->property("action").isValid();
  });
}

// Whether `item` lies wholly inside the window.
bool insideWindow(QQuickItem* item) {
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  // Half a pixel is allowed on each side, so fractional positions from scaling or centring do not
  // fail the check.
  return box.left() >= -0.5 && box.top() >= -0.5 && box.right() <= 1440.5 && box.bottom() <= 900.5;
}

// Uses the default items and no quick key pages, for tests about departments and products.
PosTemplate departmentPages() {
  PosTemplate layout;
  layout.id = QStringLiteral("pages");
  layout.items = defaultItems();
  return layout;
}

}  // namespace

// A typical case builds a till, loads QML over it, lets it settle, then finds items by object name
// and clicks them. The models, the basket or a signal spy then show what the click did. Object
// names are therefore part of what these tests rely on: renaming one in QML breaks the lookup
// here.
class TestSaleItemsUi : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each case and each data row, because the price texts compared below depend on the
  // currency in force.
  void init() { resetCurrencyForTests(); }

  // Makes one row for each built-in layout with the standard look, so a new layout of that look is
  // tested without a change here.
  void everyItemOfADemoLayoutHasItsPlace_data() {
    QTest::addColumn<QString>("id");
    for (const PosTemplate& layout : builtInTemplates()) {
      if (layout.look == LayoutLook::standard) QTest::newRow(qPrintable(layout.id)) << layout.id;
    }
  }
  void everyItemOfADemoLayoutHasItsPlace() {
    QFETCH(QString, id);
    DemoTill till;
    // The lookup is used without a check, which holds because the ids come from the same built-in
    // list.
    const PosTemplate chosen = *builtInById(id);
    till.use(chosen);
    till.feedQuickKeys(chosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    // Time is moved by hand, so work due within 100 ms gets its turn before the window settles and
    // is checked.
    till.clock.advance(100ms);
    harness.settle();
    for (const PlacedItem& placed : till.layout.placed()) {
      // A placed item without a name of its own is looked up by its id with "item-" in front.
      const QString name = placed.name.isEmpty() ? "item-" + placed.item.id : placed.name;
      QQuickItem* cell = harness.find(name);
      QVERIFY2(cell, qPrintable(name));
      // The position is measured within the cell's parent, as is the placed rectangle, while
      // insideWindow works in window coordinates. Both are checked, since a cell can match its
      // rectangle and still run off the window.
      QCOMPARE(cell->position(), placed.rect.topLeft());
      QVERIFY2(insideWindow(cell), qPrintable(name));
      QQuickItem* slot = harness.find("slot-" + placed.item.id);
      QVERIFY(slot);
      // The slot must have chosen the same kind of control as the model did for this item.
      QCOMPARE(slot->property("kind").toString(), toText(placed.control));
    }
    // Items other parts of the screen draw are left as empty named slots.
    QVERIFY(!harness.find("slot-sale")->property("item").value<QQuickItem*>());
    // The layout's id is part of the picture's name, so the rows do not overwrite one another.
    harness.saveScreen("sale-items-layout-" + id);
  }

  void gridsShowAPageAndSellFromIt() {
    DemoTill till;
    till.use(departmentPages());
    // Starts listening before the first click, so the count of one further down covers the whole
    // test.
    QSignalSpy chosen(&till.pages, &ProductPages::productChosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    till.clock.advance(100ms);
    harness.settle();

    // Favourites first, picked.
    QQuickItem* favourites = harness.find("page-__favourites__");
    QVERIFY(favourites);
    // The picked page is recognised by its ink fill, so this shows that favourites are chosen at
    // the start without a click.
    QCOMPARE(favourites->property("color").value<QColor>(), PosColor::ink.color());
    harness.saveScreen("sale-items-grid-favourites");

    harness.click("page-confectionery");
    till.clock.advance(100ms);
    harness.settle();
    QCOMPARE(till.pages.pageId(), "confectionery");
    QQuickItem* crisps = harness.find("product-p10");
    QVERIFY(crisps);
    // The expected text is formatted from the catalogue's own price, so a new demo price does not
    // break this check.
    QCOMPARE(textOf(harness.find("product-price-p10")), formatPence(till.product("p10").pricePence.value()));
    harness.saveScreen("sale-items-grid-department");

    harness.click(crisps);
    QCOMPARE(chosen.count(), 1);
    // The signal's first value is the product's id, and it must be the one on the tile that was
    // clicked.
    QCOMPARE(chosen[0][0].toString(), "p10");

    // A search text that matches no demo product, so the grid has to give way to its empty
    // message.
    till.pages.setQuery("xyzzy");
    till.clock.advance(100ms);
    harness.settle();
    QQuickItem* empty = harness.find("product-grid-empty-products");
    // The empty message may exist while hidden, so being found is not enough.
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->property("title").toString(), "No match for “xyzzy”");
    harness.saveScreen("sale-items-grid-no-match");
  }

  void pageKeysScrollInARowOrStackInTheListLook_data() {
    QTest::addColumn<bool>("listLook");
    QTest::addColumn<QString>("shown");
    // Ten keys sharing 1,020 px get 102 px each, under the 160 px mark, so the default look is
    // expected to use its row form. The list look is expected to use the grid instead.
    QTest::newRow("buttons") << false << "page-buttons-row";
    QTest::newRow("list") << true << "page-buttons-grid";
  }
  void pageKeysScrollInARowOrStackInTheListLook() {
    QFETCH(bool, listLook);
    QFETCH(QString, shown);
    DemoTill till;
    PosTemplate chosen = departmentPages();
    // The other row keeps the template's default look, so this setting is the only difference
    // between the two.
    if (listLook) chosen.pageButtonLook = TileLook::list;
    till.use(chosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    // Ten keys in a strip 1,020 px wide would each be narrower than 160 px.
    QVERIFY(harness.find(shown)->isVisible());
    QVERIFY(harness.find("page-__favourites__"));
  }

  void quickKeysSellProductsAndDepartments() {
    DemoTill till;
    // This layout must keep at least one department among its quick keys, or the search below
    // finds nothing to click.
    const PosTemplate chosen = *builtInById("service-counter");
    till.use(chosen);
    till.feedQuickKeys(chosen);
    QSignalSpy departments(&till.pages, &ProductPages::departmentChosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    // Takes the first visible department key by the start of its name, so the test does not depend
    // on which departments the layout offers.
    QQuickItem* key = findItem(harness.window()->contentItem(),
                               [](QQuickItem* item) { return item->objectName().startsWith("quick-department-"); });
    QVERIFY(key);
    harness.click(key);
    QCOMPARE(departments.count(), 1);
    // The signal carries the department's id. Joined to the prefix, it must give back the name of
    // the key that was clicked.
    QCOMPARE("quick-department-" + departments[0][0].toString(), key->objectName());
    harness.saveScreen("sale-items-quick-keys");
  }

  void payKeysTakeCashThroughThePaymentController() {
    DemoTill till;
    PosTemplate chosen;
    chosen.id = QStringLiteral("pay");
    // The items fill a block 48 wide and 35 high with no overlap. The sale takes the left 20
    // columns. To its right, payment and keypad take 14 + 14 columns, the tender keys and notes
    // take 10 + 10 + 8, and the two notes stack 4 + 3 rows to match the tender keys' 7.
    chosen.items = {
        LayoutItem{.id = "payment", .kind = ItemKind::payment, .x = 20, .y = 0, .w = 14, .h = 22},
        LayoutItem{.id = "keypad", .kind = ItemKind::keypad, .x = 34, .y = 0, .w = 14, .h = 22},
        LayoutItem{
            .id = "cash", .kind = ItemKind::tender, .x = 20, .y = 22, .w = 10, .h = 7, .tender = TenderKind::cash},
        LayoutItem{
            .id = "card", .kind = ItemKind::tender, .x = 30, .y = 22, .w = 10, .h = 7, .tender = TenderKind::card},
        LayoutItem{
            .id = "note-1000", .kind = ItemKind::cashNote, .x = 40, .y = 22, .w = 8, .h = 4, .amountPence = 1000},
        LayoutItem{.id = "note-500", .kind = ItemKind::cashNote, .x = 40, .y = 26, .w = 8, .h = 3, .amountPence = 500},
        LayoutItem{.id = "clock", .kind = ItemKind::clock, .x = 20, .y = 29, .w = 28, .h = 6},
        LayoutItem{.id = "sale", .kind = ItemKind::sale, .x = 0, .y = 0, .w = 20, .h = 35},
    };
    till.use(chosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();

    // Nothing to pay yet: every key is faded.
    QCOMPARE(textOf(harness.find("payment-left")), "£0.00");
    QCOMPARE(textOf(harness.find("payment-handed")), "Exact");
    // Opacity is set on the item loaded into the slot, not on the slot itself, so this steps
    // through to it. The id must be one placed above, since the slot is used without a check.
    auto keyIn = [&](const QString& id) { return harness.find("slot-" + id)->property("item").value<QQuickItem*>(); };
    QCOMPARE(keyIn("cash")->opacity(), 0.45);
    QCOMPARE(keyIn("note-500")->opacity(), 0.45);
    harness.saveScreen("sale-items-pay-empty");

    // Checking the outcome makes a refused product fail here instead of as an odd total later.
    QCOMPARE(till.notifier.add(till.product("p10")), AddOutcome::added);
    QCOMPARE(till.notifier.add(till.product("p8")), AddOutcome::added);
    harness.settle();
    // The total is read from the basket, so prices and offers may change. It has to stay below 500
    // pence, though, for the £5 note to cover it and leave change.
    const std::int64_t total = till.notifier.basket()->totalPence();
    QCOMPARE(textOf(harness.find("payment-left")), formatPence(total));
    QCOMPARE(textOf(harness.find("pay-key-text-cash")), "Cash");
    QCOMPARE(keyIn("cash")->opacity(), 1.0);

    harness.click("key-note-1000");
    // A digit typed after a note joins on to its pennies: 1000 becomes 10005, which reads 100.05.
    harness.click(padKey(harness, "5"));
    QCOMPARE(till.payment.state().tendered, "100.05");
    // Clears the 100.05, so the amounts checked next come from the £5 note alone.
    harness.click("pay-keypad-clear");
    harness.click("key-note-500");
    QCOMPARE(textOf(harness.find("payment-handed")), "£5.00");
    QCOMPARE(textOf(harness.find("pay-key-text-cash")), "Cash £5.00");
    // The change is the 500 pence handed over less the basket's total.
    QCOMPARE(textOf(harness.find("payment-change")), formatPence(500 - total));
    harness.saveScreen("sale-items-pay-keyed");

    harness.click("key-cash");
    // The sale is stored some time after the click, so this keeps the event loop running until it
    // appears. The record may only be read once the count is one.
    QTRY_COMPARE(till.shop->sales.size(), 1);
    const SaleRecord& sale = till.shop->sales.first();
    QCOMPARE(sale.totalPence, total);
    // A paid sale must also leave the basket empty, ready for the next customer.
    QVERIFY(till.notifier.empty());
  }

  void theStatusBoxFollowsTheStatusLights() {
    DemoTill till;
    QSignalSpy cloudTaps(&till.status, &TillStatus::cloudTapped);
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; property var status\n"
                          "  TillStatusBox { x: 40; y: 40; status: parent.status } }\n",
                          {{"status", QVariant::fromValue(&till.status)}}),
             qPrintable(harness.errors()));
    // Finds the icon by device, then the visible badge inside it, whose name tells the state. An
    // icon that is found is expected to show a badge. A missing icon gives the marker text, so the
    // comparison reports it.
    auto badgeOf = [&](const QString& device) {
      QQuickItem* icon = harness.find("status-" + device);
      return icon ? findItem(icon, [](QQuickItem* item) { return item->objectName().startsWith("badge-"); })
                        ->objectName()
                  : QStringLiteral("<missing>");
    };
    QVERIFY(harness.find("till-status"));
    QCOMPARE(badgeOf("till"), "badge-active");
    QCOMPARE(badgeOf("card"), "badge-active");
    QCOMPARE(badgeOf("scanner"), "badge-inactive");
    // The customer display has no icon until setDisplay is called further down.
    QVERIFY(!harness.find("status-display"));
    harness.saveScreen("sale-items-status-working");

    till.faults->set(DeviceKind::terminal, PracticeFault::offline);
    // The drawer is open until 100 s from now and the clock then moves 60 s, so it still counts as
    // open when the badges are read. Take the end time before moving the clock.
    till.faults->drawerOpenUntil = till.clock.pcNow() + 100s;
    // Moving time on is what lets the lights notice the faults, since setting them does not by
    // itself redraw the box.
    till.clock.advance(60s);
    harness.settle();
    QCOMPARE(badgeOf("card"), "badge-problem");
    QCOMPARE(badgeOf("till"), "badge-problem");
    // A problem badge alone does not say what is wrong, so the tooltip has to name the cause.
    QCOMPARE(harness.find("status-till")->property("look").toMap().value("tooltip").toString(), "Drawer open");

    till.status.setDisplay(true, DeviceLight{Light::active});
    // The cloud icon turns inactive but must still answer a tap, which the click below checks.
    till.status.setCloud(false, false);
    harness.settle();
    QCOMPARE(badgeOf("display"), "badge-active");
    QCOMPARE(badgeOf("cloud"), "badge-inactive");
    harness.click("status-cloud");
    QCOMPARE(cloudTaps.count(), 1);
    harness.saveScreen("sale-items-status-problems");
  }

  void aQuantityChangeGoesThroughTheDialogAsOneBasketChange() {
    DemoTill till;
    QCOMPARE(till.notifier.add(till.product("p10")), AddOutcome::added);
    const QString lineId = till.notifier.basket()->lines.back()->id;
    LineEditingFake editing;
    editing.approver = QStringLiteral("ann");
    LineEditor editor(LineEditor::Services{&till.notifier, till.catalogue}, editing, till.steps);
    // The signal is sent during showQuantityDialog, so the spy must exist before that call. The
    // count is then checked without waiting.
    QSignalSpy opened(&editor, &LineEditor::quantityDialogOpened);
    editor.showQuantityDialog(lineId);
    QCOMPARE(opened.count(), 1);
    // The signal hands over the controller that the dialog works on. The editor is declared before
    // the harness, so it is still there while the window is taken down.
    auto* dialog = opened[0][0].value<QuantityDialogController*>();

    QmlHarness harness;
    // The dialog opens itself once it is built, so no further call is needed before looking inside
    // it.
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var dialog\n"
                          "  QuantityDialog { controller: parent.dialog; Component.onCompleted: open() } }\n",
                          {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(textOf(harness.find("line-title")), till.product("p10").displayName());
    QCOMPARE(textOf(harness.find("line-qty-field")), "1");
    // The crisps are two for £1.50: a second bag shows the offer.
    harness.click("line-qty-plus");
    // Two presses take the quantity from 1 to 3, and the price label has to follow with "Total for
    // 3".
    harness.click("line-qty-plus");
    QCOMPARE(textOf(harness.find("line-qty-field")), "3");
    QCOMPARE(textOf(harness.find("line-price-label")), "Total for 3");
    QVERIFY(harness.find("line-offer-bar")->isVisible());
    QVERIFY(insideWindow(harness.find("line-dialog")));
    harness.saveScreen("sale-items-quantity-dialog");

    // Listening starts here, after the product was added, so only what Apply does to the basket is
    // counted.
    QSignalSpy changes(&till.notifier, &BasketNotifier::changed);
    harness.click("apply-line");
    // The change arrives after the click, so the quantity is waited for. The count of one then
    // shows that the move from 1 to 3 reached the basket as a single change, not one for each
    // press.
    QTRY_COMPARE(till.notifier.basket()->lineById(lineId)->quantity, 3);
    QCOMPARE(changes.count(), 1);
  }

  void aMultibuyLineCarriesItsBadgeAndSaving() {
    DemoTill till;
    QCOMPARE(till.notifier.add(till.product("p10")), AddOutcome::added);
    const QString lineId = till.notifier.basket()->lines.back()->id;
    // The line is fetched after this wait, so it is the one with two units and the offer worked
    // out.
    awaitTask(till.notifier.setQuantity(lineId, 2));
    const BasketLinePtr line = till.notifier.basket()->lineById(lineId);
    // The offer must be present before its saving is read on the next line.
    QVERIFY(line->promotion);
    // Two bags at 90 pence are 180, and the offer price is 150, so the saving is 30 pence.
    QCOMPARE(line->promotion->savingPence, 2 * till.product("p10").pricePence.value() - 150);

    LineEditingFake editing;
    LineEditor editor(LineEditor::Services{.basket = &till.notifier, .catalogue = till.catalogue}, editing, till.steps);
    QSignalSpy opened(&editor, &LineEditor::quantityDialogOpened);
    editor.showQuantityDialog(lineId);
    // The badge and offer are already set when the dialog is asked for, so the controller can be
    // checked before any window is loaded.
    auto* dialog = opened[0][0].value<QuantityDialogController*>();
    QVERIFY(dialog->hasBadge());
    QCOMPARE(dialog->badge().label, "PROMO");

    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var dialog\n"
                          "  QuantityDialog { controller: parent.dialog; Component.onCompleted: open() } }\n",
                          {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    harness.settle();
    QVERIFY(harness.find("line-offer-tag")->isVisible());
    QVERIFY(harness.find("line-offer-bar")->isVisible());
    // With two units the offer is complete, so the bar shows its finished wording and not just its
    // presence.
    QCOMPARE(harness.find("line-offer-bar")->property("done").toString(), "Offer added");
    harness.saveScreen("sale-items-multibuy-badge");
    harness.click("line-close");
  }

  void theProfileShowsWhoIsSignedInAndLocksTheTill() {
    TillProfile profile;
    StaffMember owner;
    owner.id = QStringLiteral("s1");
    owner.name = QStringLiteral("Priya Shah");
    owner.role = StaffRole::owner;
    profile.setPerson(owner);
    // Starts offline, which has to show both as a dot on the icon and as the sentence in the
    // dialog.
    profile.setLink(false, 2, true);
    QSignalSpy locks(&profile, &TillProfile::lockAsked);
    QSignalSpy switches(&profile, &TillProfile::linkSwitchAsked);
    QmlHarness harness;
    // The icon and the dialog share one profile, so a single setLink call must change both. The
    // held dot is switched on in the QML itself and does not depend on the profile.
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var profile\n"
                          "  function openProfile() { dialog.open() }\n"
                          "  Row { x: 40; y: 40; spacing: 24\n"
                          "    TillProfileIcon { profile: parent.parent.profile }\n"
                          "    HeldDot { objectName: 'recall'; held: true; PosIcon { name: 'restore' } } }\n"
                          "  ProfileDialog { id: dialog; controller: parent.profile } }\n",
                          {{"profile", QVariant::fromValue(&profile)}}),
             qPrintable(harness.errors()));
    // This dialog does not open by itself, so the test calls the root's function and then lets it
    // settle.
    QMetaObject::invokeMethod(harness.root(), "openProfile");
    harness.settle();
    QVERIFY(harness.find("bar-profile-dot")->isVisible());
    QVERIFY(harness.find("bar-held-dot")->isVisible());
    QCOMPARE(textOf(harness.find("profile-connection-text")),
             "Offline. Your sales are safe on this till and will send when you’re back online.");
    harness.saveScreen("sale-items-profile");
    harness.click("profile-connection");
    // Clicking the connection line only sends a request. The profile's link changes when the test
    // calls setLink below.
    QCOMPARE(switches.count(), 1);

    // The dialog stays open, so this also checks that its text follows a change while it is on
    // screen.
    profile.setLink(true, 0, false);
    harness.settle();
    QVERIFY(!harness.find("bar-profile-dot")->isVisible());
    QCOMPARE(textOf(harness.find("profile-connection-text")), "Online. Everything is sent.");
    harness.click("profile-lock");
    // Locking is a request as well: the test sees one signal and needs no real lock behind it.
    QCOMPARE(locks.count(), 1);
  }

  void aLooseWeighedLineCanOnlyBeVoided() {
    DemoTill till;
    Product apples = till.product("p10");
    // The copy needs its own id, or adding it to the shop would replace the crisps it was made
    // from.
    apples.id = QStringLiteral("loose");
    apples.saleUnit = SaleUnit::kg;
    // The line editor works from the catalogue, so the product must be in the shop as well as on
    // the basket line.
    till.shop->products.insert(apples.id, apples);
    BasketNotifier::AddOptions weighed;
    // 750 thousandths is 0.750 kg of the product, with no scanned label or pack.
    weighed.quantityMilli = 750;
    QCOMPARE(till.notifier.add(apples, weighed), AddOutcome::added);
    const QString lineId = till.notifier.basket()->lines.back()->id;
    LineEditingFake editing;
    LineEditor editor(LineEditor::Services{.basket = &till.notifier, .catalogue = till.catalogue}, editing, till.steps);
    QSignalSpy opened(&editor, &LineEditor::quantityDialogOpened);
    // Goes through the general editing call, which must itself pick the quantity dialog for this
    // line.
    editor.editLine(lineId);
    QCOMPARE(opened.count(), 1);
    auto* dialog = opened[0][0].value<QuantityDialogController*>();
    QVERIFY(dialog->weighedOnly());

    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var dialog\n"
                          "  QuantityDialog { controller: parent.dialog; Component.onCompleted: open() } }\n",
                          {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    harness.settle();
    // The quantity field must be absent altogether, as a loose weight has no count to step.
    QVERIFY(!harness.find("line-qty-field"));
    QVERIFY(insideWindow(harness.find("line-dialog")));
    harness.saveScreen("sale-items-weighed-line");
    harness.click("line-void-line");
    // Waits until no live line is left, because the void is carried out after the click. It checks
    // live lines, not every line the basket may hold.
    QTRY_VERIFY(till.notifier.basket()->liveLines().empty());
  }

  void theLineListLooksAheadWhileSteppingDown() {
    QmlHarness harness;
    // A row that has not been built gives null and so counts as not shown. A built row must lie
    // wholly inside the list's visible part, with half a pixel allowed at each edge. The list is
    // 500 px high and the rows 50, and there are 30 of them, so most begin out of view.
    QVERIFY2(harness.load(
                 "import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                 "Rectangle { width: 1440; height: 900\n"
                 "  property var ids: Array.from({length: 30}, (_, i) => 'line-' + i)\n"
                 "  function select(i) { list.showLine(ids[i], ids) }\n"
                 "  function shown(i) { const row = list.itemAtIndex(i); return row !== null\n"
                 "    && row.y >= list.contentY - 0.5 && row.y + row.height <= list.contentY + list.height + 0.5 }\n"
                 "  DraggableLines { id: list; width: 400; height: 500; model: parent.ids\n"
                 "    delegate: Rectangle { required property string modelData; width: 392; height: 50;\n"
                 "      border.color: 'grey'; Text { anchors.centerIn: parent; text: parent.modelData } } } }\n"),
             qPrintable(harness.errors()));
    harness.settle();
    auto shown = [&](int index) {
      QVariant result;
      // QML functions without declared types take and return QVariant, so the index and the answer
      // must be passed that way for the call to be found.
      QMetaObject::invokeMethod(harness.root(), "shown", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
      return result.toBool();
    };
    auto select = [&](int index) {
      QMetaObject::invokeMethod(harness.root(), "select", Q_ARG(QVariant, index));
      harness.settle();
      // The list may still be scrolling after it settles, so animations are run to their end
      // before positions are read.
      harness.finishAnimations();
    };
    // Ten rows fit: stepping from 6 to 7 brings the five lines after it into view.
    select(6);
    // This has to follow the selection of 6, because the look-ahead depends on moving down one
    // line. The last line it should reveal is 7 + 5 = 12.
    select(7);
    QVERIFY(shown(12));
    // A jump back shows just the chosen line.
    select(2);
    QVERIFY(shown(2));
    QVERIFY(!shown(12));
    // Far down the list the row is not built yet: the list jumps near it first.
    select(28);
    QVERIFY(shown(28));
    // Thirty rows do not fit in the space for ten, so the scroll bar is needed.
    QVERIFY(harness.find("lines-scrollbar")->isVisible());
    harness.saveScreen("sale-items-line-list");
  }

  // A till stands idle most of the day, and a running animation has the
  // window drawn at every frame: grids and lists at rest run none, hidden
  // spinners included.
  void gridsAndListsAtRestRunNoAnimation() {
    DemoTill till;
    till.use(departmentPages());
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    till.clock.advance(100ms);
    harness.settle();
    // Runs finite animations to their end first, so what is left is something that would go on by
    // itself. The checks inside return from this function only: a failure is recorded, but the
    // rest of the test still runs.
    auto atRest = [&harness](const char* shown) {
      harness.finishAnimations();
      const QStringList running = harness.runningAnimations();
      QVERIFY2(running.isEmpty(), qPrintable(QString(shown) + ": " + running.join("; ")));
      QVERIFY2(!QmlHarness::animating(), shown);
    };
    // Makes sure the page keys are really drawn, since an empty window would be at rest too.
    QVERIFY(harness.find("page-__favourites__"));
    atRest("favourites");
    harness.click("page-confectionery");
    till.clock.advance(100ms);
    harness.settle();
    QVERIFY(harness.find("product-p10"));
    atRest("a department");

    ProductQuery query;
    query.text = QStringLiteral("crisps");
    PagedProducts pager(till.catalogue, query);
    // The product list gets a window of its own. The atRest function is tied to the first harness,
    // so the same check is written out again for this one.
    QmlHarness list;
    QVERIFY2(list.load("import QtQuick\nimport Vantrel.SaleScreen\n"
                       "Item { width: 800; height: 600; property var pager\n"
                       "  PagedProductList { anchors.fill: parent; pager: parent.pager\n"
                       "    delegate: Text { required property var modelData; height: 72; text: modelData.name } } }\n",
                       {{"pager", QVariant::fromValue(&pager)}}),
             qPrintable(list.errors()));
    // Waits for the first load, because a spinner may rightly turn until then and only has to stop
    // afterwards.
    QTRY_VERIFY(pager.loadedOnce());
    list.finishAnimations();
    QVERIFY2(list.runningAnimations().isEmpty(), qPrintable(list.runningAnimations().join("; ")));
  }

  void aPagedListShowsItsProductsOrWhyNot() {
    DemoTill till;
    ProductQuery query;
    query.text = QStringLiteral("crisps");
    PagedProducts pager(till.catalogue, query);
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                          "Rectangle { width: 1440; height: 900; color: 'white'; property var pager\n"
                          "  PagedProductList { anchors.fill: parent; anchors.margins: 40; pager: parent.pager\n"
                          "    delegate: Text { required property var modelData; objectName: 'row-' + modelData.id;\n"
                          "      height: 72; text: modelData.name + '  ' + modelData.price }\n"
                          "    noMatch: Text { objectName: 'nothing'; text: 'No products' } } }\n",
                          {{"pager", QVariant::fromValue(&pager)}}),
             qPrintable(harness.errors()));
    harness.settle();
    // Loading finishes some time later, so wait for it and then settle again to let the rows be
    // drawn.
    QTRY_VERIFY(pager.loadedOnce());
    harness.settle();
    // The two spaces come from the delegate above, which joins the name and the price text.
    QCOMPARE(textOf(harness.find("row-p10")), till.product("p10").displayName() + "  £0.90");
    // The no-match text must not be present while there are products to list.
    QVERIFY(!harness.find("nothing"));
    harness.saveScreen("sale-items-paged-list");

    query.text = QStringLiteral("xyzzy");
    // The same pager gets the new query, so this also checks that a list already showing products
    // can change over to its no-match text.
    pager.setQuery(query);
    harness.settle();
    // The old rows may stay until the new result arrives, so the text is waited for instead of
    // checked at once.
    QTRY_VERIFY(harness.find("nothing"));
  }
};

// These tests create Qt Quick windows, so they need the full application object and not the one
// without a GUI.
QTEST_MAIN(TestSaleItemsUi)
#include "tst_sale_items_ui.moc"
