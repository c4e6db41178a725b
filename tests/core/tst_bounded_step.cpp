// Bounded steps on fake time: the result within the limit, the fallback after
// it, the step's own failure passed on, and the gave-up and slow reports.
#include <QTest>

#include <stdexcept>

#include "core/bounded_step.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> step(Millis takes, bool fails) {
  co_await sleepFor(takes);
  if (fails) throw std::runtime_error("query failed");
  co_return 7;
}

}  // namespace

class TestBoundedStep : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      _reports << where + " | " + errorText(error);
    });
  }
  void cleanup() {
    errorListeners().clear();
    _reports.clear();
  }

  void givesResultOrFallbackAndReports_data() {
    QTest::addColumn<int>("takesMs");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("readyAfterMs");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("quick") << 1000 << 5000 << 7 << 1000 << QStringList{};
    QTest::newRow("just under 3 s") << 2900 << 5000 << 7 << 2900 << QStringList{};
    QTest::newRow("3 s is slow") << 3000 << 5000 << 7 << 3000 << QStringList{"cash counting took 3.0 seconds | slow"};
    QTest::newRow("slow, rounded to a tenth")
        << 4260 << 5000 << 7 << 4260 << QStringList{"cash counting took 4.3 seconds | slow"};
    QTest::newRow("over the limit gives the fallback, not slow")
        << 6000 << 5000 << -1 << 5000
        << QStringList{"cash counting gave up after 5 seconds | step timed out after 5000 ms"};
    QTest::newRow("limit in whole seconds, truncated")
        << 9000 << 5500 << -1 << 5500
        << QStringList{"cash counting gave up after 5 seconds | step timed out after 5500 ms"};
  }
  void givesResultOrFallbackAndReports() {
    QFETCH(int, takesMs);
    QFETCH(int, limitMs);
    QFETCH(int, expected);
    QFETCH(int, readyAfterMs);
    QFETCH(QStringList, reports);
    FakeClock clock;
    auto bounded = boundedStep<int>("cash counting", step(Millis(takesMs), false), -1, Millis(limitMs));
    clock.advance(Millis(readyAfterMs - 1));
    QVERIFY(!bounded.isReady());
    clock.advance(1ms);
    QVERIFY(bounded.isReady());
    QCOMPARE(awaitTask(bounded), expected);
    // A step that outlived its limit finishes later without a word.
    clock.advance(10s);
    QCOMPARE(_reports, reports);
  }

  void failureWithinTheLimitReachesTheCaller() {
    FakeClock clock;
    auto bounded = boundedStep<int>("till settings for the X", step(4s, true), -1, 5s);
    clock.advance(4s);
    QVERIFY(bounded.isReady());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(bounded));
    QCOMPARE(_reports, QStringList{"till settings for the X took 4.0 seconds | slow"});
  }

  void failureAfterTheLimitIsIgnored() {
    FakeClock clock;
    auto bounded = boundedStep<int>("till settings for the X", step(8s, true), -1, 3s);
    clock.advance(3s);
    QCOMPARE(awaitTask(bounded), -1);
    clock.advance(10s);
    QCOMPARE(_reports, QStringList{"till settings for the X gave up after 3 seconds | step timed out after 3000 ms"});
  }

 private:
  QStringList _reports;
};

QTEST_GUILESS_MAIN(TestBoundedStep)
#include "tst_bounded_step.moc"
