// The orvik looks of the sale screen drawn offscreen over the demo shop
// through the real layout view: every demo orvik layout placed with its
// lines, totals and status line; the counter routine (an amount keyed on the
// pad, then a department key or Cash); the pay keys' refusals and their one
// tap at a time; and wastage mode. Each case saves a picture for review.
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <qcoro/qcorosignal.h>

#include "core/demo/mock_store.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/status_lights.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_screen/presentation/classic/orvik_counter.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/items/sale_layout_model.h"
#include "features/sale_screen/presentation/items/till_status.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/fake_payment_services.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Holds a payment window open until the test lets it go.
class Gate : public QObject {
  Q_OBJECT

 signals:
  // charge() waits on this while windows are held. Qt keeps no record of an emission, so a test
  // must tap the pay key before it emits, or the wait goes on.
  void opened();
};

// The session around the counter as a test steers it: the card machine is
// on, the status line shows a fixed shop, a payment window is only counted
// (and held open while `holdWindows`), the card goes to the payment itself
// and a line's price is asked of nobody.
struct CounterSession final : CounterKeyFacts, CounterSaleFacts, CounterStatusSource, CounterSteps, CounterPayments {
  // Keeps only a reference, so the PaymentController must outlive the session; DemoTill declares
  // its payment first for that.
  explicit CounterSession(PaymentController& taking) : payment(taking) {}

  [[nodiscard]] bool cardPossible() const override { return true; }
  [[nodiscard]] std::optional<QString> voucherName() const override { return std::nullopt; }
  // Follows the field rather than a fixed answer, so a case can switch refunds off for its own
  // till.
  [[nodiscard]] bool refundsOn() const override { return refunds; }
  [[nodiscard]] QStringList actionsOff() const override { return {}; }
  [[nodiscard]] bool heldSales() const override { return false; }

  [[nodiscard]] bool paymentWindowOpen() const override { return false; }
  [[nodiscard]] bool memberForm() const override { return false; }
  [[nodiscard]] std::optional<std::int64_t> winnings() const override { return std::nullopt; }
  [[nodiscard]] std::int64_t winningsCredit() const override { return 0; }

  // Built afresh on each call: the shift start stays as it was when the session was made, while
  // the time of day is read again. The till number 3 is what the look test later finds as "Till No
  // 3".
  [[nodiscard]] OrvikStatusFacts statusFacts() const override {
    OrvikStatusFacts facts;
    facts.shopName = QStringLiteral("Corner Shop Leeds");
    facts.shiftStart = shiftStart;
    facts.staffName = QStringLiteral("Ann Smith");
    facts.tillNumber = QStringLiteral("3");
    facts.now = tillNow();
    facts.printerSwitchShown = true;
    facts.printerOn = true;
    return facts;
  }

  // Only the action is noted, the two optional arguments are dropped, and the task ends without
  // waiting, so a test can read actionsRun straight after the key.
  QCoro::Task<> runAction(TillAction action, std::optional<QString>, std::optional<QString>) override {
    actionsRun << action;
    co_return;
  }
  // The request is noted before any wait, so a test can count a window that is still open.
  // holdWindows is read once at the start: clearing it later does not free a window already
  // waiting, only the gate does.
  QCoro::Task<> charge(bool keep) override {
    windows << keep;
    if (!holdWindows) co_return;
    auto opened = qCoro(&gate, &Gate::opened);
    co_await std::move(opened);
  }
  QCoro::Task<> completeCashLine() override {
    ++cashLinesCompleted;
    co_return;
  }
  QCoro::Task<> quickCashback() override { co_return; }

  // Goes to the same PaymentController the counter reads, so a card payment here changes the real
  // payment state instead of a count.
  QCoro::Task<> payByCard() override {
    auto card = payment.card();
    co_await std::move(card);
  }
  QCoro::Task<> askLinePrice(QString) override { co_return; }

  PaymentController& payment;
  // Read once when the session is built, unlike the `now` in statusFacts().
  Instant shiftStart = tillNow();
  // Payment windows asked for, with whether they keep the tenders taken.
  QList<bool> windows;
  // One gate serves every held window, so a single opened() frees all that are waiting at that
  // moment.
  Gate gate;
  // Set this before the pay key is tapped, as charge() looks at it only on entry.
  bool holdWindows = false;
  int cashLinesCompleted = 0;
  bool refunds = true;
  QList<TillAction> actionsRun;
};

// The demo shop's catalogue and an open sale over it, with payment, the
// practice devices behind the status lights, the screen's controller and the
// orvik counter over them.
struct DemoTill {
  // Members are built from top to bottom and torn down in reverse, and many of them take earlier
  // ones by reference or pointer. Keep each below everything it is given, or it would be built
  // over something that does not exist yet.
  FakeClock clock;
  // One store behind both repositories: a sale that is paid can be read back from shop->sales, and
  // a product inserted into shop->products can be found through the catalogue. Several cases rely
  // on this.
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<MockCatalogueRepository> catalogue = std::make_shared<MockCatalogueRepository>(shop);
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(shop);
  FakeOpenSaleContext context;
  CashLines cashLines;
  ValueNotifierOf<std::optional<int>> cashLineSelected{std::nullopt};
  LeftOpenHolder leftOpen{std::nullopt};
  BasketNotifier notifier{context, {sales, catalogue, nullptr}, cashLines, leftOpen};
  SaleEndedNotifier ended{notifier, QStringLiteral("ann"), std::nullopt, true};
  SaleEndedOnShowNotifier endedOnShow{ended, true, Millis(0)};
  std::shared_ptr<MemoryLocalStore> device = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(device);
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  FakePaymentServices seams{notifier};
  PaymentController payment{seams.paymentServices(
      notifier, cards,
      std::make_shared<AbandonedCards>(AbandonedCards::Services{.store = cards, .sales = sales, .log = log}), sales,
      log)};
  // The printer, drawer and terminal use their practice drivers and the settings live in memory,
  // so the status lights have devices to report on without any hardware.
  std::shared_ptr<HardwareConfigNotifier> config = std::make_shared<HardwareConfigNotifier>(
      HardwareConfig::defaults().copyWith(
          {.printer = PrinterDriver::practice, .drawer = DrawerDriver::practice, .terminal = TerminalDriver::practice}),
      std::make_shared<MemoryLocalStore>(), log);
  std::shared_ptr<PracticeFaults> faults = std::make_shared<PracticeFaults>();
  std::shared_ptr<TillDevices> devices = std::make_shared<TillDevices>(config, log, faults, TillDevices::Services{});
  StatusLights lights{devices, std::make_shared<PrinterStatusWatch>(devices)};
  // Holds a plain pointer to the lights, so it has to come after them.
  TillStatus status{&lights};

  ScreenServicesFake services;
  SaleScreenController screen{services.inputs(&notifier, catalogue, &cashLines)};
  ProductPages pages{catalogue, services};
  SaleLayoutModel layout;
  // Plays five of the counter's roles at once; see inputs().
  CounterSession session{payment};
  // This and the next two are short names for the session's own fields, so writing
  // till.holdWindows steers the session itself. They must stay below it.
  QList<bool>& windows = session.windows;
  Gate& gate = session.gate;
  bool& holdWindows = session.holdWindows;
  // Filled in the constructor body, since inputs() needs the other members ready. Being last it is
  // also destroyed first, before the objects it refers to.
  std::unique_ptr<OrvikCounter> counter;

  DemoTill() {
    // Looks the shift up when asked instead of copying it now, so a later change to the context
    // would be seen.
    seams.shift = [this] { return context.shiftId; };
    context.promotionList = shop->promotions;
    // As in the session, a cash line's selection goes once the lines say so.
    QObject::connect(&cashLines, &CashLines::selectionCleared, [this] { cashLineSelected.set(std::nullopt); });
    // The pages and the counter each get the departments separately, so both calls are needed to
    // keep them in step.
    counter = std::make_unique<OrvikCounter>(inputs());
    pages.setDepartments(shop->departments.values());
    counter->setDepartments(shop->departments.values());
  }

  [[nodiscard]] OrvikCounter::Inputs inputs() {
    // Everything is handed over by reference to this DemoTill's members, so the till must stay
    // where it is for as long as a counter made from these inputs is in use.
    return OrvikCounter::Inputs{.screen = screen,
                                .basket = notifier,
                                .payment = payment,
                                .cashLines = cashLines,
                                .cashLineSelected = cashLineSelected,
                                .endedOnShow = endedOnShow,
                                .keys = session,
                                .sale = session,
                                .status = session,
                                .steps = session,
                                .payments = session};
  }

  // Puts one layout on the till. The pages, the view's layout model and the counter must all get
  // the same one, followed by the quick keys looked up in the demo shop.
  void use(const PosTemplate& chosen) {
    pages.setLayout(chosen);
    layout.setLayout(chosen);
    counter->setLayout(chosen);
    QList<QList<QuickKeyTile>> keyPages;
    for (const QuickKeyPage& page : chosen.quickKeyPages) {
      QList<QuickKeyTile> keys;
      for (const QuickKey& key : page.keys) {
        // Starts with the bare key and adds the product or department only if the shop has it. A
        // key that points at nothing still gets its tile, so the keys after it do not move up.
        QuickKeyTile tile{key};
        if (key.kind == QuickKeyKind::product && shop->products.contains(key.refId))
          tile.product = shop->products.value(key.refId);
        if (key.kind == QuickKeyKind::department && shop->departments.contains(key.refId))
          tile.department = shop->departments.value(key.refId);
        keys << tile;
      }
      keyPages << keys;
    }
    pages.setQuickKeyPages(keyPages);
    // The same pages go to the counter, which decides what a key does, and to the product pages
    // above.
    counter->setQuickKeyPages(keyPages);
  }

  // Unwraps the answer without a check, so the id must be one that the demo store holds.
  Product product(const QString& id) { return awaitTask(catalogue->productById(id)).value(); }
  // Adds a product and returns its line's id. The last line of the basket is taken as the new one,
  // so use it for products not yet in the sale. The quantity is set afterwards, and only when it
  // is above one.
  QString add(const QString& id, int quantity = 1) {
    notifier.add(product(id));
    const QString lineId = notifier.basket()->lines.back()->id;
    // Waited for, so the basket already has the new quantity when the id is returned.
    if (quantity > 1) awaitTask(notifier.setQuantity(lineId, quantity));
    return lineId;
  }
};

// A demo orvik layout with the demo shop's quick keys (two departments among
// them) and its two product keys on sale.
PosTemplate demoOrvik(const QString& id) {
  // The id must belong to a built-in layout, as the result is used without a check.
  PosTemplate layout = *builtInById(id);
  QuickKeyPage page = MockPosTemplateRepository::demoLayout().quickKeyPages.first();
  // Prepending twice reverses the order: news goes in first, then grocery in front of it, so the
  // page opens with grocery, news and then the demo keys.
  page.keys.prepend(QuickKey{QuickKeyKind::department, QStringLiteral("news")});
  page.keys.prepend(QuickKey{QuickKeyKind::department, QStringLiteral("grocery")});
  // Replaces whatever pages the layout had, leaving this one page for the tests to look for keys
  // on.
  layout.quickKeyPages = {page};
  layout.source = GridSource::quickKeys;
  for (LayoutItem& item : layout.items) {
    // Gives the layout's two product keys a product that exists in the demo shop; the other items
    // are left as the template has them.
    if (item.id == QLatin1String("product-1")) item.productId = QStringLiteral("p17");
    if (item.id == QLatin1String("product-2")) item.productId = QStringLiteral("p13");
  }
  return layout;
}

// The standard look with a totals block and a status line of its own.
PosTemplate standardWithTotals() {
  PosTemplate layout;
  layout.id = QStringLiteral("standard-totals");
  // The blocks tile the grid without overlap: search 34 wide and the sale 14 wide fill 48 columns,
  // the totals start at row 24 where the sale ends, and the status line at 24 + 10 = 34.
  layout.items = {
      LayoutItem{.id = "search", .kind = ItemKind::search, .x = 0, .y = 0, .w = 34, .h = 3},
      LayoutItem{.id = "sale", .kind = ItemKind::sale, .x = 34, .y = 0, .w = 14, .h = 24},
      LayoutItem{.id = "totals", .kind = ItemKind::totals, .x = 0, .y = 24, .w = 48, .h = 10},
      LayoutItem{.id = "status", .kind = ItemKind::statusLine, .x = 0, .y = 34, .w = 48, .h = 1},
  };
  return layout;
}

// A window of 1440 by 900, the same size insideWindow() checks against. The four properties on the
// root carry the names viewInputs() uses and are passed on to the view.
QByteArray layoutView() {
  return "import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
         "Rectangle { width: 1440; height: 900; color: Orvik.ground\n"
         "  property var layout; property var pages; property var status; property var counter\n"
         "  SaleLayoutView { anchors.fill: parent; layout: parent.layout; pages: parent.pages;\n"
         "    status: parent.status; counter: parent.counter } }\n";
}

// The keys must match the property names in layoutView(). The values are plain pointers into the
// till, so the till has to outlive the harness that shows them.
QVariantMap viewInputs(DemoTill& till) {
  return {{"layout", QVariant::fromValue(&till.layout)},
          {"pages", QVariant::fromValue(&till.pages)},
          {"status", QVariant::fromValue(&till.status)},
          {"counter", QVariant::fromValue(till.counter.get())}};
}

// A missing item gives a text that no label shows, so the comparison fails with a readable message
// instead of a crash.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The first visible item under `root` for which `match` holds.
QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
  // Searches depth first, a parent before its children and the children in order. A null root
  // gives null, so shown() can pass on the result of a failed lookup.
  if (!root) return nullptr;
  if (root->isVisible() && match(root)) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findItem(child, match)) return found;
  }
  return nullptr;
}

// The text shown under `root` whose objectName is `name`.
QString shown(QmlHarness& harness, const QString& under, const QString& name) {
  QQuickItem* root = harness.find(under);
  QQuickItem* item = findItem(root, [&](QQuickItem* i) { return i->objectName() == name; });
  if (!item) return QStringLiteral("<missing>");
  // Prefers an item's `value` property and falls back to `text`. An item without a `value`
  // property returns an invalid QVariant, which is how the two kinds are told apart.
  const QVariant value = item->property("value");
  return value.isValid() ? value.toString() : item->property("text").toString();
}

// Compares in scene coordinates, whatever the item's parents are. The half pixel on each side
// allows for rounding when the layout's grid is scaled, so a right edge at 1440.3 passes and one
// at 1441 does not.
bool insideWindow(QQuickItem* item) {
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return box.left() >= -0.5 && box.top() >= -0.5 && box.right() <= 1440.5 && box.bottom() <= 900.5;
}

// Each character names its own key: "2.5" presses pad-2, then "pad-." and then pad-5. An empty
// string presses nothing.
void pad(QmlHarness& harness, const QString& digits) {
  // Pad keys act as the finger goes down.
  for (const QChar digit : digits) {
    QQuickItem* key = harness.find(QStringLiteral("pad-") + digit);
    harness.press(key);
    harness.release(key);
  }
}

}  // namespace

// Each case builds its own DemoTill, so no sale, payment or layout carries over. Where there is a
// harness it is declared after the till, so the view goes before the objects it shows.
class TestClassicLookUi : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every case and data row. The expected texts are in pounds, so a
  // currency left over from elsewhere must not leak in.
  void init() { resetCurrencyForTests(); }

  // The rows come from the built-in templates themselves, so a new layout with an orvik look is
  // tested without adding a row here.
  void eachOrvikLayoutShowsItsLinesTotalsAndStatus_data() {
    QTest::addColumn<QString>("id");
    for (const PosTemplate& layout : builtInTemplates()) {
      if (layout.look != LayoutLook::standard) QTest::newRow(qPrintable(layout.id)) << layout.id;
    }
  }
  void eachOrvikLayoutShowsItsLinesTotalsAndStatus() {
    QFETCH(QString, id);
    DemoTill till;
    const PosTemplate chosen = demoOrvik(id);
    till.use(chosen);
    // Two crisps, one milk and one tea make the 4 items checked in the totals below; the pair of
    // crisps also brings the multibuy saving.
    const QString crisps = till.add("p10", 2);
    const QString milk = till.add("p4");
    const QString tea = till.add("p19");
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    till.clock.advance(100ms);
    harness.settle();

    // Every item the look draws itself is there by its name and on screen.
    int ownViews = 0;
    for (const LayoutItem& item : chosen.items) {
      // Asks the counter how it would draw the item. Items with no view of its own, or with no
      // name to search by, are passed over and not counted.
      const OrvikItemChoice choice = till.counter->choiceFor(item.id);
      if (choice.view == OrvikView::none || choice.name.isEmpty()) continue;
      QQuickItem* view = harness.find(choice.name);
      QVERIFY2(view && view->isVisible(), qPrintable(choice.name));
      QVERIFY2(insideWindow(view), qPrintable(choice.name));
      ++ownViews;
    }
    // Guards the loop above against passing because items were skipped. Every orvik layout must
    // reach the same number, so adding or removing such an item in a template means changing it
    // here.
    QCOMPARE(ownViews, 28);
    QVERIFY(harness.find("search-field"));
    QVERIFY(harness.find("quick-department-grocery"));
    QVERIFY(harness.find("product-p6"));
    QVERIFY(harness.find("orvik-line-" + milk));
    QVERIFY(harness.find("orvik-line-" + tea));
    QQuickItem* multibuy = harness.find("orvik-line-" + crisps);
    QVERIFY(multibuy);
    QCOMPARE(multibuy->property("quantity").toString(), "2");
    // Only the end of the note is fixed, so the wording of the offer before it may vary.
    QVERIFY(multibuy->property("note").toString().endsWith(" · Save £0.30"));

    // The totals block and the status line, in the look's own words.
    const bool classic = chosen.look == LayoutLook::orvikClassic;
    const QString total = formatPence(till.notifier.basket()->totalPence());
    // The classic look shows the total without its currency sign, so the first character is cut
    // off: "£3.29" would be compared as "3.29".
    QCOMPARE(shown(harness, "orvik-totals", "total-value"), classic ? total.mid(1) : total);
    QCOMPARE(shown(harness, "orvik-totals", "total-items"), "4");
    QCOMPARE(shown(harness, "orvik-totals", "change-due"), "£0.00");
    QCOMPARE(shown(harness, "orvik-status", "status-segment-1"), classic ? "TILL NO 3" : "Till No 3");
    QCOMPARE(shown(harness, "orvik-status", "status-printer"), classic ? "PRINTER ON" : "Printer On");
    QVERIFY(shown(harness, "orvik-status", "status-lead").contains(classic ? "SHIFT STARTED" : "Shift started"));
    harness.saveScreen("classic-look-" + id);

    // A long sale: the newest line is in view.
    const QStringList stock{"p1", "p2", "p5", "p6", "p7", "p8", "p9", "p13", "p14", "p16", "p17", "p18"};
    // The 12 ids are used in turn, so i = 12 is back at p1. With the 3 lines from before, 27 more
    // make the 30 checked below.
    for (int i = 0; i < 27; ++i) {
      Product copy = till.product(stock[i % stock.size()]);
      // An id of its own makes each copy a separate product, so the p1 copies at i = 0 and i = 12
      // get a line each.
      copy.id = QStringLiteral("copy-%1").arg(i);
      // Must happen before the add, which looks the copy up through the catalogue over this same
      // store.
      till.shop->products.insert(copy.id, copy);
      till.add(copy.id);
    }
    harness.settle();
    QCOMPARE(till.notifier.basket()->liveLines().size(), size_t(30));
    QQuickItem* last = harness.find("orvik-line-" + till.notifier.basket()->lines.back()->id);
    QVERIFY(last);
    QQuickItem* list = harness.find("orvik-lines");
    // Measured against the list's own box rather than the window, since a line scrolled out below
    // the list could still lie inside the window.
    const QRectF inList = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    QVERIFY(inList.bottom() <= list->height() + 0.5);
    harness.saveScreen("classic-look-" + id + "-long");
  }

  void theStandardLookHasThePlainTotalsAndStatusLine() {
    DemoTill till;
    till.use(standardWithTotals());
    till.add("p19");
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    QVERIFY(harness.find("key-totals"));
    QCOMPARE(shown(harness, "orvik-totals", "total-value"), "£3.29");
    // The first segment is the staff name here; the till number checked for the orvik looks is in
    // segment 1.
    QCOMPARE(shown(harness, "orvik-status", "status-segment-0"), "Ann Smith");
    // The rest stays the standard look's: no lines table, no orvik product box.
    QVERIFY(!harness.find("orvik-lines"));
    QVERIFY(!harness.find("search-field"));
  }

  void anAmountThenADepartmentKeySellsItAtThatPrice_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("keyed");
    // A price of 0 marks the rows where the key must refuse.
    QTest::addColumn<std::int64_t>("price");
    // 250 and 2.5 are the same amount: digits alone count as pence, while a decimal point makes
    // them pounds, so both rows expect 250.
    QTest::newRow("quick key, 250") << "orvik"
                                    << "quick-department-grocery"
                                    << "250" << std::int64_t(250);
    // "grid" is no template's id. It tells the test to take the orvik layout and turn its quick
    // keys into a department grid.
    QTest::newRow("department grid, 2.5") << "grid"
                                          << "department-key-grocery"
                                          << "2.5" << std::int64_t(250);
    QTest::newRow("quick key, nothing keyed") << "orvik-classic"
                                              << "quick-department-news"
                                              << "" << std::int64_t(0);
    QTest::newRow("department grid, 0") << "grid"
                                        << "department-key-grocery"
                                        << "0" << std::int64_t(0);
  }
  void anAmountThenADepartmentKeySellsItAtThatPrice() {
    QFETCH(QString, layout);
    QFETCH(QString, key);
    QFETCH(QString, keyed);
    QFETCH(std::int64_t, price);
    DemoTill till;
    PosTemplate chosen = demoOrvik(layout == "grid" ? QStringLiteral("orvik") : layout);
    if (layout == "grid") {
      for (LayoutItem& item : chosen.items) {
        // Only the kind changes, so the grid of departments takes over the place of the quick
        // keys.
        if (item.kind == ItemKind::quickKeys) item.kind = ItemKind::departmentKeys;
      }
    }
    till.use(chosen);
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    pad(harness, keyed);
    // The pad writes into the search text, which is where the department key then reads the amount
    // from.
    QCOMPARE(till.screen.searchText(), keyed);
    harness.click(key);
    harness.settle();
    // Nothing keyed and a keyed 0 are treated alike: a message, and no line in the sale.
    if (price == 0) {
      QTRY_COMPARE(till.screen.lastToast(), "Enter the price first.");
      QVERIFY(till.notifier.empty());
      return;
    }
    QTRY_COMPARE(till.notifier.basket()->liveLines().size(), size_t(1));
    const BasketLinePtr line = till.notifier.basket()->liveLines().front();
    QCOMPARE(line->unitPricePence, price);
    QCOMPARE(line->product.departmentId, "grocery");
    // The amount is used up by the sale of the line, so the next digits start a new one.
    QCOMPARE(till.screen.searchText(), "");
    harness.settle();
    QVERIFY(harness.find("orvik-line-" + line->id));
    harness.saveScreen("classic-look-department-" + layout);
  }

  void anAmountThenCashTakesItAndShowsTheChange() {
    DemoTill till;
    till.use(demoOrvik(QStringLiteral("orvik")));
    till.add("p19");
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    pad(harness, "500");
    harness.click("key-cash");
    // The payment may finish a little after the click, so this waits for the recorded sale before
    // anything is read from it.
    QTRY_COMPARE(till.shop->sales.size(), 1);
    const SaleRecord& sale = till.shop->sales.first();
    QCOMPARE(sale.totalPence, 329);
    QCOMPARE(sale.payments.first().tenderedPence, std::optional<std::int64_t>(500));
    QVERIFY(till.notifier.empty());
    // The keyed amount covers the total, so the sale is closed without asking for a payment
    // window.
    QVERIFY(till.windows.isEmpty());
    harness.settle();
    // The finished sale stays in the totals while its change is due.
    QCOMPARE(shown(harness, "orvik-totals", "change-due"), "£1.71");
    QCOMPARE(shown(harness, "orvik-totals", "tendered"), "£5.00");
    QCOMPARE(shown(harness, "orvik-totals", "total-value"), "£3.29");
    harness.saveScreen("classic-look-cash-change");
  }

  void aPayKeyRefusesAmountsItCannotTake_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("left");
    // A third decimal cannot be a whole number of pence. The text is left in the box for the
    // cashier to correct.
    QTest::newRow("three decimals") << "2.505"
                                    << "Key the amount, then the payment."
                                    << "2.505";
    // Digits alone are pence, so 1000000 is £10,000.00, one penny over the most allowed. This time
    // the box is cleared.
    QTest::newRow("above the most") << "1000000"
                                    << "The most you can key is £9,999.99."
                                    << "";
  }
  void aPayKeyRefusesAmountsItCannotTake() {
    QFETCH(QString, box);
    QFETCH(QString, toast);
    QFETCH(QString, left);
    DemoTill till;
    till.use(demoOrvik(QStringLiteral("orvik-modern")));
    till.add("p19");
    // Goes round the pad and the view: the text is set as if typed and the cash key is called
    // directly.
    till.screen.textEdited(box);
    awaitTask(till.counter->cashKey());
    QCOMPARE(till.screen.lastToast(), toast);
    QCOMPARE(till.screen.searchText(), left);
    QVERIFY(till.payment.state().tenders.isEmpty());
    // A refusal must also release the pay keys, or the next tap would be ignored.
    QVERIFY(!till.counter->payBusy());
  }

  void cashWithNothingKeyedOpensOneWindowAtATime() {
    DemoTill till;
    till.use(demoOrvik(QStringLiteral("orvik")));
    till.add("p19");
    till.holdWindows = true;
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();
    harness.click("key-cash");
    harness.click("key-cash");
    harness.click("key-card");
    // Three taps, one window: the first is still held by the gate, so the second cash tap and the
    // card tap are dropped. The false says that the window was not asked to keep earlier tenders.
    QCOMPARE(till.windows, QList<bool>({false}));
    QVERIFY(till.counter->payBusy());
    emit till.gate.opened();
    // Waits for the counter to be free, as a tap made while it is still busy would be lost.
    QTRY_VERIFY(!till.counter->payBusy());
    harness.click("key-cash");
    QCOMPARE(till.windows.size(), 2);
    // Lets the second window finish as well, so that it is not left waiting when the till is torn
    // down.
    emit till.gate.opened();
  }

  void wastageModeAsksEachLineForItsReason() {
    DemoTill till;
    // Wastage is switched on in two places: here for the services the screen works through, and on
    // the layout model below for the view.
    till.services.inWastage = true;
    const PosTemplate chosen = demoOrvik(QStringLiteral("orvik-classic"));
    till.use(chosen);
    till.layout.setWastage(true);
    const QString milk = till.add("p4");
    const QString bread = till.add("p2");
    // Only the bread gets a reason. The milk is left without one to show the prompt that stands in
    // its place.
    till.notifier.setWaste(bread, 1, QStringLiteral("out-of-date"), QStringLiteral("Out of date"));
    // The mode was set by plain assignment on the fake, so the counter is told to work out its
    // state again before the view loads.
    till.counter->refresh();
    QmlHarness harness;
    QVERIFY2(harness.load(layoutView(), viewInputs(till)), qPrintable(harness.errors()));
    harness.settle();

    QCOMPARE(harness.find("orvik-line-" + milk)->property("note").toString(), "Choose a reason");
    QCOMPARE(harness.find("orvik-line-" + bread)->property("note").toString(), "Out of date");
    QCOMPARE(textOf(harness.find("wastage-count")), "2 items");
    // The value of both lines, 135 + 95 = 230 pence, counts the milk too although it has no reason
    // yet.
    QCOMPARE(shown(harness, "key-totals", "wastage-value"), formatPence(135 + 95));
    // The cash key records the wastage; the other pay keys, the quick keys
    // and every action but void-line rest.
    QQuickItem* record = harness.find("record-wastage");
    QVERIFY(record && record->isVisible());
    // True for an item that reacts to a tap. findItem() uses it to look for such an item anywhere
    // inside a key.
    const auto acts = [](QQuickItem* item) { return item->property("acts").toBool(); };
    QVERIFY(!findItem(harness.find("key-card"), acts));
    QVERIFY(!findItem(harness.find("key-note-500"), acts));
    QVERIFY(!findItem(harness.find("quick-keys-quick-keys"), acts));
    QVERIFY(findItem(harness.find("key-void-line"), acts));
    QVERIFY(!findItem(harness.find("key-refund"), acts));
    harness.click(record);
    // The step lands in the fake services' list, which shows that the tap recorded the wastage
    // exactly once.
    QCOMPARE(till.services.steps.count(QStringLiteral("record wastage")), 1);
    harness.saveScreen("classic-look-wastage");
  }
  void payKeysAskAMissingPriceFirst_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("cash") << "cash";
    QTest::newRow("card") << "card";
    QTest::newRow("voucher") << "voucher";
    QTest::newRow("note") << "note";
  }
  void payKeysAskAMissingPriceFirst() {
    QFETCH(QString, key);
    DemoTill till;
    till.use(demoOrvik(QStringLiteral("orvik")));
    till.add("p19");
    const QString open = till.add("p3");
    // Makes sure p3 still comes without a price in the demo shop; the rest of the case means
    // nothing otherwise.
    QVERIFY(till.notifier.basket()->lineById(open)->priceNeeded);
    // Selects the priced line on purpose, so the selection checked at the end can only have come
    // from the counter.
    till.notifier.select(till.notifier.basket()->lines.front()->id);
    // An amount that would cover the tea is waiting in the box, so an empty tender list proves
    // that the price question comes before any payment.
    till.screen.textEdited(QStringLiteral("500"));
    QSignalSpy asked(till.counter.get(), &OrvikCounter::priceAsked);
    if (key == "note")
      till.counter->note(1000);
    else
      till.counter->pay(key);
    QCOMPARE(asked.size(), 1);
    // The signal carries the id of the line to price, not of the one that was selected.
    QCOMPARE(asked[0][0].toString(), open);
    QCOMPARE(till.notifier.basket()->selectedLine()->id, open);
    QVERIFY(till.payment.state().tenders.isEmpty());
    QVERIFY(till.payment.state().tendered.isEmpty());
    QVERIFY(!till.counter->payBusy());
  }

  // A key of the layout runs its till action, unless it is switched off.
  void anActionKeyRunsItsTillAction_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("refunds");
    QTest::addColumn<QList<TillAction>>("run");
    QTest::newRow("menu") << "menu" << true << QList<TillAction>{TillAction::menu};
    QTest::newRow("refund") << "refund" << true << QList<TillAction>{TillAction::refund};
    QTest::newRow("refund, refunds off") << "refund" << false << QList<TillAction>{};
  }
  void anActionKeyRunsItsTillAction() {
    QFETCH(QString, item);
    QFETCH(bool, refunds);
    QFETCH(QList<TillAction>, run);
    DemoTill till;
    // Set before the layout is placed, so the counter already sees refunds off when it takes the
    // layout in.
    till.session.refunds = refunds;
    till.use(demoOrvik(QStringLiteral("orvik")));
    till.counter->runAction(item);
    // Read without waiting, as the session's runAction() ends at once. With refunds off nothing
    // may reach it.
    QCOMPARE(till.session.actionsRun, run);
  }

  // Each change tells what it moved, so the clock's tick redraws only the
  // status line and a quick key follows the payment it reads; the item
  // functions follow every change through the revision.
  void eachChangeTellsWhatItMoved_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("a line added") << "line" << QStringList{"sale"};
    // A tender moves the keys as well as the totals.
    QTest::newRow("a note tendered") << "payment" << QStringList{"keys", "sale"};
    QTest::newRow("a cash line picked") << "cash line" << QStringList{"sale"};
    QTest::newRow("the clock's tick") << "tick" << QStringList{"status"};
    QTest::newRow("sales held") << "held" << QStringList{"keys"};
    QTest::newRow("the departments") << "departments" << QStringList{"keys"};
    // Names are listed in the order of `spies` below, because the two lists are compared position
    // by position.
    QTest::newRow("another layout") << "layout" << QStringList{"keys", "layout", "sale", "status", "wastage"};
  }
  void eachChangeTellsWhatItMoved() {
    QFETCH(QString, cause);
    QFETCH(QStringList, told);
    DemoTill till;
    till.use(demoOrvik(QStringLiteral("orvik")));
    till.add("p19");
    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPence = 2000;
    till.cashLines.add(paidIn);
    OrvikCounter& counter = *till.counter;
    QSignalSpy keys(&counter, &OrvikCounter::keysChanged);
    QSignalSpy layout(&counter, &OrvikCounter::layoutChanged);
    QSignalSpy sale(&counter, &OrvikCounter::saleChanged);
    QSignalSpy status(&counter, &OrvikCounter::statusChanged);
    QSignalSpy wastage(&counter, &OrvikCounter::wastageChanged);
    const QList<std::pair<QString, QSignalSpy*>> spies{
        {"keys", &keys}, {"layout", &layout}, {"sale", &sale}, {"status", &status}, {"wastage", &wastage}};
    const int revision = counter.revision();
    // The cause matches just one of these lines, so each row makes a single change.
    if (cause == "line") till.add("p4");
    if (cause == "payment") till.payment.addNote(500);
    if (cause == "cash line") counter.tapCashLine(0);
    if (cause == "tick") counter.refreshStatus();
    if (cause == "held") counter.refreshKeys();
    if (cause == "departments") counter.setDepartments(till.shop->departments.values());
    if (cause == "layout") till.use(demoOrvik(QStringLiteral("orvik-classic")));
    QStringList heard;
    for (const auto& [name, spy] : spies) {
      // A signal counts once however often it came; the row only says which parts were told.
      if (!spy->isEmpty()) heard << name;
    }
    QCOMPARE(heard, told);
    // Only growth is asked for, since one cause may raise the revision by more than one step.
    QVERIFY(counter.revision() > revision);
  }

  void cashAloneCompletesAPaidIn() {
    DemoTill till;
    // A reference, so it shows the count after the tap as well.
    const int& completed = till.session.cashLinesCompleted;
    // A counter of its own over the same inputs, without any layout, departments or quick keys:
    // the pay keys and totals must work from the cash line alone.
    OrvikCounter counter(till.inputs());
    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPence = 2000;
    till.cashLines.add(paidIn);
    // With just a paid-in on the till, cash is the one key of the three that may act.
    QVERIFY(counter.payKey("cash", 0).value("active").toBool());
    QVERIFY(!counter.payKey("card", 0).value("active").toBool());
    QVERIFY(!counter.payKey("voucher", 0).value("active").toBool());
    counter.pay("cash");
    QCOMPARE(completed, 1);
    const QVariantMap totals = counter.totals();
    // The paid-in counts as one item worth 2000 pence, although no product has been sold.
    QCOMPARE(totals.value("total").toDouble(), 2000);
    QCOMPARE(totals.value("items").toInt(), 1);
  }
};

// The include below brings in the moc code for the Q_OBJECT classes declared in this .cpp; without
// it they would not link.
QTEST_MAIN(TestClassicLookUi)
#include "tst_classic_look_ui.moc"
