#include <QTest>
#include <QTimer>

#include <memory>

#include "keelson/platform/signal_wait.h"

class Pinger : public QObject {
  Q_OBJECT
 signals:
  void pinged();
};

namespace {

// Waits once and counts how often it was resumed.
QCoro::Task<> waitOnce(Pinger* pinger, int* resumed) {
  co_await nextSignal(pinger, &Pinger::pinged);
  ++*resumed;
}

// Waits until the count reaches `until`, one ping at a time, as a screen
// waits for its state to settle.
QCoro::Task<> waitUntil(Pinger* pinger, int* seen, int until) {
  while (*seen < until) {
    co_await nextSignal(pinger, &Pinger::pinged);
    ++*seen;
  }
}

}  // namespace

class TestSignalWait : public QObject {
  Q_OBJECT

 private slots:
  // The burst that freed an awaiter and then called it: two emissions before
  // the loop turns resume the wait once, and the loop's next wait sees a ping
  // of its own.
  void aBurstResumesTheWaitOnce() {
    Pinger pinger;
    int resumed = 0;
    auto waiting = waitOnce(&pinger, &resumed);
    emit pinger.pinged();
    emit pinger.pinged();
    QCoreApplication::processEvents();
    QCOMPARE(resumed, 1);

    int seen = 0;
    auto looping = waitUntil(&pinger, &seen, 2);
    emit pinger.pinged();
    emit pinger.pinged();
    QCoreApplication::processEvents();
    QCOMPARE(seen, 1);
    emit pinger.pinged();
    QCoreApplication::processEvents();
    QCOMPARE(seen, 2);
    QVERIFY(looping.isReady());
  }

  // Resumed from the event loop, never inside the emitter.
  void theWaitResumesAfterTheEmitterReturns() {
    Pinger pinger;
    int resumed = 0;
    auto waiting = waitOnce(&pinger, &resumed);
    emit pinger.pinged();
    QCOMPARE(resumed, 0);
    QTRY_COMPARE(resumed, 1);
  }

  void noSenderEndsTheWaitAtOnce() {
    int resumed = 0;
    auto waiting = waitOnce(nullptr, &resumed);
    QCOMPARE(resumed, 1);
  }
};

QTEST_MAIN(TestSignalWait)
#include "tst_signal_wait.moc"
