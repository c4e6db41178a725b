// A till at rest: the processor time the till's process spends while
// nothing happens, drawn by the software renderer as a till with no
// graphics card draws it. Three screens: the sale screen over the demo till
// (Ann signed in, a shift open, a few lines on the sale), the layout's
// product area it places (the demo layout's product grid and a search's
// results), and the customer display between slides (three slides, each
// shown far longer than the window, so none changes inside it).
// Against them, the floor: the same process with an empty window, which
// draws nothing once shown, watched before the screen is made. Each is watched for a window of real time
// (60 s unless TILL_IDLE_SECONDS says otherwise) in one-second slices;
// reported are the whole window's share of one core, each slice's share at
// the median and p99, the frames drawn a second, and the ratio to the
// floor. Goal: under 1 % of a core for each screen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "app/routes/screen_controllers.h"
#include "app/routes/session_sale_screen.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "features/customer_display/presentation/customer_display_view_controller.h"
#include "features/customer_display/presentation/display_link.h"
#include "core/demo/mock_store.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/presentation/items/paged_products.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

int windowSeconds() {
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("TILL_IDLE_SECONDS", &ok);
  return ok && seconds > 0 ? seconds : 60;
}

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

struct Idle {
  double wholePercent = 0;
  double sliceP50 = 0;
  double sliceP99 = 0;
  double framesPerSecond = 0;
};

// Runs the event loop for the window, noting the process's processor time
// each second and the frames the window draws.
Idle watch(QQuickWindow* window) {
  int frames = 0;
  const auto counting =
      QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
  const int seconds = windowSeconds();
  std::vector<double> slices;
  const double startCpu = processSeconds();
  const auto start = Clock::now();
  double sliceCpu = startCpu;
  auto sliceStart = start;
  for (int slice = 0; slice < seconds; ++slice) {
    const auto sliceEnd = start + std::chrono::seconds(slice + 1);
    // The event loop sleeps until something is due, as the till's own does.
    QEventLoop loop;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(sliceEnd - Clock::now());
    QTimer::singleShot(std::max<qint64>(0, left.count()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processSeconds();
    const auto now = Clock::now();
    slices.push_back(100.0 * (cpu - sliceCpu) / std::chrono::duration<double>(now - sliceStart).count());
    sliceCpu = cpu;
    sliceStart = now;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  QObject::disconnect(counting);
  return Idle{100.0 * (processSeconds() - startCpu) / wall, percentile(slices, 0.50), percentile(slices, 0.99),
              double(frames) / wall};
}

void report(benchmark::State& state, const Idle& idle, const Idle& floor, QQuickWindow* window) {
  state.counters["core_percent"] = idle.wholePercent;
  state.counters["core_percent_p50"] = idle.sliceP50;
  state.counters["core_percent_p99"] = idle.sliceP99;
  state.counters["frames_per_s"] = idle.framesPerSecond;
  state.counters["floor_core_percent"] = floor.wholePercent;
  state.counters["floor_core_percent_p50"] = floor.sliceP50;
  state.counters["floor_core_percent_p99"] = floor.sliceP99;
  state.counters["floor_frames_per_s"] = floor.framesPerSecond;
  state.counters["ratio"] = floor.wholePercent > 0 ? idle.wholePercent / floor.wholePercent : 0;
  state.counters["seconds"] = windowSeconds();
  state.counters["software_renderer"] =
      window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1 : 0;
}

// The floor: an empty window, shown and left.
Idle emptyWindow() {
  QmlHarness harness;
  if (!harness.load("import QtQuick\nItem {}\n")) return {};
  harness.finishAnimations();
  return watch(harness.window());
}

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

void BM_IdleSaleScreen(benchmark::State& state) {
  const Idle floor = emptyWindow();
  resetCurrencyForTests();
  StartPc pc;
  StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
  std::unique_ptr<ProviderContainer> container = demo.makeContainer();
  container->read(currentShiftProvider)->set(openShift());
  container->read(currentStaffProvider)->set(ann());
  std::shared_ptr<BasketNotifier> basket = container->read(basketProvider);
  WindowlessSaleScreen windowless;
  ScreenServicesFake handedOn;
  const SaleScreenModes modes{.receipts = handedOn, .wastageKeys = handedOn};
  auto* controller =
      qobject_cast<SaleScreenController*>(makeSaleScreenController(*container, nullptr, windowless, modes));
  QmlHarness harness;
  if (!harness.load("import QtQuick\nimport Vantrel.SaleScreen\n"
                    "Item { id: root; width: 1440; height: 900; required property var controller\n"
                    "  SaleScreen { anchors.fill: parent; controller: root.controller } }\n",
                    {{QStringLiteral("controller"), QVariant::fromValue(controller)}})) {
    state.SkipWithError(qPrintable(QStringLiteral("the sale screen did not load: ") + harness.errors()));
    delete controller;
    return;
  }
  controller->setParent(harness.root());
  // A sale under way: three scans, a cashier's pause between them.
  for (const QString& code : {QStringLiteral("5012345000046"), QStringLiteral("5012345000060"),
                              QStringLiteral("5012345000053")}) {
    pc.clock.advance(std::chrono::seconds(2));
    controller->submit(code, QStringLiteral("scanner keys"));
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    const int before = int(basket->basket()->liveLines().size());
    while (int(basket->basket()->liveLines().size()) == before && Clock::now() < giveUp) {
      pc.clock.advance(std::chrono::milliseconds(50));
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
  }
  harness.finishAnimations();

  Idle idle;
  for (auto _ : state) idle = watch(harness.window());
  report(state, idle, floor, harness.window());
  state.counters["lines"] = double(basket->basket()->liveLines().size());
  state.counters["running_animations"] = double(harness.runningAnimations().size());
}

// The layout's product area as the sale screen places it: the demo layout's
// product grid on its first page, and beside it the list of a search's
// results, each with its answer in.
void BM_IdleProductArea(benchmark::State& state) {
  const Idle floor = emptyWindow();
  resetCurrencyForTests();
  FakeClock clock;
  auto shop = std::make_shared<MockStore>();
  auto catalogue = std::make_shared<MockCatalogueRepository>(shop);
  ScreenServicesFake steps;
  ProductPages pages{catalogue, steps};
  pages.setDepartments(shop->departments.values());
  const PosTemplate layout = MockPosTemplateRepository::demoLayout();
  pages.setLayout(layout);
  QString gridId;
  for (const LayoutItem& item : layout.items)
    if (item.kind == ItemKind::products && gridId.isEmpty()) gridId = item.id;
  ProductQuery query;
  query.text = QStringLiteral("crisps");
  PagedProducts results(catalogue, query);
  QmlHarness harness;
  if (!harness.load("import QtQuick\nimport Vantrel.SaleScreen\n"
                    "Item { width: 1440; height: 900; property var pages; property string gridId; property var results\n"
                    "  ProductGrid { x: 0; width: 800; height: 900; pages: parent.pages; itemId: parent.gridId }\n"
                    "  PagedProductList { x: 820; width: 600; height: 900; pager: parent.results\n"
                    "    delegate: Text { required property var modelData; height: 72; text: modelData.name } } }\n",
                    {{QStringLiteral("pages"), QVariant::fromValue(&pages)},
                     {QStringLiteral("gridId"), gridId},
                     {QStringLiteral("results"), QVariant::fromValue(&results)}})) {
    state.SkipWithError(qPrintable(harness.errors()));
    return;
  }
  clock.advance(std::chrono::milliseconds(100));
  const auto giveUp = Clock::now() + std::chrono::seconds(10);
  while (!results.loadedOnce() && Clock::now() < giveUp) {
    clock.advance(std::chrono::milliseconds(50));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  harness.finishAnimations();

  Idle idle;
  for (auto _ : state) idle = watch(harness.window());
  report(state, idle, floor, harness.window());
  state.counters["running_animations"] = double(harness.runningAnimations().size());
}

Slide textSlide(const QString& headline) {
  Slide slide;
  slide.kind = SlideKind::text;
  slide.headline = headline;
  // Longer than any window: the slide on show stays for the whole of it.
  slide.seconds = 24 * 3600;
  return slide;
}

void BM_IdleCustomerDisplay(benchmark::State& state) {
  const Idle floor = emptyWindow();
  CurrentDisplayMessage current;
  CustomerDisplayViewController view(current);
  DisplayMessage shown;
  shown.snapshot.phase = DisplayPhase::idle;
  shown.data.businessName = QStringLiteral("Corner Stores");
  shown.data.idle = {textSlide(QStringLiteral("Fresh bread every morning")),
                     textSlide(QStringLiteral("Local honey, back in stock")),
                     textSlide(QStringLiteral("Meal deal £3.50"))};
  current.set(shown);
  QmlHarness harness;
  if (!harness.load("import QtQuick\nimport Vantrel.CustomerDisplay\nCustomerDisplayApp { anchors.fill: parent }\n",
                    {{QStringLiteral("view"), QVariant::fromValue(&view)}}, QSize(1920, 1080))) {
    state.SkipWithError(qPrintable(harness.errors()));
    return;
  }
  harness.finishAnimations();

  Idle idle;
  for (auto _ : state) idle = watch(harness.window());
  report(state, idle, floor, harness.window());
  state.counters["running_animations"] = double(harness.runningAnimations().size());
}

BENCHMARK(BM_IdleSaleScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleProductArea)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleCustomerDisplay)->Iterations(1)->Unit(benchmark::kSecond);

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
