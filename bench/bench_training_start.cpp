// Starting a training on a big shop: a till database of 100,000 products
// (with their barcodes and shop rows) and 5,000 sales. Times the training
// opener's steps (a fresh training database, the shop copied into it, the
// recorder started) and the training container made ready over it, and the
// longest the calling thread went without turning its event loop in each:
// the SQL runs on the databases' workers, so that thread must stay free to
// draw frames. Against it, in the same run, the floor under any copy: the
// same rows of the shop's tables only read by the engine from the till
// database.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "app/session/session_providers.h"
#include "app/training/container/training_container.h"
#include "app/training/container/training_database.h"
#include "app/training/records/training_recorder.h"
#include "core/db/client_schema.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/ids.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/memory_local_store.h"
#include "support/task_wait.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kProducts = 100'000;
constexpr int kSales = 5'000;
constexpr int kLinesPerSale = 3;

QString compact(const QJsonObject& data) {
  return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

QString idOf(const char* prefix, int n) { return QStringLiteral("%1%2").arg(prefix).arg(n, 7, 10, QLatin1Char('0')); }

QString insertInto(const char* table) {
  return QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)")
      .arg(clientSchema().find(QString::fromUtf8(table))->storageTable());
}

void fillShop(SyncDatabase& db) {
  awaitTask(db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
    auto job = [&](SqlConnection& connection) {
      connection.execute(insertInto("sites"),
                         {QStringLiteral("s1"), compact({{"name", "Corner Shop"}, {"shop_code", "CS01"}})});
      for (int d = 0; d < 300; ++d) {
        connection.execute(insertInto("departments"),
                           {idOf("d", d), compact({{"name", QStringLiteral("Department %1").arg(d)}})});
      }
      for (int p = 0; p < kProducts; ++p) {
        const QString product = idOf("p", p);
        connection.execute(insertInto("products"),
                           {product, compact({{"name", QStringLiteral("Product %1 500g").arg(p)},
                                              {"department_id", idOf("d", p % 300)},
                                              {"price_pence", 50 + p % 1500},
                                              {"vat_rate", 20},
                                              {"active", 1}})});
        connection.execute(
            insertInto("product_barcodes"),
            {idOf("b", p),
             compact({{"product_id", product}, {"barcode", QStringLiteral("50%1").arg(p, 11, 10, QLatin1Char('0'))}})});
        connection.execute(insertInto("site_products"),
                           {idOf("sp", p), compact({{"site_id", "s1"}, {"product_id", product}, {"ranged", 1}})});
      }
      for (int s = 0; s < kSales; ++s) {
        const QString sale = idOf("sale", s);
        connection.execute(insertInto("sales"), {sale, compact({{"site_id", "s1"},
                                                                {"till_id", "t1"},
                                                                {"receipt_number", QStringLiteral("1-%1").arg(s)},
                                                                {"total_pence", 1234}})});
        for (int l = 0; l < kLinesPerSale; ++l) {
          connection.execute(
              insertInto("sale_lines"),
              {idOf("line", s * kLinesPerSale + l),
               compact({{"sale_id", sale}, {"product_id", idOf("p", (s * 7 + l) % kProducts)}, {"total_pence", 411}})});
        }
        connection.execute(insertInto("sale_payments"),
                           {idOf("pay", s), compact({{"sale_id", sale}, {"method", "cash"}, {"amount_pence", 1234}})});
      }
    };
    auto running = tx.runOnConnection(job);
    co_await running;
  }));
}

TillIdentity shopTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.tillNumber = 1;
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  return identity;
}

// The least a copy must do: every copied table's rows read whole by the
// engine from the till database, none handed out and none written.
QCoro::Task<qint64> readShopRows(SyncDatabase& till) {
  qint64 rows = 0;
  for (const QString& table : trainingShopTables()) {
    const QString read = QStringLiteral("SELECT count(*) AS n, sum(length(id) + length(data)) AS size FROM %1")
                             .arg(clientSchema().find(table)->storageTable());
    const SqlRow row = co_await till.get(read);
    rows += row.integer(u"n").value_or(0);
  }
  co_return rows;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The nearest-rank 99th percentile: the slowest run of fewer than 100.
double p99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

class NoExit final : public TrainingExit {
 public:
  QCoro::Task<> exitTraining() override { co_return; }
};

void BM_TrainingStart(benchmark::State& state) {
  QTemporaryDir folder;
  setAppSupportDir(folder.path());
  auto store = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<SyncDatabase> till = awaitTask(openPosDatabase(*store)).db;
  fillShop(*till);
  ProviderContainer tillContainer;
  StaffMember member;
  member.id = QStringLiteral("staff-1");

  // The longest block of each step, and how long each step took, over the runs.
  enum Step { opening, copying, recording, making, kSteps };
  double longestBlockMs[kSteps] = {};
  double stepMs[kSteps] = {};
  // The training database's close at the end of a training, for comparison.
  double closeMs = 0;
  std::vector<double> startMs;
  std::vector<double> floorMs;
  for (auto _ : state) {
    // The calling thread's heartbeat: a zero-delay timer that runs whenever
    // its event loop turns; the longest gap between two runs is the longest
    // it was blocked.
    Step step = opening;
    SteadyClock::time_point lastBeat = SteadyClock::now();
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const SteadyClock::time_point now = SteadyClock::now();
      longestBlockMs[step] =
          std::max(longestBlockMs[step], std::chrono::duration<double, std::milli>(now - lastBeat).count());
      lastBeat = now;
    });
    beat.start();
    SteadyClock::time_point stepStarted = SteadyClock::now();
    const auto next = [&](Step then) {
      const SteadyClock::time_point now = SteadyClock::now();
      stepMs[step] += std::chrono::duration<double, std::milli>(now - stepStarted).count();
      stepStarted = now;
      step = then;
    };

    // The training opener's steps, then the container the sale screen reads.
    const SteadyClock::time_point started = SteadyClock::now();
    TrainingDatabase training = awaitTask(openTrainingDatabase(*store));
    next(copying);
    awaitTask(copyShopForTraining(*till, *training.db));
    next(recording);
    auto recorder = std::make_unique<TrainingRecorder>(training.db, till, *store, shopTill().tillId, newId());
    awaitTask(recorder->start());
    next(making);
    auto search = std::make_shared<TrainingSearch>(training.db);
    auto container =
        makeTrainingContainer(trainingOverrides(tillContainer, std::make_shared<NoExit>(), member, shopTill()),
                              trainingRepositories(training.db, search));
    (void)container->read(catalogueRepositoryProvider);
    (void)container->read(saleRepositoryProvider);
    (void)container->read(shiftRepositoryProvider);
    beat.stop();
    next(kSteps);
    const SteadyClock::time_point ready = SteadyClock::now();
    state.SetIterationTime(std::chrono::duration<double>(ready - started).count());
    startMs.push_back(std::chrono::duration<double, std::milli>(ready - started).count());
    const SteadyClock::time_point reading = SteadyClock::now();
    (void)awaitTask(readShopRows(*till));
    floorMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - reading).count());

    container.reset();
    awaitTask(recorder->close());
    recorder.reset();
    awaitTask(search->settled());
    const SteadyClock::time_point closing = SteadyClock::now();
    awaitTask(closeTrainingDatabase(std::move(training)));
    closeMs += std::chrono::duration<double, std::milli>(SteadyClock::now() - closing).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["open_ms"] = stepMs[opening] / runs;
  state.counters["copy_ms"] = stepMs[copying] / runs;
  state.counters["recorder_ms"] = stepMs[recording] / runs;
  state.counters["container_ms"] = stepMs[making] / runs;
  state.counters["close_ms"] = closeMs / runs;
  state.counters["block_open_ms"] = longestBlockMs[opening];
  state.counters["block_copy_ms"] = longestBlockMs[copying];
  state.counters["block_recorder_ms"] = longestBlockMs[recording];
  state.counters["block_container_ms"] = longestBlockMs[making];
  state.counters["longest_block_ms"] = *std::max_element(std::begin(longestBlockMs), std::end(longestBlockMs));
  state.counters["start_median_ms"] = median(startMs);
  state.counters["start_p99_ms"] = p99(startMs);
  state.counters["floor_median_ms"] = median(floorMs);
  state.counters["floor_p99_ms"] = p99(floorMs);
  state.counters["ratio_median"] = median(startMs) / std::max(median(floorMs), 1e-9);
  awaitTask(till->close());
  setAppSupportDir(QString());
}
BENCHMARK(BM_TrainingStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
