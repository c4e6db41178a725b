// A download stream far faster than the till stores it: a service on its own
// thread sends the data lines of a checkpoint that never ends, as fast as
// the connection takes them, for a minute (TILL_FLOOD_SECONDS to change it),
// while the sync client applies them through the client core. Counters: the
// process's resident memory before, at its peak over the first third and at
// its peak overall, the megabytes a second the service got out, and the rows
// a second the core stored.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "support/flood_sync_service.h"
#include "support/resident_memory.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

class Connector final : public SyncConnector {
 public:
  explicit Connector(QUrl endpoint) : _endpoint(std::move(endpoint)) {}
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override {
    co_return SyncCredentials{_endpoint, QStringLiteral("bench"), clockSeam().pcNow() + std::chrono::hours(1)};
  }
  QCoro::Task<> uploadData(SyncDatabase&) override { co_return; }

 private:
  QUrl _endpoint;
};

void BM_FloodWithoutACheckpointEnd(benchmark::State& state) {
  const int seconds =
      qEnvironmentVariableIntValue("TILL_FLOOD_SECONDS") > 0 ? qEnvironmentVariableIntValue("TILL_FLOOD_SECONDS") : 60;
  for (auto _ : state) {
    QThread thread;
    thread.start();
    FloodSyncService* flood = nullptr;
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context,
        [&flood] {
          flood = new FloodSyncService({.row = Json{{"name", std::string(300, 'x')}, {"price_pence", 125}}});
        },
        Qt::BlockingQueuedConnection);

    QTemporaryDir dir;
    auto db = QCoro::waitFor(
        SyncDatabase::open(SyncOpenOptions{dir.filePath(QStringLiteral("pos.db")), std::nullopt, clientSchema(), {}}));
    const double before = residentMiB();
    double peak = before;
    // The peak over the first third: the same peak at the end means memory
    // stopped growing however much more came.
    double firstThird = before;
    SyncClient client(db);
    const auto started = Clock::now();
    client.connectWith(std::make_shared<Connector>(flood->endpoint()));
    QEventLoop loop;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
      peak = std::max(peak, residentMiB());
      if (Clock::now() - started < std::chrono::seconds(seconds) / 3) firstThird = peak;
      if (Clock::now() - started >= std::chrono::seconds(seconds)) loop.quit();
    });
    sample.start(100);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    QMetaObject::invokeMethod(
        &context, [flood] { flood->stop(); }, Qt::BlockingQueuedConnection);
    client.disconnectFromService();
    const qint64 rows =
        QCoro::waitFor(db->get(QStringLiteral("SELECT count(*) AS n FROM ps_oplog"))).integer(u"n").value_or(0);
    QCoro::waitFor(db->close());
    state.SetIterationTime(elapsed);
    state.counters["rss_before_mib"] = before;
    state.counters["peak_rss_mib"] = peak;
    state.counters["peak_over_start_mib"] = peak - before;
    state.counters["peak_first_third_mib"] = firstThird;
    state.counters["sent_mb_per_s"] = static_cast<double>(flood->sent()) / (1024.0 * 1024.0) / elapsed;
    state.counters["rows_per_s"] = static_cast<double>(rows) / elapsed;
    QMetaObject::invokeMethod(
        &context, [flood] { delete flood; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
}
BENCHMARK(BM_FloodWithoutACheckpointEnd)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
