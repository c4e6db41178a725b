// The first full download of a new till database is timed once, in whole
// seconds rounded half up, and the kept time is never replaced.
#include <QSignalSpy>
#include <QTest>

#include "core/db/local/first_sync_timer.h"
#include "core/db/till_db_fixture.h"
#include "support/fake_clock.h"

namespace {

// Stands in for the sync client. `synced` and send() are independent: send(true) leaves
// hasSynced() answering from the field, so a test chooses separately what the timer finds at start
// and what it hears afterwards.
class FakeProgress : public SyncClientProgress {
 public:
  bool synced = false;
  QCoro::Task<bool> hasSynced() override { co_return synced; }
  void send(bool hasSynced) { Q_EMIT statusChanged(hasSynced); }
};

}  // namespace

class TestFirstSyncTimer : public QObject {
  Q_OBJECT
 private slots:
  void keepsWholeSecondsOfTheFirstSync_data() {
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("seconds");
    // The two rows sit on either side of the half second: 1.499 s gives 1, 1.5 s already gives 2.
    QTest::newRow("1,499 ms") << qint64(1499) << qint64(1);
    QTest::newRow("1,500 ms") << qint64(1500) << qint64(2);
  }
  void keepsWholeSecondsOfTheFirstSync() {
    QFETCH(qint64, elapsedMs);
    FakeClock clock;
    TillDbFixture till;
    FakeProgress progress;
    FirstSyncTimer timer(till.db, &progress);
    awaitTask(timer.start());
    QVERIFY(timer.isListening());
    clock.advance(std::chrono::milliseconds(elapsedMs));
    // A status report that is not yet a finished sync must not end the measurement.
    progress.send(false);
    QVERIFY(timer.isListening());

    // The spy has to exist before send(true). wait() looks for a new emission, so `kept` must come
    // from the event loop after send() has returned.
    QSignalSpy kept(&timer, &FirstSyncTimer::kept);
    progress.send(true);
    // Listening stops at once, before the time is stored, so a further report cannot begin a
    // second measurement.
    QVERIFY(!timer.isListening());
    QVERIFY(kept.wait());
    QFETCH(qint64, seconds);
    QCOMPARE(awaitTask(FirstSyncTimer::read(till.db)).value_or(-1), seconds);
    // ps_crud is the upload queue; the measured time stays on this till.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);
  }

  void measuresNothingWhenNotNeeded_data() {
    QTest::addColumn<bool>("synced");
    QTest::addColumn<QString>("kept");
    // Two separate reasons not to listen: the client has synced before, or a time is already
    // stored.
    QTest::newRow("synced before a restart") << true << QString();
    QTest::newRow("a time already kept") << false << "12";
  }
  void measuresNothingWhenNotNeeded() {
    QFETCH(bool, synced);
    QFETCH(QString, kept);
    FakeClock clock;
    TillDbFixture till;
    // An empty `kept` stands for no stored row at all, not for a row with empty text.
    if (!kept.isEmpty()) till.exec("INSERT INTO measure_state (id, value) VALUES ('first_sync_seconds', ?)", {kept});
    FakeProgress progress;
    progress.synced = synced;
    FirstSyncTimer timer(till.db, &progress);
    awaitTask(timer.start());
    QVERIFY(!timer.isListening());
  }

  void aKeptTimeIsNeverReplaced() {
    FakeClock clock;
    TillDbFixture till;
    FakeProgress progress;
    FirstSyncTimer timer(till.db, &progress);
    awaitTask(timer.start());
    // The row appears after start() found none, so the timer is already listening. Only the write
    // itself can now keep the 7 from becoming 30.
    till.exec("INSERT INTO measure_state (id, value) VALUES ('first_sync_seconds', '7')");
    clock.advance(std::chrono::seconds(30));
    QSignalSpy kept(&timer, &FirstSyncTimer::kept);
    progress.send(true);
    // The signal comes even when the earlier value wins, so it does not prove that this run's time
    // was stored.
    QVERIFY(kept.wait());
    QCOMPARE(awaitTask(FirstSyncTimer::read(till.db)), 7);
  }

  void keptTextMustBeAWholeNumber_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<qint64>>("seconds");
    QTest::newRow("whole") << "42" << std::optional<qint64>(42);
    // Text that is not a whole number reads as no time at all; "1.5" is not cut down to 1.
    QTest::newRow("fraction") << "1.5" << std::optional<qint64>();
    QTest::newRow("words") << "soon" << std::optional<qint64>();
  }
  void keptTextMustBeAWholeNumber() {
    QFETCH(QString, value);
    QFETCH(std::optional<qint64>, seconds);
    TillDbFixture till;
    till.exec("INSERT INTO measure_state (id, value) VALUES ('first_sync_seconds', ?)", {value});
    QCOMPARE(awaitTask(FirstSyncTimer::read(till.db)), seconds);
  }
};

QTEST_GUILESS_MAIN(TestFirstSyncTimer)
#include "tst_first_sync_timer.moc"
