// The clock seam: timers and sleeps run when fake time reaches them, in
// order, and never before.
#include <QTest>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {
// A QCoro task runs at once up to its first suspension, so the call itself sets the sleep. The
// list is held by reference and must outlive the task; the name is taken by value so the coroutine
// keeps its own copy across the wait.
QCoro::Task<> sleeper(QStringList& log, QString name, Millis delay) {
  co_await sleepFor(delay);
  log << name;
}
}  // namespace

class TestClock : public QObject {
  Q_OBJECT
 private slots:
  void timersRunInDueOrderAsTimeMoves() {
    FakeClock fake;
    QStringList log;
    SeamTimer repeating;
    repeating.setInterval(60s);
    connect(&repeating, &SeamTimer::timeout, this, [&] { log << "beat"; });
    repeating.start();
    SeamTimer once;
    once.setSingleShot(true);
    once.setInterval(90s);
    connect(&once, &SeamTimer::timeout, this, [&] { log << "once"; });
    once.start();

    fake.advance(59s);
    QVERIFY(log.isEmpty());
    fake.advance(1s);
    QCOMPARE(log, QStringList{"beat"});
    // One step from 60s to 130s passes two due times, 90s for the single shot and 120s for the
    // second beat, and they run in that order.
    fake.advance(70s);
    QCOMPARE(log, (QStringList{"beat", "once", "beat"}));
    QVERIFY(!once.isActive());
    QVERIFY(repeating.isActive());
    repeating.stop();
    // Left running, the repeating timer would have added ten more beats here.
    fake.advance(10min);
    QCOMPARE(log.size(), 3);
  }

  void pcClockMovesWithTimeAndCanBePutBack() {
    FakeClock fake;
    const Instant start = fake.pcNow();
    fake.advance(1500ms);
    QCOMPARE(fake.pcNow() - start, Micros(1500000));
    // Only the PC clock is put back; the steady clock below still reads the 1500ms it was
    // advanced.
    fake.shiftPcClock(-1h);
    QCOMPARE(fake.pcNow() - start, Micros(1500000) - Micros(3600000000LL));
    QCOMPARE(fake.steadyNow().time_since_epoch(), std::chrono::steady_clock::duration(1500ms));
  }

  void sleepsResumeAtTheirTime() {
    FakeClock fake;
    QStringList log;
    // The longer sleep is started first, so the order in the log can come only from the due times.
    auto slow = sleeper(log, "slow", 20s);
    auto quick = sleeper(log, "quick", 8s);
    fake.advance(7999ms);
    QVERIFY(log.isEmpty());
    fake.advance(1ms);
    QCOMPARE(log, QStringList{"quick"});
    fake.advance(12s);
    QCOMPARE(log, (QStringList{"quick", "slow"}));
    QCOMPARE(fake.pendingTimers(), 0u);
  }

  void timerOutlivingItsClockIsHarmless() {
    SeamTimer timer;
    {
      // The inner scope ends the clock while the timer is still active on it.
      FakeClock fake;
      timer.start(60s);
      QVERIFY(timer.isActive());
    }
    timer.stop();  // the clock it was set on is gone: nothing to cancel, nothing touched
    QVERIFY(!timer.isActive());
  }

  void systemClockTimerFires() {
    QStringList log;
    SeamTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &SeamTimer::timeout, this, [&] { log << "fired"; });
    timer.start(1ms);
    // No fake clock is in place here, so real time must pass; the macro runs the event loop until
    // the log matches or its timeout ends.
    QTRY_COMPARE(log, QStringList{"fired"});
  }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
