// One scan as staff see it: the real sale screen drawn offscreen over the
// demo till, its catalogue the generated shop of 100,000 products and 500
// promotions, an open sale of 200 lines on show. Each measured scan hands a
// product the sale does not hold to the screen's scan entry (as the scanner
// does) and stops when a frame has been drawn with the new line's name in
// the sale's list. Against it, the same look-up and a bare add-and-reprice of
// the basket alone; the rest (the queue, the notifier, the panel's rows, the
// list's delegates and the frames) is the share outside. Also reported: the
// time to the first frame drawn after the sale took the line (the work of
// redrawing the panel, before any scrolling), and how many frames a scan
// took to show its line. The new line is voided between scans, and the new
// products come from a pool of kNewProducts, so a product scanned again
// brings its voided line back: the sale stays at 200 live lines and at most
// kNewProducts voided ones.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "app/routes/screen_controllers.h"
#include "app/routes/session_sale_screen.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "generated_shop.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int kScans = 1'000;
constexpr int kNewProducts = 20;
// A measured scan that has not reached the screen by then is a failure, not a figure.
constexpr std::chrono::seconds kGiveUp{10};

// The generated catalogue, its promotions being the generated ones.
class ShopCatalogue final : public CatalogueRepository {
 public:
  ShopCatalogue(std::shared_ptr<CatalogueRepository> inner, QList<Promotion> promotions)
      : _inner(std::move(inner)), _promotions(std::move(promotions)) {}

  QCoro::Task<std::optional<Product>> findByCode(QString code) override { return _inner->findByCode(code); }
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override { return _inner->notForSaleName(code); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override { return _inner->findScaleLabel(code); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override { return _inner->findReduction(code); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString id) override { return _inner->reductionLeftMilli(id); }
  QCoro::Task<std::int64_t> packSize(QString code) override { return _inner->packSize(code); }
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
                                                  CatalogueErrorListener) override {
    onList(_promotions);
    return std::make_unique<CatalogueWatch>();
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
  QList<Promotion> _promotions;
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

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double micros(Clock::duration span) { return std::chrono::duration<double, std::micro>(span).count(); }

// The demo till with Ann signed in, a shift open and the sale screen on show
// over the generated shop.
struct ScreenDesk {
  StartPc pc;
  StartBindings demo;
  std::unique_ptr<ProviderContainer> container;
  QList<Promotion> promotions;
  std::shared_ptr<BasketNotifier> basket;
  SaleScreenController* controller = nullptr;
  QmlHarness harness;
  QQuickItem* list = nullptr;

  explicit ScreenDesk(Shop& shop)
      : demo(awaitTask(buildOverrides(pc.options(true)))),
        container(demo.makeContainer()),
        promotions(shopPromotions(shop.saleProducts)) {
    container->overrideWithValue<CatalogueRepository>(catalogueRepositoryProvider,
                                                      std::make_shared<ShopCatalogue>(shop.catalogue, promotions));
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    basket = container->read(basketProvider);
    // The bench's screen is in no till window; the host holds nothing.
    static WindowlessSaleScreen windowless;
    // No receipt is scanned and no wastage keyed here: what would be handed on is only noted.
    static ScreenServicesFake handedOn;
    const SaleScreenModes modes{.receipts = handedOn, .wastageKeys = handedOn};
    controller = qobject_cast<SaleScreenController*>(makeSaleScreenController(*container, nullptr, windowless, modes));
  }

  ~ScreenDesk() {
    if (controller && !controller->parent()) delete controller;
  }

  bool show() {
    const bool loaded = harness.load(
        "import QtQuick\nimport Vantrel.SaleScreen\n"
        "Item { id: root; width: 1440; height: 900; required property var controller\n"
        "  SaleScreen { anchors.fill: parent; controller: root.controller } }\n",
        {{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    if (!loaded) return false;
    controller->setParent(harness.root());
    harness.settle();
    list = harness.find(QStringLiteral("sale-lines"));
    return list != nullptr;
  }

  // Whether the sale's list holds a row naming `name`.
  [[nodiscard]] bool listed(const QString& name) const {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    return content && holds(content, name);
  }

  // Lets the screen come to rest as it does between a cashier's scans:
  // animations run to their end and one frame drawn after them.
  void rest() {
    harness.finishAnimations();
    bool drawn = false;
    const auto connection = QObject::connect(
        harness.window(), &QQuickWindow::frameSwapped, harness.window(), [&drawn] { drawn = true; },
        Qt::DirectConnection);
    harness.window()->update();
    const auto giveUp = Clock::now() + kGiveUp;
    while (!drawn && Clock::now() < giveUp) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
  }

 private:
  [[nodiscard]] bool holds(QQuickItem* item, const QString& name) const {
    if (item->objectName().startsWith(QLatin1String("line-name-")) && item->isVisible() &&
        item->property("text").toString() == name)
      return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return holds(child, name); });
  }
};

void BM_ScanToScreen(benchmark::State& state) {
  resetCurrencyForTests();
  Shop& s = shop();
  ScreenDesk desk(s);
  if (!desk.show()) {
    state.SkipWithError(qPrintable(QStringLiteral("the sale screen did not load: ") + desk.harness.errors()));
    return;
  }
  for (int product : s.saleProducts) desk.basket->add(s.lookUp(product));
  desk.rest();

  // Products the sale does not hold, so each measured scan makes a new line
  // (or brings back the one voided after the product's last scan).
  const std::set<int> held(s.saleProducts.begin(), s.saleProducts.end());
  std::vector<int> fresh;
  while (int(fresh.size()) < kNewProducts) {
    const int product = s.seq.next(kProducts);
    if (!held.contains(product) && std::find(fresh.begin(), fresh.end(), product) == fresh.end())
      fresh.push_back(product);
  }
  std::vector<int> scans;
  for (int scan = 0; scan < kScans; ++scan) scans.push_back(fresh[std::size_t(scan % kNewProducts)]);

  bool armed = false;
  QString expected;
  std::optional<Clock::time_point> inSale;
  std::optional<Clock::time_point> firstFrame;
  std::optional<Clock::time_point> onScreen;
  int frames = 0;
  QObject::connect(desk.basket.get(), &BasketNotifier::changed, desk.basket.get(), [&] {
    if (armed && !inSale) inSale = Clock::now();
  });
  QObject::connect(
      desk.harness.window(), &QQuickWindow::frameSwapped, desk.harness.window(),
      [&] {
        if (!armed || onScreen) return;
        ++frames;
        if (inSale && !firstFrame) firstFrame = Clock::now();
        if (desk.listed(expected)) onScreen = Clock::now();
      },
      Qt::DirectConnection);

  std::vector<double> whole;
  std::vector<double> toSale;
  std::vector<double> screen;
  std::vector<double> toFirstFrame;
  std::vector<double> alone;
  std::vector<double> lookUps;
  for (auto _ : state) {
    for (int product : scans) {
      // A cashier's pause between items: the double-scan guard lets the next code through.
      desk.pc.clock.advance(std::chrono::seconds(2));
      desk.rest();

      expected = QStringLiteral("Product %1").arg(product);
      inSale.reset();
      firstFrame.reset();
      onScreen.reset();
      armed = true;
      const auto started = Clock::now();
      desk.controller->submit(barcodeOf(product), QStringLiteral("scanner keys"));
      while (!onScreen && Clock::now() - started < kGiveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      armed = false;
      if (!onScreen || !inSale) {
        state.SkipWithError(qPrintable(QStringLiteral("a scanned line never reached the screen: ") + expected));
        return;
      }
      whole.push_back(micros(*onScreen - started));
      toSale.push_back(micros(*inSale - started));
      screen.push_back(micros(*onScreen - *inSale));
      toFirstFrame.push_back(micros(*firstFrame - started));

      awaitTask(desk.basket->voidProduct(productId(product), QStringLiteral("ann")));
      // The list redrawn without the voided line, so no frame lands in the look-up below.
      desk.rest();

      // The floor: one read of the product and one add-and-reprice of the
      // same 200 lines, whose basket already holds the promotions.
      const auto lookingUp = Clock::now();
      const Product found = s.lookUp(product);
      lookUps.push_back(micros(Clock::now() - lookingUp));
      const BasketPtr bare =
          desk.basket->basket()->add(found, {.newLineId = QStringLiteral("bare-%1").arg(product)});
      alone.push_back(micros(Clock::now() - lookingUp));
      benchmark::DoNotOptimize(bare);
    }
  }
  const double wholeP50 = percentile(whole, 0.50);
  const double wholeP99 = percentile(whole, 0.99);
  const double aloneP50 = percentile(alone, 0.50);
  const double aloneP99 = percentile(alone, 0.99);
  state.counters["scan_to_screen_p50_us"] = wholeP50;
  state.counters["scan_to_screen_p99_us"] = wholeP99;
  state.counters["lookup_reprice_p50_us"] = aloneP50;
  state.counters["lookup_reprice_p99_us"] = aloneP99;
  state.counters["lookup_p50_us"] = percentile(lookUps, 0.50);
  state.counters["lookup_p99_us"] = percentile(lookUps, 0.99);
  state.counters["outside_share_p50"] = (wholeP50 - aloneP50) / wholeP50;
  state.counters["outside_share_p99"] = (wholeP99 - aloneP99) / wholeP99;
  state.counters["scan_to_sale_p50_us"] = percentile(toSale, 0.50);
  state.counters["scan_to_sale_p99_us"] = percentile(toSale, 0.99);
  state.counters["sale_to_screen_p50_us"] = percentile(screen, 0.50);
  state.counters["sale_to_screen_p99_us"] = percentile(screen, 0.99);
  state.counters["first_frame_p50_us"] = percentile(toFirstFrame, 0.50);
  state.counters["first_frame_p99_us"] = percentile(toFirstFrame, 0.99);
  state.counters["frames_per_scan"] = double(frames) / double(whole.size());
  state.counters["live_lines"] = double(desk.basket->basket()->liveLines().size());
  state.counters["lines"] = double(desk.basket->basket()->lines.size());
  state.counters["samples"] = double(whole.size());
  state.counters["software_renderer"] =
      desk.harness.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1 : 0;
}
BENCHMARK(BM_ScanToScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Drawn as the tests draw screens: offscreen, by the software renderer.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
