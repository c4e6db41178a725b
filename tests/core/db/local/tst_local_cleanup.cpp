// The daily clear-out: old money records go with their lines and payments,
// straight from storage so nothing is queued; open shifts, refunded sales,
// the latest closed shift of each till and refused rows stay; a waiting
// upload or a failing step deletes nothing.
#include <QJsonObject>
#include <QTest>

#include "core/db/local/local_cleanup.h"
#include "core/db/till_db_fixture.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Noon on 9 March 2025. With seven days kept, the limit falls around 2 March: kOld is 17 days old
// and past it, kRecent is about one day old and within it.
const Instant kNow = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h;
const QString kOld = QStringLiteral("2025-02-20T10:00:00.000Z");
const QString kRecent = QStringLiteral("2025-03-08T10:00:00.000Z");

// Shifts, sales, refunds, voids, cash, journal and print marks: a little of
// everything the clean-up must either clear or keep, as they came from the cloud.
void seed(const TillDbFixture& till) {
  // A shift without a closing time gets a JSON null in `closed_at`, which is what marks it as
  // open.
  auto shift = [&](const char* id, const char* tillId, std::optional<QString> closedAt) {
    till.keep("shifts", id,
              {{"till_id", tillId},
               {"opened_at", "2025-01-01T08:00:00.000Z"},
               {"closed_at", closedAt ? QJsonValue(*closedAt) : QJsonValue()}});
  };
  shift("sh-open", "t1", std::nullopt);
  // Of the closed shifts only this one can go, because its records are all old and go in the same
  // run. The others each have a reason to stay: sh-refunds has a kept sale and refund, sh-named
  // has the refused sale, and sh-latest and sh-other-till are the latest closed of t1 and t2. The
  // last is the oldest of all, so "latest" has to be judged per till.
  shift("sh-old", "t1", "2025-02-01T18:00:00.000Z");
  shift("sh-refunds", "t1", "2025-02-10T18:00:00.000Z");
  shift("sh-named", "t1", "2025-02-05T18:00:00.000Z");
  shift("sh-latest", "t1", "2025-02-15T18:00:00.000Z");
  shift("sh-other-till", "t2", "2025-01-01T18:00:00.000Z");

  // Adds the shift and time shared by these tables to whatever extra fields the caller passes.
  auto record = [&](const char* table, const char* id, const char* shiftId, const QString& at, QJsonObject more = {}) {
    more.insert("shift_id", shiftId);
    more.insert("occurred_at", at);
    till.keep(table, id, more);
  };
  record("sales", "s-old", "sh-old", kOld);
  record("sales", "s-open", "sh-open", kOld);
  // This sale and the next have the same age and shift; only their refunds differ. r-recent holds
  // s-refunded back, while r-old is itself old and lets s-refunded-old go.
  record("sales", "s-refunded", "sh-refunds", kOld);
  record("sales", "s-refunded-old", "sh-refunds", kOld);
  record("sales", "s-recent", "sh-latest", kRecent);
  // Old and in a closed shift, so only the upload_errors row at the end of seed() keeps it.
  record("sales", "s-refused", "sh-named", kOld);
  till.keep("sale_lines", "l-old-1", {{"sale_id", "s-old"}});
  till.keep("sale_lines", "l-old-2", {{"sale_id", "s-old"}});
  till.keep("sale_lines", "l-open", {{"sale_id", "s-open"}});
  till.keep("sale_lines", "l-refused", {{"sale_id", "s-refused"}});
  till.keep("sale_payments", "pay-old", {{"sale_id", "s-old"}});
  till.keep("sale_payments", "pay-open", {{"sale_id", "s-open"}});

  record("sale_returns", "r-recent", "sh-refunds", kRecent, {{"original_sale_id", "s-refunded"}});
  record("sale_returns", "r-old", "sh-refunds", kOld, {{"original_sale_id", "s-refunded-old"}});
  // Lines, items and payments carry no time of their own here; they can only be judged through the
  // sale or refund they belong to.
  till.keep("sale_return_items", "ri-old", {{"return_id", "r-old"}});
  till.keep("sale_return_items", "ri-recent", {{"return_id", "r-recent"}});
  till.keep("sale_return_payments", "rp-old", {{"return_id", "r-old"}});

  record("sale_voids", "v-old", "sh-old", kOld);
  record("sale_voids", "v-open", "sh-open", kOld);
  record("cash_movements", "c-old", "sh-old", kOld);
  record("cash_movements", "c-recent", "sh-latest", kRecent);
  record("shift_journal", "j-old", "sh-old", kOld);
  record("shift_journal", "j-open", "sh-open", kOld);
  till.keep("receipt_prints", "print-old", {{"sale_id", "s-old"}, {"printed_at", kOld}});
  till.keep("receipt_prints", "print-recent", {{"sale_id", "s-recent"}, {"printed_at", kRecent}});

  // The cloud refused this sale: this till holds the only copy.
  till.keep("upload_errors", "e1", {{"table_name", "sales"}, {"row_id", "s-refused"}, {"code", "23505"}});
}

// The till is always t1, the owner of most seeded shifts. The shop id decides whose site_settings
// row applies.
TillIdentity tillOfShop(const QString& shopId) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.site.id = shopId;
  return identity;
}

// Sorted by id so that the result can be compared directly with the lists in the data rows, which
// must therefore be in alphabetical order too.
QStringList idsIn(const TillDbFixture& till, const QString& table) {
  QStringList ids;
  for (const SqlRow& row : till.rows(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table))) {
    ids << row.text(u"id").value_or(QString());
  }
  return ids;
}

}  // namespace

// The tests first drive LocalCleanup directly at a fixed time, then check how the setting is read,
// then the job that adds the timer, identity, log and error handling around it. Most begin with
// the same seed(), so a row added there changes the expected counts and id lists in several tests.
class TestLocalCleanup : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this after every test function and every data row, so shop time settings do not
  // leak into the next one.
  void cleanup() { resetShopTimeForTests(); }

  // Each row repeats the whole run on a fresh seed and looks at one table, so a failure names the
  // table that went wrong.
  void oldRecordsGoAndTheRestStays_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("sales: open shift, refunded, recent and refused stay")
        << "sales" << QStringList{"s-open", "s-recent", "s-refunded", "s-refused"};
    QTest::newRow("lines of kept sales stay") << "sale_lines" << QStringList{"l-open", "l-refused"};
    QTest::newRow("payments of kept sales stay") << "sale_payments" << QStringList{"pay-open"};
    QTest::newRow("a refund not yet old stays") << "sale_returns" << QStringList{"r-recent"};
    QTest::newRow("its items stay") << "sale_return_items" << QStringList{"ri-recent"};
    QTest::newRow("old refund payments go") << "sale_return_payments" << QStringList{};
    QTest::newRow("voids in an open shift stay") << "sale_voids" << QStringList{"v-open"};
    QTest::newRow("recent cash stays") << "cash_movements" << QStringList{"c-recent"};
    QTest::newRow("journal of an open shift stays") << "shift_journal" << QStringList{"j-open"};
    QTest::newRow("recent print marks stay") << "receipt_prints" << QStringList{"print-recent"};
    // Only sh-old is missing from the list.
    QTest::newRow("open, named and latest closed shifts stay")
        << "shifts" << QStringList{"sh-latest", "sh-named", "sh-open", "sh-other-till", "sh-refunds"};
  }
  void oldRecordsGoAndTheRestStays() {
    QFETCH(QString, table);
    TillDbFixture till;
    seed(till);
    const LocalCleanupResult result = awaitTask(LocalCleanup(till.db).run(7, kNow));
    QTEST(idsIn(till, table), "left");
    QCOMPARE(result.waiting, 0);
    // The tables appear in the order they are cleared, dependent rows before the rows they point
    // to. Refunds go before sales, so s-refunded-old is free in the same run and counts with s-old
    // as the 2 sales.
    QCOMPARE(result.line(),
             QStringLiteral("cleared 1 sale_return_payments · 1 sale_return_items · 1 sale_returns · 2 sale_lines · "
                            "1 sale_payments · 2 sales · 1 sale_voids · 1 cash_movements · 1 shift_journal · "
                            "1 receipt_prints · 1 shifts"));
    // Only this till's copy changed: nothing was queued for upload.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);
  }

  void aSaleGoesWithItsRefundOnceBothAreOld() {
    TillDbFixture till;
    seed(till);
    awaitTask(LocalCleanup(till.db).run(7, kNow));
    // Nothing has aged between the two runs, so a repeat must find nothing left over from the
    // first.
    const LocalCleanupResult again = awaitTask(LocalCleanup(till.db).run(7, kNow));
    QCOMPARE(again.line(), QStringLiteral("nothing old to clear"));
    // A completed run reports all eleven tables, even those with zero rows; line() leaves the
    // zeros out.
    QCOMPARE(again.cleared.size(), 11);

    // Ten days on, the rows of 8 March are 11 days old. r-recent now passes the limit and
    // s-refunded goes with it in the same run.
    const LocalCleanupResult later = awaitTask(LocalCleanup(till.db).run(7, kNow + std::chrono::days(10)));
    QVERIFY(!idsIn(till, "sales").contains("s-refunded"));
    QCOMPARE(idsIn(till, "sale_returns"), QStringList{});
    QVERIFY(later.line().contains("1 sale_returns"));
    // The refused sale and the shift it names are kept for as long as the refusal is.
    QVERIFY(idsIn(till, "sales").contains("s-refused"));
    QVERIFY(idsIn(till, "shifts").contains("sh-named"));
  }

  void aWaitingUploadBlocksTheRun() {
    TillDbFixture till;
    seed(till);
    // An ordinary insert is queued for upload, unlike the rows from seed(), which are stored as if
    // they came from the cloud. This one entry is the 1 in `waiting`.
    till.exec("INSERT INTO cash_movements (id, shift_id, occurred_at) VALUES ('c-new', 'sh-open', ?)", {kRecent});
    const LocalCleanupResult result = awaitTask(LocalCleanup(till.db).run(7, kNow));
    QCOMPARE(result.waiting, 1);
    // Empty rather than eleven zeros: a blocked run does not reach the clearing steps.
    QVERIFY(result.cleared.isEmpty());
    QCOMPARE(result.line(), QStringLiteral("waits: 1 still to send to the cloud"));
    QVERIFY(idsIn(till, "sales").contains("s-old"));
  }

  void aFailingStepDeletesNothing() {
    TillDbFixture till;
    seed(till);
    // The eighth step cannot run; the seven before it must roll back.
    till.exec("DROP VIEW cash_movements");
    // run() passes the error on to its caller; turning it into a log entry is left to
    // LocalCleanupJob.
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(LocalCleanup(till.db).run(7, kNow)));
    QVERIFY(idsIn(till, "sales").contains("s-old"));
    // Refund payments are the first step and sales the sixth, so finding rows of both shows that
    // the steps share one transaction.
    QVERIFY(idsIn(till, "sale_return_payments").contains("rp-old"));
  }

  void keepingDaysComeFromTheShopsSettings_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("days");
    // Whole numbers from 1 to 365 are accepted; anything else falls back to 7. Zero must not pass,
    // as it would leave no days to keep.
    QTest::newRow("0") << QVariant(qint64(0)) << 7;
    QTest::newRow("1") << QVariant(qint64(1)) << 1;
    QTest::newRow("365") << QVariant(qint64(365)) << 365;
    QTest::newRow("366") << QVariant(qint64(366)) << 7;
    QTest::newRow("missing") << QVariant() << 7;
    QTest::newRow("a fraction") << QVariant(2.5) << 7;
    // A real without a fraction counts as whole, so 30.0 is 30 while 2.5 falls back to 7.
    QTest::newRow("a whole real") << QVariant(30.0) << 30;
    // Text is not converted, even when it reads as a valid number.
    QTest::newRow("text") << QVariant(QStringLiteral("30")) << 7;
  }
  void keepingDaysComeFromTheShopsSettings() {
    QFETCH(QVariant, stored);
    QTEST(keepSalesDaysOf(stored), "days");
  }

  void jobRunsTwoMinutesAfterStartThenDaily() {
    FakeClock clock(kNow);
    TillDbFixture till;
    seed(till);
    // With 30 days the limit moves to about 7 February, so the records of 20 February are no
    // longer old. sh-old closed before that, but its records still name it, and sh-named is held
    // by the refused sale. The first run therefore clears nothing.
    till.keep("site_settings", "set-1", {{"site_id", "shop-1"}, {"keep_sales_days", 30}});
    QList<std::pair<QString, bool>> logged;
    LocalCleanupJob job(
        till.db, [] { return std::optional<TillIdentity>(tillOfShop("shop-1")); },
        [&logged](const QString& message, bool ok) { logged << std::make_pair(message, ok); });
    job.start();
    // A second start() must not add a second timer, or each clean-up would run twice.
    job.start();
    QCOMPARE(clock.pendingTimers(), size_t(1));

    // One second short of the two minutes. Events are processed before the check so that a run
    // begun too early would have the chance to log.
    clock.advance(119s);
    QCoreApplication::processEvents();
    QVERIFY(logged.isEmpty());
    clock.advance(1s);
    // The timer only begins the run; the database work ends later in the event loop, so the log
    // entry has to be waited for.
    QTRY_COMPARE(logged.size(), 1);
    QCOMPARE(logged[0], std::make_pair(QStringLiteral("keeping 30 days: nothing old to clear"), true));

    // The job has to set its next run itself after the first, a day later.
    clock.advance(std::chrono::days(1));
    QTRY_COMPARE(logged.size(), 2);
    QVERIFY(logged[1].first.startsWith("keeping 30 days: "));

    // stop() must remove the waiting timer. Two more days then pass without a new log entry.
    job.stop();
    QCOMPARE(clock.pendingTimers(), size_t(0));
    clock.advance(std::chrono::days(2));
    QCoreApplication::processEvents();
    QCOMPARE(logged.size(), 2);
  }

  void jobNeedsAnIdentityAndSurvivesFailures() {
    FakeClock clock(kNow);
    TillDbFixture till;
    seed(till);
    // Captured by reference below and asked for again on every clean(), so setting it later takes
    // effect without building a new job.
    std::optional<TillIdentity> identity;
    QList<std::pair<QString, bool>> logged;
    LocalCleanupJob job(
        till.db, [&identity] { return identity; },
        [&logged](const QString& message, bool ok) { logged << std::make_pair(message, ok); });
    // Without an identity the run ends silently: it is not a failure, and nothing is logged.
    awaitTask(job.clean());
    QVERIFY(logged.isEmpty());

    identity = tillOfShop("shop-1");
    // Makes run() throw as in aFailingStepDeletesNothing(). Here clean() must catch it, since
    // awaitTask() would otherwise pass the exception on and end the test.
    till.exec("DROP VIEW cash_movements");
    ReportedErrors reported;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[clear old sales from the till\\]"));
    awaitTask(job.clean());
    // The shop's log gets a short text and false; the error itself goes to the error report under
    // its own name.
    QCOMPARE(logged, (QList<std::pair<QString, bool>>{{"failed, will try again", false}}));
    QCOMPARE(reported.wheres, QStringList{"clear old sales from the till"});
    // The busy mark must be cleared on failure too, or every later run would be skipped as if one
    // were still going.
    QVERIFY(!job.isBusy());
  }

  void aRunAskedForDuringAnotherIsSkipped() {
    FakeClock clock(kNow);
    TillDbFixture till;
    seed(till);
    QList<std::pair<QString, bool>> logged;
    LocalCleanupJob job(
        till.db, [] { return std::optional<TillIdentity>(tillOfShop("shop-1")); },
        [&logged](const QString& message, bool ok) { logged << std::make_pair(message, ok); });
    // The task begins when clean() is called and runs to its first suspension, so the job is busy
    // before anything is awaited. The task is held in `first` so that it can be finished after the
    // second call.
    auto first = job.clean();
    QVERIFY(job.isBusy());
    // Returns without cleaning or logging while the first run is still marked as busy.
    awaitTask(job.clean());
    awaitTask(first);
    QCOMPARE(logged.size(), 1);
    // This test stores no site_settings row, so the default of 7 days applies and the old rows are
    // cleared.
    QVERIFY(logged[0].first.startsWith("keeping 7 days: cleared "));
  }
};

QTEST_GUILESS_MAIN(TestLocalCleanup)
#include "tst_local_cleanup.moc"
