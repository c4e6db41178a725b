// The top bar's clock: shop time, 12- and 24-hour figures, the date moving
// only on the 15-second refresh, and the shift line following the shift.
#include <QSignalSpy>
#include <QTest>

#include "app/exit/till_clock_face.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {
Instant utc(int y, unsigned m, unsigned d, int h, int min, int s = 0) {
  return Instant(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(min) + seconds(s);
}
}  // namespace

class TestTillClockFace : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { resetShopTimeForTests(); }

  void timeInTheShopsZone_data() {
    QTest::addColumn<bool>("use24Hour");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("shift");
    QTest::newRow("12-hour") << false << "3:05 pm"
                             << "Shift started 9:30 am";
    QTest::newRow("24-hour") << true << "15:05"
                             << "Shift started 09:30";
  }
  void timeInTheShopsZone() {
    QFETCH(bool, use24Hour);
    QFETCH(QString, time);
    QFETCH(QString, shift);
    // Summer time in London: the shop's clocks are an hour ahead of UTC.
    FakeClock clock(utc(2025, 7, 1, 14, 5));
    awaitTask(useTimeZone("Europe/London"));
    TillClockFace face;
    face.setUse24Hour(use24Hour);
    QCOMPARE(face.timeText(), time);
    QCOMPARE(face.dateText(), QString("Tue 1 Jul 2025"));
    QCOMPARE(face.shiftText(), QString());
    face.setShiftOpenedAt(utc(2025, 7, 1, 8, 30));
    QCOMPARE(face.shiftText(), shift);
  }

  void theDateMovesAtTheNextRefreshAfterShopMidnight() {
    // 23:59:50 in Auckland while UTC (and this PC) is still at 10:59:50.
    FakeClock clock(utc(2025, 3, 9, 10, 59, 50));
    awaitTask(useTimeZone("Pacific/Auckland"));
    TillClockFace face;
    QSignalSpy changed(&face, &TillClockFace::textsChanged);
    QCOMPARE(face.dateText(), QString("Sun 9 Mar 2025"));
    clock.advance(14s);
    QCOMPARE(face.dateText(), QString("Sun 9 Mar 2025"));
    QCOMPARE(changed.size(), 0);
    clock.advance(1s);
    QCOMPARE(face.dateText(), QString("Mon 10 Mar 2025"));
    QCOMPARE(face.timeText(), QString("12:00 am"));
    QCOMPARE(changed.size(), 1);
  }

  void theShiftLineGoesAtOnceWhenTheShiftCloses() {
    FakeClock clock;
    TillClockFace face;
    face.setShiftOpenedAt(clock.pcNow() - 1h);
    QSignalSpy changed(&face, &TillClockFace::shiftChanged);
    face.setShiftOpenedAtTime(QDateTime());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(face.shiftText(), QString());
  }
};

QTEST_GUILESS_MAIN(TestTillClockFace)
#include "tst_till_clock_face.moc"
