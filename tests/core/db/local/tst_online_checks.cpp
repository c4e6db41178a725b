// Online price answers: usable for a day, fresh for ten minutes only with a
// price and a confidence, one per code and kind of check, and old answers
// cleared whenever one is kept.
#include <QTest>

#include "core/db/local/online_checks.h"
#include "core/db/till_db_fixture.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Price and confidence are set together or both left null, so an unpriced answer lacks both things
// freshness needs.
OrderedJson answer(bool priced) {
  OrderedJson a{{"rrpPence", nullptr}, {"confidence", nullptr}, {"source", "web"}, {"checkerName", "Shelf"}};
  if (priced) {
    a["rrpPence"] = 125;
    a["confidence"] = "high";
  }
  return a;
}

}  // namespace

class TestOnlineChecks : public QObject {
  Q_OBJECT
 private slots:
  // Ages are in seconds. The rows at 600 and 86,400 sit exactly on the two limits and show that
  // both are exclusive: at 600 the answer is still found but no longer fresh, and at 86,400 it is
  // not found.
  void savedAnswerByAge_data() {
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("priced");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("five minutes, priced") << qint64(300) << true << true << true;
    QTest::newRow("five minutes, no price") << qint64(300) << false << true << false;
    QTest::newRow("ten minutes") << qint64(600) << true << true << false;
    QTest::newRow("23 h 59 min") << qint64(86'340) << true << true << false;
    QTest::newRow("a day") << qint64(86'400) << true << false << false;
    // A negative age reads the answer a minute before it was kept, as after a clock is set back;
    // it counts as no answer, not as a fresh one.
    QTest::newRow("dated in the future") << qint64(-60) << true << false << false;
  }
  void savedAnswerByAge() {
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, priced);
    QFETCH(bool, found);
    FakeClock clock;
    TillDbFixture till;
    OnlineChecks checks(till.db);
    // One instant serves both calls, so the age is exact and the test never has to wait.
    const Instant keptAt = clock.pcNow();
    awaitTask(checks.keep("5012345000015", answer(priced), false, keptAt));
    const auto saved = awaitTask(checks.saved("5012345000015", false, keptAt + std::chrono::seconds(ageSeconds)));
    QCOMPARE(saved.has_value(), found);
    // QCOMPARE has already returned on a mismatch, so an empty result here was expected and there
    // is nothing to dereference.
    if (!saved) return;
    QVERIFY(saved->answer == answer(priced));
    QTEST(saved->fresh, "fresh");
  }

  void keepingClearsOldAnswersAndKeepsKindsApart() {
    FakeClock clock;
    TillDbFixture till;
    OnlineChecks checks(till.db);
    const Instant t0 = clock.pcNow();
    awaitTask(checks.keep("old", answer(true), false, t0));
    // At the last keep, 25 hours in, "old" is 25 hours old and goes, while the two answers kept
    // here are 23 hours old and escape the clearing.
    awaitTask(checks.keep("code", answer(false), false, t0 + 2h));
    awaitTask(checks.keep("code", answer(true), true, t0 + 2h));
    // Replaces the code's own answer and clears every answer over a day old.
    awaitTask(checks.keep("code", answer(true), false, t0 + 25h));

    // Sorting by id fixes the positions checked below: "code" comes before "community:code".
    const SqlRows rows = till.rows("SELECT id FROM online_checks ORDER BY id");
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].text(u"id"), QStringLiteral("code"));
    QCOMPARE(rows[1].text(u"id"), QStringLiteral("community:code"));
    QVERIFY(awaitTask(checks.saved("code", false, t0 + 25h))->fresh);
    // The other kind was not rewritten by the last keep, so it is found at 23 hours old but is not
    // fresh.
    QVERIFY(!awaitTask(checks.saved("code", true, t0 + 25h))->fresh);
  }

  void noObjectOrNoDatabaseGivesNone() {
    FakeClock clock;
    TillDbFixture till;
    // The row is valid JSON but an array, and it is dated now so that age cannot be why it is
    // refused.
    till.exec("INSERT INTO online_checks (id, answer, checked_at) VALUES ('c', '[1]', ?)",
              QVariantList{isoNow(clock.pcNow())});
    QVERIFY(!awaitTask(OnlineChecks(till.db).saved("c", false, clock.pcNow())));
    OnlineChecks none;
    awaitTask(none.keep("c", answer(true), false, clock.pcNow()));
    QVERIFY(!awaitTask(none.saved("c", false, clock.pcNow())));
  }

  void failuresAreReportedAndAnswerNone() {
    FakeClock clock;
    TillDbFixture till;
    OnlineChecks checks(till.db);
    // With the view gone, both the write and the read fail in SQL.
    till.exec("DROP VIEW online_checks");
    ReportedErrors reported;
    // Expected warnings must be registered before the calls that log them, and the test fails if
    // either never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[keep an online price\\]"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[read a kept online price\\]"));
    awaitTask(checks.keep("c", answer(true), false, clock.pcNow()));
    QVERIFY(!awaitTask(checks.saved("c", false, clock.pcNow())));
    // The list compares in order, so each failure is reported exactly once, the write before the
    // read.
    QCOMPARE(reported.wheres, QStringList({"keep an online price", "read a kept online price"}));
  }
};

QTEST_GUILESS_MAIN(TestOnlineChecks)
#include "tst_online_checks.moc"
