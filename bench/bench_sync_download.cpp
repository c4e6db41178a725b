// A first download of a shop's catalogue: 100,000 products streamed by the
// fake sync service over loopback and applied through the client core, against
// writing the same rows straight into the storage table in one transaction.
// Counters: rows a second for each, the ratio of the two times, the
// process's resident memory before the download and at its peak (the fake
// service lives in this process too, with the whole catalogue), and product
// look-ups by barcode of products the till already had, one every few
// milliseconds as a busy scanner makes them, run beside the download: their
// median, p99 and slowest, with the same look-ups on the idle database
// afterwards as the floor.
//
// A second case writes as a sale does, every few hundred milliseconds, beside
// the same download (and one four times its size): how long each write waited
// for the write lock and how long it took to its commit, with the same writes
// on the idle database afterwards as the floor.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/db/client_schema.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "support/fake_sync_service.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100'000;
// The writes of a sale: its row, ten lines, ten stock movements, two payments,
// the receipt counter and the journal.
constexpr int kSaleRows = 25;
constexpr auto kSalePause = std::chrono::milliseconds(200);
// Products the till holds before the download, for the scans beside it.
constexpr int kHeld = 1'000;
constexpr qint64 kHeldBarcodes = 5100000000000LL;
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
  explicit ServiceThread(int rows = kRows) {
    _thread.start();
    run([this, rows] {
      _service = new FakeSyncService();
      _service->setOpsPerLine(1000);
      for (int i = 0; i < rows; ++i) {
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

// Bytes this process has handed to write calls so far (Linux; 0 elsewhere):
// the log, the checkpoints' copies and the database file, whatever the disk
// cache makes of them.
double writtenMiB() {
  QFile file(QStringLiteral("/proc/self/io"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith("wchar:")) return line.mid(6).trimmed().toDouble() / (1024.0 * 1024.0);
  }
  return 0;
}

// Starts counting the peak afresh (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak() {
  QFile file(QStringLiteral("/proc/self/clear_refs"));
  if (file.open(QIODevice::WriteOnly)) file.write("5");
}

TillIdentity benchTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("0190a1b2-0000-7000-8000-000000000001");
  identity.site.id = QStringLiteral("s1");
  identity.site.name = QStringLiteral("Corner Shop");
  return identity;
}

// Scans a barcode of the catalogue every few milliseconds until told to stop,
// keeping each look-up's time in milliseconds.
class Scanner {
 public:
  explicit Scanner(std::shared_ptr<SyncDatabase> db)
      : _catalogue(std::move(db), nullptr, [] { return std::optional<TillIdentity>(benchTill()); }) {}

  QCoro::Task<> run() {
    int next = 0;
    while (!_stop) {
      const QString code = QString::number(kHeldBarcodes + (next * 7919LL) % kHeld);
      ++next;
      const auto started = Clock::now();
      std::optional<Product> product;
      try {
        product = co_await _catalogue.findByCode(code);
      } catch (const std::exception& e) {
        // Said at once: the benchmark would otherwise wait for the scanner for ever.
        qFatal("a look-up beside the download failed: %s", e.what());
      }
      millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
      if (product) ++found;
      co_await QCoro::sleepFor(std::chrono::milliseconds(3));
    }
    _done = true;
  }
  void stop() { _stop = true; }
  [[nodiscard]] bool done() const { return _done; }

  std::vector<double> millis;
  int found = 0;

 private:
  PowerSyncCatalogueRepository _catalogue;
  bool _stop = false;
  bool _done = false;
};

double millisBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Writes a sale's worth of rows in one write transaction every so often until
// told to stop, on a table the till keeps for itself (so the download's
// checkpoint is not held back for an upload), with the database's own
// durability. Keeps how long each write waited before its statements ran and
// how long it took from the ask to its commit.
class SaleWriter {
 public:
  explicit SaleWriter(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

  QCoro::Task<> run() {
    while (!_stop) {
      // Numbered across writers: the idle one writes to the same database.
      static int next = 0;
      const int sale = next++;
      auto ran = std::make_shared<Clock::time_point>();
      std::function<void(SqlConnection&)> work = [ran, sale](SqlConnection& connection) {
        *ran = Clock::now();
        for (int row = 0; row < kSaleRows; ++row) {
          connection.execute(QStringLiteral("INSERT INTO receipt_prints (id, sale_id, printed_at) VALUES (?, ?, ?)"),
                             {QStringLiteral("print-%1-%2").arg(sale).arg(row), QStringLiteral("sale-%1").arg(sale),
                              QStringLiteral("2025-03-09T12:00:00.000Z")});
        }
      };
      auto job = [&work](WriteContext& tx) -> QCoro::Task<> {
        auto running = tx.runOnConnection(work);
        co_await running;
      };
      const auto asked = Clock::now();
      try {
        auto writing = _db->writeTransaction(job);
        co_await writing;
      } catch (const std::exception& e) {
        qFatal("a sale's write beside the download failed: %s", e.what());
      }
      totals.push_back(millisBetween(asked, Clock::now()));
      waits.push_back(millisBetween(asked, *ran));
      co_await QCoro::sleepFor(kSalePause);
    }
    _done = true;
  }
  void stop() { _stop = true; }
  [[nodiscard]] bool done() const { return _done; }

  std::vector<double> waits;
  std::vector<double> totals;

 private:
  std::shared_ptr<SyncDatabase> _db;
  bool _stop = false;
  bool _done = false;
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Sleeps in the event loop until the condition holds: each change it waits
// for comes as an event (a coroutine resumed by a timer or by a worker's
// answer). The form with a time limit would not sleep (it drops the wish to
// wait for events) and would spin a core beside the download.
void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Rows straight into the storage table, as earlier downloads left them.
void keepHeldProducts(SyncDatabase& db) {
  std::function<void(SqlConnection&)> work = [](SqlConnection& connection) {
    for (int i = 0; i < kHeld; ++i) {
      Json row = productRow(i);
      row["barcode"] = std::to_string(kHeldBarcodes + i);
      connection.execute(QStringLiteral("INSERT INTO ps_data__products (id, data) VALUES (?, ?)"),
                         {QStringLiteral("held%1").arg(i), QString::fromStdString(row.dump())});
    }
  };
  auto job = [&work](WriteContext& tx) -> QCoro::Task<> {
    auto running = tx.runOnConnection(work);
    co_await running;
  };
  wait(db.writeTransaction(job));
}

struct Download {
  double seconds = 0;
  double writtenMiB = 0;
  std::vector<double> beside;
  std::vector<double> idle;
};

Download downloadWithScans(const QUrl& endpoint) {
  QTemporaryDir dir;
  auto db = openDatabase(dir.filePath(QStringLiteral("pos.db")));
  SyncClient client(db);
  QEventLoop loop;
  QObject::connect(&client, &SyncStatusStream::statusChanged, &loop, [&loop](const SyncClientStatus& status) {
    if (status.hasSynced) loop.quit();
  });
  keepHeldProducts(*db);
  Download out;
  Scanner beside(db);
  const auto started = Clock::now();
  const double writtenBefore = writtenMiB();
  client.connectWith(std::make_shared<Connector>(endpoint));
  QCoro::Task<> scanning = beside.run();
  loop.exec();
  out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  out.writtenMiB = writtenMiB() - writtenBefore;
  beside.stop();
  waitUntil([&beside] { return beside.done(); });
  out.beside = std::move(beside.millis);
  client.disconnectFromService();

  // The floor: the same look-ups with nothing else running.
  Scanner idle(db);
  QCoro::Task<> idling = idle.run();
  waitUntil([&idle] { return idle.millis.size() >= 300; });
  idle.stop();
  waitUntil([&idle] { return idle.done(); });
  if (idle.found != static_cast<int>(idle.millis.size())) qFatal("a scan did not find a product the till holds");
  out.idle = std::move(idle.millis);
  const qint64 rows =
      wait(db->get(QStringLiteral("SELECT count(*) AS n FROM ps_data__products"))).integer(u"n").value_or(0);
  if (rows != kRows + kHeld) qFatal("the download left %lld rows, not %d", rows, kRows + kHeld);
  wait(db->close());
  return out;
}

struct WritesBeside {
  double seconds = 0;
  std::vector<double> waits;
  std::vector<double> totals;
  std::vector<double> idleTotals;
};

WritesBeside downloadWithSales(const QUrl& endpoint, int rows) {
  QTemporaryDir dir;
  auto db = openDatabase(dir.filePath(QStringLiteral("pos.db")));
  SyncClient client(db);
  QEventLoop loop;
  QObject::connect(&client, &SyncStatusStream::statusChanged, &loop, [&loop](const SyncClientStatus& status) {
    if (status.hasSynced) loop.quit();
  });
  WritesBeside out;
  SaleWriter beside(db);
  const auto started = Clock::now();
  client.connectWith(std::make_shared<Connector>(endpoint));
  QCoro::Task<> writing = beside.run();
  loop.exec();
  out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  beside.stop();
  waitUntil([&beside] { return beside.done(); });
  out.waits = std::move(beside.waits);
  out.totals = std::move(beside.totals);
  client.disconnectFromService();

  SaleWriter idle(db);
  QCoro::Task<> idling = idle.run();
  waitUntil([&idle] { return idle.totals.size() >= 30; });
  idle.stop();
  waitUntil([&idle] { return idle.done(); });
  out.idleTotals = std::move(idle.totals);
  const qint64 stored =
      wait(db->get(QStringLiteral("SELECT count(*) AS n FROM ps_data__products"))).integer(u"n").value_or(0);
  if (stored != rows) qFatal("the download left %lld rows, not %d", stored, rows);
  wait(db->close());
  return out;
}

double directInsertSeconds(const std::vector<std::pair<std::string, std::string>>& rows, double& written) {
  QTemporaryDir dir;
  auto db = openDatabase(dir.filePath(QStringLiteral("pos.db")));
  const auto started = Clock::now();
  const double writtenBefore = writtenMiB();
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
  written += writtenMiB() - writtenBefore;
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
  double written = 0;
  double directWritten = 0;
  double before = 0;
  double peak = 0;
  std::vector<double> beside;
  std::vector<double> idle;
  for (auto _ : state) {
    resetPeak();
    before = statusMiB("VmRSS");
    Download run = downloadWithScans(service.endpoint());
    peak = std::max(peak, statusMiB("VmHWM"));
    state.SetIterationTime(run.seconds);
    download += run.seconds;
    written += run.writtenMiB;
    beside.insert(beside.end(), run.beside.begin(), run.beside.end());
    idle.insert(idle.end(), run.idle.begin(), run.idle.end());
    direct += directInsertSeconds(rows, directWritten);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = kRows * iterations / download;
  state.counters["direct_rows_per_s"] = kRows * iterations / direct;
  state.counters["ratio"] = download / direct;
  state.counters["written_mib"] = written / iterations;
  state.counters["direct_written_mib"] = directWritten / iterations;
  state.counters["rss_before_mib"] = before;
  state.counters["peak_rss_mib"] = peak;
  state.counters["lookups_beside"] = static_cast<double>(beside.size());
  state.counters["lookup_beside_median_ms"] = percentile(beside, 0.5);
  state.counters["lookup_beside_p99_ms"] = percentile(beside, 0.99);
  state.counters["lookup_beside_max_ms"] = percentile(beside, 1.0);
  state.counters["lookup_idle_median_ms"] = percentile(idle, 0.5);
  state.counters["lookup_idle_p99_ms"] = percentile(idle, 0.99);
  state.counters["lookup_p99_ratio"] = percentile(beside, 0.99) / std::max(percentile(idle, 0.99), 1e-9);
}
BENCHMARK(BM_FirstDownloadOfProducts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaleWritesBesideFirstDownload(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ServiceThread service(rows);
  double download = 0;
  std::vector<double> waits;
  std::vector<double> totals;
  std::vector<double> idle;
  for (auto _ : state) {
    WritesBeside run = downloadWithSales(service.endpoint(), rows);
    state.SetIterationTime(run.seconds);
    download += run.seconds;
    waits.insert(waits.end(), run.waits.begin(), run.waits.end());
    totals.insert(totals.end(), run.totals.begin(), run.totals.end());
    idle.insert(idle.end(), run.idleTotals.begin(), run.idleTotals.end());
  }
  state.counters["rows_per_s"] = rows * static_cast<double>(state.iterations()) / download;
  state.counters["writes_beside"] = static_cast<double>(totals.size());
  state.counters["write_wait_median_ms"] = percentile(waits, 0.5);
  state.counters["write_wait_p99_ms"] = percentile(waits, 0.99);
  state.counters["write_wait_max_ms"] = percentile(waits, 1.0);
  state.counters["write_median_ms"] = percentile(totals, 0.5);
  state.counters["write_p99_ms"] = percentile(totals, 0.99);
  state.counters["write_max_ms"] = percentile(totals, 1.0);
  state.counters["write_idle_median_ms"] = percentile(idle, 0.5);
  state.counters["write_idle_p99_ms"] = percentile(idle, 0.99);
}
BENCHMARK(BM_SaleWritesBesideFirstDownload)
    ->Arg(kRows)
    ->Arg(4 * kRows)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
