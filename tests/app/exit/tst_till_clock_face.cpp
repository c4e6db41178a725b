// The top bar's clock: shop time, 12- and 24-hour figures, the date moving
// only on the 15-second refresh, and the shift line following the shift.
#include <QSignalSpy>
#include <QTest>

#include "app/exit/till_clock_face.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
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

  void theClockAsDrawn_data() {
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("shiftOpen");
    QTest::newRow("time only") << false << true;
    QTest::newRow("with date and shift") << true << true;
    QTest::newRow("with date, no shift") << true << false;
  }
  void theClockAsDrawn() {
    QFETCH(bool, details);
    QFETCH(bool, shiftOpen);
    FakeClock clock(utc(2025, 7, 1, 14, 5));
    awaitTask(useTimeZone("Europe/London"));
    QmlHarness harness;
    const QByteArray qml =
        "import QtQuick\nimport Vantrel.App\nItem { width: 300; height: 80\n"
        "  property alias shiftOpenedAt: clock.shiftOpenedAt\n"
        "  TillClock { id: clock; anchors.fill: parent; details: " +
        QByteArray(details ? "true" : "false") + " } }";
    QVERIFY2(harness.load(qml, {}, QSize(300, 80)), qPrintable(harness.errors()));
    if (shiftOpen) harness.root()->setProperty("shiftOpenedAt", QDateTime(QDate(2025, 7, 1), QTime(8, 30), Qt::UTC));
    harness.settle();
    QCOMPARE(harness.find("top-bar-clock")->property("text").toString(), QString("3:05 pm"));
    QCOMPARE(harness.find("clock-date")->isVisible(), details);
    QCOMPARE(harness.find("clock-shift")->isVisible(), details && shiftOpen);
    if (details && shiftOpen) {
      QCOMPARE(harness.find("clock-shift")->property("text").toString(), QString("Shift started 9:30 am"));
      harness.saveScreen("till-clock");
    }
  }
};

QTEST_MAIN(TestTillClockFace)
#include "tst_till_clock_face.moc"
