// How the Data tab words time: how long ago a table changed (whole units,
// rounded down) and when the till last synced, on the shop's own calendar.
#include <QTest>

#include "features/hardware/domain/data_tab_texts.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Gives the tests fixed moments to pass in, since both wordings take "now" as an argument and need
// no fake clock. The text must be valid ISO time, because the parsed result is used unchecked.
Instant utc(const char* text) { return *parseIso(QString::fromLatin1(text)); }

}  // namespace

class TestDataTabTexts : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests. The dates and times expected below hold only in this zone,
  // which matches UTC in March and is an hour ahead in July.
  void initTestCase() { awaitTask(useTimeZone(QStringLiteral("Europe/London"))); }

  void howLongAgo_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // The rows sit close to where the unit changes, to catch rounding up: 3599 s is still 59 min,
    // and 3600 s is 1 h.
    QTest::newRow("59 s") << qint64(59) << "just now";
    QTest::newRow("90 s") << qint64(90) << "1 min ago";
    QTest::newRow("59 min 59 s") << qint64(3599) << "59 min ago";
    QTest::newRow("1 h") << qint64(3600) << "1 h ago";
    QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 h ago";
    QTest::newRow("24 h") << qint64(24 * 3600) << "1 d ago";
    QTest::newRow("25 h") << qint64(25 * 3600) << "1 d ago";
    // 77 h is three whole days and 5 h over, and the rest is dropped.
    QTest::newRow("3 d 5 h") << qint64(77 * 3600) << "3 d ago";
  }
  void howLongAgo() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    const Instant now = utc("2025-03-09T12:00:00Z");
    QCOMPARE(agoText(now - std::chrono::seconds(seconds), now), text);
  }

  void lastSynced_data() {
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("text");
    // The last sync is eight days old here, so this shows that being live wins over any stored
    // time.
    QTest::newRow("live") << true << "2025-03-01T09:05:00Z"
                          << "2025-03-09T12:00:00Z"
                          << "Now";
    QTest::newRow("never") << false << ""
                           << "2025-03-09T12:00:00Z"
                           << "Not yet";
    QTest::newRow("earlier today") << false << "2025-03-09T09:05:00Z"
                                   << "2025-03-09T12:00:00Z"
                                   << "Today 09:05";
    // Beyond the shop's today the day and month replace the word "Today".
    QTest::newRow("another day") << false << "2025-03-07T09:05:00Z"
                                 << "2025-03-09T12:00:00Z"
                                 << "07/03 09:05";
    // 23:30 UTC is already the next day on a summer shop's clock.
    QTest::newRow("shop's today, UTC's yesterday") << false << "2025-07-08T23:30:00Z"
                                                   << "2025-07-09T12:00:00Z"
                                                   << "Today 00:30";
  }
  void lastSynced() {
    QFETCH(bool, live);
    QFETCH(QString, at);
    QFETCH(QString, now);
    QFETCH(QString, text);
    // An empty `at` stands for a till that has never synced, so it becomes no time at all instead
    // of being parsed.
    const std::optional<Instant> synced = at.isEmpty() ? std::nullopt : parseIso(at);
    // Both moments are read on the shop's calendar before their days are compared: 23:30 UTC on 8
    // July is 00:30 on 9 July, the same shop day as `now`.
    QCOMPARE(lastSyncedText(live, synced, *parseIso(now)), text);
  }
};

QTEST_MAIN(TestDataTabTexts)
#include "tst_data_tab_texts.moc"
