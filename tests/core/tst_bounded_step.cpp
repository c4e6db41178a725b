// Bounded steps on fake time: the result within the limit, the fallback after
// it, the step's own failure passed on, and the gave-up and slow reports.
#include <QTest>

#include <stdexcept>

#include "core/bounded_step.h"
#include "keelson/errors.h"
#include "support/destroyable_coroutine.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Fails or gives 7 only after its wait, so both outcomes arrive exactly when the fake clock
// reaches the given time. The 7 cannot be confused with the fallback -1.
QCoro::Task<int> step(Millis takes, bool fails) {
  co_await sleepFor(takes);
  if (fails) throw std::runtime_error("query failed");
  co_return 7;
}

QCoro::Task<> chore(Millis takes, bool fails) {
  co_await sleepFor(takes);
  if (fails) throw std::runtime_error("write failed");
}

// Waits on the race as boundedStep does, noting whether it was ever resumed.
DestroyableCoroutine waitFirstOf(std::shared_ptr<bounded_step_detail::Race<int>> race, Millis limit, bool& resumed) {
  // Lives in this coroutine's frame, so destroying the coroutine mid-wait also destroys it. The
  // flag is a reference and must outlive the coroutine.
  bounded_step_detail::FirstOf<int> firstOf(std::move(race), limit);
  co_await firstOf;
  resumed = true;
}

}  // namespace

// Time moves only when a test calls advance() on its FakeClock, so limits of seconds are tested to
// the millisecond without waiting.
class TestBoundedStep : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Joins the place and the error text with a bar, so one string shows both halves of a report.
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      _reports << where + " | " + errorText(error);
    });
  }
  // The listener list is shared by the whole program and the listener uses this object, so it is
  // removed after each test along with the collected reports.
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
    // The slow threshold includes 3 seconds itself; the row above, at 2.9 seconds, stays quiet.
    QTest::newRow("3 s is slow") << 3000 << 5000 << 7 << 3000 << QStringList{"cash counting took 3.0 seconds | slow"};
    QTest::newRow("slow, rounded to a tenth")
        << 4260 << 5000 << 7 << 4260 << QStringList{"cash counting took 4.3 seconds | slow"};
    QTest::newRow("over the limit gives the fallback, not slow")
        << 6000 << 5000 << -1 << 5000
        << QStringList{"cash counting gave up after 5 seconds | step timed out after 5000 ms"};
    // The heading drops the half second, so 5500 ms becomes 5 seconds, while the error text keeps
    // the exact limit.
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
    // Stops one millisecond early to prove that the result is not there yet; the next millisecond
    // must bring it. This pins both the step's time and the limit exactly.
    clock.advance(Millis(readyAfterMs - 1));
    QVERIFY(!bounded.isReady());
    clock.advance(1ms);
    QVERIFY(bounded.isReady());
    QCOMPARE(awaitTask(bounded), expected);
    // A step that outlived its limit finishes later without a word.
    clock.advance(10s);
    QCOMPARE(_reports, reports);
  }

  // The error reaches the caller unchanged instead of becoming the fallback. The step took 4
  // seconds, so it is reported as slow as well, even though it failed.
  void failureWithinTheLimitReachesTheCaller() {
    FakeClock clock;
    auto bounded = boundedStep<int>("till settings for the X", step(4s, true), -1, 5s);
    clock.advance(4s);
    QVERIFY(bounded.isReady());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(bounded));
    QCOMPARE(_reports, QStringList{"till settings for the X took 4.0 seconds | slow"});
  }

  // The step throws at 8 seconds, 5 seconds after the limit gave the fallback. The later advance
  // runs past that point, and the single report shows that the late error was swallowed.
  void failureAfterTheLimitIsIgnored() {
    FakeClock clock;
    auto bounded = boundedStep<int>("till settings for the X", step(8s, true), -1, 3s);
    clock.advance(3s);
    QCOMPARE(awaitTask(bounded), -1);
    clock.advance(10s);
    QCOMPARE(_reports, QStringList{"till settings for the X gave up after 3 seconds | step timed out after 3000 ms"});
  }

  // withinLimit() has no fallback to give, so running out of time reaches the caller as an
  // exception, just like the step's own failure.
  void stepWithoutAValueWithinTheLimit_data() {
    QTest::addColumn<int>("takesMs");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("done in time") << 2000 << false << "done";
    QTest::newRow("failed in time") << 2000 << true << "write failed";
    QTest::newRow("too slow") << 6000 << false << "step timed out after 5000 ms";
    QTest::newRow("too slow, failing later") << 6000 << true << "step timed out after 5000 ms";
  }
  void stepWithoutAValueWithinTheLimit() {
    QFETCH(int, takesMs);
    QFETCH(bool, fails);
    QFETCH(QString, outcome);
    FakeClock clock;
    auto limited = withinLimit(chore(Millis(takesMs), fails), 5s);
    // Advances to whichever comes first: 2000 ms for a step done in time, or the 5000 ms limit for
    // one that takes 6000.
    clock.advance(Millis(std::min(takesMs, 5000)));
    QVERIFY(limited.isReady());
    QString got = QStringLiteral("done");
    try {
      awaitTask(limited);
    } catch (const std::exception& error) {
      got = QString::fromUtf8(error.what());
    }
    QCOMPARE(got, outcome);
    clock.advance(10s);
    // By now the step has ended as well. A timer still pending would mean that the limit's timer
    // was left running after the step won.
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
  }

  // A waiter whose coroutine is destroyed mid-wait must leave nothing behind
  // that could resume its freed frame: not the limit's timer, not the step.
  void destroyedWaiterIsNeverResumed_data() {
    QTest::addColumn<int>("takesMs");
    QTest::newRow("step finishes after the waiter went") << 2000;
    QTest::newRow("limit passes after the waiter went") << 9000;
  }
  void destroyedWaiterIsNeverResumed() {
    QFETCH(int, takesMs);
    FakeClock clock;
    // The race is shared, so it outlives the waiter and the step still has a place to put its
    // result.
    auto race = std::make_shared<bounded_step_detail::Race<int>>();
    { auto detached = bounded_step_detail::runStep<int>(step(Millis(takesMs), false), race); }
    bool resumed = false;
    auto waiter = waitFirstOf(race, 5s, resumed);
    QCOMPARE(clock.pendingTimers(), std::size_t(2));  // the step's and the limit's
    waiter.destroy();
    // Destroying the waiter cancelled the limit's timer; the one left is the step's own.
    QCOMPARE(clock.pendingTimers(), std::size_t(1));
    clock.advance(10s);
    QVERIFY(!resumed);
    QVERIFY(race->done);
    // The step ran to its end undisturbed and stored its 7, though nobody was waiting for it.
    QCOMPARE(race->result, std::optional<int>(7));
  }

 private:
  QStringList _reports;
};

QTEST_GUILESS_MAIN(TestBoundedStep)
#include "tst_bounded_step.moc"
