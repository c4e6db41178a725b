// One scan, from the code to the line on the open sale, without the screen:
// the code looked up as the scan pipeline looks it up in an encrypted till
// database of 100,000 products, the product added to an open sale of 200
// lines through the basket notifier against the shop's 500 promotions
// (re-priced, kept on the PC and notified), against the floor: the bare
// product read and one add-and-reprice of the same basket. The floor's read
// comes second and finds the product's pages warm; the look-up is timed again
// warm too, so its own cost shows beside the bare read. After each scan
// the sale is put back as it was (the added unit taken off, a new line
// voided), so every scan meets the same 200 live lines. Reports the median
// and 99th percentile of each, and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "features/sale/data/basket_store.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/scan/code_look_up.h"
#include "generated_shop.h"
#include "keelson/storage/memory_local_store.h"

namespace {

using namespace bench;

constexpr int kScans = 2'000;
// Products outside the sale that scans bring in as new lines; each is voided
// again, and scanned again it brings its voided line back, so the sale's
// lines stay within kLines + kNewProducts.
constexpr int kNewProducts = 20;

// The session around the open sale: somebody signed in, a shift open, the promotions loaded.
class BenchContext final : public OpenSaleContext {
 public:
  QList<Promotion> list;
  std::optional<StaffMember> signedIn() const override {
    StaffMember person;
    person.id = QStringLiteral("ann");
    person.name = QStringLiteral("Ann");
    return person;
  }
  std::optional<QString> openShiftId() const override { return QStringLiteral("shift-1"); }
  std::optional<TillSettings> tillSettings() const override { return TillSettings{}; }
  std::optional<QList<Promotion>> promotions() const override { return list; }
  bool wastageMode() const override { return false; }
  bool tendersTaken() const override { return false; }
  std::int64_t paymentCashbackPence() const override { return 0; }
  void setPaymentCashback(std::int64_t) override {}
  QCoro::Task<std::int64_t> cashbackOnTheMachine(QString) override { co_return 0; }
  void changeQueued() override {}
  void saleRecorded(const SaleRecord&) override {}
  QCoro::Task<std::optional<QString>> staffName(QString) override { co_return std::nullopt; }
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double micros(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::micro>(span).count();
}

// The whole road of a scan through the notifier, against the bare read and
// the basket's own add-and-reprice.
void BM_ScanToLine(benchmark::State& state) {
  Shop& s = shop();
  std::vector<int> fresh;
  while (int(fresh.size()) < kNewProducts) {
    const int product = s.seq.next(kProducts);
    if (std::find(s.saleProducts.begin(), s.saleProducts.end(), product) == s.saleProducts.end())
      fresh.push_back(product);
  }
  // Most scans are more of what the sale holds, some are new lines.
  std::vector<int> scans;
  for (int scan = 0; scan < kScans; ++scan) {
    scans.push_back(scan % 10 == 0 ? fresh[std::size_t(s.seq.next(kNewProducts))]
                                   : s.saleProducts[std::size_t(s.seq.next(kLines))]);
  }
  BenchContext context;
  context.list = shopPromotions(s.saleProducts);
  MemoryLocalStore device;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  auto sales = std::make_shared<PowerSyncSaleRepository>(s.db, [] { return std::optional(shopTill()); });
  BasketNotifier notifier(context, {sales, s.catalogue, std::make_shared<BasketStore>(device)}, cashLines, leftOpen);
  int notified = 0;
  QObject::connect(&notifier, &BasketNotifier::changed, [&notified] { ++notified; });
  for (int product : s.saleProducts) notifier.add(s.lookUp(product));
  QCoreApplication::processEvents();

  std::vector<double> whole;
  std::vector<double> alone;
  std::vector<double> lookUps;
  std::vector<double> bareReads;
  std::vector<double> warmLookUps;
  for (auto _ : state) {
    for (std::size_t scan = 0; scan < scans.size(); ++scan) {
      const BasketPtr before = notifier.basket();
      const auto started = std::chrono::steady_clock::now();
      const CodeLookUp found = run(lookUpCode(*s.catalogue, barcodeOf(scans[scan]), LookUpContext{}));
      const auto lookedUpWhole = std::chrono::steady_clock::now();
      if (!found.product || notifier.add(*found.product) != AddOutcome::added)
        state.SkipWithError("a scan was not added");
      const auto added = std::chrono::steady_clock::now();
      whole.push_back(micros(added - started));
      lookUps.push_back(micros(lookedUpWhole - started));

      // The floor: one read of the product and one add-and-reprice of the
      // very basket the scan met, which already holds the promotions.
      const auto reading = std::chrono::steady_clock::now();
      const std::optional<Product> again = run(s.catalogue->findByCode(barcodeOf(scans[scan])));
      const auto read = std::chrono::steady_clock::now();
      const BasketPtr bare = before->add(*again, {.newLineId = QStringLiteral("b%1").arg(scan)});
      const auto repriced = std::chrono::steady_clock::now();
      alone.push_back(micros(repriced - reading));
      bareReads.push_back(micros(read - reading));
      benchmark::DoNotOptimize(bare);
      // The scan's look-up again, now that its pages are as warm as the
      // floor's read found them: what the look-up adds to a bare read.
      const auto warming = std::chrono::steady_clock::now();
      const CodeLookUp warm = run(lookUpCode(*s.catalogue, barcodeOf(scans[scan]), LookUpContext{}));
      warmLookUps.push_back(micros(std::chrono::steady_clock::now() - warming));
      benchmark::DoNotOptimize(warm);

      // The sale put back: the unit taken off again, a new line voided.
      const BasketPtr after = notifier.basket();
      const BasketLinePtr line = after->selectedLine();
      if (!line) state.SkipWithError("the scanned line is not selected");
      const BasketLinePtr was = before->lineById(line->id);
      const int quantity = was && !was->voided ? was->quantity : 0;
      run(notifier.setQuantity(line->id, quantity, QStringLiteral("ann")));
      // Lets the kept copy's writes land between scans, as they do between a cashier's scans.
      QCoreApplication::processEvents();
    }
  }
  state.counters["scan_p50_us"] = percentile(whole, 0.50);
  state.counters["scan_p99_us"] = percentile(whole, 0.99);
  state.counters["floor_p50_us"] = percentile(alone, 0.50);
  state.counters["floor_p99_us"] = percentile(alone, 0.99);
  state.counters["lookup_p50_us"] = percentile(lookUps, 0.50);
  state.counters["lookup_p99_us"] = percentile(lookUps, 0.99);
  state.counters["lookup_warm_p50_us"] = percentile(warmLookUps, 0.50);
  state.counters["lookup_warm_p99_us"] = percentile(warmLookUps, 0.99);
  state.counters["bare_read_p50_us"] = percentile(bareReads, 0.50);
  state.counters["bare_read_p99_us"] = percentile(bareReads, 0.99);
  state.counters["ratio_p50"] = percentile(whole, 0.50) / percentile(alone, 0.50);
  state.counters["ratio_p99"] = percentile(whole, 0.99) / percentile(alone, 0.99);
  state.counters["samples"] = double(whole.size());
  state.counters["live_lines"] = double(notifier.basket()->liveLines().size());
  state.counters["lines"] = double(notifier.basket()->lines.size());
  state.counters["notified"] = notified;
}
BENCHMARK(BM_ScanToLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
