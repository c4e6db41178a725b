// Items found online: one row per code, kept for 30 days, read back only as a
// JSON object, and judged by age on the caller's clock.
#include <QTest>

#include "core/db/local/found_items.h"
#include "core/db/till_db_fixture.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Kept details as text, for comparing.
QString shown(const std::optional<OrderedJson>& details) {
  // dump() without arguments writes compact JSON, so expected strings have no spaces. The bare
  // word none is not valid JSON and cannot be mistaken for kept details.
  return details ? QString::fromStdString(details->dump()) : QStringLiteral("none");
}

}  // namespace

// Each test builds its own till database and passes the time in explicitly, so ages are exact and
// no rows carry over from one test to the next.
class TestFoundItems : public QObject {
  Q_OBJECT
 private slots:
  void putTwiceKeepsOneRowWithTheLaterDetails() {
    FakeClock clock;
    TillDbFixture till;
    FoundItems items(till.db);
    const Instant t0 = clock.pcNow();
    awaitTask(items.put("5000001", OrderedJson{{"name", "Oat milk"}}, t0));
    awaitTask(items.put("5000001", OrderedJson{{"name", "Oat milk 1l"}}, t0 + 1h));

    const SqlRows rows = till.rows("SELECT details, found_at FROM found_items");
    // Counted in the table itself, because get() returns a single answer and would not reveal a
    // second row for the same code.
    QCOMPARE(rows.size(), size_t(1));
    // The later put also renews the time, so the item's age counts from the last put, not the
    // first.
    QCOMPARE(rows[0].text(u"found_at"), isoNow(t0 + 1h));
    QCOMPARE(shown(awaitTask(items.get("5000001"))), QStringLiteral(R"({"name":"Oat milk 1l"})"));
    QCOMPARE(shown(awaitTask(items.get("other"))), QStringLiteral("none"));
  }

  void putSweepsItemsOlderThanThirtyDays_data() {
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("kept");
    // 30 days are 30 × 86,400 = 2,592,000 seconds. An item of exactly that age stays; one second
    // more and it goes.
    QTest::newRow("exactly 30 days") << qint64(2'592'000) << true;
    QTest::newRow("30 days and a second") << qint64(2'592'001) << false;
  }
  void putSweepsItemsOlderThanThirtyDays() {
    QFETCH(qint64, ageSeconds);
    FakeClock clock;
    TillDbFixture till;
    FoundItems items(till.db);
    const Instant now = clock.pcNow();
    // The row is aged by back-dating the time given to put(); the clock itself does not move.
    awaitTask(items.put("old", OrderedJson{{"name", "Old"}}, now - std::chrono::seconds(ageSeconds)));
    // Any later put sweeps, whatever its code.
    awaitTask(items.put("new", OrderedJson{{"name", "New"}}, now));
    QTEST(awaitTask(items.get("old")).has_value(), "kept");
  }

  void keptWithinMeasuresAgeOnTheGivenClock_data() {
    QTest::addColumn<qint64>("keptSecondsAgo");
    QTest::addColumn<qint64>("windowSeconds");
    QTest::addColumn<bool>("within");
    // The age must be below the window: 599 of 600 seconds is inside, 600 of 600 is not.
    QTest::newRow("just inside ten minutes") << qint64(599) << qint64(600) << true;
    QTest::newRow("ten minutes is outside") << qint64(600) << qint64(600) << false;
    QTest::newRow("kept this instant") << qint64(0) << qint64(600) << true;
    // Asked one second before the item was kept, the age is negative. That is refused even with a
    // window of a whole day, so a clock that was set back does not make an item look fresh.
    QTest::newRow("dated in the future") << qint64(-1) << qint64(86'400) << false;
  }
  void keptWithinMeasuresAgeOnTheGivenClock() {
    QFETCH(qint64, keptSecondsAgo);
    QFETCH(qint64, windowSeconds);
    FakeClock clock;
    TillDbFixture till;
    FoundItems items(till.db);
    awaitTask(items.put("5000001", OrderedJson{{"name", "Oat milk"}}, clock.pcNow()));
    // The item is kept at the clock's present time and the moment of asking is shifted instead; a
    // negative value asks before the item was kept.
    const Instant askedAt = clock.pcNow() + std::chrono::seconds(keptSecondsAgo);
    QTEST(awaitTask(items.keptWithin("5000001", std::chrono::seconds(windowSeconds), askedAt)), "within");
    QVERIFY(!awaitTask(items.keptWithin("unknown", 600s, askedAt)));
  }

  void keptTextThatIsNoObjectReadsAsNone_data() {
    QTest::addColumn<QString>("details");
    // The rows cover both ways to fail: "{name" does not parse, while the array and the quoted
    // text are valid JSON of another type.
    QTest::newRow("array") << "[1,2]";
    QTest::newRow("not JSON") << "{name";
    QTest::newRow("text") << "\"Oat milk\"";
  }
  void keptTextThatIsNoObjectReadsAsNone() {
    QFETCH(QString, details);
    TillDbFixture till;
    // Written with plain SQL, since put() is given JSON and could not store broken text.
    till.exec("INSERT INTO found_items (id, details, found_at) VALUES ('c', ?, '2025-03-09T12:00:00.000Z')", {details});
    // The temporary FoundItems lives until the end of the full expression, so it outlasts the
    // awaited task.
    QCOMPARE(shown(awaitTask(FoundItems(till.db).get("c"))), QStringLiteral("none"));
  }

  void withoutDatabaseNothingIsKept() {
    FakeClock clock;
    // Built without a database: put() must still finish quietly, and both reads answer as if
    // nothing were there.
    FoundItems items;
    awaitTask(items.put("c", OrderedJson{{"name", "x"}}, clock.pcNow()));
    QCOMPARE(shown(awaitTask(items.get("c"))), QStringLiteral("none"));
    QVERIFY(!awaitTask(items.keptWithin("c", 600s, clock.pcNow())));
  }

  void failuresAreReportedAndAnswerEmpty() {
    FakeClock clock;
    TillDbFixture till;
    FoundItems items(till.db);
    // found_items is a view, and without it the statements of all three calls below fail.
    till.exec("DROP VIEW found_items");
    ReportedErrors reported;
    // Expected warnings must be announced before they are logged; Qt Test also fails the test if
    // one of them never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[keep a found item\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[read a found item\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[read when a found item was kept\\]"));
    awaitTask(items.put("c", OrderedJson{{"name", "x"}}, clock.pcNow()));
    QCOMPARE(shown(awaitTask(items.get("c"))), QStringLiteral("none"));
    QVERIFY(!awaitTask(items.keptWithin("c", 600s, clock.pcNow())));
    // One report for each failed call, in call order; none of them throws to the caller.
    QCOMPARE(reported.wheres,
             QStringList({"keep a found item", "read a found item", "read when a found item was kept"}));
  }
};

QTEST_GUILESS_MAIN(TestFoundItems)
#include "tst_found_items.moc"
