// The sync connector against the loopback backend: uploads run one at a time
// and in order, the backend's answer decides what leaves the queue and what
// is kept as refused, a refusal of the till revokes it once (never for a
// drain), uploaded journal rows leave the till, and the token answer is read
// strictly.
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/connector/last_sent_journal.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/net/till_refusal.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Lets Json be a column in the data tables and be read back with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Json)

namespace {

// The connector's callbacks and the log hook capture this object's address, so a fixture must not
// be copied or moved. The counters are declared before the connector, so they exist before a
// callback can run.
struct Fixture : TillFixture {
  int revoked = 0;
  // One entry for each refusal reported, with "none" standing in for an error that carries no
  // reason.
  QStringList refusals;
  std::vector<SyncLogEntry> log;
  PosConnector connector{api, [this] { ++revoked; }, till,
                         [this](const ApiException& error) { refusals << error.reason().value_or("none"); }};

  Fixture() {
    resetSyncLogForTests();
    syncLogHook() = [this](const SyncLogEntry& entry) { log.push_back(entry); };
  }
  // The hook is shared by the whole process and points into this fixture. Left in place, the next
  // log entry would write to a destroyed object.
  ~Fixture() { syncLogHook() = nullptr; }

  // One write transaction of the statements.
  void write(const QList<QPair<QString, QVariantList>>& statements) {
    // The coroutine uses the lambda and the statement list by reference, so both must live until
    // it ends. The named variable and the blocking wait below ensure that.
    auto writing = [&statements](WriteContext& tx) -> QCoro::Task<> {
      for (const auto& [sql, params] : statements) {
        auto running = tx.execute(sql, params);
        // Waits for each statement before starting the next, so the queue holds the writes in the
        // order given.
        co_await running;
      }
    };
    awaitTask(db->writeTransaction(writing));
  }
  // Each call is a transaction of its own, so two queued sales need two uploads.
  void queueSale(const QString& id, int receipt = 1001) {
    write({{"INSERT INTO sales (id, receipt_number, total_pence) VALUES (?, ?, ?)",
            {id, QStringLiteral("R-%1").arg(receipt), 500}}});
  }
  // A sale, a cash movement and the journal row, as one transaction.
  void queueThreeWrites() {
    // All three writes share one transaction and so travel in one request. The receipt number and
    // seq 41 come back in the expected log text.
    write({{"INSERT INTO sales (id, receipt_number, total_pence) VALUES (?, ?, ?)", {"s1", "R-1001", 500}},
           {"INSERT INTO cash_movements (id, type, amount_pence) VALUES (?, ?, ?)", {"c1", "paid_in", 200}},
           {"INSERT INTO till_transactions (id, seq, kind) VALUES (?, ?, ?)", {"j1", 41, "sale"}}});
  }

  // Counts single writes, not transactions: queueThreeWrites() gives 3.
  qint64 queued() { return awaitTask(db->uploadQueueCount()); }
  // The query must name its result n. A missing number becomes -1, which no real count can equal.
  int count(const QString& sql) { return int(awaitTask(db->get(sql)).integer(u"n").value_or(-1)); }
  // Sorted by row id, so tests can pick rows by position.
  SqlRows uploadErrors() {
    return awaitTask(
        db->getAll("SELECT table_name, row_id, code, message, data, created_at FROM upload_errors ORDER BY row_id"));
  }
  // Gives the ids of one upload in the order they were sent. The index starts at 0 and the request
  // must already have arrived, so wait for it first.
  QStringList uploadedIds(int request) {
    QStringList ids;
    const Json body = uploads().at(request).json();
    for (const auto& op : body["ops"]) ids << QString::fromStdString(op["id"].get<std::string>());
    return ids;
  }
  QList<FakeRequest> uploads() { return backend.requestsTo(QStringLiteral("/sync/upload")); }
  // Lets queued calls (such as the revocation) run.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

// The data of an answer that accepts the whole upload. Tests wrap it in the envelope themselves.
Json accepted() { return Json{{"tillRemoved", false}, {"rejected", Json::array()}}; }

}  // namespace

class TestPosConnector : public QObject {
  Q_OBJECT
 private slots:
  void uploadsRunOneAtATimeInOrderAlsoAfterAFailure() {
    Fixture f;
    f.queueSale("s1", 1001);
    f.queueSale("s2", 1002);
    int answered = 0;
    // Only the first answer is an error, and each takes five seconds on the fake clock, so an
    // overlapping second upload would be visible.
    f.backend.on("POST", "/sync/upload").delay(5s).handle([&answered](const FakeRequest&) {
      ++answered;
      if (answered == 1) return FakeReply{500, {}, QByteArray::fromStdString(envelopeError("internal", "down").dump())};
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(accepted()).dump())};
    });

    // Both uploads are started before either is awaited, which is what puts the second in line
    // behind the first.
    auto first = f.connector.uploadData(*f.db);
    auto second = f.connector.uploadData(*f.db);
    QTRY_COMPARE(f.uploads().size(), 1);
    f.settle();
    // The second waits for the first, even though the first is slow.
    QCOMPARE(f.uploads().size(), 1);
    f.clock.advance(5s);
    // The failure reaches only the caller of the first upload. The second must still get its turn
    // instead of failing with it or waiting for ever.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(first));
    QTRY_COMPARE(f.uploads().size(), 2);
    f.clock.advance(5s);
    awaitTask(second);
    // The failed transaction went again first; the later one still waits.
    QCOMPARE(f.uploadedIds(0), QStringList{"s1"});
    QCOMPARE(f.uploadedIds(1), QStringList{"s1"});
    // One uploadData() call handles one transaction: s1 has gone and s2 is the write still queued.
    QCOMPARE(f.queued(), qint64(1));

    auto rest = f.connector.uploadPending(*f.db);
    QTRY_COMPARE(f.uploads().size(), 3);
    f.clock.advance(5s);
    awaitTask(rest);
    QCOMPARE(f.uploadedIds(2), QStringList{"s2"});
    QCOMPARE(f.queued(), qint64(0));
  }

  // leaves says whether the whole transaction goes from the queue, and refused lists the expected
  // upload_errors rows as table, id, code and message.
  void answerDecidesWhatLeavesTheQueue_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("accepted") << 200 << envelopeOk(accepted()) << true << QStringList();
    // A refused write leaves the queue like the accepted ones, since sending it again would hold
    // up all later writes. It survives as a row in upload_errors.
    QTest::newRow("one write refused")
        << 200
        << envelopeOk({{"tillRemoved", false},
                       {"rejected",
                        {{{"table", "sales"}, {"id", "s1"}, {"code", "validation_failed"}, {"message", "Bad total"}}}}})
        << true << QStringList{"sales s1 validation_failed Bad total"};
    // A 400 names no single write, so all three are recorded with the same code and message.
    QTest::newRow("bad request refuses every write")
        << 400 << envelopeError("validation_failed", "Not a valid sale") << true
        << QStringList{"cash_movements c1 validation_failed Not a valid sale",
                       "till_transactions j1 validation_failed Not a valid sale",
                       "sales s1 validation_failed Not a valid sale"};
    // A server error says nothing about the writes themselves, so they stay queued for another try
    // and nothing is recorded.
    QTest::newRow("server error") << 503 << envelopeError("service_unavailable", "Try later") << false << QStringList();
    // A 200 without the list does not say what was accepted. It is treated as a failure, because
    // clearing the queue on it could lose writes.
    QTest::newRow("no rejected list") << 200 << envelopeOk({{"tillRemoved", false}}) << false << QStringList();
    // Status 0: the connection drops without an answer.
    QTest::newRow("network failure") << 0 << Json() << false << QStringList();
  }

  void answerDecidesWhatLeavesTheQueue() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(bool, leaves);
    QFETCH(QStringList, refused);
    Fixture f;
    f.queueThreeWrites();
    if (status == 0) {
      f.backend.on("POST", "/sync/upload").closeConnection();
    } else {
      f.backend.on("POST", "/sync/upload").reply(status, body);
    }

    auto upload = f.connector.uploadData(*f.db);
    if (leaves) {
      awaitTask(upload);
    } else {
      QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(upload));
    }
    // The transaction goes or stays as a whole: 0 writes left or all 3, never some of them.
    QCOMPARE(f.queued(), qint64(leaves ? 0 : 3));
    const SqlRows rows = f.uploadErrors();
    QStringList found;
    QSet<QString> times;
    for (const SqlRow& row : rows) {
      found << QStringLiteral("%1 %2 %3 %4")
                   .arg(row.text(u"table_name").value_or(""), row.text(u"row_id").value_or(""),
                        row.text(u"code").value_or(""), row.text(u"message").value_or(""));
      times.insert(row.text(u"created_at").value_or(""));
      // The whole write as it was sent.
      const Json data = Json::parse(row.text(u"data").value_or("null").toStdString());
      // The stored data includes the row's id, so a refused write can be matched to its record
      // from the data alone.
      QCOMPARE(QString::fromStdString(data["id"].get<std::string>()), row.text(u"row_id").value_or(""));
    }
    // Both lists are sorted because the order of the refused rows is not part of what is tested.
    std::sort(found.begin(), found.end());
    std::sort(refused.begin(), refused.end());
    QCOMPARE(found, refused);
    // Rows from one refused upload share a single created_at, so the set holds one time, or none
    // when nothing was refused.
    QVERIFY(times.size() <= 1);
    // Refused writes and server errors concern the upload, not the till, so none of these answers
    // may revoke it.
    QCOMPARE(f.revoked, 0);
  }

  void refusalIsLoggedWithTheFirstRealReason() {
    Fixture f;
    f.queueThreeWrites();
    f.backend.on("POST", "/sync/upload")
        .reply(
            200,
            envelopeOk(
                {{"tillRemoved", false},
                 {"rejected",
                  {{{"table", "sales"}, {"id", "s1"}, {"code", "transaction_rejected"}, {"message", "x"}},
                   {{"table", "cash_movements"}, {"id", "c1"}, {"code", "validation_failed"}, {"message", "No reason"}},
                   {{"table", "sales"}, {"id", "gone"}, {"code", "validation_failed"}, {"message", "?"}}}}}));
    awaitTask(f.connector.uploadData(*f.db));
    // Searches by op because the log may hold other entries besides the refusal.
    const auto refusal = std::find_if(f.log.begin(), f.log.end(),
                                      [](const SyncLogEntry& entry) { return entry.op == "sync · upload refused"; });
    QVERIFY(refusal != f.log.end());
    // The sale's transaction_rejected comes first in the list but only says that the transaction
    // failed. The entry therefore takes the code and message of c1, the first write with a
    // different code.
    QCOMPARE(refusal->code, QStringLiteral("validation_failed"));
    QCOMPARE(refusal->message, QStringLiteral("No reason"));
    // The line joins facts from different writes: the seq from the journal row, the receipt number
    // from the sale, the number of rows sent, and the write that caused the refusal.
    QVERIFY(refusal->detail->contains("tx 1 · seq 41 · sales s1 R-1001 · 3 rows · failed cash_movements c1"));
    // A refused id that no write of the upload has keeps no data.
    const SqlRows rows = f.uploadErrors();
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows.front().text(u"row_id"), QStringLiteral("c1"));
    // Ordered by id, the rows are c1, gone and s1, so index 1 is the unmatched one.
    QCOMPARE(rows.at(1).text(u"data"), QStringLiteral("null"));
  }

  void refusedTillIsRevokedOnceNeverForADrain_data() {
    QTest::addColumn<bool>("drain");
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<int>("revocations");
    QTest::addColumn<qint64>("left");

    const Json refused = envelopeError("till_refused", "No", Json{{"reason", "taken_over"}});
    const Json removed = envelopeOk({{"tillRemoved", true}, {"rejected", Json::array()}});
    // A refused credential means nothing was taken, so both sales stay in the queue even though
    // the till is revoked.
    QTest::newRow("own credential refused") << false << 401 << refused << 1 << qint64(2);
    QTest::newRow("drain credential refused") << true << 401 << refused << 0 << qint64(2);
    // Here the answer is a success that also reports the till as removed: the writes leave the
    // queue and the till is still revoked.
    QTest::newRow("own till removed") << false << 200 << removed << 1 << qint64(0);
    QTest::newRow("drained till removed") << true << 200 << removed << 0 << qint64(0);
  }

  void refusedTillIsRevokedOnceNeverForADrain() {
    QFETCH(bool, drain);
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(int, revocations);
    QFETCH(qint64, left);
    Fixture f;
    // The drain has to begin before the uploads, since it decides which credential they use and
    // whether a refusal counts against the till.
    if (drain) awaitTask(f.till.startDrain());
    f.queueSale("s1", 1001);
    f.queueSale("s2", 1002);
    f.backend.on("POST", "/sync/upload").reply(status, body);

    // Two uploads meet the same answer; the till is revoked at most once.
    try {
      // The 401 cases throw and the 200 cases do not. Both are let through, because the test is
      // about the state left behind.
      awaitTask(f.connector.uploadPending(*f.db));
    } catch (const ApiException&) {
    }
    try {
      awaitTask(f.connector.uploadData(*f.db));
    } catch (const ApiException&) {
    }
    // The revocation runs from the event loop and not inside the upload, so counting before this
    // would find none.
    f.settle();
    QCOMPARE(f.revoked, revocations);
    // The refusal callback runs for each refused answer, so two uploads give 2 while the
    // revocation count stays at 1. A drain reports neither, and a removed till is not a refusal.
    QCOMPARE(f.refusals.size(), status == 401 && !drain ? 2 : 0);
    QCOMPARE(f.queued(), left);
    // A drain sends with the credential kept aside for it.
    QCOMPARE(f.uploads().first().header("authorization"), std::optional<QByteArray>("Till t1:secret"));
  }

  void uploadedJournalRowsLeaveTheTill() {
    Fixture f;
    // The two journal times differ by half a millisecond. As text, "120500Z" sorts before "120Z"
    // because the digit 5 comes before Z, so a plain text comparison would wrongly keep the time
    // of j1.
    f.write({{"INSERT INTO sales (id, total_pence) VALUES (?, ?)", {"s1", 500}},
             {"INSERT INTO till_transactions (id, seq, kind, occurred_at) VALUES (?, ?, ?, ?)",
              {"j1", 7, "sale", "2025-03-09T14:05:07.120Z"}},
             {"INSERT INTO till_transactions (id, seq, kind, occurred_at) VALUES (?, ?, ?, ?)",
              {"j2", 8, "sale", "2025-03-09T14:05:07.120500Z"}},
             {"INSERT INTO training_records (id, kind) VALUES (?, ?)", {"r1", "sale"}}});
    f.backend.on("POST", "/sync/upload").reply(200, envelopeOk(accepted()));
    awaitTask(f.connector.uploadData(*f.db));
    QCOMPARE(f.count("SELECT count(*) AS n FROM till_transactions"), 0);
    // The newest journal time the cloud took outlives its rows (compared as times, not text).
    QCOMPARE(awaitTask(lastSentJournal(*f.db)), std::optional<QString>("2025-03-09T14:05:07.120500Z"));
    // Training records are cleared after upload just like the journal, while the sale below must
    // stay on the till.
    QCOMPARE(f.count("SELECT count(*) AS n FROM training_records"), 0);
    QCOMPARE(f.count("SELECT count(*) AS n FROM sales"), 1);
    // Removing the uploaded rows must not queue deletions, or the next upload would ask the cloud
    // to delete them too.
    QCOMPARE(f.queued(), qint64(0));
    const Json op = f.uploads().first().json()["ops"][0];
    QVERIFY(op["op"] == "PUT" && op["table"] == "sales" && op["id"] == "s1" && op["data"]["total_pence"] == 500);
    // A write without metadata leaves the key out instead of sending null.
    QVERIFY(!op.contains("metadata"));
  }

  void tokenAnswerIsReadStrictly_data() {
    QTest::addColumn<Json>("data");
    QTest::addColumn<bool>("usable");
    // A null expiry leaves the field out altogether, which tests a missing value apart from an
    // unreadable one.
    const auto answer = [](const char* endpoint, const char* expires) {
      Json data = {{"endpoint", endpoint}, {"token", "tok-1"}};
      if (expires) data["expiresAt"] = expires;
      return data;
    };
    QTest::newRow("https") << answer("https://sync.example.com", "2025-03-09T13:00:00Z") << true;
    // Plain http is accepted only for the loopback address. The next row uses the same scheme with
    // another host and must fail.
    QTest::newRow("http on this PC") << answer("http://127.0.0.1:8080", "2025-03-09T13:00:00Z") << true;
    QTest::newRow("http elsewhere") << answer("http://sync.example.com", "2025-03-09T13:00:00Z") << false;
    QTest::newRow("no expiry") << answer("https://sync.example.com", nullptr) << false;
    QTest::newRow("expiry not a time") << answer("https://sync.example.com", "soon") << false;
    // This has the right scheme but names no host, so checking the scheme alone would let it
    // through.
    QTest::newRow("no host") << answer("https://", "2025-03-09T13:00:00Z") << false;
  }

  void tokenAnswerIsReadStrictly() {
    QFETCH(Json, data);
    QFETCH(bool, usable);
    Fixture f;
    f.backend.on("POST", "/tills/powersync-token").reply(200, envelopeOk(data));
    if (usable) {
      const std::optional<SyncCredentials> credentials = awaitTask(f.connector.fetchCredentials());
      QVERIFY(credentials);
      QCOMPARE(credentials->token, QStringLiteral("tok-1"));
      QCOMPARE(credentials->endpoint, QUrl(QString::fromStdString(data["endpoint"].get<std::string>())));
    } else {
      // An unusable answer is an error for the caller, unlike a refusal, which gives no
      // credentials and does not throw.
      QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.connector.fetchCredentials()));
      // One failed call leaves exactly one log entry, so the checks on the front entry cannot hit
      // something else.
      QCOMPARE(f.log.size(), size_t(1));
      QCOMPARE(f.log.front().op, QStringLiteral("sync · sync token"));
      QVERIFY(f.log.front().detail->contains("unreadable answer"));
    }
    QCOMPARE(f.backend.requests().first().header("authorization"), std::optional<QByteArray>("Till t1:secret"));
  }

  void tokenRefusalRevokesAndGivesNone() {
    Fixture f;
    f.backend.on("POST", "/tills/powersync-token")
        .reply(401, envelopeError("till_refused", "No", Json{{"reason", "taken_over"}}));
    // A refusal is a final answer and not a failure to retry, so the caller gets no credentials
    // instead of an exception.
    QCOMPARE(awaitTask(f.connector.fetchCredentials()), std::nullopt);
    f.settle();
    QCOMPARE(f.revoked, 1);
    QCOMPARE(f.refusals, QStringList{"taken_over"});
    QVERIFY(f.log.front().detail->contains("this till was removed or taken over (taken_over)"));
    // Unless told otherwise, the connector notes refusals for the sign-in screen.
    PosConnector plain(
        f.api, [] {}, f.till);
    // The noted refusal is shared by the whole process. Clearing it first proves that the reason
    // read below comes from this call.
    TillRefusal::clear();
    QCOMPARE(awaitTask(plain.fetchCredentials()), std::nullopt);
    QCOMPARE(TillRefusal::reason(), std::optional<QString>("taken_over"));
    // Cleared again so the reason does not reach later tests.
    TillRefusal::clear();

    // Not a till: no token is asked for.
    awaitTask(f.till.clear());
    QCOMPARE(awaitTask(f.connector.fetchCredentials()), std::nullopt);
    // One request came from each connector, and the call after clear() added none.
    QCOMPARE(f.backend.requests().size(), 2);
  }

  void describeUpload_data() {
    QTest::addColumn<Json>("writes");
    QTest::addColumn<QString>("text");
    // The text has a fixed order whatever the order of the writes: seq comes first although its
    // row is second, and the sale is chosen over the line before it. The sale line only adds to
    // the row count.
    QTest::newRow("sale with journal row") << Json::parse(R"([{"table": "sale_lines", "id": "l1", "data": {}},
                           {"table": "till_transactions", "id": "j1", "data": {"seq": 41}},
                           {"table": "sales", "id": "s1", "data": {"receipt_number": "R-7"}}])")
                                           << "tx 9 · seq 41 · sales s1 R-7 · 3 rows";
    // Without a journal row the seq part is left out, and a refund shows its return_number where a
    // sale shows its receipt number.
    QTest::newRow("refund number")
        << Json::parse(R"([{"table": "sale_returns", "id": "r1", "data": {"return_number": "F-2"}}])")
        << "tx 9 · sale_returns r1 F-2 · 1 rows";
    // With no sale or refund to name, the text falls back to the write it has, and null data must
    // not break it.
    QTest::newRow("no money write") << Json::parse(R"([{"table": "stock_movements", "id": "m1", "data": null}])")
                                    << "tx 9 · stock_movements m1 · 1 rows";
  }

  void describeUpload() {
    QFETCH(Json, writes);
    QFETCH(QString, text);
    // The 9 is the transaction number that appears as "tx 9" in each expected text.
    QCOMPARE(PosConnector::describeUpload(std::vector<Json>(writes.begin(), writes.end()), 9), text);
  }
};

QTEST_GUILESS_MAIN(TestPosConnector)
#include "tst_pos_connector.moc"
