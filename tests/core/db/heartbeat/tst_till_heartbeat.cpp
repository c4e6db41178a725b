// The heartbeat against a real till database and the loopback backend, on
// fake time: what the body holds and leaves out, the clock learnt from the
// answers, the numbers raised only upwards, the readers of the answer, beats
// that never overlap and follow a change of `till_counter`, and no secret in
// a request body or a log line.
#include <QSignalSpy>
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/connector/sync_log.h"
#include "core/db/heartbeat/heartbeat_answer.h"
#include "core/db/heartbeat/till_clock.h"
#include "core/db/heartbeat/till_heartbeat.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/hardware/device_log.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// An unusual text, so that finding it in a body or a log can only mean the credential got there.
const QString kCredential = QStringLiteral("cr3d-Secret-77");

TillIdentity tillIdentity(TillCounters counters = {}) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 1;
  identity.tillName = QStringLiteral("Front till");
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  identity.site.name = QStringLiteral("Corner Shop");
  identity.counters = counters;
  return identity;
}

// Stands in for a service that reads the answer (receipt links, the price
// check, the key backup, remote support): notes each answer in one shared
// list, optionally taking its time.
struct RecordingReader : HeartbeatAnswerReader {
  QString name;
  // Shared by the readers of one fixture, so it shows the order in which they were called across
  // all of them.
  QStringList* calls;
  Millis takes{0};
  QList<std::optional<Json>> answers;

  RecordingReader(QString n, QStringList* c) : name(std::move(n)), calls(c) {}
  QCoro::Task<> onHeartbeat(std::optional<Json> answer) override {
    *calls << name;
    answers << answer;
    // Runs on fake time, so the beat that waits for this reader stays open until the test moves
    // the clock. The call was noted before, so a test can see that the reader has begun.
    if (takes.count() > 0) co_await sleepFor(takes);
  }
};

// Puts the real parts of a beat together: the API sender, the till clock and the answers handler,
// with recording readers at the end. A beat reads its figures from db, the sender posts them, and
// the answer goes to tillClock and then through answers to the readers. Members are declared in
// the order they depend on each other.
struct Fixture : TillFixture {
  DeviceLog log;
  QList<SyncLogEntry> syncEntries;
  TillClock tillClock{store, [this](const QString& sentence) {
                        // Clock corrections land in the device log under this operation name,
                        // which the tests filter by.
                        DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("till clock"), true);
                        entry.detail = sentence;
                        log.add(entry);
                      }};
  // The identity in memory, apart from the one in the till store. A raise of the counters has to
  // reach both, and the tests compare both.
  std::optional<TillIdentity> identity = tillIdentity();
  QStringList calls;
  RecordingReader receiptLink{"receipt link", &calls};
  RecordingReader priceCheck{"price check", &calls};
  RecordingReader keyBackup{"key backup", &calls};
  RecordingReader logRequest{"log request", &calls};
  RecordingReader remoteSupport{"remote support", &calls};
  // The null among the readers stands for a service that isn't there; it must be skipped without
  // ending the round.
  HeartbeatAnswers answers{till,
                           [this] { return identity; },
                           [this](TillIdentity raised) { identity = raised; },
                           &log,
                           {&receiptLink, &priceCheck, &keyBackup, nullptr, &logRequest, &remoteSupport}};
  // Has to be filled in before makeHeartbeat, which hands it to the heartbeat.
  TillHeartbeat::Figures figures;
  std::unique_ptr<TillHeartbeat> heartbeat;

  // With enrolled false the till store is empty, but the identity member above still holds a till;
  // a test that wants none has to reset it too.
  explicit Fixture(bool enrolled = true)
      : TillFixture({.identity = enrolled ? std::optional(tillIdentity()) : std::nullopt,
                     .credential = kCredential,
                     .databaseKey = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('c')))}) {
    resetShopTimeForTests();
    resetSyncLogForTests();
    syncLogHook() = [this](const SyncLogEntry& entry) { syncEntries << entry; };
  }
  ~Fixture() {
    // The heartbeat goes first, as it uses the database and the members that are destroyed after
    // this body.
    heartbeat.reset();
    syncLogHook() = nullptr;
    resetShopTimeForTests();
  }

  void makeHeartbeat(HeartbeatSender sender = {}) {
    // With no sender given, beats go over HTTP to the loopback backend; a test that only counts
    // beats passes its own.
    if (!sender) {
      sender = apiHeartbeatSender(api, till, tillClock,
                                  [this](std::optional<Json> answer) { return answers.handle(std::move(answer)); });
    }
    heartbeat = std::make_unique<TillHeartbeat>(
        *db, [this] { return identity; }, std::move(sender), tillClock, figures);
  }
  void run(const QString& sql, QVariantList params = {}) { awaitTask(db->execute(sql, std::move(params))); }
  QList<Json> bodies() const {
    QList<Json> bodies;
    for (const FakeRequest& request : backend.requests()) bodies << request.json();
    return bodies;
  }
  // Every text the till wrote to its logs.
  QString logText() const {
    QString text;
    // The whole entry is turned into text, so a secret in a field no test looks at is found as
    // well.
    for (const auto& entry : log.entries()) text += QString::fromStdString(entry.toJson(LogTimeZone::current()).dump());
    for (const auto& entry : syncEntries) {
      text += entry.op + entry.code.value_or("") + entry.message.value_or("") + entry.detail.value_or("");
    }
    return text;
  }
};

// The JSON type keeps the order in which keys were added, so comparing this text checks their
// order as well as their presence.
QString keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys << QString::fromStdString(key);
  return keys.join(u',');
}

}  // namespace

// Covers the beat from both ends. Some cases look at body() alone, without sending; others run
// beat() or start() against the backend and look at what the answer changed. Answers wait on fake
// time while requests and database reads take real time, so the tests wait with QTRY for one
// before they move the other.
class TestTillHeartbeat : public QObject {
  Q_OBJECT
 private slots:
  void bodyHoldsTheTillsFigures() {
    Fixture f;
    f.run("INSERT INTO sales (id, total_pence, occurred_at) VALUES ('s1', 250, '2025-03-09T10:00:00.000Z')");
    f.run("INSERT INTO sales (id, total_pence, occurred_at) VALUES ('s2', 100, '2025-03-09T11:00:00.000Z')");
    // This record is older than both sales, yet the body counts 2 unsent and gives 10:00 as the
    // oldest: training rows are left out of both.
    f.run("INSERT INTO training_records (id, kind, occurred_at) VALUES ('t1', 'sale', '2025-03-09T08:00:00.000Z')");
    f.run("INSERT INTO upload_errors (id, table_name, row_id) VALUES ('e1', 'sales', 'x'), ('e2', 'sales', 'y')");
    f.run("INSERT INTO ps_data__catalogue_items (id, data) VALUES ('c1', '{}'), ('c2', '{}'), ('c3', '{}')");
    f.run("INSERT INTO ps_data__products (id, data) VALUES ('p1', '{}'), ('p2', '{}')");
    f.run("INSERT INTO ps_data__site_products (id, data) VALUES ('sp1', '{}')");
    // The X number is set here but has no key in the body; the other five do.
    f.run(
        "INSERT INTO till_counter (id, seq, receipt_seq, return_seq, z_number, x_number, slip_seq) "
        "VALUES ('till-1', 12, 7, 2, 3, 1, 4)");
    // The day and the scan figures come from one call, so they always belong together.
    f.figures.scansToday = []() -> QCoro::Task<std::optional<ScanDay>> {
      co_return ScanDay{QStringLiteral("2025-03-09"), Json::parse(R"({"shop":{"n":2,"msSum":30,"msMax":20}})")};
    };
    f.figures.firstSyncSeconds = []() -> QCoro::Task<std::optional<qint64>> { co_return 42; };
    // An exact -7200 ms, as the round trip is 0; the body rounds it to -7.
    awaitTask(f.tillClock.learn(f.clock.pcNow() - 7200ms, 0s));
    f.makeHeartbeat();

    const Json body = awaitTask(f.heartbeat->body(tillIdentity()));
    // Compares the full text, so an extra key or a changed order fails too.
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral(
                 R"({"appVersion":"1.7.0+211","unsent":2,"oldestUnsentAt":"2025-03-09T10:00:00.000Z","uploadErrors":2,)"
                 R"("catalogueItemsHeld":3,"firstSyncSeconds":42,"scanDay":"2025-03-09",)"
                 R"("scans":{"shop":{"n":2,"msSum":30,"msMax":20}},"productsHeld":2,"shopProductsHeld":1,)"
                 R"("lastSeq":12,"lastReceiptSeq":7,"lastReturnSeq":2,"lastZNumber":3,"lastSlipSeq":4,)"
                 R"("clockDifferenceSeconds":-7})"));
  }

  void bodyLeavesOutWhatItCannotRead_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("reported");
    // Expected in each row, although none of them puts anything into till_counter.
    const QString counters = "lastSeq,lastReceiptSeq,lastReturnSeq,lastZNumber,lastSlipSeq";
    // The count is sent as a figure but the oldest time is missing, as no sale is waiting.
    QTest::newRow("only training rows wait")
        << "INSERT INTO training_records (id, occurred_at) VALUES ('t1', '2025-03-09T08:00:00.000Z')"
        << "appVersion,unsent,uploadErrors,catalogueItemsHeld,productsHeld,shopProductsHeld," + counters << "";
    // The sale still counts as unsent; only its unreadable time is left out rather than sent on.
    QTest::newRow("waiting time that does not parse")
        << "INSERT INTO sales (id, occurred_at) VALUES ('s1', 'yesterday')"
        << "appVersion,unsent,uploadErrors,catalogueItemsHeld,productsHeld,shopProductsHeld," + counters << "";
    // One unreadable figure costs only its own key, and the failure is reported by name.
    QTest::newRow("shared catalogue unreadable")
        << "DROP VIEW catalogue_items"
        << "appVersion,unsent,uploadErrors,productsHeld,shopProductsHeld," + counters
        << "heartbeat shared catalogue count";
    // The products view is still there, yet both product figures go: a shortfall needs the pair,
    // so they are sent together or not at all.
    QTest::newRow("shop products unreadable")
        << "DROP VIEW site_products"
        << "appVersion,unsent,uploadErrors,catalogueItemsHeld," + counters << "heartbeat product count";
  }
  void bodyLeavesOutWhatItCannotRead() {
    QFETCH(QString, setUp);
    QFETCH(QString, keys);
    QFETCH(QString, reported);
    Fixture f;
    f.run(setUp);
    QStringList reports;
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    f.makeHeartbeat();
    const Json body = awaitTask(f.heartbeat->body(tillIdentity()));
    errorListeners().pop_back();
    QCOMPARE(keysOf(body), keys);
    QCOMPARE(reports, reported.isEmpty() ? QStringList() : QStringList{reported});
  }

  void aFailingFirstSyncReadIsLeftOut() {
    Fixture f;
    // The co_return after the throw is never reached but makes this lambda a coroutine, so the
    // error arrives when the task is awaited.
    f.figures.firstSyncSeconds = []() -> QCoro::Task<std::optional<qint64>> {
      throw std::runtime_error("no such table: measure_state");
      co_return std::nullopt;
    };
    f.makeHeartbeat();
    QStringList reports;
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    const Json body = awaitTask(f.heartbeat->body(tillIdentity()));
    errorListeners().pop_back();
    // The rest of the body was still built; a figure that fails doesn't stop the beat.
    QVERIFY(!body.contains("firstSyncSeconds"));
    QCOMPARE(reports, QStringList{"heartbeat first sync time"});
  }

  void theClockIsLearntFromTheAnswers() {
    Fixture f;
    // The backend stamps its time when it reads the request and answers
    // `delay` later; `cloudAhead` is how far the cloud's clock is ahead.
    Micros cloudAhead{0};
    Millis delay{0};
    f.backend.on("POST", "/tills/heartbeat").handle([&](const FakeRequest&) {
      // The handler runs when the request arrives, and the till adds half the round trip back.
      // With 400 ms and -7200 ms the stamp is 7.0 s behind the request time; 400 ms later the till
      // takes the cloud to be 6.8 s past that moment's start minus 7.0 s plus 0.2 s, and gets -7.2
      // s.
      const Instant serverTime = f.clock.pcNow() + cloudAhead + delay / 2;
      const Json answer = Json{{"serverTime", isoNow(serverTime).toStdString()}};
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(answer).dump())};
    });
    f.makeHeartbeat();
    const auto beatWith = [&](Micros ahead, Millis roundTrip) {
      cloudAhead = ahead;
      delay = roundTrip;
      f.backend.on("POST", "/tills/heartbeat").delay(roundTrip);
      const int before = f.backend.requests().size();
      auto beat = f.heartbeat->beat();
      // The request must have reached the backend before the clock moves, or its delay would only
      // begin afterwards and the beat would never end.
      QTRY_COMPARE(f.backend.requests().size(), before + 1);
      f.clock.advance(roundTrip);
      awaitTask(beat);
    };
    const auto lastBodyClock = [&] {
      Json clock = Json::object();
      const Json body = f.bodies().last();
      // Picks out only the clock's keys, so the other figures of the body don't matter here.
      for (const char* key : {"clockDifferenceSeconds", "clockChangedSeconds"}) {
        if (body.contains(key)) clock[key] = body[key];
      }
      return QString::fromStdString(clock.dump());
    };
    const auto notes = [&] {
      QStringList notes;
      for (const auto& entry : f.log.entries()) {
        if (entry.op == QLatin1String("till clock")) notes << entry.detail.value_or(QString());
      }
      return notes;
    };

    beatWith(30s, 12000ms);  // too slow to tell the time
    QCOMPARE(tillNow(), f.clock.pcNow());
    QVERIFY(notes().isEmpty());
    beatWith(-7200ms, 400ms);
    // A body is built before its own answer is known, so a correction first shows in the next
    // beat's body.
    QCOMPARE(lastBodyClock(), QStringLiteral("{}"));
    QCOMPARE(notes(), QStringList{"Till clock corrected: the PC is 7 seconds ahead of the cloud"});
    const auto kept = awaitTask(f.store.readJson(QStringLiteral("till_clock")));
    // The server time travels as text, hence the allowance of 1 ms here and on the next line.
    QVERIFY(kept && std::abs((*kept)["differenceMs"].get<qint64>() + 7200) <= 1);
    QVERIFY(abs(tillNow() - f.clock.pcNow() + 7200ms) <= 1ms);
    beatWith(3000ms, 400ms);
    // Still the old difference, for the same reason; the new one is in force only after this
    // answer.
    QCOMPARE(lastBodyClock(), QStringLiteral(R"({"clockDifferenceSeconds":-7})"));
    QCOMPARE(notes().last(), QStringLiteral("Till clock corrected: the PC is 3 seconds behind the cloud"));
    beatWith(3000ms, 400ms);
    // The step from -7.2 s to 3 s, 10.2 s rounded to 10.
    QCOMPARE(lastBodyClock(), QStringLiteral(R"({"clockDifferenceSeconds":3,"clockChangedSeconds":10})"));
  }

  void theAnswerRaisesNumbersAndReachesItsReaders() {
    Fixture f;
    Json answer = Json::parse(R"({"counters":{"seq":40,"receiptSeq":12,"returnSeq":1,"zNumber":3,"xNumber":2},)"
                              R"("receiptBaseUrl":"r.example","logsRequested":true})");
    // The handler reads answer by reference at each request, so assigning a new value below
    // changes what the next beat receives.
    f.backend.on("POST", "/tills/heartbeat").handle([&](const FakeRequest&) {
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(answer).dump())};
    });
    f.makeHeartbeat();
    awaitTask(f.heartbeat->beat());

    // The readers are called in the order of the list, and the null between the key backup and the
    // log request is passed over.
    QCOMPARE(f.calls, QStringList({"receipt link", "price check", "key backup", "log request", "remote support"}));
    QCOMPARE(f.receiptLink.answers.last(), std::optional(answer));
    // In order: journal, receipt, refund, Z, X and slip. The answer has no slip number, so that
    // one stays 0.
    const TillCounters raised{40, 12, 1, 3, 2, 0};
    QCOMPARE(f.identity->counters, raised);
    // Both copies are raised, the one in memory and the one in the store.
    QCOMPARE(awaitTask(f.till.readIdentity())->counters, raised);
    const auto tillNumbers = [&] {
      QStringList details;
      for (const auto& entry : f.log.entries()) {
        if (entry.op == QLatin1String("till numbers")) details << entry.detail.value_or(QString());
      }
      return details;
    };
    QCOMPARE(tillNumbers(), QStringList{"raised to the cloud's: journal 40 · receipt 12 · refund 1 · Z 3 · X 2"});

    // Lower or equal numbers change nothing and log nothing.
    answer = Json::parse(R"({"counters":{"seq":39,"receiptSeq":12}})");
    awaitTask(f.heartbeat->beat());
    // 39 is below the 40 in force and 12 is equal, so no second line is written.
    QCOMPARE(tillNumbers().size(), 1);
    QCOMPARE(awaitTask(f.till.readIdentity())->counters, raised);

    // An answer that is no object reaches the readers as none.
    answer = Json::array({1, 2});
    awaitTask(f.heartbeat->beat());
    // The readers are still called, with nothing, so each can tell that a beat took place.
    QCOMPARE(f.remoteSupport.answers.last(), std::nullopt);

    // The credential goes in the header only, and never into a log.
    for (const FakeRequest& request : f.backend.requests()) {
      QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Till till-1:" + kCredential.toUtf8()));
      QVERIFY(!request.body.contains(kCredential.toUtf8()));
    }
    QVERIFY(!f.logText().contains(kCredential));
  }

  void countersTheTillCannotNumberFromAreRefusedAndNumbersGoOn() {
    Fixture f;
    awaitTask(f.till.raiseCounters("till-1", TillCounters{40, 12, 0, 0, 0, 0}));
    // Brings the copy in memory into line with the raised store, so both start from journal 40 and
    // receipt 12.
    f.identity = awaitTask(f.till.readIdentity());
    const QString before = QString::fromStdString(awaitTask(f.store.readJson("till_identity"))->dump());
    // The largest value a signed 64-bit number can hold, so there would be no next receipt number
    // after it.
    Json answer = Json::parse(R"({"counters":{"receiptSeq":9223372036854775807}})");
    f.backend.on("POST", "/tills/heartbeat").handle([&](const FakeRequest&) {
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(answer).dump())};
    });
    f.makeHeartbeat();
    awaitTask(f.heartbeat->beat());

    // Nothing is raised, written or published, and the log says what was refused.
    QCOMPARE(f.identity->counters, (TillCounters{40, 12, 0, 0, 0, 0}));
    // Compared as the full stored document, so a change to another field would show too.
    QCOMPARE(QString::fromStdString(awaitTask(f.store.readJson("till_identity"))->dump()), before);
    const auto tillNumbers = [&] {
      QStringList lines;
      for (const auto& entry : f.log.entries()) {
        // Marks refusals and raises differently, as both are logged under the same operation.
        if (entry.op == QLatin1String("till numbers")) lines << (entry.ok ? "ok: " : "refused: ") + *entry.detail;
      }
      return lines;
    };
    QCOMPARE(tillNumbers(), QStringList{"refused: refused the cloud's receiptSeq 9223372036854775807"});

    // The till still numbers its receipts and journal rows from its own.
    const TillIdentity identity = *f.identity;
    // A coroutine lambda keeps its captures in the lambda object, so it needs a name here to
    // outlive the task that is awaited.
    const auto sell = [&]() -> QCoro::Task<QList<qint64>> {
      // Taking the receipt number and adding the journal row share one transaction, so they are
      // written together or not at all.
      co_return co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<QList<qint64>> {
        const qint64 receipt = co_await TillAudit::take(tx, identity, TillNumber::receipt);
        const qint64 seq = co_await TillAudit::append(tx, identity, TillTransactionKind::sale, "s1", "staff-1");
        co_return QList<qint64>{receipt, seq};
      });
    };
    // One above the till's own numbers: receipt 12 gives 13 and journal 40 gives 41.
    QCOMPARE(awaitTask(sell()), (QList<qint64>{13, 41}));

    // Beside a refused one, the counters the till can use still raise it.
    answer = Json::parse(R"({"counters":{"seq":-1,"returnSeq":5,"zNumber":1e300}})");
    awaitTask(f.heartbeat->beat());
    // Only the refund number moves, from 0 to 5; the refused ones keep what the till had.
    QCOMPARE(f.identity->counters, (TillCounters{40, 12, 5, 0, 0, 0}));
    // Skips the first refusal, checked above. The raised line lists the usable numbers of the
    // answer, with 0 for those refused or absent, and not the till's own 40 and 12.
    QCOMPARE(tillNumbers().mid(1),
             (QStringList{"refused: refused the cloud's seq -1, zNumber 1e+300",
                          "ok: raised to the cloud's: journal 0 · receipt 0 · refund 5 · Z 0 · X 0"}));
  }

  void failuresGoToTheSyncLogAndNoBeatWithoutATill() {
    Fixture f(false);
    f.makeHeartbeat();
    // With the member emptied as well there is no till at all: the beat ends quietly, with neither
    // a request nor a log entry.
    f.identity.reset();
    awaitTask(f.heartbeat->beat());
    QVERIFY(f.syncEntries.isEmpty());

    // An identity but no credential: nothing is sent, the failure is noted.
    f.identity = tillIdentity();
    awaitTask(f.heartbeat->beat());
    QCOMPARE(f.backend.requests().size(), 0);
    QCOMPARE(f.syncEntries.size(), 1);
    QCOMPARE(f.syncEntries[0].op, QStringLiteral("sync · heartbeat"));
    QVERIFY(f.syncEntries[0].detail.value_or("").contains("not a till yet"));

    // A refused call is noted, and a later good beat notes the recovery.
    awaitTask(f.till.save(tillIdentity(), kCredential));
    f.backend.on("POST", "/tills/heartbeat").reply(500, envelopeError("internal_error", "Oops"));
    // The clock has not moved since the last heartbeat failure, so without this the next one would
    // be counted as a repeat and not written.
    resetSyncLogForTests();
    awaitTask(f.heartbeat->beat());
    // The missing credential from before and this refusal.
    QCOMPARE(f.syncEntries.size(), 2);
    // The backend's own error code followed by the HTTP status.
    QCOMPARE(f.syncEntries[1].code, std::optional<QString>("internal_error 500"));
    f.backend.on("POST", "/tills/heartbeat").reply(200, envelopeOk(Json::object()));
    awaitTask(f.heartbeat->beat());
    QCOMPARE(f.syncEntries.size(), 3);
    // The first good beat after a failure writes the recovery.
    QVERIFY(f.syncEntries[2].ok);
    QVERIFY(!f.logText().contains(kCredential));
  }

  void anAnswerAfterTheHeartbeatHasGoneIsLeftAlone() {
    Fixture f;
    // The answer would put the clock forward by about 30 s if it were still used.
    f.backend.on("POST", "/tills/heartbeat")
        .delay(400ms)
        .reply(200, envelopeOk(Json{{"serverTime", isoNow(f.clock.pcNow() + 30s).toStdString()}}));
    f.makeHeartbeat();
    auto beat = f.heartbeat->beat();
    // Makes sure the request is out before the heartbeat is destroyed.
    QTRY_COMPARE(f.backend.requests().size(), 1);
    // The heartbeat goes, as with the session that holds it and the services
    // that read its answer, while the answer is still on its way.
    f.heartbeat.reset();
    f.clock.advance(400ms);
    // The task still has to come to an end, without touching the heartbeat that is gone.
    awaitTask(beat);
    QVERIFY(f.calls.isEmpty());
    // No correction was made, so the late answer never reached the clock.
    QCOMPARE(tillNow(), f.clock.pcNow());
    // An answer dropped in this way is not a failure either.
    QVERIFY(f.syncEntries.isEmpty());
  }

  void aSlowAnswerHoldsBackTheNextBeat() {
    Fixture f;
    // The key backup takes 90 s: the tick at 60 s finds the beat still running.
    f.keyBackup.takes = 90s;
    f.backend.on("POST", "/tills/heartbeat").reply(200, envelopeOk(Json{{"databaseKey", "missing"}}));
    f.makeHeartbeat();
    f.heartbeat->start();
    // Waits until the reader is in its 90 s sleep, as start() sends the first beat without a tick.
    QTRY_COMPARE(f.calls.count("key backup"), 1);
    f.clock.advance(61s);
    // Lets the event loop run, so a beat wrongly started by the tick would have its chance to
    // show.
    QTest::qWait(0);
    QCOMPARE(f.backend.requests().size(), 1);
    QCOMPARE(f.calls.count("key backup"), 1);
    // Once it is done the next tick beats again.
    f.clock.advance(60s);
    // The clock stands at 121 s: the reader finished at 90 s and the tick at 120 s found nothing
    // running.
    QTRY_COMPARE(f.backend.requests().size(), 2);
  }

  void beatsFollowCounterChangesAndNeverOverlap() {
    Fixture f;
    int running = 0;
    int mostAtOnce = 0;
    int beats = 0;
    // A sender that takes 2 s, counting how many run at once.
    struct Slow {
      int& running;
      int& most;
      int& beats;
      QCoro::Task<> send(Json) {
        // Counted on entry, so beats includes one that is still sending.
        ++beats;
        // Raised before the comparison, so two sends at once would leave a 2 in most.
        most = std::max(most, ++running);
        co_await sleepFor(2s);
        --running;
      }
    } slow{running, mostAtOnce, beats};
    f.makeHeartbeat([&slow](Json body) { return slow.send(std::move(body)); });
    f.heartbeat->start();
    // Our own watch on the same table, made after the heartbeat's: the
    // database answers in order, so once ours has seen a change, so has the
    // heartbeat's.
    auto watch = f.db->watch(QStringLiteral("SELECT seq FROM till_counter"), {}, {QStringLiteral("till_counter")});
    QSignalSpy seen(watch.get(), &WatchedQuery::rowsChanged);
    // Setting up the watch reports once without any change, so the counts below start from 1.
    QTRY_COMPARE(seen.count(), 1);
    QTRY_COMPARE(beats, 1);  // at once
    // Two seconds end the first send; the further second brings the clock to 3 s, when the beat
    // asked for by the watch is due.
    f.clock.advance(2s);
    f.clock.advance(1s);
    QTRY_COMPARE(beats, 2);  // about 3 s after start, from the watch set up
    f.clock.advance(10s);
    // Ten quiet seconds bring nothing, as the regular tick comes only at 60 s.
    QCOMPARE(beats, 2);

    // A number taken: a beat 3 s later, not sooner.
    f.run("INSERT INTO till_counter (id, seq) VALUES ('till-1', 1)");
    QTRY_COMPARE(seen.count(), 2);
    f.clock.advance(2900ms);
    QTest::qWait(0);
    // 2.9 s after the change is still too early; the last 100 ms below make it 3 s.
    QCOMPARE(beats, 2);
    f.clock.advance(100ms);
    QTRY_COMPARE(beats, 3);
    // Gives the third beat time to finish its 2 s send before the next part begins.
    f.clock.advance(10s);

    // Twenty sales in ten seconds: a handful of beats, never two at once.
    // After each step of time, a beat that started has read its figures and
    // is sending (on fake time), or none runs.
    const auto step = [&](Millis span) {
      f.clock.advance(span);
      // Busy with nothing sending means the figures are being read, which takes real time. Moving
      // the clock on then would make the number of beats depend on the speed of the PC.
      QTRY_VERIFY(!f.heartbeat->isBusy() || running > 0);
    };
    const int before = beats;
    for (int sale = 0; sale < 20; ++sale) {
      f.run("UPDATE till_counter SET seq = seq + 1 WHERE id = 'till-1'");
      // The set-up and the insert gave 2, so the first update brings 3. Waiting for each one keeps
      // two updates from being seen as a single change.
      QTRY_COMPARE(seen.count(), 3 + sale);
      step(500ms);
    }
    // Twelve more seconds cover the 3 s wait and the 2 s send of a beat that is still due after
    // the last sale.
    for (int second = 0; second < 12; ++second) step(1s);
    QVERIFY(!f.heartbeat->isBusy());
    // Beats 3 s after a change fit into ten seconds of sales about three times, with one more for
    // the end. The clock stands near 48 s, so the 60 s tick adds none.
    QVERIFY2(beats - before >= 3 && beats - before <= 6, qPrintable(QString::number(beats - before)));
    QCOMPARE(mostAtOnce, 1);

    // Stopped: no tick, no watch.
    f.heartbeat->stop();
    const int stoppedAt = beats;
    f.run("UPDATE till_counter SET seq = seq + 1 WHERE id = 'till-1'");
    // Long enough for two regular ticks and for the 3 s after the change just made.
    f.clock.advance(120s);
    QTest::qWait(0);
    QCOMPARE(beats, stoppedAt);
  }
};

QTEST_GUILESS_MAIN(TestTillHeartbeat)
#include "tst_till_heartbeat.moc"
