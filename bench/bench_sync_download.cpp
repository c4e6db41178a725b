// A first download of a shop's catalogue: 100,000 products streamed by the
// fake sync service over loopback and applied through the client core, against
// writing the same rows straight into the storage table in one transaction.
// Counters: rows a second for each, the ratio of the two times, and the
// process's resident memory before the download and at its peak (the fake
// service lives in this process too, with the whole catalogue).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "support/fake_sync_service.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100'000;
const QString kKey = QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'");

Json productRow(int i) {
  const std::string n = std::to_string(i);
  return Json{{"organisation_id", "0190a1b2-0000-7000-8000-000000000001"},
              {"department_id", "0190a1b2-0000-7000-8000-0000000000" + std::to_string(10 + i % 40)},
              {"brand_id", "0190a1b2-0000-7000-8000-0000000001" + std::to_string(10 + i % 80)},
              {"catalogue_item_id", nullptr},
              {"name", "Product number " + n},
              {"display_name", "Product " + n},
              {"barcode", std::to_string(5000000000000LL + i)},
              {"plu_code", i % 10 == 0 ? Json(n) : Json(nullptr)},
              {"size", "500g"},
              {"price_pence", 99 + i % 900},
              {"cost_pence", 50 + i % 400},
              {"vat_rate", 2000},
              {"sale_unit", "each"},
              {"age_restricted", 0},
              {"track_stock", 1},
              {"active", 1},
              {"updated_at", "2025-03-09T12:00:00.000Z"}};
}

// The service runs on a thread of its own, as a real one is another process.
class ServiceThread {
 public:
  ServiceThread() {
    _thread.start();
    run([this] {
      _service = new FakeSyncService();
      _service->setOpsPerLine(1000);
      for (int i = 0; i < kRows; ++i) {
        _service->put("shop", "products", QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0')), productRow(i));
      }
      _endpoint = _service->endpoint();
    });
  }
  ~ServiceThread() {
    run([this] { delete _service; });
    _thread.quit();
    _thread.wait();
  }
  [[nodiscard]] QUrl endpoint() const { return _endpoint; }

 private:
  void run(std::function<void()> job) {
    QObject context;
    context.moveToThread(&_thread);
    QMetaObject::invokeMethod(&context, std::move(job), Qt::BlockingQueuedConnection);
  }
  QThread _thread;
  FakeSyncService* _service = nullptr;
  QUrl _endpoint;
};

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

template <typename T>
T wait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

std::shared_ptr<SyncDatabase> openDatabase(const QString& path) {
  return wait(SyncDatabase::open(SyncOpenOptions{path, kKey, clientSchema(), {}}));
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 elsewhere.
double statusMiB(const QByteArray& name) {
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
  }
  return 0;
}

// Starts counting the peak afresh (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak() {
  QFile file(QStringLiteral("/proc/self/clear_refs"));
  if (file.open(QIODevice::WriteOnly)) file.write("5");
}

double downloadSeconds(const QUrl& endpoint) {
  QTemporaryDir dir;
  auto db = openDatabase(dir.filePath(QStringLiteral("pos.db")));
  SyncClient client(db);
  QEventLoop loop;
  QObject::connect(&client, &SyncStatusStream::statusChanged, &loop, [&loop](const SyncClientStatus& status) {
    if (status.hasSynced) loop.quit();
  });
  const auto started = Clock::now();
  client.connectWith(std::make_shared<Connector>(endpoint));
  loop.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  client.disconnectFromService();
  const qint64 rows =
      wait(db->get(QStringLiteral("SELECT count(*) AS n FROM ps_data__products"))).integer(u"n").value_or(0);
  if (rows != kRows) qFatal("the download applied %lld rows, not %d", rows, kRows);
  wait(db->close());
  return seconds;
}

double directInsertSeconds(const std::vector<std::pair<std::string, std::string>>& rows) {
  QTemporaryDir dir;
  auto db = openDatabase(dir.filePath(QStringLiteral("pos.db")));
  const auto started = Clock::now();
  std::function<void(SqlConnection&)> work = [&rows](SqlConnection& connection) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(connection.handle(), "INSERT INTO ps_data__products (id, data) VALUES (?, ?)", -1, &insert,
                       nullptr);
    for (const auto& [id, data] : rows) {
      sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  };
  auto job = [&work](WriteContext& tx) -> QCoro::Task<> {
    auto running = tx.runOnConnection(work);
    co_await running;
  };
  wait(db->writeTransaction(job));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  wait(db->close());
  return seconds;
}

void BM_FirstDownloadOfProducts(benchmark::State& state) {
  ServiceThread service;
  std::vector<std::pair<std::string, std::string>> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.emplace_back(QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0')).toStdString(), productRow(i).dump());
  }
  double download = 0;
  double direct = 0;
  double before = 0;
  double peak = 0;
  for (auto _ : state) {
    resetPeak();
    before = statusMiB("VmRSS");
    const double seconds = downloadSeconds(service.endpoint());
    peak = std::max(peak, statusMiB("VmHWM"));
    state.SetIterationTime(seconds);
    download += seconds;
    direct += directInsertSeconds(rows);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = kRows * iterations / download;
  state.counters["direct_rows_per_s"] = kRows * iterations / direct;
  state.counters["ratio"] = download / direct;
  state.counters["rss_before_mib"] = before;
  state.counters["peak_rss_mib"] = peak;
}
BENCHMARK(BM_FirstDownloadOfProducts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
