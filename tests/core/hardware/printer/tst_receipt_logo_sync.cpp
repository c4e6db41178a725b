// The receipt logo sync: one pass per change of the shop's logo addresses,
// passes folded while one runs, retries after 60, 120, 240 and then 300
// seconds on the clock seam, and stop and start resetting the series; and the
// addresses' query over a real till database.
#include <QTest>

#include <chrono>
#include <coroutine>
#include <deque>

#include "core/data/powersync_receipt_logo_repository.h"
#include "core/hardware/printer/receipt_logo_sync.h"
#include "keelson/errors.h"
#include "keelson/platform/value_notifier.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// The shop's logo addresses as the test drives them.
struct ScriptedWatch final : ReceiptLogoRepository {
  // Kept from the latest subscription, so the test can play the database and call them whenever it
  // likes.
  std::function<void(const QStringList&)> onAddresses;
  std::function<void(const std::exception_ptr&)> onError;
  int subscriptions = 0;
  // True from subscribing until the handle is destroyed.
  bool live = false;

  std::unique_ptr<QObject> watchLogoAddresses(std::function<void(const QStringList&)> onList,
                                              std::function<void(const std::exception_ptr&)> onFailure) override {
    ++subscriptions;
    onAddresses = std::move(onList);
    onError = std::move(onFailure);
    live = true;
    auto handle = std::make_unique<QObject>();
    // Destroying the handle is how a subscriber ends the watch. The lambda points at this object,
    // so the watch must outlive the handle; the tests declare it before the sync for that reason.
    QObject::connect(handle.get(), &QObject::destroyed, [this] { live = false; });
    return handle;
  }
  // This watch, which the test keeps, for the sync to use.
  std::shared_ptr<ReceiptLogoRepository> repository() { return {std::shared_ptr<void>(), this}; }
  void publish(const QStringList& urls) {
    // A failed check returns from publish here, so addresses are not delivered to a subscriber
    // that has already stopped.
    QVERIFY(live);
    onAddresses(urls);
  }
};

// The cache's keep as the test drives it: each call is recorded and answers
// with the failures set, at once or when the test releases it.
struct ScriptedKeep {
  // Filled before the gate, so a pass that is being held counts as a call.
  QList<QStringList> calls;
  // Read after the gate, so a held pass answers with the failures set at the time of its release.
  QSet<QString> failing;
  bool hold = false;
  std::deque<std::coroutine_handle<>> waiting;

  struct Gate {
    ScriptedKeep* keep;
    // When nothing is held the coroutine does not suspend, so a pass runs to its end inside
    // publish and the tests can check its results on the next line.
    bool await_ready() const { return !keep->hold; }
    void await_suspend(std::coroutine_handle<> handle) { keep->waiting.push_back(handle); }
    void await_resume() {}
  };

  ReceiptLogoSync::Keep keep() {
    // The addresses are taken by value and live in the coroutine's frame while it waits. The
    // captured pointer lives in the lambda, which therefore has to outlast a held call.
    return [this](QStringList urls) -> QCoro::Task<QSet<QString>> {
      calls << urls;
      co_await Gate{this};
      QSet<QString> failed;
      for (const QString& url : urls)
        if (failing.contains(url)) failed.insert(url);
      co_return failed;
    };
  }
  void releaseOne() {
    QVERIFY(!waiting.empty());
    auto next = waiting.front();
    // Taken off the queue before resuming, because finishing one pass can start the next at once,
    // and that one queues its own handle here.
    waiting.pop_front();
    next.resume();
  }
};

const QString kA = QStringLiteral("https://cdn.example/a.png");
const QString kB = QStringLiteral("https://cdn.example/b.png");

}  // namespace

class TestReceiptLogoSync : public QObject {
  Q_OBJECT

 private slots:
  // A new clock for each test, so no retry timer carries over from the one before.
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void theShopsLogosAreReadFromTheTillDatabase() {
    // A real database answers in real time, so this test does without the fake clock.
    _clock.reset();
    TillFixture till;
    // One address stands in two templates and a site, another in a site alone, and two templates
    // have an empty and a null one. Two addresses should come out.
    for (const char* sql : {
             "INSERT INTO receipt_templates (id, organisation_id, logo_url) VALUES ('r1', 'o1', "
             "'https://cdn.example/a.png')",
             "INSERT INTO receipt_templates (id, organisation_id, logo_url) VALUES ('r2', 'o1', "
             "'https://cdn.example/a.png')",
             "INSERT INTO receipt_templates (id, organisation_id, logo_url) VALUES ('r3', 'o1', '')",
             "INSERT INTO receipt_templates (id, organisation_id, logo_url) VALUES ('r4', 'o1', NULL)",
             "INSERT INTO sites (id, name, logo_url) VALUES ('s1', 'High Street', 'https://cdn.example/a.png')",
             "INSERT INTO sites (id, name, logo_url) VALUES ('s2', 'Low Street', 'https://cdn.example/b.png')",
         }) {
      awaitTask(till.db->execute(QString::fromLatin1(sql)));
    }
    PowerSyncReceiptLogoRepository logos(till.db);
    // Tells no answer yet from an answer with an empty list.
    std::optional<QStringList> answered;
    const auto watching =
        logos.watchLogoAddresses([&answered](const QStringList& urls) { answered = urls; }, reported("logos"));
    QTRY_VERIFY(answered);
    QStringList urls = *answered;
    // Sorted because the test does not rely on the order in which the query gives them.
    urls.sort();
    QCOMPARE(urls, (QStringList{kA, kB}));
  }

  void eachChangeMakesOnePass() {
    ScriptedWatch watch;
    ScriptedKeep keep;
    ReceiptLogoSync sync(watch.repository(), keep.keep());
    sync.start();
    // A second start while running must not subscribe again.
    sync.start();
    QCOMPARE(watch.subscriptions, 1);
    watch.publish({kA, kB, kA});
    // The repeated address is passed on once, in the place where it first appeared.
    QCOMPARE(keep.calls, (QList<QStringList>{{kA, kB}}));
    // A shop without logos still makes a pass; the cache tidies nothing then.
    watch.publish({});
    QCOMPARE(keep.calls.size(), 2);
    QCOMPARE(keep.calls.last(), QStringList{});
    QVERIFY(!sync.retryPending());
  }

  void failuresRetryAfterGrowingPauses() {
    ScriptedWatch watch;
    ScriptedKeep keep;
    keep.failing = {kA};
    ReceiptLogoSync sync(watch.repository(), keep.keep());
    sync.start();
    watch.publish({kA});
    QList<qint64> pauses;
    for (int pass = 0; pass < 6; ++pass) {
      QVERIFY(sync.retryPending());
      pauses << sync.pause().count() / 1000;
      const int before = keep.calls.size();
      // One millisecond short of the pause nothing may happen; the last millisecond then brings
      // exactly one pass.
      _clock->advance(sync.pause() - 1ms);
      QCOMPARE(keep.calls.size(), before);
      _clock->advance(1ms);
      QCOMPARE(keep.calls.size(), before + 1);
    }
    // The pause doubles from 60 seconds; after 240 it would be 480 and is held at 300.
    QCOMPARE(pauses, (QList<qint64>{60, 120, 240, 300, 300, 300}));

    // A new logo makes a pass at once and the pending retry gives way.
    watch.publish({kA, kB});
    QCOMPARE(keep.calls.last(), (QStringList{kA, kB}));
    // One timer, not two: the earlier retry was replaced when this pass failed and set its own.
    QCOMPARE(_clock->pendingTimers(), std::size_t(1));

    // Every logo saved: the series starts again.
    keep.failing.clear();
    // No pause is longer than 300 seconds, so this is enough to bring on the pending retry, which
    // now succeeds.
    _clock->advance(300s);
    QVERIFY(!sync.retryPending());
    QCOMPARE(sync.pause(), 0ms);
    keep.failing = {kB};
    watch.publish({kB});
    // Back at the first step, not at the 300 seconds reached before the success.
    QCOMPARE(sync.pause(), 60s);
  }

  void stopCancelsTheRetryAndStartBeginsAfresh() {
    ScriptedWatch watch;
    ScriptedKeep keep;
    keep.failing = {kA};
    ReceiptLogoSync sync(watch.repository(), keep.keep());
    sync.start();
    watch.publish({kA});
    // The first retry runs and fails, which moves the series on to its second pause.
    _clock->advance(60s);
    QCOMPARE(sync.pause(), 120s);
    sync.stop();
    QVERIFY(!watch.live);
    QVERIFY(!sync.retryPending());
    const int calls = keep.calls.size();
    // Far beyond the longest pause, so a retry left behind by stop would have run.
    _clock->advance(1h);
    QCOMPARE(keep.calls.size(), calls);

    sync.start();
    QCOMPARE(watch.subscriptions, 2);
    watch.publish({kA});
    // The pause starts again at 60 seconds, although it stood at 120 before the stop.
    QCOMPARE(sync.pause(), 60s);
  }

  void changesDuringAPassFoldIntoOneMore() {
    ScriptedWatch watch;
    ScriptedKeep keep;
    keep.hold = true;
    ReceiptLogoSync sync(watch.repository(), keep.keep());
    sync.start();
    watch.publish({kA});
    watch.publish({kA, kB});
    watch.publish({kB});
    watch.publish({kA});
    // The three later changes wait for the first pass, which is still held.
    QCOMPARE(keep.calls.size(), 1);
    keep.releaseOne();
    // Just one further pass, with the latest addresses; the lists in between are never passed on.
    // It runs even though its list equals the one just finished.
    QCOMPARE(keep.calls, (QList<QStringList>{{kA}, {kA}}));
    keep.releaseOne();
    // The second pass leaves nothing waiting, so no third one follows.
    QCOMPARE(keep.calls.size(), 2);
  }

  void aPassStoppedMidwaySchedulesNoRetry() {
    ScriptedWatch watch;
    ScriptedKeep keep;
    keep.hold = true;
    keep.failing = {kA};
    ReceiptLogoSync sync(watch.repository(), keep.keep());
    sync.start();
    watch.publish({kA});
    sync.stop();
    // The failure arrives only after the stop, when it must no longer set a timer.
    keep.releaseOne();
    QVERIFY(!sync.retryPending());
    // Stopping keeps the last known addresses.
    QCOMPARE(sync.addresses(), QStringList{kA});
  }

  void errorsAreReportedAndTheWatchStays() {
    ScriptedWatch watch;
    bool throwing = true;
    int calls = 0;
    ReceiptLogoSync sync(watch.repository(), [&](QStringList) -> QCoro::Task<QSet<QString>> {
      ++calls;
      // The body is a coroutine because of its co_return, so the exception travels in the task and
      // reaches the sync when it awaits the result.
      if (throwing) throw std::runtime_error("disk gone");
      co_return QSet<QString>{};
    });
    sync.start();
    watch.onError(std::make_exception_ptr(std::runtime_error("query failed")));
    QVERIFY(recentErrors().constLast().contains(QStringLiteral("receipt logos")));
    watch.publish({kA});
    QCOMPARE(calls, 1);
    QVERIFY(recentErrors().constLast().contains(QStringLiteral("disk gone")));
    // A pass that throws sets no retry, unlike one that returns failed addresses; the next change
    // makes the next pass.
    QVERIFY(!sync.retryPending());
    throwing = false;
    watch.publish({kA});
    QCOMPARE(calls, 2);
    QVERIFY(watch.live);
  }

 private:
  // A pointer, so that each test gets its own clock and the database test can drop it early.
  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestReceiptLogoSync)
#include "tst_receipt_logo_sync.moc"
