// Our sync client against the fake sync service over loopback: first and
// incremental downloads, removed buckets, a stream cut in the middle of a
// checkpoint or of a line, a wrong checksum, a line that is not JSON, one too
// long, the till's own write held against older cloud state, an expired
// token, a flood faster than the till stores it, and what survives a restart
// or a clear; the pauses between streams, a service that is down, a bucket's
// history replayed as stored, an older state followed by its diff, and rows
// of a table the till keeps for itself.
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "core/db/sync/sync_stream_reader.h"
#include "keelson/api/api_exception.h"
#include "support/fake_clock.h"
#include "support/fake_sync_service.h"
#include "support/flood_sync_service.h"
#include "support/resident_memory.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

SyncSchema shopSchema() {
  return SyncSchema{{
      SyncTable{"products", TableFlag::includeMetadata, {{"name"}, {"price_pence", ColumnType::integer}}, {}},
      SyncTable{"sales", TableFlag::none, {{"total_pence", ColumnType::integer}}, {}},
      SyncTable{"notes", TableFlag::localOnly, {{"body"}}, {}},
  }};
}

Json product(const char* name, int price) { return Json{{"name", name}, {"price_pence", price}}; }

// Memory figures mean nothing under the address sanitizer, which keeps freed
// memory back on purpose.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// Holds the database's write transactions for as long as a test likes: the
// core, and so the download, waits behind it.
class Gate : public QObject {
  Q_OBJECT
 public:
  void open() {
    isOpen = true;
    Q_EMIT opened();
  }
  QCoro::Task<> pass() {
    holding = true;
    if (!isOpen) co_await qCoro(this, &Gate::opened);
    holding = false;
  }
  bool isOpen = false;
  bool holding = false;
 Q_SIGNALS:
  void opened();
};

// Hands out the tokens in turn; uploads by completing the queued transaction
// and telling the test.
class TestConnector final : public SyncConnector {
 public:
  TestConnector(QUrl endpoint, QStringList tokens) : _endpoint(std::move(endpoint)), _tokens(std::move(tokens)) {}

  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override {
    ++fetches;
    const QString token = _tokens.value(std::min<qsizetype>(fetches - 1, _tokens.size() - 1));
    co_return SyncCredentials{_endpoint, token, clockSeam().pcNow() + std::chrono::hours(1)};
  }

  QCoro::Task<> uploadData(SyncDatabase& db) override {
    const std::optional<CrudTransaction> next = co_await db.nextCrudTransaction();
    if (!next) co_return;
    if (failUploads) throw ApiException(QStringLiteral("network"), QStringLiteral("offline"));
    uploaded.push_back(*next);
    if (onUpload) onUpload(*next);
    auto completing = db.completeCrudTransaction(*next);
    co_await completing;
  }

  int fetches = 0;
  bool failUploads = false;
  std::vector<CrudTransaction> uploaded;
  std::function<void(const CrudTransaction&)> onUpload;

 private:
  QUrl _endpoint;
  QStringList _tokens;
};

// Counts the checkpoints the client finished (applied or held).
class CheckpointCounter : public QObject {
 public:
  explicit CheckpointCounter(SyncStatusStream* stream) {
    QObject::connect(stream, &SyncStatusStream::statusChanged, this, [this](const SyncClientStatus& status) {
      if (_downloading && !status.downloading) ++finished;
      _downloading = status.downloading;
    });
  }
  int finished = 0;

 private:
  bool _downloading = false;
};

struct Fixture {
  TempAppFolder folder;
  FakeClock clock;
  FakeSyncService service;
  std::shared_ptr<SyncDatabase> db;
  std::unique_ptr<SyncClient> client;
  std::shared_ptr<TestConnector> connector;
  // What reached the database's logger as a warning.
  QStringList warnings;

  explicit Fixture(QStringList tokens = {"t1"}) {
    db = openDatabase();
    client = std::make_unique<SyncClient>(db);
    connector = std::make_shared<TestConnector>(service.endpoint(), std::move(tokens));
  }

  std::shared_ptr<SyncDatabase> openDatabase() {
    const SyncLogger logger = [this](const SyncLogRecord& record) {
      if (record.level >= SyncLogRecord::kWarning) warnings << record.message;
    };
    return awaitTask(SyncDatabase::open(SyncOpenOptions{folder.file("pos.db"), std::nullopt, shopSchema(), logger}));
  }

  void connect() { client->connectWith(connector); }

  // Rows of products as "id name price", in id order.
  QStringList products() {
    QStringList rows;
    for (const SqlRow& row : awaitTask(db->getAll("SELECT id, name, price_pence FROM products ORDER BY id"))) {
      rows << QStringLiteral("%1 %2 %3")
                  .arg(row.text(u"id").value_or(""), row.text(u"name").value_or(""))
                  .arg(row.integer(u"price_pence").value_or(-1));
    }
    return rows;
  }

  qint64 count(const QString& sql) { return awaitTask(db->get(sql)).integer(u"n").value_or(-1); }

  // Lets the client's pause before reconnecting run out.
  void passPause(Millis pause = SyncClient::kShortestPause) { clock.advance(pause); }
};

}  // namespace

class TestSyncClient : public QObject {
  Q_OBJECT
 private slots:
  void firstDownloadOfSeveralBuckets() {
    Fixture f;
    f.service.setOpsPerLine(2);
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.put("shop", "products", "p3", product("Eggs", 210));
    f.service.put("shop", "sales", "s1", {{"total_pence", 500}});
    f.service.put("org", "products", "p4", product("Tea", 300));
    // A table the till does not have is kept out of the tables.
    f.service.put("org", "unknown_things", "u1", {{"x", 1}});
    QSignalSpy statuses(f.client.get(), &SyncStatusStream::statusChanged);

    // The core notes the sync time by the PC's own clock.
    const auto before = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    const auto after = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());

    QCOMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99", "p3 Eggs 210", "p4 Tea 300"}));
    QCOMPARE(f.count("SELECT count(*) AS n FROM sales WHERE total_pence = 500"), 1);
    // Downloaded rows are never queued for upload.
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    const SyncClientStatus status = f.client->currentStatus();
    QVERIFY(status.connected);
    QVERIFY(!status.downloading);
    QVERIFY(status.lastSyncedAt && *status.lastSyncedAt >= before - 1s && *status.lastSyncedAt <= after + 1s);
    QVERIFY(!status.downloadError);
    // The stream asked for everything, with this database's id.
    const FakeSyncRequest request = f.service.streamRequests().first();
    QCOMPARE(request.authorization, QByteArray("Token t1"));
    QVERIFY(request.body["buckets"] == Json::array());
    QVERIFY(!request.body["client_id"].get<std::string>().empty());
    QVERIFY(request.body["include_checksum"] == true);
    // Lines come as JSON text; the request carries every field the service knows.
    QVERIFY(request.body["binary_data"] == false);
    QVERIFY(request.body["app_metadata"] == Json::object());
    QVERIFY(request.body["parameters"] == Json::object());
    // Downloading was reported while the checkpoint was under way.
    const bool sawDownloading = std::any_of(statuses.begin(), statuses.end(), [](const QList<QVariant>& args) {
      return args.at(0).value<SyncClientStatus>().downloading;
    });
    QVERIFY(sawDownloading);
  }

  void incrementalDiffAndRemovedBuckets() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.put("promo", "products", "p1", product("Milk", 125));
    f.service.put("promo", "products", "p5", product("Jam", 180));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99", "p5 Jam 180"}));

    f.service.put("shop", "products", "p1", product("Milk", 135));
    f.service.remove("shop", "products", "p2");
    f.service.put("shop", "products", "p3", product("Eggs", 210));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 135", "p3 Eggs 210", "p5 Jam 180"}));

    // A bucket that is no longer ours takes its rows along, except those
    // another bucket still holds.
    f.service.dropBucket("promo");
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 135", "p3 Eggs 210"}));
    QCOMPARE(f.service.streamRequests().size(), 1);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
  }

  void streamCutMidCheckpointResumesWithoutLossOrRepeat() {
    Fixture f;
    f.service.setOpsPerLine(2);
    for (int i = 1; i <= 10; ++i) {
      f.service.put("shop", "products", QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), product("Item", i));
    }
    // The checkpoint line and two data lines (four rows), then the line drops.
    f.service.cutNextStreamAfter(3);
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QVERIFY(!f.client->currentStatus().connected);
    // Nothing of the unfinished checkpoint reached the tables.
    QCOMPARE(f.products(), QStringList());

    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.service.streamRequests().size(), 2);
    // The second stream went on after the rows already kept.
    QVERIFY(f.service.streamRequests().at(1).body["buckets"] == Json::parse(R"([{"name": "1#shop[]", "after": "4"}])"));
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), 10);
    QCOMPARE(f.count("SELECT count(DISTINCT row_id) AS n FROM ps_oplog"), 10);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_oplog"), 10);
    QVERIFY(!f.client->currentStatus().downloadError);
  }

  void checksumMismatchDownloadsTheBucketAfresh() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.put("org", "products", "p9", product("Tea", 300));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.put("shop", "products", "p3", product("Eggs", 210));
    f.service.misreportChecksumOnce("shop");
    f.service.publish();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(f.client->currentStatus().downloadError));
    QVERIFY2(f.warnings.filter("Could not apply checkpoint").size() == 1, qPrintable(f.warnings.join('\n')));
    // The rows the till had stay while the bucket downloads again.
    QCOMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99", "p9 Tea 300"}));

    f.passPause();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99", "p3 Eggs 210", "p9 Tea 300"}));
    QTRY_VERIFY(!f.client->currentStatus().downloadError);
    // Only the failed bucket started again from nothing.
    const Json buckets = f.service.streamRequests().last().body["buckets"];
    QVERIFY(buckets == Json::parse(R"([{"name": "1#org[]", "after": "3"}])"));
  }

  void malformedLineIsADownloadError() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.sendMalformedLine();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QVERIFY(!f.client->currentStatus().connected);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(f.client->currentStatus().downloadError));
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));

    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().connected);
    QCOMPARE(f.service.streamRequests().size(), 2);
  }

  // The till's settings come in a bucket of high priority: they are applied
  // as soon as their part of the checkpoint is whole, before the catalogue.
  void highPriorityBucketAppliesAtItsPartialCheckpoint() {
    Fixture f;
    f.service.setPriority("settings", 1);
    f.service.put("settings", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    // The checkpoint, the settings' data and their partial end; then the line drops.
    f.service.cutNextStreamAfter(3);
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));
    QVERIFY(!f.client->currentStatus().hasSynced);

    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
  }

  // A CLEAR replaces everything the bucket held: rows not put again go.
  void clearedBucketKeepsOnlyWhatFollows() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.clear("shop");
    f.service.put("shop", "products", "p1", product("Milk", 130));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 130"}));
    QVERIFY(!f.client->currentStatus().downloadError);
  }

  // A checkpoint that never ends: its operations go to the database as they
  // arrive, never piling up in memory, and none of them is applied.
  void checkpointWithoutItsEndKeepsOperationsOnDisk() {
    Fixture f;
    f.service.withholdCheckpointEnds();
    f.service.setOpsPerLine(10);
    for (int i = 0; i < 2000; ++i) {
      f.service.put("shop", "products", QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')), product("Item", i));
    }
    f.connect();
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_oplog"), 2000);
    QVERIFY(f.client->currentStatus().downloading);
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), 0);
    QVERIFY(!f.client->currentStatus().hasSynced);
  }

  void checkpointWaitsUntilTheTillsOwnWriteIsCovered() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    const auto held = [&f](const char* row) {
      return f.count(QStringLiteral("SELECT count(*) AS n FROM ps_oplog WHERE row_id = '%1'").arg(row)) == 1;
    };

    // The upload has not gone yet, and an older state of the cloud arrives
    // while the write waits: it is kept, not shown.
    f.service.holdWriteCheckpoints();
    f.connector->failUploads = true;
    awaitTask(f.db->execute("UPDATE products SET price_pence = ? WHERE id = ?", {150, "p1"}));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    QTRY_VERIFY(held("p2"));
    QCOMPARE(f.products(), QStringList({"p1 Milk 150"}));

    // The upload goes and a write checkpoint is asked for, but the service
    // has not caught up: a checkpoint without it never covers the write,
    // whatever its op id.
    f.connector->failUploads = false;
    f.passPause(2s);
    QTRY_COMPARE(f.connector->uploaded.size(), size_t(1));
    QTRY_COMPARE(f.service.requests().last().path, QStringLiteral("/write-checkpoint2.json"));
    f.service.put("shop", "products", "p3", product("Eggs", 210));
    f.service.publish();
    QTRY_VERIFY(held("p3"));
    QCOMPARE(f.products(), QStringList({"p1 Milk 150"}));

    // Once the service holds the till's write, its checkpoint carries the
    // write checkpoint and everything comes in.
    f.service.put("shop", "products", "p1", product("Milk", 150));
    f.service.catchUp();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 150", "p2 Bread 99", "p3 Eggs 210"}));
    QCOMPARE(f.connector->uploaded.size(), size_t(1));
    QCOMPARE(f.service.requests().last().query.queryItemValue("client_id"),
             QString::fromStdString(f.service.streamRequests().first().body["client_id"].get<std::string>()));
  }

  void expiredTokenIsRenewed() {
    Fixture f({"t1", "t2"});
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.expireToken("t1");
    f.service.put("shop", "products", "p2", product("Bread", 99));
    QTRY_COMPARE(f.service.streamRequests().size(), 2);
    QCOMPARE(f.service.streamRequests().last().authorization, QByteArray("Token t2"));
    QCOMPARE(f.connector->fetches, 2);
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
  }

  // A line nested far deeper than any line of the service reaches the core
  // whole, nested inside a line it knows (where fields it does not know are
  // passed over): the till neither crashes nor stops syncing.
  void deeplyNestedLineIsReadWithoutACrash() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    const QByteArray last = QByteArray::number(f.service.lastOpId());
    f.service.sendRawLine(R"({"checkpoint_complete": {"last_op_id": ")" + last + R"(", "later": )" +
                          QByteArray(100000, '[') + QByteArray(100000, ']') + "}}");
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
    QVERIFY(!f.client->currentStatus().downloadError);
    QCOMPARE(f.service.streamRequests().size(), 1);
  }

  // While the core is busy past the silence limit (a long apply), the
  // socket is not read and so shows nothing: that is no silence of the
  // service, and the stream goes on.
  void longApplyIsNotTakenForSilence() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    f.clock.advance(SyncClient::kSilenceLimit - 10s);

    Gate gate;
    auto holding = f.db->writeTransaction([&gate](WriteContext&) -> QCoro::Task<> {
      auto passing = gate.pass();
      co_await passing;
    });
    QTRY_VERIFY(gate.holding);
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    // The lines arrived (the limit starts again) and wait behind the hold.
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(SyncClient::kSilenceLimit));
    f.clock.advance(SyncClient::kSilenceLimit + 1s);
    gate.open();
    awaitTask(std::move(holding));
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
    QVERIFY(!f.client->currentStatus().downloadError);
    QCOMPARE(f.service.streamRequests().size(), 1);
  }

  // A stream that stays silent past the limit (the service sends keep-alives
  // far more often) is taken for dead and opened again after a pause.
  void silentStreamIsOpenedAgain() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(SyncClient::kSilenceLimit));

    f.clock.advance(SyncClient::kSilenceLimit);
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QVERIFY(!f.client->currentStatus().connected);
    f.passPause();
    QTRY_COMPARE(f.service.streamRequests().size(), 2);
    QTRY_VERIFY(f.client->currentStatus().connected);
  }

  // A stream the service refuses (its answer has the service's error body,
  // which is never read as lines) is a download error; the token is fetched
  // anew for the next try.
  void refusedStreamFetchesANewToken() {
    Fixture f({"t1", "t2"});
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.expireToken("t1");
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    try {
      std::rethrow_exception(f.client->currentStatus().downloadError);
    } catch (const ApiException& e) {
      QCOMPARE(e.status(), std::optional<int>(401));
    }
    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.service.streamRequests().last().authorization, QByteArray("Token t2"));
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));
    QVERIFY2(f.warnings.isEmpty(), qPrintable(f.warnings.join('\n')));
  }

  // A token about to run out is renewed while the stream goes on, and the
  // stream opens again with the new one before the old one expires.
  void tokenIsRenewedAheadOfExpiry() {
    Fixture f({"t1", "t2"});
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.sendLine(Json{{"token_expires_in", 20}});
    QTRY_COMPARE(f.service.streamRequests().size(), 2);
    QCOMPARE(f.service.streamRequests().last().authorization, QByteArray("Token t2"));
    QCOMPARE(f.connector->fetches, 2);
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
    QVERIFY(!f.client->currentStatus().downloadError);
  }

  // A service that answers every stream with a token that has run out gets
  // one quick try with a new token, then ever longer pauses between tries.
  void tokenThatKeepsExpiringBacksOff() {
    Fixture f;
    f.service.startStreamsWithTokenExpiresIn(0);
    f.connect();
    QTRY_COMPARE(f.service.streamRequests().size(), 2);
    int streams = 2;
    for (const Millis pause : {5000ms, 10000ms, 20000ms, 30000ms, 30000ms}) {
      QTRY_COMPARE(f.clock.nextDueIn(), Micros(pause));
      QCOMPARE(f.service.streamRequests().size(), streams);
      f.clock.advance(pause);
      ++streams;
      QTRY_COMPARE(f.service.streamRequests().size(), streams);
    }
    QCOMPARE(f.connector->fetches, streams);
  }

  void failedUploadIsRetriedAfterAPause() {
    Fixture f;
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    f.connector->failUploads = true;
    awaitTask(f.db->execute("INSERT INTO sales (id, total_pence) VALUES (?, ?)", {"s1", 700}));
    QTRY_VERIFY(f.client->currentStatus().uploadError);
    QVERIFY(!f.client->currentStatus().uploading);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 1);

    f.connector->failUploads = false;
    f.passPause(2s);
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    QTRY_VERIFY(!f.client->currentStatus().uploadError);
    QCOMPARE(f.connector->uploaded.size(), size_t(1));
  }

  void syncTimeSurvivesARestartAndClearKeepsLocalRows() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    const std::optional<Instant> syncedAt = f.client->currentStatus().lastSyncedAt;

    f.client.reset();
    SyncClient again(f.db);
    awaitTask(again.ready());
    QVERIFY(again.currentStatus().hasSynced);
    QCOMPARE(again.currentStatus().lastSyncedAt, syncedAt);
    QVERIFY(!again.currentStatus().connected);

    awaitTask(f.db->execute("INSERT INTO notes (id, body) VALUES (?, ?)", {"n1", "kept"}));
    awaitTask(f.db->execute("INSERT INTO sales (id, total_pence) VALUES (?, ?)", {"s1", 700}));
    awaitTask(again.disconnectAndClear());
    QCOMPARE(f.products(), QStringList());
    QCOMPARE(f.count("SELECT count(*) AS n FROM sales"), 0);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_buckets"), 0);
    QCOMPARE(f.count("SELECT count(*) AS n FROM notes"), 1);
    QVERIFY(!again.currentStatus().hasSynced);
    SyncClient third(f.db);
    awaitTask(third.ready());
    QVERIFY(!third.currentStatus().hasSynced);
  }

  // The service may end its answer without a newline after the last line:
  // that line still counts (here it completes the checkpoint).
  void lastLineWithoutANewlineIsTaken() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.service.withholdCheckpointEnds();
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    const Json end = {{"checkpoint_complete", {{"last_op_id", std::to_string(f.service.lastOpId())}}}};
    f.service.sendRawBytes(QByteArray::fromStdString(end.dump()));
    f.service.endStreams();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
    // A whole answer is no failure; the till opens the next stream after a pause.
    QTRY_VERIFY(!f.client->currentStatus().connected);
    QVERIFY(!f.client->currentStatus().downloadError);
    QCOMPARE(f.service.streamRequests().size(), 1);
  }

  // A connection dropped in the middle of a line: the half line is not
  // handed to the core as if it were whole, and the next stream goes on
  // after the last whole line.
  void streamCutInTheMiddleOfALineResumesAfterTheLastWholeLine() {
    Fixture f;
    f.service.setOpsPerLine(2);
    for (int i = 1; i <= 6; ++i) {
      f.service.put("shop", "products", QStringLiteral("p%1").arg(i), product("Item", i));
    }
    // The checkpoint line, one data line, then half of the next.
    f.service.cutNextStreamAfter(3, true);
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    try {
      std::rethrow_exception(f.client->currentStatus().downloadError);
    } catch (const ApiException& e) {
      QCOMPARE(e.code(), QStringLiteral("network"));
    }
    QVERIFY(f.warnings.isEmpty());
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_oplog"), 2);

    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QVERIFY(f.service.streamRequests().at(1).body["buckets"] == Json::parse(R"([{"name": "1#shop[]", "after": "2"}])"));
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), 6);
  }

  // One row larger than the till takes stops the download on every try:
  // the status and the log say so in words support can act on, and the
  // rest of the till goes on writing.
  void lineOverTheLimitIsReportedAndTheTillGoesOn() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    const QByteArray huge(SyncStreamReader::kMaxLine + (1 << 20), 'x');
    f.service.sendRawLine(R"({"data": {"bucket": "1#global_products[]", "data": [{"op_id": "9", "op": "PUT", )"
                          R"("object_type": "products", "object_id": "big", "data": ")" +
                          huge + R"("}], "has_more": false, "after": "1", "next_after": "9"}})");
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    QString said;
    try {
      std::rethrow_exception(f.client->currentStatus().downloadError);
    } catch (const SyncLineTooLong& e) {
      said = QString::fromUtf8(e.what());
      QVERIFY(e.size() > SyncStreamReader::kMaxLine + (1 << 20));
    }
    for (const char* words : {"The sync has stopped on a row too large for this till", "17.0 MB", "“products”",
                              "“1#global_products[]”", "limit of 16.0 MB", "The rest of the till works"}) {
      QVERIFY2(said.contains(QString::fromUtf8(words)), qPrintable(said));
    }
    QVERIFY2(f.warnings.contains(said), qPrintable(f.warnings.join('\n')));
    QVERIFY(!f.client->currentStatus().connected);

    awaitTask(f.db->execute("INSERT INTO sales (id, total_pence) VALUES (?, ?)", {"s1", 500}));
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 1);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));
    f.passPause(SyncClient::kRefusedLinePause);
    QTRY_VERIFY(f.client->currentStatus().connected);
  }

  // The same row comes whole on every stream until it changes in the cloud:
  // after each refusal the till waits an hour, then two, four and eight, no
  // longer, and its status says until when; once the row gets through, the
  // next refusal waits an hour again.
  void refusedLineIsFetchedAgainFarLessOften() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QVERIFY(!f.client->currentStatus().retryAfterRefusedLine);
    const std::string huge(SyncStreamReader::kMaxLine + (64 << 10), 'x');
    f.service.put("shop", "products", "big", product(huge.c_str(), 1));
    f.service.publish();

    int streams = 1;
    const auto refusedAndWaiting = [&f](Millis pause) {
      QTRY_VERIFY_WITH_TIMEOUT(f.client->currentStatus().retryAfterRefusedLine, 30000);
      QCOMPARE(*f.client->currentStatus().retryAfterRefusedLine, f.clock.pcNow() + pause);
      QVERIFY(!f.client->currentStatus().connected);
      QTRY_COMPARE(f.clock.nextDueIn(), Micros(pause));
    };
    const auto nextStreamAfter = [&f, &streams](Millis pause) {
      f.clock.advance(pause - 1s);
      QCOMPARE(f.service.streamRequests().size(), streams);
      f.clock.advance(1s);
      ++streams;
      QTRY_COMPARE(f.service.streamRequests().size(), streams);
      QVERIFY(!f.client->currentStatus().retryAfterRefusedLine);
    };
    using std::chrono::hours;
    for (const Millis pause : {hours(1), hours(2), hours(4), hours(8)}) {
      refusedAndWaiting(pause);
      nextStreamAfter(pause);
    }
    refusedAndWaiting(hours(8));

    // Mended in the cloud while the till waits: the next stream gets through.
    f.service.put("shop", "products", "big", product("Big", 1));
    f.service.compact("shop");
    nextStreamAfter(hours(8));
    QTRY_COMPARE_WITH_TIMEOUT(f.count("SELECT count(*) AS n FROM products WHERE id = 'big'"), 1, 30000);
    QTRY_VERIFY(f.client->currentStatus().connected);
    QVERIFY(!f.client->currentStatus().retryAfterRefusedLine);
    // A stream that then ends waits the usual pause, and a new refusal an hour.
    f.service.endStreams();
    QTRY_VERIFY(!f.client->currentStatus().connected);
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(SyncClient::kShortestPause));
    f.service.put("shop", "products", "big", product(huge.c_str(), 2));
    nextStreamAfter(SyncClient::kShortestPause);
    refusedAndWaiting(SyncClient::kRefusedLinePause);
  }

  // A stream far faster than the till stores it: while the database is
  // held up, the client stops reading and the service's sending stops with
  // it, so memory stays bounded; once free, the flood goes in in full.
  void floodWhileTheApplyIsHeldUpKeepsMemoryBounded() {
    Fixture f;
    constexpr qint64 kFlood = 48 << 20;
    FloodSyncService flood(
        {.opsPerLine = 8, .row = Json{{"name", std::string(400, 'x')}, {"price_pence", 1}}, .total = kFlood});
    double peakMiB = 0;
    QObject::connect(&flood, &FloodSyncService::sentAnotherMiB, &flood,
                     [&peakMiB] { peakMiB = std::max(peakMiB, residentMiB()); });
    f.connector = std::make_shared<TestConnector>(flood.endpoint(), QStringList{"t1"});
    const double start = residentMiB();
    f.connect();
    QTRY_VERIFY(flood.started());

    Gate gate;
    auto holding = f.db->writeTransaction([&gate](WriteContext&) -> QCoro::Task<> {
      auto passing = gate.pass();
      co_await passing;
    });
    QTRY_VERIFY_WITH_TIMEOUT(gate.holding, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(flood.stalled(), 60000);
    // What reached the till: a batch for the core, the socket's buffer and
    // the kernel's windows on both sides.
    QVERIFY2(flood.sent() < (32 << 20), qPrintable(QString::number(flood.sent())));
    const double held = residentMiB();
    if (kMemoryMeasured) QVERIFY2(held - start < 64, qPrintable(QStringLiteral("%1 → %2 MiB").arg(start).arg(held)));

    gate.open();
    awaitTask(std::move(holding));
    QTRY_VERIFY_WITH_TIMEOUT(flood.allSent(), 240000);
    QTRY_COMPARE_WITH_TIMEOUT(f.count("SELECT count(*) AS n FROM ps_oplog"), flood.opsQueued(), 240000);
    QVERIFY(f.client->currentStatus().downloading);
    if (kMemoryMeasured) {
      // A peak never sampled would pass the bound without measuring anything.
      QVERIFY(peakMiB > 0);
      QVERIFY2(peakMiB - start < 64, qPrintable(QStringLiteral("%1 → %2 MiB").arg(start).arg(peakMiB)));
    }
  }

  // A 15 MB row is taken, and the copies made of it on the way in are gone
  // once it is stored.
  void largeRowLeavesNoCopiesBehind() {
    if (!kMemoryMeasured) QSKIP("memory is not measured under the address sanitizer");
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    const double before = liveResidentMiB();

    f.service.put("shop", "products", "big", product(std::string(15 << 20, 'x').c_str(), 1));
    f.service.publish();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("SELECT count(*) AS n FROM products WHERE id = 'big'"), 1, 60000);
    // The fake service itself keeps the row twice (its text and its op), and
    // the database's page cache holds some of it.
    const double after = liveResidentMiB();
    QVERIFY2(after - before < 64, qPrintable(QStringLiteral("%1 → %2 MiB").arg(before).arg(after)));
  }

  // A stream that fails just after each completed checkpoint (a bad line
  // the service sends every time) is opened again after ever longer pauses,
  // never sooner than the shortest; only a stream that stayed open a while
  // brings the pauses back to the shortest.
  void reconnectPausesGrowEvenAfterCompletedCheckpoints() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    int streams = 1;
    const auto failAfterItsCheckpoint = [&f, &streams] {
      QTRY_COMPARE(f.service.streamRequests().size(), streams);
      QTRY_VERIFY(f.client->currentStatus().connected && f.client->currentStatus().hasSynced &&
                  !f.client->currentStatus().downloading);
      f.service.sendMalformedLine();
      QTRY_VERIFY(!f.client->currentStatus().connected);
    };
    for (const Millis pause : {5000ms, 10000ms, 20000ms, 30000ms, 30000ms}) {
      failAfterItsCheckpoint();
      QTRY_COMPARE(f.clock.nextDueIn(), Micros(pause));
      f.clock.advance(pause - 1ms);
      QCOMPARE(f.service.streamRequests().size(), streams);
      f.clock.advance(1ms);
      ++streams;
    }

    // This stream stays up past the steady mark before its bad line.
    QTRY_COMPARE(f.service.streamRequests().size(), streams);
    QTRY_VERIFY(f.client->currentStatus().connected && !f.client->currentStatus().downloading);
    f.clock.advance(SyncClient::kSteadyStream);
    failAfterItsCheckpoint();
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(SyncClient::kShortestPause));
    f.passPause();
    QTRY_COMPARE(f.service.streamRequests().size(), streams + 1);
    QTRY_VERIFY(f.client->currentStatus().connected);
    QCOMPARE(f.connector->fetches, 1);
  }

  // A service that is down answers the stream with 503: a download error,
  // and the stream is asked for again after the pause with the same token.
  void unavailableServiceIsTriedAgainAfterThePause() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.refuseNextStreams(503, 2);
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().downloadError);
    try {
      std::rethrow_exception(f.client->currentStatus().downloadError);
    } catch (const ApiException& e) {
      QCOMPARE(e.status(), std::optional<int>(503));
    }
    QVERIFY(!f.client->currentStatus().connected);
    QCOMPARE(f.products(), QStringList());

    QTRY_COMPARE(f.clock.nextDueIn(), Micros(SyncClient::kShortestPause));
    f.passPause();
    QTRY_COMPARE(f.service.streamRequests().size(), 2);
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(2 * SyncClient::kShortestPause));
    f.passPause(2 * SyncClient::kShortestPause);
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));
    QVERIFY(!f.client->currentStatus().downloadError);
    QCOMPARE(f.connector->fetches, 1);
  }

  // The service replays a bucket's history as stored; compacted, the
  // superseded operations come as MOVEs. Either way the till ends with each
  // row's last state and the checksums agree.
  void bucketHistoryReplay_data() {
    QTest::addColumn<bool>("compacted");
    QTest::newRow("as stored") << false;
    QTest::newRow("compacted") << true;
  }
  void bucketHistoryReplay() {
    QFETCH(bool, compacted);
    Fixture f;
    f.service.setOpsPerLine(2);
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.remove("shop", "products", "p1");
    f.service.put("shop", "products", "p1", product("Milk", 140));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.remove("shop", "products", "p2");
    f.service.put("shop", "products", "p3", product("Eggs", 210));
    if (compacted) f.service.compact("shop");
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.products(), QStringList({"p1 Milk 140", "p3 Eggs 210"}));
    QVERIFY(!f.client->currentStatus().downloadError);
    QVERIFY2(f.warnings.isEmpty(), qPrintable(f.warnings.join('\n')));

    // The same again on a stream already open.
    f.service.put("shop", "products", "p3", product("Eggs", 220));
    f.service.remove("shop", "products", "p3");
    f.service.put("shop", "products", "p3", product("Eggs", 230));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 140", "p3 Eggs 230"}));
    QVERIFY(!f.client->currentStatus().downloadError);
  }

  // A stream opened right after a change shows the state before it first,
  // then the change as a checkpoint diff: the till applies one after the
  // other and ends with the change, for buckets named with parameters too.
  void olderStateThenItsDiff() {
    Fixture f;
    const QString stock = QStringLiteral("1#store_stock[\"s1\"]");
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put(stock, "products", "p2", product("Bread", 99));
    f.service.put("shop", "products", "p1", product("Milk", 150));
    f.service.showOlderStateToNextStream();
    CheckpointCounter checkpoints(f.client.get());
    f.connect();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 150", "p2 Bread 99"}));
    // The older state was a checkpoint of its own, finished before the diff.
    QTRY_COMPARE(checkpoints.finished, 2);
    QVERIFY(!f.client->currentStatus().downloadError);
    QVERIFY(f.client->currentStatus().connected);

    // The next stream goes on from both buckets under their full names.
    f.service.dropStreams();
    QTRY_VERIFY(!f.client->currentStatus().connected);
    f.passPause();
    QTRY_VERIFY(f.client->currentStatus().connected);
    const Json buckets = f.service.streamRequests().last().body["buckets"];
    QStringList names;
    for (const Json& bucket : buckets) {
      QVERIFY(bucket["after"] == "3");
      names << QString::fromStdString(bucket["name"].get<std::string>());
    }
    names.sort();
    QCOMPARE(names, QStringList({"1#shop[]", stock}));
  }

  // A row the service removes while the till has a write of its own waiting
  // stays, with the till's write, until the service's write checkpoint covers
  // that write; the write checkpoint reaches the stream a little after it
  // was asked for, and only then does the removal show.
  void removalOfARowWithAPendingWriteWaitsForTheWrite() {
    Fixture f;
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);

    f.connector->failUploads = true;
    awaitTask(f.db->execute("UPDATE products SET price_pence = ? WHERE id = ?", {130, "p1"}));
    f.service.remove("shop", "products", "p1");
    f.service.publish();
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_oplog WHERE row_id = 'p1'"), 0);
    QCOMPARE(f.products(), QStringList({"p1 Milk 130", "p2 Bread 99"}));

    f.connector->failUploads = false;
    f.passPause(2s);
    QTRY_COMPARE(f.connector->uploaded.size(), size_t(1));
    QTRY_COMPARE(f.service.requests().last().path, QStringLiteral("/write-checkpoint2.json"));
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    QCOMPARE(f.products(), QStringList({"p1 Milk 130", "p2 Bread 99"}));
    f.clock.advance(200ms);
    QTRY_COMPARE(f.products(), QStringList({"p2 Bread 99"}));
    QVERIFY(!f.client->currentStatus().downloadError);
  }

  // Rows the service sends for a table this till keeps only for itself never
  // reach it, and do not stop the rest of the checkpoint.
  void downloadsForALocalOnlyTableLeaveItAlone() {
    Fixture f;
    awaitTask(f.db->execute("INSERT INTO notes (id, body) VALUES (?, ?)", {"n1", "the till's own"}));
    f.service.put("shop", "notes", "n1", {{"body", "from the service"}});
    f.service.put("shop", "notes", "n2", {{"body", "from the service"}});
    f.service.put("shop", "products", "p1", product("Milk", 125));
    f.connect();
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QCOMPARE(f.products(), QStringList({"p1 Milk 125"}));

    f.service.remove("shop", "notes", "n1");
    f.service.put("shop", "products", "p2", product("Bread", 99));
    f.service.publish();
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk 125", "p2 Bread 99"}));
    QCOMPARE(f.count("SELECT count(*) AS n FROM notes"), 1);
    QCOMPARE(f.count("SELECT count(*) AS n FROM notes WHERE id = 'n1' AND body = 'the till''s own'"), 1);
    QCOMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    QVERIFY(!f.client->currentStatus().downloadError);
  }
};

QTEST_GUILESS_MAIN(TestSyncClient)
#include "tst_sync_client.moc"
