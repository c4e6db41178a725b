// The device log upload on fake time: what triggers a flush, batches of 500
// oldest first, the mark kept across restarts, the back-off sequence, entries
// that fell out of memory sent from the day files, quiet failures, and the
// request the backend receives (which carries no secret).
#include <QDir>
#include <QTest>

#include <stdexcept>

#include "core/hardware/device_log_uploader.h"
#include "core/hardware/not_a_till_yet.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Stands in for the backend's device-events call.
struct FakeSender {
  // Holds accepted batches only, while attempts also counts the calls that failed. Comparing the
  // two tells a flush that was held back from one that was tried and refused.
  QList<Json> batches;
  int attempts = 0;
  std::function<void()> fail;  // throws when set

  // The failure is thrown inside the coroutine, so the uploader meets it when it awaits the task,
  // as with a real request. It comes before the batch is stored, so a refused batch leaves no
  // trace but the attempt.
  QCoro::Task<> send(Json events) {
    ++attempts;
    if (fail) fail();
    batches << events;
    co_return;
  }
  // The returned function keeps a pointer to this object, which must outlive the uploader. The
  // tests declare the sender first for that reason.
  DeviceEventSender sender() {
    return [this](Json events) { return send(std::move(events)); };
  }
  // The batch must exist; tests check the number of batches first or expect the send to have
  // happened.
  [[nodiscard]] QStringList ops(int batch) const {
    QStringList ops;
    for (const auto& event : batches[batch]) ops << QString::fromStdString(event["op"].get<std::string>());
    return ops;
  }
  [[nodiscard]] int sent() const {
    int n = 0;
    for (const auto& batch : batches) n += int(batch.size());
    return n;
  }
};

// Names the entries by number, and from carries the count on in a later call. The clock moves
// after each add, so the entries are 1 ms apart and the first one gets the time at which the call
// was made.
void addEntries(DeviceLog& log, FakeClock& clock, int count, int from = 0) {
  for (int i = from; i < from + count; ++i) {
    log.add(DeviceLog::newEntry(LogSource::app, QString::number(i), true));
    clock.advance(1ms);
  }
}

// The two kinds of failure the uploader tells apart: being offline is normal for a till and goes
// unreported, while an error answer from the server is reported.
void throwNetwork() { throw ApiException(QStringLiteral("network"), QStringLiteral("offline")); }
void throwServer() { throw ApiException(QStringLiteral("internal_error"), QStringLiteral("Oops"), 500); }

// Counts the reports made while it lives.
struct ReportCounter {
  QStringList wheres;
  ReportCounter() {
    // The listener holds a pointer to this counter, and the destructor takes off whichever
    // listener is last. Counters must therefore end in reverse order of their making, and nothing
    // else may add a listener that outlasts them.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  ~ReportCounter() { errorListeners().pop_back(); }
};

}  // namespace

class TestDeviceLogUploader : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  // The wait is 30 s × 2^(failures − 1), capped at 900 s: the fifth failure gives 480, and the
  // sixth would give 960 and is cut to 900. The row with 40 failures guards against overflow, as
  // plain doubling would be far beyond a 32-bit number by then.
  void backOffDoublesFrom30To900Seconds_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    for (auto [failures, seconds] : std::vector<std::pair<int, int>>{
             {1, 30}, {2, 60}, {3, 120}, {4, 240}, {5, 480}, {6, 900}, {7, 900}, {40, 900}}) {
      QTest::addRow("%d failures", failures) << failures << seconds;
    }
  }
  void backOffDoublesFrom30To900Seconds() {
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(DeviceLogUploader::backOff(failures), Millis(seconds * 1000));
  }

  void sendsInBatchesOfFiveHundredAndKeepsTheMark() {
    FakeClock clock;
    MemoryLocalStore store;
    DeviceLog log;
    FakeSender sender;
    // 1,203 entries make two full batches and a rest: 500 + 500 + 203.
    addEntries(log, clock, 1203);
    {
      // The inner scope ends this uploader before the next one starts, so the store is all that
      // passes between them, as on a restart.
      DeviceLogUploader uploader(log, sender.sender(), store);
      awaitTask(uploader.flush());
      QCOMPARE(sender.batches.size(), 3);
      QCOMPARE(sender.batches[0].size(), std::size_t(500));
      QCOMPARE(sender.batches[2].size(), std::size_t(203));
      QCOMPARE(sender.ops(0).first(), QStringLiteral("0"));
      QCOMPARE(sender.ops(2).last(), QStringLiteral("1202"));
      // The mark holds both the id and the time of the last entry sent. The time is read back
      // through the zone and must match to the millisecond.
      const auto mark = awaitTask(store.readJson(QStringLiteral("device_log_upload")));
      QVERIFY(mark);
      QCOMPARE(QString::fromStdString((*mark)["last"].get<std::string>()), log.entries().back().id);
      QCOMPARE(LogTimeZone::current().parse(QString::fromStdString((*mark)["at"].get<std::string>())),
               std::optional(log.entries().back().at));
    }
    // A new process reads the mark and sends only what came after it.
    addEntries(log, clock, 2, 1203);
    DeviceLogUploader again(log, sender.sender(), store);
    awaitTask(again.flush());
    QCOMPARE(sender.batches.size(), 4);
    QCOMPARE(sender.ops(3), QStringList({"1203", "1204"}));
    // With nothing new since the mark, a flush makes no empty batch.
    awaitTask(again.flush());
    QCOMPARE(sender.batches.size(), 4);
  }

  // The mark names the last entry sent by its id, and an entry without one can't be recognised
  // again. It is passed over, and the entries after it still go.
  void entriesWithoutIdsAreNeverSent() {
    FakeClock clock;
    MemoryLocalStore store;
    DeviceLog log;
    FakeSender sender;
    DeviceLogEntry old = DeviceLog::newEntry(LogSource::app, QStringLiteral("from an old file"), true);
    old.id.clear();
    log.add(old);
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("new"), true));
    DeviceLogUploader uploader(log, sender.sender(), store);
    awaitTask(uploader.flush());
    QCOMPARE(sender.ops(0), QStringList({"new"}));
  }

  void whatTriggersAFlush() {
    FakeClock clock;
    MemoryLocalStore store;
    DeviceLog log;
    FakeSender sender;
    DeviceLogUploader uploader(log, sender.sender(), store);
    uploader.start();

    // An expected failure waits for the next tick.
    DeviceLogEntry expected = DeviceLog::newEntry(LogSource::app, QStringLiteral("expected"), false);
    expected.code = QStringLiteral("expected");
    log.add(expected);
    // Ten seconds are well past the 5 s delay for unexpected errors, so nothing sent by now means
    // that "expected" didn't set it off. The 50 s that follow complete the minute since start and
    // bring the tick.
    clock.advance(10s);
    QCOMPARE(sender.batches.size(), 0);
    clock.advance(50s);
    // The tick starts the upload but doesn't wait for it, so the check runs the event loop until
    // the batch arrives.
    QTRY_COMPARE(sender.batches.size(), 1);

    // An unexpected one goes about 5 s later.
    DeviceLogEntry unexpected = DeviceLog::newEntry(LogSource::app, QStringLiteral("unexpected"), false);
    unexpected.code = QStringLiteral("unexpected");
    log.add(unexpected);
    // Stops 100 ms short of the delay. This is far from the next minute's tick, so the batch that
    // follows can come from the delay alone.
    clock.advance(4900ms);
    QCOMPARE(sender.batches.size(), 1);
    clock.advance(100ms);
    QTRY_COMPARE(sender.batches.size(), 2);
    QCOMPARE(sender.ops(1), QStringList({"unexpected"}));

    // The 200th waiting entry sends at once.
    for (int i = 0; i < DeviceLogUploader::kUploadAt - 1; ++i) {
      log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("busy"), true));
    }
    QCOMPARE(sender.batches.size(), 2);
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("busy"), true));
    QTRY_COMPARE(sender.batches.size(), 3);
    QCOMPARE(sender.batches[2].size(), std::size_t(DeviceLogUploader::kUploadAt));

    // After stop neither an unexpected error nor the time for two ticks may send anything.
    uploader.stop();
    log.add(unexpected);
    clock.advance(120s);
    QCOMPARE(sender.batches.size(), 3);
  }

  void failuresHoldTheNextAttemptBack() {
    FakeClock clock;
    MemoryLocalStore store;
    DeviceLog log;
    FakeSender sender;
    ReportCounter reports;
    sender.fail = throwServer;
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("waiting"), true));
    DeviceLogUploader uploader(log, sender.sender(), store);
    awaitTask(uploader.flush());
    int attempts = 1;
    QCOMPARE(sender.attempts, attempts);
    // Each round tries 1 ms before the wait is over, where the flush must return without calling
    // the sender, and again exactly at its end, where it must call it. That failure then sets the
    // wait for the next round.
    for (int seconds : {30, 60, 120, 240, 480, 900, 900}) {
      clock.advance(seconds * 1s - 1ms);
      awaitTask(uploader.flush());
      QCOMPARE(sender.attempts, attempts);
      clock.advance(1ms);
      awaitTask(uploader.flush());
      QCOMPARE(sender.attempts, ++attempts);
    }
    // One report for each of the 8 real attempts: the first and seven in the loop. Flushes that
    // were held back report nothing.
    QCOMPARE(reports.wheres, QStringList(attempts, QStringLiteral("send device log")));

    // The first accepted batch resets the back-off, and the entry goes once.
    clock.advance(900s);
    sender.fail = nullptr;
    awaitTask(uploader.flush());
    QCOMPARE(sender.sent(), 1);
    sender.fail = throwServer;
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("next"), true));
    awaitTask(uploader.flush());
    clock.advance(30s);
    awaitTask(uploader.flush());
    // Three more calls: the accepted one, the refused "next", and its retry after 30 s. Had the
    // success not reset the count, the wait would still be 900 s and the third call would be
    // missing.
    QCOMPARE(sender.attempts, attempts + 3);
  }

  void networkTroubleAndNoTillAreQuiet_data() {
    QTest::addColumn<bool>("network");
    QTest::newRow("offline") << true;
    QTest::newRow("never enrolled") << false;
  }
  // Both failures must leave everything as it was: no report, the entry still in memory, and no
  // mark, so a later flush starts from the same entry.
  void networkTroubleAndNoTillAreQuiet() {
    QFETCH(bool, network);
    FakeClock clock;
    MemoryLocalStore store;
    DeviceLog log;
    FakeSender sender;
    ReportCounter reports;
    if (network) {
      sender.fail = throwNetwork;
    } else {
      sender.fail = [] { throw NotATillYet(); };
    }
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("waiting"), true));
    DeviceLogUploader uploader(log, sender.sender(), store);
    awaitTask(uploader.flush());
    QCOMPARE(sender.sent(), 0);
    QVERIFY(reports.wheres.isEmpty());
    QCOMPARE(log.entries().size(), std::size_t(1));
    QVERIFY(!awaitTask(store.readJson(QStringLiteral("device_log_upload"))));
  }

  void entriesThatLeftMemoryComeFromTheDayFiles() {
    TempAppFolder folder;
    FakeClock clock;
    MemoryLocalStore store;
    auto log = awaitTask(DeviceLog::open(awaitTask(openDeviceLogStore(QDir(folder.path()).filePath("logs")))));
    FakeSender sender;
    DeviceLogUploader uploader(*log, sender.sender(), store);
    log->add(DeviceLog::newEntry(LogSource::app, QStringLiteral("before"), true));
    awaitTask(uploader.flush());
    QCOMPARE(sender.sent(), 1);

    // The first of these is made in the same millisecond as the entry sent.
    sender.fail = throwNetwork;
    // Entry "0" has the same time as "before", because the clock hasn't moved since. A mark
    // compared by time alone would skip it or send "before" twice.
    addEntries(*log, clock, 2500);
    awaitTask(uploader.flush());
    // Of 2,501 entries memory keeps the newest 2,000, "500" to "2499". "0" to "499" haven't been
    // sent and now exist only in the day files.
    QCOMPARE(int(log->entries().size()), DeviceLog::kLimit);

    // Gets past the back-off left by the failed flush, whatever its length.
    clock.advance(900s);
    sender.fail = nullptr;
    // Forgets the batch with "before", so the count below covers the 2,500 alone.
    sender.batches.clear();
    awaitTask(uploader.flush());
    QCOMPARE(sender.batches.size(), 5);
    QStringList all;
    for (int i = 0; i < sender.batches.size(); ++i) {
      QCOMPARE(sender.batches[i].size(), std::size_t(500));
      all << sender.ops(i);
    }
    QStringList expected;
    for (int i = 0; i < 2500; ++i) expected << QString::number(i);
    // One comparison covers gaps, repeats and order, above all at the seam between day files and
    // memory.
    QCOMPARE(all, expected);
  }

  void theBackendReceivesEventsWithoutSecrets() {
    const QString credential = QStringLiteral("cred-5ecret-value");
    TillIdentity identity;
    identity.tillId = QStringLiteral("till-1");
    identity.organisationId = QStringLiteral("org-1");
    identity.site.id = QStringLiteral("site-1");
    identity.site.name = QStringLiteral("Corner Shop");
    // The fixture comes before the log, as the entries take their time from the clock it sets up.
    TillFixture f({.identity = identity, .credential = credential, .database = false});
    f.backend.on("POST", "/tills/device-events").reply(200, envelopeOk());

    DeviceLog log;
    DeviceLogEntry ok = DeviceLog::newEntry(LogSource::printer, QStringLiteral("print"), true);
    ok.ms = 40;
    // Both entries carry the bytes sent to the printer, but only the failed one keeps them in the
    // upload: the first event below has no hex, the second does.
    ok.hex = QStringLiteral("1b40");
    DeviceLogEntry failed = DeviceLog::newEntry(LogSource::printer, QStringLiteral("print"), false);
    failed.code = QStringLiteral("no-paper");
    failed.hex = QStringLiteral("1b40");
    log.add(ok);
    log.add(failed);
    DeviceLogUploader uploader(log, apiDeviceEventSender(f.api, f.till), f.store);
    awaitTask(uploader.flush());

    QCOMPARE(f.backend.requests().size(), 1);
    const FakeRequest request = f.backend.requests().first();
    QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Till till-1:" + credential.toUtf8()));
    const Json body = request.json();
    QCOMPARE(QString::fromStdString(body["appVersion"].get<std::string>()), QStringLiteral("1.7.0+211"));
    QCOMPARE(body["events"].size(), std::size_t(2));
    const Json& first = body["events"][0];
    // The whole text is compared, so an extra field would fail the test. The time ends in Z:
    // events go out in UTC, unlike the local times in the day files.
    QCOMPARE(QString::fromStdString(first.dump()),
             QString(R"({"id":"%1","at":"2025-03-09T12:00:00.000Z","source":"printer","op":"print","ok":true,"ms":40})")
                 .arg(ok.id));
    QCOMPARE(QString::fromStdString(body["events"][1]["hex"].get<std::string>()), QStringLiteral("1b40"));
    // The credential travels only in the header.
    QVERIFY(!request.body.contains(credential.toUtf8()));
    // The credential must not have reached the log itself either, since its entries are also
    // written to disk.
    for (const DeviceLogEntry& entry : log.entries()) {
      QVERIFY(!QString::fromStdString(entry.toJson(LogTimeZone::current()).dump()).contains(credential));
    }
  }
};

QTEST_GUILESS_MAIN(TestDeviceLogUploader)
#include "tst_device_log_uploader.moc"
