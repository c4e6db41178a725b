// Till time and shop time: the till's "now" when the PC clock is put back or
// corrected, the shop's zone and calendar days across summer-time changes,
// and the stored form of times.
#include <QTest>

#include <qcoro/qcorotask.h>

#include <ctime>

#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono;
using namespace std::chrono_literals;

using MaybeInstant = std::optional<Instant>;
// These let instants, optional instants and wall times be columns in the data tables.
Q_DECLARE_METATYPE(Instant)
Q_DECLARE_METATYPE(MaybeInstant)
Q_DECLARE_METATYPE(WallTime)

namespace QTest {
// QCOMPARE uses this to print both times when they differ. QTest frees the returned text with
// delete[], so it has to be a qstrdup copy; the string behind qPrintable is gone once the
// statement ends.
template <>
char* toString(const Instant& instant) {
  return qstrdup(qPrintable(isoNow(instant)));
}
// The temporary string lives until the end of the whole return statement, so qstrdup still copies
// valid text. An absent time prints as none.
template <>
char* toString(const MaybeInstant& instant) {
  return qstrdup(instant ? qPrintable(isoNow(*instant)) : "none");
}
}  // namespace QTest

namespace {

// Builds an instant straight from a UTC calendar date, without help from the code under test.
Instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, Micros us = Micros(0)) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + us;
}

// The same fields as a wall-clock reading. A local_days value carries no zone, so it becomes an
// instant only through shopInstant.
WallTime wall(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, Micros us = Micros(0)) {
  return local_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + us;
}

// useTimeZone is a coroutine. Waiting here runs the event loop until it has finished, so the next
// line already sees the new zone.
void setZone(const QString& name) { QCoro::waitFor(useTimeZone(name)); }

// Both values count from their own 1970 epoch, so their difference is the zone's offset: 60
// minutes for London in July, negative west of UTC.
minutes shopOffsetAt(Instant instant) {
  const ShopDateTime shop = shopTime(instant);
  return duration_cast<minutes>(shop.wall.time_since_epoch() - shop.instant.time_since_epoch());
}

}  // namespace

// The zone, the clock difference and the lowest time the till may show are state of the whole
// process, and init clears them before each row. Tests that depend on the current time put a
// FakeClock in place of the PC clock first; the others work on fixed instants.
class TestShopTime : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // The PC's own zone stands in while the shop has none; pick one that is
    // neither UTC nor any shop zone used below.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read TZ again. From here PC local time is UTC plus 5:30 all year, the
    // 330 minutes expected wherever no shop zone applies.
    tzset();
  }
  void init() { resetShopTimeForTests(); }

  void tillNowHoldsWhenThePcClockIsPutBack() {
    FakeClock fake;
    const Instant first = tillNow();
    QCOMPARE(first, fake.pcNow());
    fake.shiftPcClock(-1h);
    // The PC clock is now an hour behind, but the till repeats its last reading instead of going
    // back. The second call checks that reading alone doesn't move it on.
    QCOMPARE(tillNow(), first);
    QCOMPARE(tillNow(), first);
    fake.advance(2500ms);
    // Time runs on at once from the held reading; it doesn't wait an hour for the PC clock to
    // catch up.
    QCOMPARE(tillNow(), first + 2500ms);
    // The lost hour has been taken into the clock difference: PC time plus one hour is the till's
    // time.
    QCOMPARE(clockDifference(), Micros(1h));
  }

  // A kept time later than the till's present time lifts it, and an earlier or equal one changes
  // nothing. After a kept 60 the next reading is 60, not 1, and two seconds later it is 62, so the
  // jump lasts.
  void keepTimeAfterOnlyRaisesTheFloor_data() {
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<qint64>("keptSeconds");
    QTest::addColumn<qint64>("nextSeconds");
    QTest::addColumn<qint64>("laterSeconds");
    // Times are seconds from the first reading; the PC clock then moves 1 s
    // before "next" and 2 s more before "later".
    QTest::newRow("before the floor") << true << qint64(-60) << qint64(1) << qint64(3);
    QTest::newRow("at the floor") << true << qint64(0) << qint64(1) << qint64(3);
    QTest::newRow("after the floor") << true << qint64(60) << qint64(60) << qint64(62);
    // With no reading taken yet, a time in the past must not pull the till back: the next reading
    // is the PC's own, 1 second on.
    QTest::newRow("no floor yet, earlier") << false << qint64(-60) << qint64(1) << qint64(3);
    QTest::newRow("no floor yet, later") << false << qint64(60) << qint64(60) << qint64(62);
  }
  void keepTimeAfterOnlyRaisesTheFloor() {
    QFETCH(bool, readFirst);
    QFETCH(qint64, keptSeconds);
    QFETCH(qint64, nextSeconds);
    QFETCH(qint64, laterSeconds);
    FakeClock fake;
    const Instant start = fake.pcNow();
    // Reading the time sets the floor at the start instant, which is what separates these rows
    // from the ones without a floor.
    if (readFirst) QCOMPARE(tillNow(), start);
    keepTimeAfter(start + seconds(keptSeconds));
    fake.advance(1s);
    QCOMPARE(tillNow(), start + seconds(nextSeconds));
    fake.advance(2s);
    QCOMPARE(tillNow(), start + seconds(laterSeconds));
  }

  void newClockDifferenceMayMoveTimeBackOnce() {
    FakeClock fake;
    const Instant first = tillNow();
    // A newly set difference is a correction, so it may take time below earlier readings. The
    // protection then starts afresh from the corrected time, as the next shift of the PC clock
    // shows.
    useClockDifference(-10min);
    const Instant second = tillNow();
    QCOMPARE(second, first - 10min);
    fake.shiftPcClock(-1h);
    QCOMPARE(tillNow(), second);

    useClockDifference(30s);
    // The PC is an hour behind its start, so the new reading is 59 minutes 30 seconds before the
    // first one, below even the second. The new difference replaces whatever had been built up to
    // hold that reading.
    QCOMPARE(tillNow(), fake.pcNow() + 30s);
    QCOMPARE(clockDifference(), Micros(30s));
  }

  // A blank name leaves the zone alone, whereas a name that can't be used clears it. The shop then
  // has an empty zone name and PC local time, 330 minutes ahead of UTC.
  void useTimeZoneIgnoresBlanksAndDropsUnknownNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("summerOffsetMinutes");
    QTest::newRow("none keeps the zone") << QString() << "Europe/London" << 60;
    QTest::newRow("empty keeps the zone") << ""
                                          << "Europe/London" << 60;
    QTest::newRow("same zone") << "Europe/London"
                               << "Europe/London" << 60;
    QTest::newRow("another zone") << "America/New_York"
                                  << "America/New_York" << -240;
    QTest::newRow("unknown name uses PC time") << "Mars/Olympus_Mons"
                                               << "" << 330;
    // Zone names must not reach files elsewhere. The next row is refused as well, though its path
    // ends in a real zone name.
    QTest::newRow("path out of the zone folder") << "../../../etc/passwd"
                                                 << "" << 330;
    QTest::newRow("absolute path") << "/usr/share/zoneinfo/Europe/London"
                                   << "" << 330;
  }
  void useTimeZoneIgnoresBlanksAndDropsUnknownNames() {
    QFETCH(QString, name);
    QFETCH(QString, zone);
    QFETCH(int, summerOffsetMinutes);
    QCOMPARE(shopOffsetAt(utc(2025, 7, 1, 12)), minutes(330));
    // A zone has to be set first, or keeping it and dropping it would look the same.
    setZone("Europe/London");
    setZone(name);
    QCOMPARE(shopTimeZoneName(), zone);
    QCOMPARE(shopOffsetAt(utc(2025, 7, 1, 12)), minutes(summerOffsetMinutes));
  }

  void shopTimeReadsTheShopsWallClock() {
    setZone("Europe/London");
    // London is an hour ahead of UTC in July, so 23:30 on the 1st is 00:30 on the 2nd in the shop,
    // and the date must follow the wall clock.
    const Instant instant = utc(2025, 7, 1, 23, 30, 5, 123456us);
    const ShopDateTime shop = shopTime(instant);
    QCOMPARE(shop.instant, instant);
    QCOMPARE(shop.wall, wall(2025, 7, 2, 0, 30, 5, 123456us));
    QCOMPARE(shop.date(), QDate(2025, 7, 2));
    const QDateTime shown = shop.toQDateTime();
    // QDateTime holds milliseconds, so the last 456 microseconds are cut off, while the wall time
    // above keeps them.
    QCOMPARE(shown.time(), QTime(0, 30, 5, 123));
    QCOMPARE(shown.offsetFromUtc(), 3600);
    QCOMPARE(shown.toMSecsSinceEpoch(), floor<milliseconds>(instant).time_since_epoch().count());
    // Back from the wall clock to the instant, to the millisecond.
    QCOMPARE(shopInstant(shop.wall), utc(2025, 7, 1, 23, 30, 5, 123000us));

    FakeClock fake(utc(2025, 12, 24, 18));
    // London is at UTC in December, so the wall clock reads the same 18:00.
    QCOMPARE(shopNow().wall, wall(2025, 12, 24, 18));
  }

  void shopInstantWithoutZoneReadsPcLocalTime() {
    // 10:00 less 5:30 is 04:30. The 5 microseconds survive here, unlike in the conversion through
    // a shop zone.
    QCOMPARE(shopInstant(wall(2025, 3, 9, 10, 0, 0, 5us)), utc(2025, 3, 9, 4, 30, 0, 5us));
    QCOMPARE(shopTime(utc(2025, 3, 9, 4, 30)).wall, wall(2025, 3, 9, 10));
  }

  // London's clocks jump from 01:00 to 02:00 on the March date, so 01:30 doesn't exist. In October
  // it comes twice, at 00:30 and at 01:30 UTC.
  void shopInstantOfSkippedOrRepeatedTimeIsNearby_data() {
    QTest::addColumn<WallTime>("shopWall");
    QTest::newRow("skipped in spring") << wall(2025, 3, 30, 1, 30);
    QTest::newRow("repeated in autumn") << wall(2025, 10, 26, 1, 30);
  }
  void shopInstantOfSkippedOrRepeatedTimeIsNearby() {
    QFETCH(WallTime, shopWall);
    setZone("Europe/London");
    const Instant instant = shopInstant(shopWall);
    const Micros fromUtcReading = instant.time_since_epoch() - shopWall.time_since_epoch();
    // Either offset is accepted, 0 or 60 minutes. Callers may rely on a result within the hour,
    // not on which of the two readings is picked.
    QVERIFY2(abs(fromUtcReading) <= Micros(1h), qPrintable(isoNow(instant)));
  }

  // The end is the next local midnight, worked out with the offset in force there, and not the
  // start plus 24 hours.
  void shopDayRunsFromMidnightToMidnight_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<Instant>("start");
    QTest::addColumn<Instant>("end");
    // The day starts at offset 0 and ends at plus one hour, so its second midnight is 23:00 UTC on
    // the same date.
    QTest::newRow("23-hour day") << "Europe/London" << utc(2025, 3, 30, 12) << utc(2025, 3, 30) << utc(2025, 3, 30, 23);
    QTest::newRow("25-hour day") << "Europe/London" << utc(2025, 10, 26, 12) << utc(2025, 10, 25, 23)
                                 << utc(2025, 10, 27);
    QTest::newRow("shop already on tomorrow")
        << "Europe/London" << utc(2025, 7, 1, 23, 30) << utc(2025, 7, 1, 23) << utc(2025, 7, 2, 23);
    // 03:00 UTC is 22:00 on 31 December in New York, so the day runs from 05:00 UTC to 05:00 UTC.
    QTest::newRow("shop still on last year")
        << "America/New_York" << utc(2025, 1, 1, 3) << utc(2024, 12, 31, 5) << utc(2025, 1, 1, 5);
    // No zone is set, so 20:00 UTC is 01:30 on the 31st by PC time, and that day began at 18:30
    // UTC.
    QTest::newRow("PC local time") << "" << utc(2025, 3, 30, 20) << utc(2025, 3, 30, 18, 30)
                                   << utc(2025, 3, 31, 18, 30);
  }
  void shopDayRunsFromMidnightToMidnight() {
    QFETCH(QString, zone);
    QFETCH(Instant, instant);
    QFETCH(Instant, start);
    QFETCH(Instant, end);
    setZone(zone);
    QCOMPARE(isoNow(shopDayStart(instant)), isoNow(start));
    QCOMPARE(isoNow(shopDayEnd(instant)), isoNow(end));
  }

  void calendarDaysBetweenIgnoresTimesOfDay_data() {
    QTest::addColumn<WallTime>("from");
    QTest::addColumn<WallTime>("to");
    QTest::addColumn<int>("days");
    // Forty minutes apart, yet one day, because only the dates are compared.
    QTest::newRow("just past midnight") << wall(2025, 3, 31, 23, 30) << wall(2025, 4, 1, 0, 10) << 1;
    QTest::newRow("backwards") << wall(2025, 4, 1) << wall(2025, 3, 31) << -1;
    QTest::newRow("same day") << wall(2025, 4, 1, 0, 1) << wall(2025, 4, 1, 23, 59) << 0;
    // Less than 366 times 24 hours passes here; dividing the elapsed time by a day would give 365.
    QTest::newRow("leap year") << wall(2024, 1, 1, 12) << wall(2025, 1, 1, 6) << 366;
  }
  void calendarDaysBetweenIgnoresTimesOfDay() {
    QFETCH(WallTime, from);
    QFETCH(WallTime, to);
    QFETCH(int, days);
    QCOMPARE(calendarDaysBetween(from, to), days);
  }

  void calendarDaysBetweenShopDatesAcrossSummerTime() {
    setZone("Europe/London");
    // These are 23 hours apart, but the shop's clock reads 23:30 on both dates, so a day has
    // passed.
    QCOMPARE(calendarDaysBetween(shopTime(utc(2025, 3, 29, 23, 30)), shopTime(utc(2025, 3, 30, 22, 30))), 1);
    // 22:59 UTC is 23:59 in the shop on the 31st. A minute later the answer would be 3.
    QCOMPARE(calendarDaysBetween(shopTime(utc(2025, 3, 29, 12)), shopTime(utc(2025, 3, 31, 22, 59))), 2);
  }

  // The result is midnight at the start of the date n days away. The time of day is dropped even
  // when n is 0.
  void calendarDayRollsOverMonthsAndYears_data() {
    QTest::addColumn<WallTime>("date");
    QTest::addColumn<int>("n");
    QTest::addColumn<WallTime>("expected");
    QTest::newRow("into next month") << wall(2025, 1, 31, 15, 45) << 1 << wall(2025, 2, 1);
    QTest::newRow("into last year") << wall(2025, 1, 31) << -31 << wall(2024, 12, 31);
    QTest::newRow("leap day") << wall(2024, 2, 28, 23, 59) << 1 << wall(2024, 2, 29);
    QTest::newRow("same day at midnight") << wall(2025, 6, 15, 9, 30, 0, 5us) << 0 << wall(2025, 6, 15);
  }
  void calendarDayRollsOverMonthsAndYears() {
    QFETCH(WallTime, date);
    QFETCH(int, n);
    QFETCH(WallTime, expected);
    QCOMPARE(calendarDay(date, n), expected);
  }

  void startOfAShopDayFromCalendarDay() {
    setZone("Europe/London");
    FakeClock fake(utc(2025, 3, 31, 12));
    // Six days back lies before the change of 30 March, when midnight was 00:00 UTC; today's
    // midnight, on the next line, is 23:00 UTC the evening before. Subtracting six times 24 hours
    // would miss by an hour.
    QCOMPARE(isoNow(shopInstant(calendarDay(shopNow(), -6))), QString("2025-03-25T00:00:00.000Z"));
    QCOMPARE(isoNow(shopInstant(calendarDay(shopNow(), 0))), QString("2025-03-30T23:00:00.000Z"));
  }

  // Three digits are written when the time is a whole number of milliseconds, and six as soon as
  // any microseconds are left over, so no part of the time is lost.
  void isoNowWritesThreeOrSixFractionDigits_data() {
    QTest::addColumn<Instant>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("milliseconds") << utc(2025, 3, 9, 14, 5, 7, 120ms) << "2025-03-09T14:05:07.120Z";
    QTest::newRow("whole second") << utc(2025, 12, 31, 23, 59, 59) << "2025-12-31T23:59:59.000Z";
    QTest::newRow("microseconds only") << utc(2025, 3, 9, 0, 0, 0, 5us) << "2025-03-09T00:00:00.000005Z";
    QTest::newRow("both") << utc(2025, 3, 9, 1, 2, 3, 123456us) << "2025-03-09T01:02:03.123456Z";
    // The count is negative here, so the second must be rounded down, not towards zero, to give
    // 59.999.
    QTest::newRow("before 1970") << utc(1969, 12, 31, 23, 59, 59, 999ms) << "1969-12-31T23:59:59.999Z";
  }
  void isoNowWritesThreeOrSixFractionDigits() {
    QFETCH(Instant, time);
    QFETCH(QString, text);
    QCOMPARE(isoNow(time), text);
    // Reading the text back must give the same instant to the microsecond.
    QCOMPARE(parseIso(text), MaybeInstant(time));
  }

  void isoNowWithoutATimeWritesTheTillTime() {
    FakeClock fake(utc(2025, 3, 9, 12));
    useClockDifference(1500ms + 250us);
    // Noon plus 1.500250 seconds: the clock difference is included, and its 250 microseconds bring
    // out the six-digit form.
    QCOMPARE(isoNow(), QString("2025-03-09T12:00:01.500250Z"));
  }

  void parseIsoReadsStoredAndSentTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MaybeInstant>("time");
    using Maybe = MaybeInstant;
    QTest::newRow("no fraction") << "2025-03-09T14:05:07Z" << Maybe(utc(2025, 3, 9, 14, 5, 7));
    // Fraction digits count from the left, so 12 means 120 milliseconds, not 12.
    QTest::newRow("two digits") << "2025-03-09T14:05:07.12Z" << Maybe(utc(2025, 3, 9, 14, 5, 7, 120ms));
    // The digits past the sixth are cut, not rounded: rounding would give 123457.
    QTest::newRow("nanoseconds cut to microseconds")
        << "2025-03-09T14:05:07.123456789Z" << Maybe(utc(2025, 3, 9, 14, 5, 7, 123456us));
    QTest::newRow("offset east") << "2025-03-09T14:05:07.000+01:00" << Maybe(utc(2025, 3, 9, 13, 5, 7));
    // An offset west of UTC is added: 22:05 plus 5:30 is 03:35 on the following day.
    QTest::newRow("offset west") << "2025-03-09T22:05:07-05:30" << Maybe(utc(2025, 3, 10, 3, 35, 7));
    // Without a Z or an offset the instant is unknown, so the text is refused and not read as
    // local time.
    QTest::newRow("no zone") << "2025-03-09T14:05:07.120" << Maybe();
    QTest::newRow("space for T") << "2025-03-09 14:05:07.120Z" << Maybe();
    QTest::newRow("month 13") << "2025-13-09T14:05:07.120Z" << Maybe();
    QTest::newRow("30 February") << "2025-02-30T14:05:07.120Z" << Maybe();
    QTest::newRow("hour 24") << "2025-03-09T24:00:00.000Z" << Maybe();
    // Nine fraction digits were accepted above; a tenth makes the whole text invalid and is not
    // cut off.
    QTest::newRow("ten fraction digits") << "2025-03-09T14:05:07.1234567890Z" << Maybe();
    QTest::newRow("empty point") << "2025-03-09T14:05:07.Z" << Maybe();
    // The whole text must match, so even one trailing space is refused.
    QTest::newRow("trailing text") << "2025-03-09T14:05:07.120Z " << Maybe();
    QTest::newRow("empty") << "" << Maybe();
  }
  void parseIsoReadsStoredAndSentTimes() {
    QFETCH(QString, text);
    QFETCH(MaybeInstant, time);
    QCOMPARE(parseIso(text), time);
  }
};

QTEST_GUILESS_MAIN(TestShopTime)
#include "tst_shop_time.moc"
