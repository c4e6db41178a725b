// One scan, from the code to the line on the open sale, without the screen:
// the code looked up in an encrypted till database of 100,000 products, the
// product added to an open sale of 200 lines through the basket notifier
// against the shop's 500 promotions (re-priced, kept on the PC and notified),
// against the same look-up and a bare add-and-reprice of the basket alone.
// Reports the median and 99th percentile of each, and their ratio.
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
#include "generated_shop.h"
#include "keelson/storage/memory_local_store.h"

namespace {

using namespace bench;

constexpr int kScans = 2'000;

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

// The whole road of a scan through the notifier, against the look-up and the
// basket's own add-and-reprice.
void BM_ScanToLine(benchmark::State& state) {
  Shop& s = shop();
  // Most scans are more of what the sale holds, some are new lines.
  std::vector<int> scans;
  for (int scan = 0; scan < kScans; ++scan) {
    scans.push_back(scan % 10 == 0 ? s.seq.next(kProducts) : s.saleProducts[std::size_t(s.seq.next(kLines))]);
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
  std::vector<Product> held;
  for (int product : s.saleProducts) {
    held.push_back(s.lookUp(product));
    notifier.add(held.back());
  }
  QCoreApplication::processEvents();
  // The same open sale for the bare basket.
  BasketPtr bare = notifier.basket();

  std::vector<double> whole;
  std::vector<double> alone;
  std::vector<double> lookUps;
  for (auto _ : state) {
    for (std::size_t scan = 0; scan < scans.size(); ++scan) {
      const auto started = std::chrono::steady_clock::now();
      const Product product = s.lookUp(scans[scan]);
      if (notifier.add(product) != AddOutcome::added) state.SkipWithError("the sale cap refused a scan");
      const auto added = std::chrono::steady_clock::now();
      whole.push_back(micros(added - started));

      const auto lookingUp = std::chrono::steady_clock::now();
      const Product again = s.lookUp(scans[scan]);
      const auto lookedUp = std::chrono::steady_clock::now();
      bare = bare->copyWith({.promotions = context.list})->add(again, {.newLineId = QStringLiteral("b%1").arg(scan)});
      const auto repriced = std::chrono::steady_clock::now();
      alone.push_back(micros(repriced - lookingUp));
      lookUps.push_back(micros(lookedUp - lookingUp));
      benchmark::DoNotOptimize(bare);
      // Lets the kept copy's writes land between scans, as they do between a cashier's scans.
      QCoreApplication::processEvents();
    }
  }
  state.counters["scan_p50_us"] = percentile(whole, 0.50);
  state.counters["scan_p99_us"] = percentile(whole, 0.99);
  state.counters["lookup_reprice_p50_us"] = percentile(alone, 0.50);
  state.counters["lookup_reprice_p99_us"] = percentile(alone, 0.99);
  state.counters["lookup_p50_us"] = percentile(lookUps, 0.50);
  state.counters["lookup_p99_us"] = percentile(lookUps, 0.99);
  state.counters["ratio_p50"] = percentile(whole, 0.50) / percentile(alone, 0.50);
  state.counters["ratio_p99"] = percentile(whole, 0.99) / percentile(alone, 0.99);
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
