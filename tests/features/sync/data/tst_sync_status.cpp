// The till's sync status: what waits and what was refused, online through the
// sync client or a fresh fall-back, live data, the problem shown, refreshes
// folded together, send now; and the demo's and training mode's variants.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

#include <qcoro/qcorosignal.h>

#include "core/db/client_schema.h"
#include "core/db/connector/cloud_fallback.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "features/sync/data/powersync_status_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The sync client as the notifier sees it, steered by hand. Assigning `status` directly changes
// what `currentStatus()` answers without a signal, so such a test must refresh by itself; `set()`
// also emits `statusChanged`, as a running client would.
class TestStatus final : public SyncStatusStream {
 public:
  [[nodiscard]] SyncClientStatus currentStatus() const override { return status; }
  void set(SyncClientStatus next) {
    status = std::move(next);
    Q_EMIT statusChanged(status);
  }
  SyncClientStatus status;
};

// Takes the upload error by value and moves it in; a null pointer means that uploads are not
// failing.
SyncClientStatus clientStatus(bool connected, bool downloading = false, std::exception_ptr uploadError = nullptr) {
  SyncClientStatus status;
  status.connected = connected;
  status.downloading = downloading;
  status.uploadError = std::move(uploadError);
  return status;
}

// A till with the real connector, fall-back and notifier on top of a hand-steered client. The
// members are destroyed in reverse order, so the notifier goes before the fall-back, connector and
// client it was built with; keep the declarations in this order.
struct Fixture : TillFixture {
  TestStatus client;
  std::unique_ptr<PosConnector> connector;
  std::unique_ptr<CloudFallback> fallback;
  std::unique_ptr<PowerSyncStatusNotifier> notifier;

  Fixture() {
    resetSyncLogForTests();
    connector = std::make_unique<PosConnector>(
        api, [] {}, till);
    fallback = std::make_unique<CloudFallback>(api, *connector, db, till, client);
    notifier =
        std::make_unique<PowerSyncStatusNotifier>(db, client, *fallback, std::make_unique<LastSyncKeeper>(store));
  }

  // Runs all statements in one transaction. That matters to the counts: two sales in one call are
  // one thing waiting, two calls are two.
  void write(const QStringList& statements) {
    // The coroutine uses its captures through this closure, and `statements` by reference. Both
    // stay alive because `awaitTask` below finishes the transaction before `write` returns.
    auto writing = [&statements](WriteContext& tx) -> QCoro::Task<> {
      for (const QString& sql : statements) {
        auto running = tx.execute(sql);
        co_await running;
      }
    };
    awaitTask(db->writeTransaction(writing));
  }
  // Hands out the notifier's own status, so a reference kept from here ends with the notifier and
  // may show the result of a later refresh.
  const SyncStatus& refreshed() {
    awaitTask(notifier->refresh());
    return notifier->status();
  }
};

// Opens the held reads of a HeldStore.
class Gate : public QObject {
  Q_OBJECT
 signals:
  // One emission resumes the reads waiting at that moment; a read that starts afterwards waits for
  // the next one.
  void opened();
};

// The device store, but its "last_sync" reads wait until the gate opens, as a
// store on a busy disk would.
class HeldStore final : public LocalStore {
 public:
  // Keeps references only: the inner store and the gate must outlive this store and any read still
  // waiting in it.
  HeldStore(LocalStore& inner, Gate& gate) : _inner(inner), _gate(gate) {}
  // A coroutine, so `name` is taken by value and lives on in its frame while the read waits. The
  // name is also needed after the inner read, which is why it is passed on without a move, unlike
  // in the methods below.
  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    if (name == QLatin1String("last_sync")) {
      // Counted before the wait, so that a test can tell when a read has reached the gate.
      ++held;
      co_await qCoro(&_gate, &Gate::opened);
    }
    auto reading = _inner.readJson(name);
    std::optional<LocalDocument> document = co_await reading;
    // Counted only once the inner store has answered: `held` minus `answered` is the number of
    // reads still under way.
    if (name == QLatin1String("last_sync")) ++answered;
    co_return document;
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    return _inner.writeJson(std::move(name), std::move(document));
  }
  QCoro::Task<> deleteJson(QString name) override { return _inner.deleteJson(std::move(name)); }
  QCoro::Task<std::optional<QString>> readSecret(QString name) override { return _inner.readSecret(std::move(name)); }
  QCoro::Task<> writeSecret(QString name, QString secret) override {
    return _inner.writeSecret(std::move(name), std::move(secret));
  }
  QCoro::Task<> deleteSecret(QString name) override { return _inner.deleteSecret(std::move(name)); }

  int held = 0;
  int answered = 0;

 private:
  LocalStore& _inner;
  Gate& _gate;
};

}  // namespace

// Each slot is a test, fed row by row where a `_data` slot of the same name exists. Except for the
// demo's, each builds its own Fixture, so databases and notifiers are not shared between tests or
// rows.
class TestSyncStatus : public QObject {
  Q_OBJECT
 private slots:
  // Qt runs this after each test and each data row, also after a failed one. The time zone and
  // clock difference set by `problemShown` are not held in the Fixture and would otherwise carry
  // over to the next row.
  void cleanup() { resetShopTimeForTests(); }

  void countsWhatWaitsAndWhatWasRefused() {
    Fixture f;
    f.write({"INSERT INTO sales (id, total_pence) VALUES ('s1', 100)",
             "INSERT INTO sales (id, total_pence) VALUES ('s2', 200)"});
    f.write({"INSERT INTO sales (id, total_pence) VALUES ('s3', 300)"});
    f.write({"INSERT INTO training_records (id, kind) VALUES ('r1', 'sale')"});
    // One refused upload of three writes, and one of a single write.
    f.write({"INSERT INTO upload_errors (id, row_id, created_at) VALUES ('e1', 'a', '2025-03-09T12:00:00.000Z')",
             "INSERT INTO upload_errors (id, row_id, created_at) VALUES ('e2', 'b', '2025-03-09T12:00:00.000Z')",
             "INSERT INTO upload_errors (id, row_id, created_at) VALUES ('e3', 'c', '2025-03-09T12:00:00.000Z')"});
    // Transactions are counted, not rows: s1 and s2 went in together, s3 alone, which makes 2. The
    // training record and the refused uploads add nothing.
    QCOMPARE(f.refreshed().unsent, 2);
    // e1 to e3 share one `created_at` and so count as one refusal.
    QCOMPARE(f.refreshed().rejected, 1);
    // Five minutes later than the others, so this row is a second refusal although it is a single
    // write.
    f.write({"INSERT INTO upload_errors (id, row_id, created_at) VALUES ('e4', 'd', '2025-03-09T12:05:00.000Z')"});
    // A change of the refused uploads refreshes by itself.
    QTRY_COMPARE(f.notifier->status().rejected, 2);
  }

  void onlineThroughTheClientOrAFreshFallback_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("fallbackOn");
    QTest::addColumn<int>("pulledSecondsAgo");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("live");
    QTest::newRow("connected") << true << false << false << -1 << true << false << true;
    QTest::newRow("connected, downloading") << true << true << false << -1 << true << false << false;
    // These two rows place the freshness limit between 60 and 100 seconds, without fixing it
    // further.
    QTest::newRow("fall-back 60 s ago") << false << false << true << 60 << true << true << false;
    QTest::newRow("fall-back 100 s ago") << false << false << true << 100 << false << false << false;
    // A recent pull does not count once the fall-back is switched off.
    QTest::newRow("fall-back off") << false << false << false << 60 << false << false << false;
  }

  void onlineThroughTheClientOrAFreshFallback() {
    QFETCH(bool, connected);
    QFETCH(bool, downloading);
    QFETCH(bool, fallbackOn);
    QFETCH(int, pulledSecondsAgo);
    QFETCH(bool, online);
    QFETCH(bool, fallback);
    QFETCH(bool, live);
    Fixture f;
    f.client.status = clientStatus(connected, downloading);
    std::optional<Instant> pulled;
    // A row with -1 leaves this empty: no pull was ever made.
    if (pulledSecondsAgo >= 0) pulled = tillNow() - std::chrono::seconds(pulledSecondsAgo);
    // The state is put in place directly, so the outcome rests on the row's values and not on a
    // real pull.
    f.fallback->stateNotifier().setState(FallbackState{fallbackOn, pulled, std::nullopt});
    const SyncStatus& status = f.refreshed();
    QCOMPARE(status.online, online);
    QCOMPARE(status.fallback, fallback);
    QCOMPARE(status.live, live);
    // While live, the last sync is now. Exact equality works only because the clock stands still
    // between the refresh and this line.
    if (live) QCOMPARE(status.lastSync(), std::optional<Instant>(tillNow()));
    // Otherwise it is the time of the last pull, even one too old to count as online, and nothing
    // when there was none, as in the downloading row.
    if (!live) QCOMPARE(status.lastSync(), pulled);
  }

  void problemShown_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("uploadFailing");
    QTest::addColumn<QString>("fallbackError");
    // Minutes to the next download after a row too large for the till; -1: none.
    QTest::addColumn<int>("retryInMinutes");
    QTest::addColumn<QString>("problem");
    // Built from the same code, message and status as the error given to the client in
    // `problemShown`; change both together.
    const QString uploadText = friendlyError(
        std::make_exception_ptr(ApiException(QStringLiteral("service_unavailable"), QStringLiteral("Later"), 503)));
    const QString tooBig =
        QStringLiteral("Some shop data is too big for this till to download. It tries again at 13:30; sales still send.");
    // While connected, the fall-back's error is left out; only a failing upload is shown.
    QTest::newRow("connected, all well") << true << false << "Pull failed" << -1 << QString();
    QTest::newRow("connected, uploads failing") << true << true << "Pull failed" << -1 << uploadText;
    // Offline it is the other way round: the fall-back's error is shown, although uploads are
    // failing too.
    QTest::newRow("offline") << false << true << "Pull failed" << -1 << "Pull failed";
    QTest::newRow("offline, all well") << false << false << "" << -1 << QString();
    QTest::newRow("waiting after a row too big") << false << false << "" << 60 << tooBig;
    // The fall-back's error goes before the text about the row too big.
    QTest::newRow("waiting, the fall-back failing") << false << false << "Pull failed" << 60 << "Pull failed";
  }

  void problemShown() {
    QFETCH(bool, connected);
    QFETCH(bool, uploadFailing);
    QFETCH(QString, fallbackError);
    QFETCH(int, retryInMinutes);
    QFETCH(QString, problem);
    Fixture f;
    // 12:30 on the shop's clock, which runs a minute ahead of the PC's.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    f.clock.shiftPcClock(29min);
    useClockDifference(1min);
    f.client.status = clientStatus(
        connected, false,
        uploadFailing ? std::make_exception_ptr(ApiException("service_unavailable", "Later", 503)) : nullptr);
    if (retryInMinutes >= 0) {
      // A time on the PC's clock: 12:29 plus 60 minutes is 13:29, which the shop's clock, a minute
      // ahead, shows as the 13:30 in the expected text.
      f.client.status.retryAfterRefusedLine = f.clock.pcNow() + std::chrono::minutes(retryInMinutes);
    }
    const std::optional<QString> error = fallbackError.isEmpty() ? std::nullopt : std::optional(fallbackError);
    f.fallback->stateNotifier().setState(FallbackState{true, std::nullopt, error});
    QCOMPARE(f.refreshed().problem.value_or(QString()), problem);
  }

  void sendNowFailureIsTheProblemWhileConnected() {
    Fixture f;
    f.client.status = clientStatus(true);
    // The client itself reports no upload error here, so the problem can only come from the failed
    // send. The sale stays queued and is still counted.
    f.backend.on("POST", "/sync/upload").reply(503, envelopeError("service_unavailable", "Try later"));
    f.write({"INSERT INTO sales (id, total_pence) VALUES ('s1', 100)"});
    awaitTask(f.notifier->sendNow());
    QVERIFY(f.notifier->status().problem);
    QCOMPARE(f.notifier->status().unsent, 1);

    // The same route now accepts the upload and rejects nothing, so the queue empties and the
    // earlier problem goes away.
    f.backend.on("POST", "/sync/upload").reply(200, envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}));
    awaitTask(f.notifier->queuedSendNow());
    QCOMPARE(f.notifier->status().problem, std::nullopt);
    QCOMPARE(f.notifier->status().unsent, 0);
  }

  void triggersDuringARefreshFoldIntoOneMore() {
    Fixture f;
    awaitTask(f.notifier->refresh());
    QSignalSpy published(f.notifier.get(), &SyncStatusNotifier::statusChanged);
    // The first call starts a refresh; the other nine arrive while it runs and together cause one
    // more, so two statuses are published, not ten.
    for (int i = 0; i < 10; ++i) f.notifier->queued();
    QTRY_COMPARE(published.size(), 2);
    awaitTask(f.notifier->refresh());
    // Exactly one more also shows that no third refresh was left over from the ten calls.
    QCOMPARE(published.size(), 3);
    // And every five seconds.
    f.clock.advance(5s);
    QTRY_COMPARE(published.size(), 4);
  }

  void aNotifierThrownAwayDuringARefreshReadsNoMore() {
    Fixture f;
    // A QCoro task starts at the call, so the refresh is already waiting on its first read when
    // the notifier is destroyed below.
    auto refreshing = f.notifier->refresh();
    f.notifier.reset();
    // The freed notifier's memory is taken by the next allocation of its
    // size, and here cleared, as a session going away would leave it.
    void* taken = ::operator new(sizeof(PowerSyncStatusNotifier));
    // With zeroes here, a refresh that still used the notifier would meet null pointers rather
    // than leftovers that look valid. The test has no check of its own: it passes by getting
    // through.
    std::memset(taken, 0, sizeof(PowerSyncStatusNotifier));
    // Reads of the database answer in order: once this one has, the
    // refresh's first read has answered and the refresh has gone on.
    awaitTask(f.db->get(QStringLiteral("SELECT 1 AS n")));
    awaitTask(f.db->get(QStringLiteral("SELECT 1 AS n")));
    ::operator delete(taken);
  }

  // The refresh stops waiting for a slow note of the last sync; the note
  // then outlives the notifier and still finishes on a keeper that is there.
  void aSlowNoteOfTheLastSyncOutlivesItsNotifier() {
    Fixture f;
    Gate gate;
    HeldStore held(f.store, gate);
    SyncClientStatus synced = clientStatus(true);
    // The sync time that the keeper has to note.
    synced.lastSyncedAt = tillNow();
    f.client.set(synced);
    f.notifier =
        std::make_unique<PowerSyncStatusNotifier>(f.db, f.client, *f.fallback, std::make_unique<LastSyncKeeper>(held));
    QSignalSpy published(f.notifier.get(), &SyncStatusNotifier::statusChanged);
    auto refreshing = f.notifier->refresh();
    // The clock may move only once the read is waiting at the gate.
    QTRY_COMPARE(held.held, 1);
    // Must come before the clock moves. Qt also fails the test if this warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("keep last sync gave up")));
    f.clock.advance(PowerSyncStatusNotifier::kKeeperLimit);
    // Published without the note, which still waits.
    QTRY_VERIFY(!published.isEmpty());
    QCOMPARE(held.answered, 0);
    // The note is still waiting at the gate at this point, with its notifier gone.
    f.notifier.reset();
    // The freed keeper's memory is taken and cleared, as the next allocation
    // of its size would leave it.
    void* taken = ::operator new(sizeof(LastSyncKeeper));
    std::memset(taken, 0, sizeof(LastSyncKeeper));
    emit gate.opened();
    // Equal counts mean that no read is left waiting.
    QTRY_COMPARE(held.answered, held.held);
    ::operator delete(taken);
  }

  void demoStatus() {
    FakeClock clock;
    SyncStatusNotifier demo;
    QVERIFY(demo.status().online);
    demo.queued();
    demo.queued();
    QCOMPARE(demo.status().unsent, 2);

    demo.toggleOnline();
    QVERIFY(!demo.status().online);
    QCOMPARE(demo.status().storedLastSync, std::optional<Instant>(tillNow()));
    // A copy, since it is compared with the status after the send.
    const SyncStatus offline = demo.status();
    auto sending = demo.sendNow();
    // The send is started first and awaited last: it ends by the fake clock, which nothing would
    // move during the wait.
    clock.advance(SyncStatusNotifier::kDemoSendTime);
    awaitTask(sending);
    QCOMPARE(demo.status(), offline);

    demo.toggleOnline();
    QVERIFY(demo.status().online && demo.status().live);
    demo.queued();
    auto sendingOnline = demo.sendNow();
    // One, not three: going back online cleared the two that were waiting. The new one still
    // counts until the send time has passed.
    QCOMPARE(demo.status().unsent, 1);
    clock.advance(SyncStatusNotifier::kDemoSendTime);
    awaitTask(sendingOnline);
    QCOMPARE(demo.status().unsent, 0);
    QCOMPARE(demo.status().storedLastSync, std::nullopt);

    TrainingSyncStatus training;
    const SyncStatus before = training.status();
    training.queued();
    awaitTask(training.queuedSendNow());
    // Training mode neither counts what is queued nor changes its status by sending.
    QCOMPARE(training.status(), before);
  }
};

// Supplies a `main` with an event loop but no display. The moc file below is needed because
// classes with `Q_OBJECT` are declared in this source file.
QTEST_GUILESS_MAIN(TestSyncStatus)
#include "tst_sync_status.moc"
