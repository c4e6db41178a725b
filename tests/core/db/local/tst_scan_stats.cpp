// Scan counts per shop day and source: counted in one write each, with the
// sum and the longest time, on the shop's calendar, and pruned to today and
// the 14 days before it when read.
#include <QTest>

#include "core/db/local/scan_stats.h"
#include "core/db/till_db_fixture.h"
#include "keelson/platform/stopwatch.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Checks ScanStats at fixed UTC moments, through both the stored rows and the summary today()
// returns. Scans go in by record(), or by note() with a running stopwatch, and land in one row per
// day and source, whose id joins the two, as in "2024-03-05:cloud". The fake clock decides which
// day a scan belongs to, so it is set before anything is recorded. The shop's time zone is shared
// between tests and is reset after each one.
Instant utc(int y, unsigned m, unsigned d, int h, int min, int s) {
  return Instant(std::chrono::sys_days(std::chrono::year(y) / m / d) + std::chrono::hours(h) +
                 std::chrono::minutes(min) + std::chrono::seconds(s));
}

}  // namespace

class TestScanStats : public QObject {
  Q_OBJECT
 private slots:
  // QTest calls this after every test function and data row, even a failed one, so the Auckland
  // zone set below cannot move the days of later tests.
  void cleanup() { resetShopTimeForTests(); }

  void countsAddUpPerDayAndSource_data() {
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("msSum");
    QTest::addColumn<qint64>("msMax");
    QTest::newRow("first scan of the day") << QList<qint64>{40} << qint64(1) << qint64(40) << qint64(40);
    QTest::newRow("a quicker second keeps the maximum")
        << QList<qint64>{40, 25} << qint64(2) << qint64(65) << qint64(40);
    QTest::newRow("a slower second raises it") << QList<qint64>{40, 90} << qint64(2) << qint64(130) << qint64(90);
    // The scan itself still counts, so n is 1 while the sum and the maximum stay 0.
    QTest::newRow("a negative time counts as 0") << QList<qint64>{-5} << qint64(1) << qint64(0) << qint64(0);
  }
  void countsAddUpPerDayAndSource() {
    QFETCH(QList<qint64>, times);
    FakeClock clock(utc(2024, 3, 5, 12, 0, 0));
    TillDbFixture till;
    ScanStats stats(till.db);
    for (qint64 ms : times) awaitTask(stats.record(ScanSource::cloud, ms));
    // A scan of another source on the same day must get its own row and leave the cloud figures
    // untouched.
    awaitTask(stats.record(ScanSource::notFound, 7));

    const SqlRows rows =
        till.rows("SELECT day, source, n, ms_sum, ms_max FROM scan_stats WHERE id = '2024-03-05:cloud'");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].text(u"day"), QStringLiteral("2024-03-05"));
    QCOMPARE(rows[0].text(u"source"), QStringLiteral("cloud"));
    // QTEST compares with the data column of that name. The values are optionals, dereferenced
    // only after the row count was checked.
    QTEST(*rows[0].integer(u"n"), "n");
    QTEST(*rows[0].integer(u"ms_sum"), "msSum");
    QTEST(*rows[0].integer(u"ms_max"), "msMax");
    // Nothing of a local count waits to be sent.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);
  }

  void scansAtTheSameMomentBothLand() {
    FakeClock clock;
    TillDbFixture till;
    ScanStats stats(till.db);
    // Both tasks are started before either is awaited. Counting by a separate read and write could
    // let both see the same old n and end at 1.
    auto first = stats.record(ScanSource::shop, 10);
    auto second = stats.record(ScanSource::shop, 20);
    awaitTask(first);
    awaitTask(second);
    QCOMPARE(till.count("SELECT n FROM scan_stats"), 2);
  }

  void daysFollowTheShopsMidnight() {
    // 23:59:59 and 00:00:01 in Auckland are both 9 March in UTC.
    FakeClock clock(utc(2025, 3, 9, 10, 59, 59));
    awaitTask(useTimeZone(QStringLiteral("Pacific/Auckland")));
    TillDbFixture till;
    ScanStats stats(till.db);
    awaitTask(stats.record(ScanSource::shop, 5));
    // This moves the clock to 11:00:01 UTC, which is 00:00:01 on 10 March at Auckland's UTC+13.
    // Days taken from UTC would give a single row.
    clock.advance(2s);
    awaitTask(stats.record(ScanSource::shop, 5));
    const SqlRows rows = till.rows("SELECT day FROM scan_stats ORDER BY day");
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].text(u"day"), QStringLiteral("2025-03-09"));
    QCOMPARE(rows[1].text(u"day"), QStringLiteral("2025-03-10"));
  }

  void todayKeepsFifteenDaysAndGivesTodaysCounts() {
    FakeClock clock(utc(2024, 3, 20, 12, 0, 0));
    TillDbFixture till;
    ScanStats stats(till.db);
    QVERIFY(!awaitTask(stats.today()));
    // Fills 19 March back to 29 February, leaving today without a row.
    for (int back = 1; back <= 20; ++back) {
      const QString day = ScanStats::dayOf(calendarDay(shopNow(), -back));
      till.exec("INSERT INTO scan_stats (id, day, source, n, ms_sum, ms_max) VALUES (?, ?, 'shop', 1, 1, 1)",
                {day + ":shop", day});
    }
    // Without a scan today there is nothing to return, yet the call still prunes: the 6 rows from
    // 15 to 20 days back go, and 6 to 19 March stay.
    QVERIFY(!awaitTask(stats.today()));
    QCOMPARE(till.count("SELECT COUNT(*) FROM scan_stats"), 14);
    QCOMPARE(till.rows("SELECT MIN(day) AS d FROM scan_stats")[0].text(u"d"), QStringLiteral("2024-03-06"));

    Stopwatch watch;
    watch.start();
    // The stopwatch follows the fake clock, so it reads exactly 250 ms when note() takes it, and
    // that time is counted under shop.
    clock.advance(250ms);
    stats.note(watch);
    awaitTask(stats.record(ScanSource::noAnswer, 3000));
    const std::optional<ScanDay> today = awaitTask(stats.today());
    QVERIFY(today);
    QCOMPARE(today->day, QStringLiteral("2024-03-20"));
    // Comparing the dumped text fixes the order too: no_answer comes before shop although shop was
    // counted first.
    QCOMPARE(
        QString::fromStdString(today->scans.dump()),
        QStringLiteral(R"({"no_answer":{"n":1,"msSum":3000,"msMax":3000},"shop":{"n":1,"msSum":250,"msMax":250}})"));
  }

  void withoutDatabaseNothingIsCounted() {
    FakeClock clock;
    ScanStats stats;
    awaitTask(stats.record(ScanSource::shop, 5));
    QVERIFY(!awaitTask(stats.today()));
  }

  void failuresAreReportedAndSwallowed() {
    FakeClock clock;
    TillDbFixture till;
    ScanStats stats(till.db);
    // Both the write and the read go through this view, so each fails on its own and must be
    // reported under its own name.
    till.exec("DROP VIEW scan_stats");
    ReportedErrors reported;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[count a scan\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[read the scan counts\\]"));
    awaitTask(stats.record(ScanSource::shop, 5));
    QVERIFY(!awaitTask(stats.today()));
    QCOMPARE(reported.wheres, QStringList({"count a scan", "read the scan counts"}));
  }

  void sourceKeysRoundTrip() {
    for (ScanSource source :
         {ScanSource::shop, ScanSource::cloud, ScanSource::sharedCopy, ScanSource::notFound, ScanSource::noAnswer}) {
      QVERIFY(scanSourceFromString(toString(source)) == source);
    }
    // The key is part of the stored row ids and of the day's JSON, so changing its spelling would
    // split old counts from new ones.
    QCOMPARE(toString(ScanSource::sharedCopy), QStringLiteral("shared_copy"));
    // The enumerator's own spelling is not a key and gives an empty result.
    QVERIFY(!scanSourceFromString("sharedCopy"));
  }
};

QTEST_GUILESS_MAIN(TestScanStats)
#include "tst_scan_stats.moc"
