// One scan, from the code to the line on the open sale, without the screen:
// the code looked up as the scan pipeline looks it up in an encrypted till
// database of 100,000 products, the product added to an open sale of 200
// lines through the basket notifier against the shop's 500 promotions
// (re-priced, kept on the PC and notified), against the floor: the bare
// product read and one add-and-reprice of the same basket.
//
// The reader's page cache decides much of a read's cost: a commit by any
// other connection empties it, so the next read decrypts every page again.
// A cashier's scans within one sale meet no commit between them; a sync or a
// finished sale does commit. Both cases are timed, each against a floor that
// meets the same cache: warm (another product read since the last commit)
// and after a commit (nothing read since). After each scan the sale is put
// back as it was (the added unit taken off, a new line voided), so every
// scan meets the same 200 live lines. Reports the median and 99th percentile
// of each, and their ratio, the trip to the read thread on its own, the add
// through the notifier on its own, and the claim evaluations a scan's
// reprice asked of the engine and had to work out rather than recall.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/sale/data/basket_store.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/domain/promotion_engine.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/scan/code_look_up.h"
#include "generated_shop.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"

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

// The times of one kind of step, reported by their median and 99th percentile.
struct Times {
  std::vector<double> samples;
  void add(std::chrono::steady_clock::duration span) { samples.push_back(micros(span)); }
  double p50() const { return percentile(samples, 0.50); }
  double p99() const { return percentile(samples, 0.99); }
};

// A scan and its floor, both met with the same cache.
struct Case {
  Times scan;
  Times lookUp;
  Times floor;
  Times bareRead;
  Times addOnly;
  double evaluations = 0;
  double computed = 0;

  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_scan_p50_us"] = scan.p50();
    state.counters[name + "_scan_p99_us"] = scan.p99();
    state.counters[name + "_floor_p50_us"] = floor.p50();
    state.counters[name + "_floor_p99_us"] = floor.p99();
    state.counters[name + "_ratio_p50"] = scan.p50() / floor.p50();
    state.counters[name + "_ratio_p99"] = scan.p99() / floor.p99();
    state.counters[name + "_lookup_p50_us"] = lookUp.p50();
    state.counters[name + "_lookup_p99_us"] = lookUp.p99();
    state.counters[name + "_bare_read_p50_us"] = bareRead.p50();
    state.counters[name + "_bare_read_p99_us"] = bareRead.p99();
    state.counters[name + "_add_p50_us"] = addOnly.p50();
    state.counters[name + "_add_p99_us"] = addOnly.p99();
    state.counters[name + "_evaluations"] = evaluations / double(scan.samples.size());
    state.counters[name + "_computed"] = computed / double(scan.samples.size());
  }
};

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
  // The till's own store of device documents, which turns the kept copy
  // into text and writes its file off the UI thread.
  QTemporaryDir folder;
  setAppSupportDir(folder.path());
  const std::unique_ptr<DeviceLocalStore> device = run(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  auto sales = std::make_shared<PowerSyncSaleRepository>(s.db, [] { return std::optional(shopTill()); });
  BasketNotifier notifier(context, {sales, s.catalogue, std::make_shared<BasketStore>(*device)}, cashLines, leftOpen);
  int notified = 0;
  QObject::connect(&notifier, &BasketNotifier::changed, [&notified] { ++notified; });
  for (int product : s.saleProducts) notifier.add(s.lookUp(product));
  QCoreApplication::processEvents();
  run(s.db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_ticks (n INTEGER)")));
  run(s.db->execute(QStringLiteral("INSERT INTO bench_ticks (n) VALUES (0)")));

  // A commit of nothing the scan reads: the reader's cache is stale after it.
  auto commit = [&s] { run(s.db->execute(QStringLiteral("UPDATE bench_ticks SET n = n + 1"))); };
  // What the last scan left in the cache: another product read.
  auto warmUp = [&s](int other) { benchmark::DoNotOptimize(run(s.catalogue->findByCode(barcodeOf(other)))); };
  auto scanOnce = [&](int product, Case& into) {
    const auto started = std::chrono::steady_clock::now();
    const CodeLookUp found = run(lookUpCode(*s.catalogue, barcodeOf(product), LookUpContext{}));
    const auto lookedUp = std::chrono::steady_clock::now();
    const PromotionEngineCounters counted = promotionEngineCounters();
    if (!found.product || notifier.add(*found.product) != AddOutcome::added)
      state.SkipWithError("a scan was not added");
    const auto added = std::chrono::steady_clock::now();
    into.evaluations += double(promotionEngineCounters().evaluations - counted.evaluations);
    into.computed += double(promotionEngineCounters().computed - counted.computed);
    into.addOnly.add(added - lookedUp);
    into.scan.add(added - started);
    into.lookUp.add(lookedUp - started);
  };
  // The floor: one read of the product and one add-and-reprice of the very
  // basket the scan met, which already holds the promotions.
  auto floorOnce = [&](int product, const BasketPtr& before, int sample, Case& into) {
    const auto reading = std::chrono::steady_clock::now();
    const std::optional<Product> again = run(s.catalogue->findByCode(barcodeOf(product)));
    const auto read = std::chrono::steady_clock::now();
    const BasketPtr bare = before->add(*again, {.newLineId = QStringLiteral("b%1").arg(sample)});
    const auto repriced = std::chrono::steady_clock::now();
    into.floor.add(repriced - reading);
    into.bareRead.add(read - reading);
    benchmark::DoNotOptimize(bare);
  };
  // The sale put back: the unit taken off again (a journalled void, so a
  // commit), a new line voided.
  auto putBack = [&](const BasketPtr& before) {
    const BasketLinePtr line = notifier.basket()->selectedLine();
    if (!line) {
      state.SkipWithError("the scanned line is not selected");
      return;
    }
    const BasketLinePtr was = before->lineById(line->id);
    const int quantity = was && !was->voided ? was->quantity : 0;
    run(notifier.setQuantity(line->id, quantity, QStringLiteral("ann")));
    // Lets the kept copy's writes land between scans, as they do between a cashier's scans.
    QCoreApplication::processEvents();
  };

  // A read that touches no page: the trip to the database's read thread and back.
  Times roundTrips;
  auto roundTrip = [&] {
    const auto asking = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run(s.db->getOptional(QStringLiteral("SELECT 1"))));
    roundTrips.add(std::chrono::steady_clock::now() - asking);
  };

  Case warm;
  Case afterCommit;
  for (auto _ : state) {
    for (std::size_t sample = 0; sample < scans.size(); ++sample) {
      const int product = scans[sample];
      const int other = scans[(sample + 1) % scans.size()] == product ? scans[(sample + 2) % scans.size()]
                                                                      : scans[(sample + 1) % scans.size()];
      const BasketPtr before = notifier.basket();
      commit();
      warmUp(other);
      scanOnce(product, warm);
      putBack(before);
      warmUp(other);
      floorOnce(product, before, int(sample), warm);
      roundTrip();
      commit();
      floorOnce(product, before, int(sample), afterCommit);
      commit();
      scanOnce(product, afterCommit);
      putBack(before);
    }
  }
  warm.report(state, "warm");
  afterCommit.report(state, "commit");
  state.counters["round_trip_p50_us"] = roundTrips.p50();
  state.counters["round_trip_p99_us"] = roundTrips.p99();
  state.counters["samples"] = double(warm.scan.samples.size());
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
