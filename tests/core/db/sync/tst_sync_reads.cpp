// Reads beside a long write: a product look-up answers from the last committed
// catalogue while the writer is held inside the sync core's apply of a
// 100,000-row first download, sees the download once it commits, and the
// database leaves no connection open on the file once it has closed.
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/sync/sql_connection.h"
#include "features/sale/data/catalogue_db_fixture.h"

using Json = nlohmann::json;

namespace {

constexpr int kDownloadRows = 100'000;
constexpr int kOpsPerLine = 1000;
const QString kHeldBack = QStringLiteral("5000000000017");

QString downloadedBarcode(int i) { return QString::number(5010000000000LL + i); }

// A barrier the test opens; opened on destruction too, so that a failing
// check never leaves the writer's thread waiting.
class Gate {
 public:
  ~Gate() { open(); }
  void open() {
    {
      std::lock_guard lock(_mutex);
      _open = true;
    }
    _wake.notify_all();
  }
  void pass() {
    std::unique_lock lock(_mutex);
    _wake.wait(lock, [this] { return _open; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _wake;
  bool _open = false;
};

// The stream of a first download, as the service sends it: a checkpoint of
// one bucket, its operations a thousand to a line, the checkpoint's end. Every
// operation's checksum is 0, so the bucket's is too.
std::vector<std::string> firstDownloadLines() {
  std::vector<std::string> lines;
  const int total = kDownloadRows + 1;
  lines.push_back(Json{{"checkpoint",
                        {{"last_op_id", std::to_string(total)},
                         {"buckets", {{{"bucket", "shop"}, {"checksum", 0}, {"count", total}, {"priority", 3}}}}}}}
                      .dump());
  Json ops = Json::array();
  int opId = 0;
  auto put = [&ops, &opId](const char* table, const std::string& id, const Json& row) {
    ops.push_back({{"op_id", std::to_string(++opId)},
                   {"op", "PUT"},
                   {"object_type", table},
                   {"object_id", id},
                   {"checksum", 0},
                   {"data", row.dump()}});
  };
  int after = 0;
  auto flush = [&](bool more) {
    lines.push_back(Json{{"data",
                          {{"bucket", "shop"},
                           {"data", ops},
                           {"has_more", more},
                           {"after", std::to_string(after)},
                           {"next_after", std::to_string(opId)}}}}
                        .dump());
    after = opId;
    ops = Json::array();
  };
  put("site_products", "sp-d42", Json{{"site_id", "s1"}, {"product_id", "d42"}});
  for (int i = 0; i < kDownloadRows; ++i) {
    const std::string id = "d" + std::to_string(i);
    put("products", id,
        Json{{"name", "Product " + id},
             {"barcode", downloadedBarcode(i).toStdString()},
             {"price_pence", 99 + i % 900},
             {"active", 1}});
    if (ops.size() == kOpsPerLine) flush(i + 1 < kDownloadRows);
  }
  if (!ops.empty()) flush(false);
  lines.push_back(Json{{"checkpoint_complete", {{"last_op_id", std::to_string(total)}}}}.dump());
  return lines;
}

}  // namespace

class TestSyncReads : public QObject {
  Q_OBJECT
 private slots:
  // The writer's thread is held after the core has applied the download and
  // before the commit: a scan in that time reads the catalogue as it was
  // committed, and the download shows only once it commits.
  void lookUpAnswersWhileTheWriterIsHeldInsideADownload() {
    CatalogueDbFixture f;
    f.keepRows(parse(
        "{'products': [{'id': 'milk', 'name': 'Milk', 'barcode': '5000000000017', 'price_pence': 125, 'active': 1}],"
        " 'site_products': [{'id': 'sp-milk', 'site_id': 's1', 'product_id': 'milk'}],"
        " 'sites': [{'id': 's1', 'name': 'Corner Shop', 'own_products': 1}]}"));
    const std::vector<std::string> lines = firstDownloadLines();

    Gate gate;
    // What the scan made of the product committed before and of one downloaded.
    std::optional<std::optional<Product>> held;
    std::optional<std::optional<Product>> notYet;
    std::atomic<qint64> appliedRows{-1};
    std::function<void(SqlConnection&)> apply = [&lines, &gate, &appliedRows](SqlConnection& writer) {
      writer.query(QStringLiteral("SELECT powersync_control('start', ?) AS r"),
                   {QStringLiteral(R"({"parameters": {}, "include_defaults": true})")});
      for (const std::string& line : lines) {
        writer.query(QStringLiteral("SELECT powersync_control('line_text', ?) AS r"), {QString::fromStdString(line)});
      }
      appliedRows =
          writer.queryOptional(QStringLiteral("SELECT count(*) AS n FROM products"))->integer(u"n").value_or(0);
      gate.pass();
    };
    auto download = [&apply](WriteContext& tx) -> QCoro::Task<> {
      auto running = tx.runOnConnection(apply);
      co_await running;
    };
    bool downloaded = false;
    bool downloadEnded = false;
    bool scanEnded = true;
    // Named, not temporaries: the coroutines read their captures after they first wait.
    auto runDownload = [&]() -> QCoro::Task<> {
      try {
        co_await f.db->writeTransaction(download);
        downloaded = true;
      } catch (...) {
      }
      downloadEnded = true;
    };
    auto scan = [&]() -> QCoro::Task<> {
      try {
        std::optional<Product> first = co_await f.catalogue.findByCode(kHeldBack);
        held = std::move(first);
        std::optional<Product> second = co_await f.catalogue.findByCode(downloadedBarcode(42));
        notYet = std::move(second);
      } catch (...) {
      }
      scanEnded = true;
    };
    QCoro::Task<> downloading = runDownload();
    // Whatever check fails, the writer is let go and both coroutines end
    // before what they write to goes.
    const auto settle = qScopeGuard([&] {
      gate.open();
      while (!downloadEnded || !scanEnded) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
      }
    });

    // The apply is done (every row is in, uncommitted) and the writer waits at the gate.
    QTRY_VERIFY_WITH_TIMEOUT(appliedRows.load() >= 0, 120'000);
    QCOMPARE(appliedRows.load(), qint64(kDownloadRows + 1));

    scanEnded = false;
    QCoro::Task<> scanning = scan();
    QTRY_VERIFY_WITH_TIMEOUT(notYet.has_value(), 30'000);
    QVERIFY(!downloaded);
    QVERIFY(held->has_value());
    QCOMPARE(held->value().id, QStringLiteral("milk"));
    QVERIFY2(!notYet->has_value(), "a look-up saw rows the download has not committed");

    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(downloaded, 120'000);
    const std::optional<Product> after = awaitTask(f.catalogue.findByCode(downloadedBarcode(42)));
    QVERIFY(after.has_value());
    QCOMPARE(after->id, QStringLiteral("d42"));
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM products")), qint64(kDownloadRows + 1));
  }

  // Both connections are gone once the close has returned: the last one to
  // close copies the log back and removes it, which an open reader would stop.
  void closeLeavesNoConnectionOnTheFile() {
    TempAppFolder folder;
    const QString path = folder.file(QStringLiteral("pos.db"));
    auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, std::nullopt, clientSchema(), {}}));
    awaitTask(
        db->execute(QStringLiteral("INSERT INTO upload_errors (id, table_name, code) VALUES ('e1', 'sales', 'x')")));
    QCOMPARE(awaitTask(db->getAll(QStringLiteral("SELECT id FROM upload_errors"))).size(), size_t(1));
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    awaitTask(db->close());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    QVERIFY_THROWS_EXCEPTION(DatabaseClosedError, awaitTask(db->getAll(QStringLiteral("SELECT 1"))));
  }
};

QTEST_GUILESS_MAIN(TestSyncReads)
#include "tst_sync_reads.moc"
