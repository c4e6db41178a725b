// Member prices: read leniently from the product query's JSON, and running
// only between their dates and, each day, within their hours of shop time,
// whatever zone the PC's own clock is in.
#include <QTest>

#include <qcoro/qcorotask.h>

#include "keelson/catalogue/member_price.h"
#include "keelson/format/shop_time.h"

using namespace std::chrono;
using Minutes = std::optional<int>;
using Text = std::optional<QString>;

namespace {
WallTime wall(int y, unsigned mo, unsigned d, int h, int mi) {
  return local_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi);
}
}  // namespace

// Follows a member price from raw JSON text, through the reading of its HH:MM hours, to whether it
// runs at a given instant. The zones are set once before the first table, and the activity tests
// turn shop wall times into instants with shopInstant, then back with shopTime, so their answers
// depend on the zone in force.
class TestMemberPrice : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // The PC runs on New York time while the shop is in Colombo (UTC+5:30),
    // so a window judged on the PC's clock would give other answers.
    qputenv("TZ", "America/New_York");
    // The C library may keep the old zone until tzset makes it read TZ again.
    tzset();
    QCoro::waitFor(useTimeZone(QStringLiteral("Asia/Colombo")));
  }
  void cleanupTestCase() { resetShopTimeForTests(); }

  void listFromJsonReadsWhatItCanAndSkipsTheRest_data() {
    QTest::addColumn<Text>("raw");
    QTest::addColumn<QList<MemberPrice>>("prices");
    QTest::newRow("none") << Text() << QList<MemberPrice>{};
    QTest::newRow("empty") << Text("") << QList<MemberPrice>{};
    QTest::newRow("not json") << Text("[{price: 1}") << QList<MemberPrice>{};
    // Valid JSON that isn't an array gives an empty list, just as text that doesn't parse does.
    QTest::newRow("an object") << Text(R"({"price": 100})") << QList<MemberPrice>{};
    // The end is written with an offset: 01:00 at +01:00 is midnight UTC on 1 February, so
    // fractions and offsets must both be read.
    QTest::newRow("every key") << Text(R"([{"price": 150, "id": "mp1", "name": "Half price", "tier": "gold",
        "hours": {"from": "09:00", "to": "17:00"}, "starts_at": "2026-01-01T00:00:00Z",
        "ends_at": "2026-02-01T01:00:00.000+01:00"}])")
                               << QList<MemberPrice>{MemberPrice{
                                      .price = 150,
                                      .id = "mp1",
                                      .name = "Half price",
                                      .tier = "gold",
                                      .hoursFrom = "09:00",
                                      .hoursTo = "17:00",
                                      .startsAt = Instant(sys_days(year(2026) / 1 / 1)),
                                      .endsAt = Instant(sys_days(year(2026) / 2 / 1)),
                                  }};
    // A whole-number price is the one thing an element needs: 1.5, the text 150 and a missing
    // price each drop it. Elsewhere a wrong type costs only that field, so 120 survives with
    // nothing else, and a negative price is kept.
    QTest::newRow("malformed elements skipped, wrong types left none")
        << Text(R"([{"price": 1.5}, {"price": "150"}, {"id": "x"}, 5, null,
                    {"price": 120, "id": 7, "tier": ["gold"], "hours": "09:00-17:00", "starts_at": "soon",
                     "ends_at": 1767225600},
                    {"price": -20, "hours": {"from": "22:00"}}])")
        << QList<MemberPrice>{MemberPrice{.price = 120}, MemberPrice{.price = -20, .hoursFrom = "22:00"}};
  }
  void listFromJsonReadsWhatItCanAndSkipsTheRest() {
    QFETCH(Text, raw);
    QFETCH(QList<MemberPrice>, prices);
    QCOMPARE(MemberPrice::listFromJson(raw), prices);
  }

  void hoursAreReadStrictly_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<Minutes>("minutes");
    // Minutes count from midnight, so 09:00 is 9 * 60 = 540 and 23:59 is 1439.
    QTest::newRow("09:00") << Text("09:00") << Minutes(540);
    QTest::newRow("midnight") << Text("00:00") << Minutes(0);
    QTest::newRow("last minute") << Text("23:59") << Minutes(1439);
    QTest::newRow("one-digit hour") << Text("9:00") << Minutes();
    QTest::newRow("24:00") << Text("24:00") << Minutes();
    QTest::newRow("60 minutes") << Text("12:60") << Minutes();
    QTest::newRow("blank before") << Text(" 09:00") << Minutes();
    // A regular expression ending in $ could let this through, as $ also matches before a final
    // newline.
    QTest::newRow("newline after") << Text("09:00\n") << Minutes();
    QTest::newRow("seconds") << Text("09:00:00") << Minutes();
    QTest::newRow("none") << Text() << Minutes();
  }
  void hoursAreReadStrictly() {
    QFETCH(Text, text);
    QFETCH(Minutes, minutes);
    QCOMPARE(MemberPrice::_minutes(text), minutes);
  }

  void dailyWindowsAreJudgedOnTheShopsClock_data() {
    QTest::addColumn<Text>("from");
    QTest::addColumn<Text>("to");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("active");
    const Text nine("09:00"), five("17:00"), ten("22:00"), two("02:00"), noon("12:00");
    QTest::newRow("day: opens at 09:00") << nine << five << 9 << 0 << true;
    QTest::newRow("day: open at 16:59") << nine << five << 16 << 59 << true;
    QTest::newRow("day: closed at 17:00") << nine << five << 17 << 0 << false;
    QTest::newRow("day: closed at 08:59") << nine << five << 8 << 59 << false;
    // A start later than the end wraps past midnight: open from 22:00 on or before 02:00, so 21:59
    // and 02:00 are both outside.
    QTest::newRow("night: open at 23:30") << ten << two << 23 << 30 << true;
    QTest::newRow("night: open at 01:59") << ten << two << 1 << 59 << true;
    QTest::newRow("night: open at 00:00") << ten << two << 0 << 0 << true;
    QTest::newRow("night: closed at 02:00") << ten << two << 2 << 0 << false;
    QTest::newRow("night: closed at 21:59") << ten << two << 21 << 59 << false;
    // The end is not part of a window, so equal hours would leave nothing; they are taken as the
    // whole day instead.
    QTest::newRow("same hours: all day") << noon << noon << 3 << 0 << true;
    // One unreadable end drops the whole window: 20:00 is past 17:00, yet the price runs.
    QTest::newRow("malformed start: all day") << Text("9:00") << five << 20 << 0 << true;
    QTest::newRow("malformed end: all day") << nine << Text("24:00") << 20 << 0 << true;
    QTest::newRow("no hours: all day") << Text() << Text() << 4 << 0 << true;
  }
  void dailyWindowsAreJudgedOnTheShopsClock() {
    QFETCH(Text, from);
    QFETCH(Text, to);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, active);
    const MemberPrice price{.price = 99, .hoursFrom = from, .hoursTo = to};
    // 09:00 in Colombo on 14 March is 23:30 on the 13th in New York, so the PC's clock would put
    // the first row outside its window.
    const Instant now = shopInstant(wall(2026, 3, 14, hour, minute));
    QCOMPARE(price.activeAt(now, shopTime(now)), active);
  }

  void datesAreInstantsWithAnOpenEnd() {
    const Instant start = shopInstant(wall(2026, 6, 1, 0, 0));
    const Instant end = shopInstant(wall(2026, 6, 8, 0, 0));
    const MemberPrice week{.price = 99, .startsAt = start, .endsAt = end};
    const auto activeAt = [&](Instant now) { return week.activeAt(now, shopTime(now)); };
    // One microsecond on either side pins the edges: the start counts, the end does not.
    QVERIFY(!activeAt(start - microseconds(1)));
    QVERIFY(activeAt(start));
    QVERIFY(activeAt(end - microseconds(1)));
    QVERIFY(!activeAt(end));
    // The dates and the daily window must both allow it.
    const MemberPrice evenings = week.copyWith({.hoursFrom = "18:00", .hoursTo = "21:00"});
    const Instant eveningInside = shopInstant(wall(2026, 6, 3, 19, 0));
    // 19:00 fits the evening hours, but 9 June lies past the end on 8 June, so a copyWith that
    // lost the dates would fail here.
    const Instant eveningAfter = shopInstant(wall(2026, 6, 9, 19, 0));
    QVERIFY(evenings.activeAt(eveningInside, shopTime(eveningInside)));
    QVERIFY(!evenings.activeAt(eveningAfter, shopTime(eveningAfter)));
  }
};

QTEST_GUILESS_MAIN(TestMemberPrice)
#include "tst_member_price.moc"
