// Codes that found nothing online wait longer after every miss: 2 minutes,
// 1 hour, 1 day, then 7 days for ever, while the count keeps growing.
#include <QTest>

#include "core/db/local/scan_misses.h"
#include "core/db/till_db_fixture.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

// Runs ScanMisses against a real till database and a fake clock. Each test passes the time in
// itself, so waits of days take no real time. A miss goes in through missed(), waiting() says
// whether the code is still held back, and found() drops it.
class TestScanMisses : public QObject {
  Q_OBJECT
 private slots:
  void everyMissWaitsLonger_data() {
    QTest::addColumn<int>("misses");
    QTest::addColumn<qint64>("waitSeconds");
    QTest::newRow("first") << 1 << qint64(120);
    QTest::newRow("second") << 2 << qint64(3'600);
    QTest::newRow("third") << 3 << qint64(86'400);
    QTest::newRow("fourth") << 4 << qint64(604'800);
    QTest::newRow("fifth") << 5 << qint64(604'800);
  }
  void everyMissWaitsLonger() {
    QFETCH(int, misses);
    QFETCH(qint64, waitSeconds);
    FakeClock clock;
    TillDbFixture till;
    ScanMisses list(till.db);
    // Ten minutes outlast the first wait but not the second, so the third miss lands inside the 1
    // hour wait and must still raise tries to 3.
    for (int i = 0; i < misses; ++i) {
      clock.advance(10min);
      awaitTask(list.missed("5099999999999", clock.pcNow()));
    }
    const Instant lastMiss = clock.pcNow();
    const SqlRows rows = till.rows("SELECT tries, next_try_at FROM scan_misses WHERE id = '5099999999999'");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].integer(u"tries"), misses);
    QCOMPARE(rows[0].text(u"next_try_at"), isoNow(lastMiss + std::chrono::seconds(waitSeconds)));

    const Instant next = lastMiss + std::chrono::seconds(waitSeconds);
    // The end of the wait is exclusive: after one miss the code waits at 119 seconds and is free
    // at 120.
    QVERIFY(awaitTask(list.waiting("5099999999999", next - 1s)));
    QVERIFY(!awaitTask(list.waiting("5099999999999", next)));
  }

  void foundForgetsTheCode() {
    FakeClock clock;
    TillDbFixture till;
    ScanMisses list(till.db);
    awaitTask(list.missed("a", clock.pcNow()));
    // Clearing a code that has no row must leave the others alone.
    awaitTask(list.found("never-missed"));
    QVERIFY(awaitTask(list.waiting("a", clock.pcNow())));
    awaitTask(list.found("a"));
    QVERIFY(!awaitTask(list.waiting("a", clock.pcNow())));
    // The row itself has to go, so a later miss starts again from the 2 minute wait.
    QCOMPARE(till.count("SELECT COUNT(*) FROM scan_misses"), 0);
  }

  void withoutDatabaseNothingWaits() {
    FakeClock clock;
    ScanMisses list;
    awaitTask(list.missed("a", clock.pcNow()));
    QVERIFY(!awaitTask(list.waiting("a", clock.pcNow())));
  }

  void failuresAreReportedAndNothingWaits() {
    FakeClock clock;
    TillDbFixture till;
    ScanMisses list(till.db);
    // scan_misses is a view, so dropping it makes each later statement fail while the database
    // stays open.
    till.exec("DROP VIEW scan_misses");
    ReportedErrors reported;
    // QTest fails the test if an announced message never comes, so these lines also check that
    // each warning is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[keep a scan miss\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[read the scan miss list\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[clear a scan miss\\]"));
    awaitTask(list.missed("a", clock.pcNow()));
    QVERIFY(!awaitTask(list.waiting("a", clock.pcNow())));
    awaitTask(list.found("a"));
    QCOMPARE(reported.wheres, QStringList({"keep a scan miss", "read the scan miss list", "clear a scan miss"}));
  }
};

QTEST_GUILESS_MAIN(TestScanMisses)
#include "tst_scan_misses.moc"
