// The words of the move-till question: the last-seen sentence on the shop's
// clock across the seconds, minutes, hours and days boundaries, the
// five-minute "may be selling" rule, where the till is, and reading the tills
// a shop offers.
#include <QTest>

#include "features/auth/domain/move_till_wording.h"
#include "features/auth/domain/till_choice.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// value() throws on text that is no valid time, so a slip in a test's own date fails the test
// instead of passing as "never seen".
Instant at(const char* iso) { return parseIso(QString::fromLatin1(iso)).value(); }

}  // namespace

// The functions under test take the time as an argument or read a value from JSON, so there is
// little to set up beyond the shop's time zone. Most tests are pairs: a _data() function fills a
// table and the function of the same name runs once for each row, with init() and cleanup() around
// it.
class TestMoveTillWording : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    // Fixes the zone so that hours and dates do not depend on the computer running the test.
    // London equals UTC in winter and is an hour ahead in summer, so rows from both seasons show
    // whether the conversion is made.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  // The steps follow the age: under 10 s a moment, under 60 s seconds, under an hour minutes,
  // under 6 hours whole hours, and from 6 hours on the time of day with today, yesterday or a
  // date. Rows stand on both sides of the steps, because that is where a wrong comparison would
  // show.
  void lastSeenSentence_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("seen");  // empty: never seen
    QTest::addColumn<QString>("sentence");
    // Early March is before the clocks change, so in the rows using this time the shop's clock
    // reads the same as UTC.
    const QString noon = QStringLiteral("2025-03-09T12:00:00Z");
    QTest::newRow("never seen") << noon << QString() << "It hasn’t been seen yet.";
    QTest::newRow("just now") << noon << noon << "It was last seen a moment ago.";
    QTest::newRow("9 s") << noon << "2025-03-09T11:59:51Z"
                         << "It was last seen a moment ago.";
    // The age is 9.999999 s. Rounding it to whole seconds before comparing would give 10 and the
    // wrong sentence.
    QTest::newRow("just under 10 s") << noon << "2025-03-09T11:59:50.000001Z"
                                     << "It was last seen a moment ago.";
    QTest::newRow("10 s") << noon << "2025-03-09T11:59:50Z"
                          << "It was last seen 10 seconds ago.";
    QTest::newRow("59 s") << noon << "2025-03-09T11:59:01Z"
                          << "It was last seen 59 seconds ago.";
    QTest::newRow("60 s") << noon << "2025-03-09T11:59:00Z"
                          << "It was last seen 1 minute ago.";
    // Ages are cut down, not rounded: 90 s is 1.5 minutes and reads as 1, just as 5 h 59 min below
    // reads as 5 hours.
    QTest::newRow("90 s") << noon << "2025-03-09T11:58:30Z"
                          << "It was last seen 1 minute ago.";
    QTest::newRow("2 min") << noon << "2025-03-09T11:58:00Z"
                           << "It was last seen 2 minutes ago.";
    QTest::newRow("59 min 59 s") << noon << "2025-03-09T11:00:01Z"
                                 << "It was last seen 59 minutes ago.";
    QTest::newRow("61 min") << noon << "2025-03-09T10:59:00Z"
                            << "It was last seen 1 hour ago.";
    QTest::newRow("5 h 59 min") << noon << "2025-03-09T06:01:00Z"
                                << "It was last seen 5 hours ago.";
    QTest::newRow("6 h: the clock") << noon << "2025-03-09T06:00:00Z"
                                    << "It was last seen today at 6:00 am.";
    // A time 3 minutes ahead, as clocks that disagree can produce, reads as a moment ago and not
    // as a negative age.
    QTest::newRow("after now") << noon << "2025-03-09T12:03:00Z"
                               << "It was last seen a moment ago.";
    // Seven hours is past the hours step, and the calendar day decides the word: 21:05 belongs to
    // the day before. In the next row the same seven hours stay within one day, so it says today,
    // and hour 0 is written as 12 am.
    QTest::newRow("yesterday evening") << "2025-03-09T04:05:00Z"
                                       << "2025-03-08T21:05:00Z"
                                       << "It was last seen yesterday at 9:05 pm.";
    QTest::newRow("just after midnight") << "2025-03-09T07:07:00Z"
                                         << "2025-03-09T00:07:00Z"
                                         << "It was last seen today at 12:07 am.";
    // Earlier than yesterday the date takes over, and half past twelve after noon must read pm.
    QTest::newRow("three days before, after noon") << noon << "2025-03-06T12:30:00Z"
                                                   << "It was last seen on 6 Mar at 12:30 pm.";
    // Summer time: the shop's clock, not UTC, gives the hour and the day.
    QTest::newRow("summer evening") << "2025-07-10T04:05:00Z"
                                    << "2025-07-09T21:05:00Z"
                                    << "It was last seen yesterday at 10:05 pm.";
    // 23:30 UTC on 9 July is 00:30 on 10 July in London, the same day as the present 11:00 there.
    // Comparing UTC dates would say yesterday.
    QTest::newRow("shop's today, UTC's yesterday") << "2025-07-10T10:00:00Z"
                                                   << "2025-07-09T23:30:00Z"
                                                   << "It was last seen today at 12:30 am.";
    // The date is given without its year, even when the year has changed since.
    QTest::newRow("across a year end") << "2025-01-02T12:00:00Z"
                                       << "2024-12-28T09:15:00Z"
                                       << "It was last seen on 28 Dec at 9:15 am.";
  }

  void lastSeenSentence() {
    QFETCH(QString, now);
    QFETCH(QString, seen);
    QFETCH(QString, sentence);
    FakeClock clock(at(now.toLatin1().constData()));
    const std::optional<Instant> seenAt = seen.isEmpty() ? std::nullopt : parseIso(seen);
    // The leading :: is needed because the test function has the same name. Without it the call
    // would find the member, which takes no arguments.
    QCOMPARE(::lastSeenSentence(seenAt, tillNow()), sentence);
  }

  void seenRecently_data() {
    // Since -1 stands for never seen, a time one microsecond ahead cannot be written in this
    // table; the row for a later time uses two minutes.
    QTest::addColumn<qint64>("agoMicros");  // -1: never seen
    QTest::addColumn<bool>("recent");
    QTest::newRow("never seen") << qint64(-1) << false;
    QTest::newRow("just now") << qint64(0) << true;
    QTest::newRow("4 min") << qint64(240'000'000) << true;
    // The limit is exclusive: 299,999,999 microseconds still count as recent and 300,000,000 do
    // not. A time after now counts as recent too.
    QTest::newRow("a microsecond under 5 min") << qint64(299'999'999) << true;
    QTest::newRow("5 min") << qint64(300'000'000) << false;
    QTest::newRow("an hour") << qint64(3'600'000'000) << false;
    QTest::newRow("after now") << qint64(-120'000'000) << true;
  }

  void seenRecently() {
    QFETCH(qint64, agoMicros);
    QFETCH(bool, recent);
    FakeClock clock;
    const Instant now = tillNow();
    const std::optional<Instant> seen =
        agoMicros == -1 ? std::nullopt : std::optional<Instant>(now - Micros(agoMicros));
    QCOMPARE(::seenRecently(seen, now), recent);
  }

  // A device name wins over the system, so the browser called "Chrome on Mac" is shown by name.
  // Without one, "web" gives a web browser and the rest another PC. A name of blanks counts as
  // none. The text ends in a space, so a further sentence can follow it directly.
  void whereTheTillIs_data() {
    QTest::addColumn<QString>("deviceName");  // "-": none
    QTest::addColumn<QString>("os");          // "-": none
    QTest::addColumn<QString>("strong");
    QTest::addColumn<QString>("text");
    QTest::newRow("named PC") << "BACK-OFFICE"
                              << "windows"
                              << "BACK-OFFICE"
                              << "Till 2 is on BACK-OFFICE. ";
    QTest::newRow("named browser") << "Chrome on Mac"
                                   << "web"
                                   << "Chrome on Mac"
                                   << "Till 2 is on Chrome on Mac. ";
    QTest::newRow("web browser") << "-"
                                 << "web"
                                 << ""
                                 << "Till 2 is on a web browser. ";
    QTest::newRow("nothing known") << "-"
                                   << "-"
                                   << ""
                                   << "Till 2 is on another PC. ";
    QTest::newRow("blank name") << "  "
                                << "windows"
                                << ""
                                << "Till 2 is on another PC. ";
  }

  void whereTheTillIs() {
    QFETCH(QString, deviceName);
    QFETCH(QString, os);
    QFETCH(QString, strong);
    QFETCH(QString, text);
    TillChoice till;
    till.name = QStringLiteral("Till 2");
    // The dash leaves the field unset, which is a different input from a name that is present but
    // blank.
    if (deviceName != "-") till.deviceName = deviceName;
    if (os != "-") till.os = os;
    const TillWhere where = whereTillIs(till);
    QCOMPARE(where.deviceName, strong);
    QCOMPARE(where.text(), text);
  }

  void readsTheTillsOffered() {
    const TillChoice full = TillChoice::fromJson(Json::parse(R"({"id": "till-2", "number": 2, "name": "Back till",
        "status": "active", "lastSeenAt": "2025-03-09T11:58:00.000Z",
        "device": {"name": "BACK-OFFICE", "os": "windows"}, "hasUnsent": true})"));
    // The nested device object is spread over two fields of the choice, and the status text
    // becomes a flag.
    QCOMPARE(full.id, QStringLiteral("till-2"));
    QCOMPARE(full.number, 2);
    QCOMPARE(full.name, QStringLiteral("Back till"));
    QVERIFY(full.active);
    QCOMPARE(full.lastSeenAt, at("2025-03-09T11:58:00Z"));
    QCOMPARE(full.deviceName, QStringLiteral("BACK-OFFICE"));
    QCOMPARE(full.os, QStringLiteral("windows"));
    QVERIFY(full.hasUnsent);

    // Everything but id, number and name falls back quietly.
    const TillChoice bare = TillChoice::fromJson(Json::parse(R"({"id": "till-3", "number": 3, "name": "Till 3",
        "status": "inactive", "lastSeenAt": "last Tuesday", "device": "BACK-OFFICE", "hasUnsent": "true"})"));
    // A wrong type is treated like a missing value: a device given as text yields neither name nor
    // system, a date that cannot be read yields no time, and the text "true" is not a true flag.
    QVERIFY(!bare.active);
    QCOMPARE(bare.lastSeenAt, std::nullopt);
    QCOMPARE(bare.deviceName, std::nullopt);
    QCOMPARE(bare.os, std::nullopt);
    QVERIFY(!bare.hasUnsent);
  }

  // The second row has the key but with text for a number, which is refused and not converted.
  void aTillWithoutItsRequiredKeysIsRefused_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("no id") << R"({"number": 1, "name": "Till 1"})";
    QTest::newRow("number as text") << R"({"id": "t", "number": "1", "name": "Till 1"})";
    QTest::newRow("no name") << R"({"id": "t", "number": 1})";
    QTest::newRow("not an object") << R"(["t", 1])";
  }

  void aTillWithoutItsRequiredKeysIsRefused() {
    QFETCH(QString, json);
    // The texts are all valid JSON, so parsing succeeds and the exception has to come from
    // fromJson().
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TillChoice::fromJson(Json::parse(json.toStdString())));
  }
};

QTEST_GUILESS_MAIN(TestMoveTillWording)
#include "tst_move_till_wording.moc"
