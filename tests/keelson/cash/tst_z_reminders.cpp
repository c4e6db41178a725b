// When a shift is overdue for its Z and which Z reminder is due, read on the
// shop's wall clock (London here, so summer time moves the shop's day away
// from UTC's).
#include <QTest>

#include <qcoro/qcorotask.h>

#include "keelson/cash/z_reminders.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono;

Q_DECLARE_METATYPE(Instant)

namespace {
// The instant the shop's clocks show this date and time.
Instant shopAt(int y, unsigned mo, unsigned d, int h, int mi) {
  // The zone conversion happens in shopInstant, so the zone must be set first: on 10 June 2025
  // 23:30 is 22:30 UTC, while in January the two agree.
  return shopInstant(local_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi));
}

// A winter day, when London is on UTC, and the day before it.
Instant today(int h, int mi) { return shopAt(2025, 1, 15, h, mi); }
Instant yesterday(int h, int mi) { return shopAt(2025, 1, 14, h, mi); }
}  // namespace

// Feeds pairs of opening and current instants to the Z functions and compares with answers worked
// out on London time. Each _data function fills a table whose rows run one by one through the test
// of the same name; the last test instead steps a fake clock through closing time.
class TestZReminders : public QObject {
  Q_OBJECT
 private slots:
  // The tables are built before each test's init, so the zone is set once for all.
  void initTestCase() {
    resetShopTimeForTests();
    QCoro::waitFor(useTimeZone("Europe/London"));
  }
  void cleanupTestCase() { resetShopTimeForTests(); }

  void aZIsDueOnceTheShopDateMovesOn_data() {
    QTest::addColumn<Instant>("openedAt");
    QTest::addColumn<Instant>("now");
    QTest::addColumn<bool>("due");
    QTest::newRow("opened late, just after midnight") << yesterday(23, 50) << today(0, 5) << true;
    QTest::newRow("opened early, late the same day") << today(0, 5) << today(23, 59) << false;
    // In UTC these are 22:30 and 23:10 on the same 10 June, so comparing UTC dates would say not
    // due.
    QTest::newRow("summer: after shop midnight, UTC still the day before")
        << shopAt(2025, 6, 10, 23, 30) << shopAt(2025, 6, 11, 0, 10) << true;
    QTest::newRow("summer: before shop midnight, UTC already the next day")
        << shopAt(2025, 6, 10, 0, 30) << shopAt(2025, 6, 10, 0, 50) << false;
    // The dates differ here too, so a plain test for inequality would fail: the shop date must be
    // later than the opening's.
    QTest::newRow("clock earlier than the opening") << today(9, 0) << yesterday(9, 0) << false;
  }
  void aZIsDueOnceTheShopDateMovesOn() {
    QFETCH(Instant, openedAt);
    QFETCH(Instant, now);
    QFETCH(bool, due);
    QCOMPARE(zDue(now, openedAt), due);
  }

  void theClosingMinuteIsTheLatestClose_data() {
    QTest::addColumn<std::optional<QList<OpeningSlot>>>("hours");
    QTest::addColumn<std::optional<int>>("closing");
    QTest::newRow("no hours") << std::optional<QList<OpeningSlot>>() << std::optional<int>();
    QTest::newRow("closed all day") << std::optional(QList<OpeningSlot>{}) << std::optional<int>();
    QTest::newRow("split day") << std::optional(QList<OpeningSlot>{{480, 720}, {780, 1050}}) << std::optional(1050);
    // Slots are minutes after midnight, and the largest end wins wherever it stands: 1050 is
    // 17:30, though the last slot listed here ends at 720, 12:00.
    QTest::newRow("listed out of order") << std::optional(QList<OpeningSlot>{{780, 1050}, {480, 720}})
                                         << std::optional(1050);
  }
  void theClosingMinuteIsTheLatestClose() {
    QFETCH(std::optional<QList<OpeningSlot>>, hours);
    QFETCH(std::optional<int>, closing);
    QCOMPARE(zCloseMinute(hours), closing);
  }

  void remindersFallBeforeClosing_data() {
    QTest::addColumn<std::optional<int>>("closing");
    QTest::addColumn<bool>("zEveryDay");
    QTest::addColumn<Instant>("openedAt");
    QTest::addColumn<Instant>("now");
    QTest::addColumn<std::optional<int>>("slot");
    const std::optional<int> ten(22 * 60);
    const std::optional<int> none;
    const Instant morning = today(8, 0);
    // Takes opened before now, while zReminderSlot takes now first; both are Instants, so the
    // compiler won't notice a swap.
    auto row = [&](const char* name, std::optional<int> closing, bool everyDay, Instant opened, Instant now,
                   std::optional<int> slot) { QTest::newRow(name) << closing << everyDay << opened << now << slot; };
    // With closing at 22:00, slot 0 starts at 30 minutes left, 1 at 20, 2 at 10 and 3 at 5, and
    // each lasts until the next; at closing itself there is none.
    row("21:29, before the first", ten, false, morning, today(21, 29), std::nullopt);
    row("21:30, 30 left", ten, false, morning, today(21, 30), 0);
    row("21:39, 21 left", ten, false, morning, today(21, 39), 0);
    row("21:40, 20 left", ten, false, morning, today(21, 40), 1);
    row("21:41, 19 left", ten, false, morning, today(21, 41), 1);
    row("21:50, 10 left", ten, false, morning, today(21, 50), 2);
    row("21:55, 5 left", ten, false, morning, today(21, 55), 3);
    row("21:59, 1 left", ten, false, morning, today(21, 59), 3);
    row("22:00, closed", ten, false, morning, today(22, 0), std::nullopt);
    // Without hours the reminders run up to midnight: slot 0 from 23:30, and slot 1 by 23:46.
    row("no hours, 23:29", none, false, morning, today(23, 29), std::nullopt);
    row("no hours, 23:30", none, false, morning, today(23, 30), 0);
    row("no hours, 23:44", none, false, morning, today(23, 44), 0);
    row("no hours, 23:46", none, false, morning, today(23, 46), 1);
    row("no hours, 23:59", none, false, morning, today(23, 59), 1);
    row("no hours, 21:45", none, false, morning, today(21, 45), std::nullopt);
    // When a Z is wanted every day, a shift left over from yesterday gets no closing reminder,
    // though 21:45 gives slot 1 for the same shift two rows below.
    row("Z every day, yesterday's shift", ten, true, yesterday(8, 0), today(21, 45), std::nullopt);
    row("Z every day, yesterday's shift, no hours", none, true, yesterday(8, 0), today(23, 45), std::nullopt);
    row("yesterday's shift, no Z every day", ten, false, yesterday(8, 0), today(21, 45), 1);
    row("Z every day, today's shift", ten, true, morning, today(21, 45), 1);
    row("summer, 21:30 shop time", ten, false, shopAt(2025, 6, 10, 8, 0), shopAt(2025, 6, 10, 21, 30), 0);
  }
  void remindersFallBeforeClosing() {
    QFETCH(std::optional<int>, closing);
    QFETCH(bool, zEveryDay);
    QFETCH(Instant, openedAt);
    QFETCH(Instant, now);
    QFETCH(std::optional<int>, slot);
    QCOMPARE(zReminderSlot(closing, zEveryDay, now, openedAt), slot);
    // Slot 0 is a real reminder, so due must follow has_value and not the number, which would read
    // as false.
    QCOMPARE(zReminderDue(closing, zEveryDay, now, openedAt), slot.has_value());
  }

  void remindersComeAsTheTillClockRuns() {
    FakeClock clock(today(21, 25));
    const Instant opened = today(8, 0);
    QList<std::optional<int>> seen;
    // Forty one-minute steps cover 21:25 to 22:04, past the close, so the list ends with none
    // again.
    for (int minute = 0; minute < 40; ++minute) {
      const auto slot = zReminderSlot(22 * 60, false, tillNow(), opened);
      // Only changes are kept, and isEmpty must come first because back needs an element.
      if (seen.isEmpty() || seen.back() != slot) seen << slot;
      clock.advance(minutes(1));
    }
    QCOMPARE(seen, (QList<std::optional<int>>{std::nullopt, 0, 1, 2, 3, std::nullopt}));
  }
};

QTEST_GUILESS_MAIN(TestZReminders)
#include "tst_z_reminders.moc"
