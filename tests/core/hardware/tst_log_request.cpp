// The log request against the loopback backend on fake time: a snapshot and
// then every stored entry with an id in batches of 500, 3 s apart; a busy
// backend waited for a minute at a time, at most three times; a snapshot
// that cannot be taken sent as a problem; requests that are ignored or
// quiet; and no secret in what is sent.
#include <QTest>

#include "core/hardware/log_request.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

const QString kCredential = QStringLiteral("l0gs-Secret-cred");
const Json kRequested = Json{{"logsRequested", true}};

// Members are built in the order written and destroyed in reverse. The client needs the backend's
// address, and the request refers to the log, the client and the tills, so it has to come after
// them.
struct Fixture {
  FakeClock clock;
  FakeBackend backend;
  ApiClient client{backend.baseUrl()};
  MemoryLocalStore documents;
  TillStore tills{documents};
  DeviceLog log;
  // Held as a replaceable function: the request's lambda looks it up when it runs, so a test can
  // swap it after the fixture is built. The lambda captures this, so the fixture must stay where
  // it was made.
  std::function<Json()> snapshot = [] { return Json{{"waiting", Json::array()}}; };
  LogRequest request{log, apiDeviceEventSender(client, tills), apiSnapshotSender(client, tills),
                     [this]() -> QCoro::Task<Json> { co_return snapshot(); }};
  QStringList reports;

  explicit Fixture(bool enrolled = true) {
    resetShopTimeForTests();
    // Without this the store has no identity and no credential, like a PC that isn't a till yet.
    if (enrolled) {
      TillIdentity identity;
      identity.tillId = QStringLiteral("till-1");
      identity.site.id = QStringLiteral("site-1");
      awaitTask(tills.save(identity, kCredential));
    }
    // Both routes accept by default. A test that needs a refusal or a broken connection sets the
    // route again.
    backend.on("POST", "/tills/me/snapshot").reply(200, envelopeOk());
    backend.on("POST", "/tills/device-events").reply(200, envelopeOk());
    // The listener list outlives the fixture and the lambda points into it, so the destructor has
    // to take the listener off again.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
  }
  // Removes the last listener, which is this fixture's as long as nothing added after it is still
  // there.
  ~Fixture() { errorListeners().pop_back(); }

  // Each op is the entry's number, counted from 0, so the last of 1203 entries is "1202".
  void addEntries(int count) {
    for (int i = 0; i < count; ++i) {
      DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QString::number(i), true);
      entry.detail = QStringLiteral("card 4111 1111 1111 1111 declined");
      log.add(entry);
    }
  }
  // Keeps the order in which the requests arrived, so the first and last batch can be picked by
  // index.
  QList<FakeRequest> posts(const QString& path) const {
    QList<FakeRequest> found;
    for (const FakeRequest& r : backend.requests()) {
      if (r.path == path) found << r;
    }
    return found;
  }
  QList<FakeRequest> batches() const { return posts(QStringLiteral("/tills/device-events")); }
  // The request notes a finished send in the same log it sends from. An empty list therefore means
  // no send was completed.
  QStringList sentLogs() const {
    QStringList details;
    for (const auto& entry : log.entries()) {
      if (entry.op == QLatin1String("logs sent")) details << entry.detail.value_or(QString());
    }
    return details;
  }
};

}  // namespace

class TestLogRequest : public QObject {
  Q_OBJECT
 private slots:
  void aSnapshotThenTheStoredLogInBatches() {
    Fixture f;
    f.addEntries(1203);
    DeviceLogEntry old = DeviceLog::newEntry(LogSource::app, QStringLiteral("read from an old file"), true);
    // An entry without an id is not sent. The log holds 1204 entries here, but 1203 go out.
    old.id.clear();
    f.log.add(old);

    // Not awaited yet: the task stops at its first wait, and only this test can move the fake
    // clock on.
    auto running = f.request.onHeartbeat(kRequested);
    // Each batch, once answered, waits 3 s on the clock before the next.
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(3s));
    QCOMPARE(f.batches().size(), 1);
    QCOMPARE(f.posts("/tills/me/snapshot").size(), 1);
    f.clock.advance(3s);
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(3s));
    QCOMPARE(f.batches().size(), 2);
    f.clock.advance(3s);
    // No clock step follows the third batch, so the task has to end without a wait after the last
    // one.
    awaitTask(running);

    const auto batches = f.batches();
    QCOMPARE(batches.size(), 3);
    // 1203 entries make two full batches of 500 and a rest of 203.
    QCOMPARE(batches[0].json()["events"].size(), std::size_t(500));
    QCOMPARE(batches[1].json()["events"].size(), std::size_t(500));
    QCOMPARE(batches[2].json()["events"].size(), std::size_t(203));
    // Entries go oldest first, so the last one sent is the newest with an id. The "logs sent"
    // entry is written afterwards and isn't among them.
    QCOMPARE(QString::fromStdString(batches[2].json()["events"].back()["op"].get<std::string>()),
             QStringLiteral("1202"));
    QCOMPARE(f.sentLogs(), QStringList{"snapshot · 1203 log entries"});

    const Json snapshot = f.posts("/tills/me/snapshot").first().json();
    // The time is still 12:00:00 although the clock moved 6 s in all: the snapshot was taken
    // before the waits between batches.
    QCOMPARE(QString::fromStdString(snapshot.dump()),
             QStringLiteral(R"({"takenAt":"2025-03-09T12:00:00.000Z","appVersion":"1.7.0+211",)"
                            R"("content":{"waiting":[]}})"));
    for (const FakeRequest& post : f.backend.requests()) {
      QCOMPARE(post.header("authorization"), std::optional<QByteArray>("Till till-1:" + kCredential.toUtf8()));
      // The credential belongs in the authorization header and must not appear in any body,
      // snapshot or batch.
      QVERIFY(!post.body.contains(kCredential.toUtf8()));
    }
    QVERIFY(f.reports.isEmpty());
  }

  void aBusyBackendIsWaitedForThreeTimes_data() {
    QTest::addColumn<int>("refusals");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("sent");
    // Three refusals use up the three waits, and the fourth post is accepted. With four refusals
    // the fourth post is refused too and no fifth follows.
    QTest::newRow("three refusals, then accepted") << 3 << 4 << true;
    QTest::newRow("a fourth refusal ends it") << 4 << 4 << false;
  }
  void aBusyBackendIsWaitedForThreeTimes() {
    QFETCH(int, refusals);
    QFETCH(int, posts);
    QFETCH(bool, sent);
    Fixture f;
    f.addEntries(3);
    int answered = 0;
    f.backend.on("POST", "/tills/device-events").handle([&](const FakeRequest&) {
      // Counts from 0, so with refusals at 3 the calls 0, 1 and 2 are refused and call 3 is
      // accepted.
      const bool refuse = answered++ < refusals;
      const Json body = refuse ? envelopeError("rate_limited", "Slow down") : envelopeOk();
      return FakeReply{refuse ? 429 : 200, {}, QByteArray::fromStdString(body.dump())};
    });
    auto running = f.request.onHeartbeat(kRequested);
    // Both rows make four posts and so wait three times. The loop stops one short because no wait
    // follows the last post.
    for (int post = 1; post < posts; ++post) {
      // A refused batch goes again a minute later.
      QTRY_COMPARE(f.clock.nextDueIn(), Micros(60s));
      QCOMPARE(f.batches().size(), post);
      f.clock.advance(60s);
    }
    awaitTask(running);
    QCOMPARE(f.batches().size(), posts);
    QCOMPARE(f.sentLogs(), sent ? QStringList{"snapshot · 3 log entries"} : QStringList());
    // A refusal that is later overcome is not reported. Giving up is reported once, and the log
    // then has no "logs sent" entry.
    QCOMPARE(f.reports, sent ? QStringList() : QStringList{"send logs"});
    // The busy mark has to be cleared after a failure as well, or later requests would be ignored.
    QVERIFY(!f.request.isBusy());
  }

  void aSnapshotThatCannotBeTakenIsSentAsAProblem() {
    Fixture f;
    // The error is thrown while the request runs its snapshot coroutine, so the request has to
    // catch it and still post something.
    f.snapshot = []() -> Json { throw std::runtime_error("no such table: ps_crud"); };
    awaitTask(f.request.onHeartbeat(kRequested));
    const Json content = f.posts("/tills/me/snapshot").first().json()["content"];
    QCOMPARE(QString::fromStdString(content.dump()),
             QStringLiteral(R"({"problem":"The till couldn’t read what it holds: no such table: ps_crud"})"));
    QCOMPARE(f.reports, QStringList{"take a till snapshot"});
    // The problem counts as the snapshot that was sent, and the empty log adds no entries.
    QCOMPARE(f.sentLogs(), QStringList{"snapshot · 0 log entries"});
  }

  void answersThatDoNotAskAreIgnored_data() {
    QTest::addColumn<QString>("answer");  // empty: none
    QTest::newRow("no answer") << "";
    QTest::newRow("not asked") << R"({"databaseKey":"ok"})";
    // Asking takes the JSON value true: neither false nor the text "true" in the next row starts a
    // send.
    QTest::newRow("asked with false") << R"({"logsRequested":false})";
    QTest::newRow("asked with text") << R"({"logsRequested":"true"})";
  }
  void answersThatDoNotAskAreIgnored() {
    QFETCH(QString, answer);
    Fixture f;
    f.addEntries(2);
    const std::optional<Json> given =
        answer.isEmpty() ? std::nullopt : std::optional(Json::parse(answer.toStdString()));
    awaitTask(f.request.onHeartbeat(given));
    // Two entries were waiting, yet not even a snapshot goes out.
    QVERIFY(f.backend.requests().isEmpty());
  }

  void aSecondRequestWhileOneRunsDoesNothing() {
    Fixture f;
    // 600 entries make batches of 500 and 100, so the first run is sitting in its 3 s wait when
    // the second request comes.
    f.addEntries(600);
    auto running = f.request.onHeartbeat(kRequested);
    QTRY_COMPARE(f.clock.nextDueIn(), Micros(3s));
    QVERIFY(f.request.isBusy());
    // Returns while the clock stands still, so the second request doesn't wait for the first to
    // finish.
    awaitTask(f.request.onHeartbeat(kRequested));
    f.clock.advance(3s);
    awaitTask(running);
    QCOMPARE(f.posts("/tills/me/snapshot").size(), 1);
    // One snapshot and two batches are what a single run makes, so the second request wasn't
    // queued for later either.
    QCOMPARE(f.batches().size(), 2);
  }

  void noTillAndNoNetworkAreQuiet_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::newRow("not a till yet") << false;
    QTest::newRow("offline") << true;
  }
  void noTillAndNoNetworkAreQuiet() {
    QFETCH(bool, enrolled);
    Fixture f(enrolled);
    // Set for both rows. Only the enrolled till has a credential to send with, so that row is the
    // one that tests the broken connection.
    f.backend.on("POST", "/tills/me/snapshot").closeConnection();
    awaitTask(f.request.onHeartbeat(kRequested));
    // Unlike a backend that keeps refusing, being offline is ordinary for a till and leaves no
    // report.
    QVERIFY(f.reports.isEmpty());
    QVERIFY(f.sentLogs().isEmpty());
    QVERIFY(!f.request.isBusy());
  }
};

QTEST_GUILESS_MAIN(TestLogRequest)
#include "tst_log_request.moc"
