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
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Sends data lines for as long as it runs, keeping no more than a little
// ahead in its own buffer, so that its memory stays small.
class Flood : public QObject {
 public:
  Flood() {
    if (!_server.listen(QHostAddress::LocalHost, 0)) qFatal("flood: cannot listen on loopback");
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* socket = _server.nextPendingConnection();
      if (_socket) {
        socket->abort();
        return;
      }
      _socket = socket;
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
        _request += _socket->readAll();
        if (_started || !_request.contains("\r\n\r\n")) return;
        _started = true;
        _socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        const Json bucket = {{"bucket", "shop"}, {"checksum", 0}, {"priority", 3}};
        chunk(Json{{"checkpoint", {{"last_op_id", "999999999999"}, {"buckets", Json::array({bucket})}}}});
        pump();
      });
      QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        sent += bytes;
        pump();
      });
    });
  }
  [[nodiscard]] quint16 port() const { return _server.serverPort(); }
  void stop() { _stopped = true; }

  std::atomic<qint64> sent{0};

 private:
  void chunk(const Json& line) {
    const QByteArray payload = QByteArray::fromStdString(line.dump()) + '\n';
    _socket->write(QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n");
  }

  void pump() {
    static const std::string row = Json{{"name", std::string(300, 'x')}, {"price_pence", 125}}.dump();
    while (_socket && !_stopped && _socket->bytesToWrite() < (1 << 20)) {
      Json ops = Json::array();
      const qint64 after = _ops;
      for (int i = 0; i < 100; ++i) {
        const std::string id = std::to_string(++_ops);
        ops.push_back({{"op_id", id},
                       {"op", "PUT"},
                       {"object_type", "products"},
                       {"object_id", "p" + id},
                       {"checksum", 1},
                       {"data", row}});
      }
      chunk(Json{{"data",
                  {{"bucket", "shop"},
                   {"data", ops},
                   {"has_more", true},
                   {"after", std::to_string(after)},
                   {"next_after", std::to_string(_ops)}}}});
    }
  }

  QTcpServer _server;
  QTcpSocket* _socket = nullptr;
  QByteArray _request;
  bool _started = false;
  bool _stopped = false;
  qint64 _ops = 0;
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

double statusMiB(const QByteArray& name) {
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
  }
  return 0;
}

void BM_FloodWithoutACheckpointEnd(benchmark::State& state) {
  const int seconds =
      qEnvironmentVariableIntValue("TILL_FLOOD_SECONDS") > 0 ? qEnvironmentVariableIntValue("TILL_FLOOD_SECONDS") : 60;
  for (auto _ : state) {
    QThread thread;
    thread.start();
    Flood* flood = nullptr;
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context, [&flood] { flood = new Flood(); }, Qt::BlockingQueuedConnection);

    QTemporaryDir dir;
    auto db = QCoro::waitFor(
        SyncDatabase::open(SyncOpenOptions{dir.filePath(QStringLiteral("pos.db")), std::nullopt, clientSchema(), {}}));
    const double before = statusMiB("VmRSS");
    double peak = before;
    // The peak over the first third: the same peak at the end means memory
    // stopped growing however much more came.
    double firstThird = before;
    SyncClient client(db);
    const auto started = Clock::now();
    client.connectWith(std::make_shared<Connector>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(flood->port()))));
    QEventLoop loop;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
      peak = std::max(peak, statusMiB("VmRSS"));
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
    state.counters["sent_mb_per_s"] = static_cast<double>(flood->sent.load()) / (1024.0 * 1024.0) / elapsed;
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
