// The online price-check switch: the kept word read at start, the heartbeat's
// answer taken only when it is a bool that changes the flag, kept once per
// change and across restarts; failed reads and writes reported; a slow read
// never undoing a heartbeat; and the demo till's switch that is on.
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "core/db/heartbeat/heartbeat_answer.h"
#include "features/sale/data/online_price_check.h"
#include "keelson/errors.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

namespace {

// A store that counts writes of documents and can be made to fail.
class CountingStore final : public LocalStore {
 public:
  // The throw happens inside the coroutine, so the caller meets it when it awaits the task, as it
  // would a real storage error.
  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    if (failReads) throw std::runtime_error("store unreadable");
    std::optional<LocalDocument> document = co_await inner.readJson(name);
    co_return document;
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    if (failWrites) throw std::runtime_error("disk full");
    // Counted after the failure check, so a refused write does not add to the number.
    ++writes;
    co_await inner.writeJson(name, document);
  }
  QCoro::Task<> deleteJson(QString name) override { co_await inner.deleteJson(name); }
  QCoro::Task<std::optional<QString>> readSecret(QString name) override {
    std::optional<QString> secret = co_await inner.readSecret(name);
    co_return secret;
  }
  QCoro::Task<> writeSecret(QString name, QString secret) override { co_await inner.writeSecret(name, secret); }
  QCoro::Task<> deleteSecret(QString name) override { co_await inner.deleteSecret(name); }

  MemoryLocalStore inner;
  int writes = 0;
  bool failReads = false;
  bool failWrites = false;
};

// A store whose reads take a second on the clock seam.
class SlowStore final : public LocalStore {
 public:
  explicit SlowStore(MemoryLocalStore& inner) : _inner(inner) {}
  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    co_await sleepFor(std::chrono::seconds(1));
    std::optional<LocalDocument> document = co_await _inner.readJson(name);
    co_return document;
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override { co_await _inner.writeJson(name, document); }
  QCoro::Task<> deleteJson(QString) override { co_return; }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }

 private:
  MemoryLocalStore& _inner;
};

// Works on a copy because QString::replace changes the string in place.
Json json(const QString& text) { return Json::parse(QString(text).replace(u'\'', u'"').toStdString()); }

}  // namespace

class TestOnlinePriceCheck : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before each test and each data row. The listener captures this object and
  // the list is shared by the whole process, so cleanup has to empty it again.
  void init() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reports << where; });
  }
  void cleanup() {
    errorListeners().clear();
    _reports.clear();
  }

  // The kept document counts as on just when "available" is a real true. The text 'true' and a
  // missing key both read as off.
  void loadReadsTheKeptWord_data() {
    QTest::addColumn<QString>("document");  // empty for none
    QTest::addColumn<bool>("on");
    QTest::newRow("no document") << "" << false;
    QTest::newRow("available") << "{'available': true}" << true;
    QTest::newRow("not available") << "{'available': false}" << false;
    QTest::newRow("available as text") << "{'available': 'true'}" << false;
    QTest::newRow("no key") << "{'other': true}" << false;
  }
  void loadReadsTheKeptWord() {
    QFETCH(QString, document);
    QFETCH(bool, on);
    MemoryLocalStore store;
    if (!document.isEmpty()) {
      awaitTask(store.writeJson(QStringLiteral("online_price_check"), json(document)));
    }
    // Starts with the opposite of the expected value, so load must really set the flag in every
    // row. With no document, for example, it starts on and has to be turned off.
    OnlinePriceCheck check(&store, !on);
    awaitTask(check.load());
    QCOMPARE(check.onlinePriceCheck(), on);
  }

  // Having no store is treated like having no document: the flag goes off. A store that fails to
  // read is different and leaves the flag as it was.
  void loadWithoutAStoreTurnsItOff() {
    OnlinePriceCheck check(nullptr, true);
    awaitTask(check.load());
    QVERIFY(!check.onlinePriceCheck());
  }

  // The switch starts off, so the first row alone is a change. A 1 or the text 'true' is not taken
  // for a bool, and an array in place of the object is ignored without an error.
  void onlyABoolThatChangesTheFlagCounts_data() {
    QTest::addColumn<QString>("answer");  // empty for none
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("writes");
    QTest::newRow("switched on") << "{'onlinePriceCheck': true}" << true << 1;
    QTest::newRow("already off") << "{'onlinePriceCheck': false}" << false << 0;
    QTest::newRow("missing") << "{'counters': {}}" << false << 0;
    QTest::newRow("text") << "{'onlinePriceCheck': 'true'}" << false << 0;
    QTest::newRow("number") << "{'onlinePriceCheck': 1}" << false << 0;
    QTest::newRow("not an object") << "[true]" << false << 0;
    QTest::newRow("no answer") << "" << false << 0;
  }
  void onlyABoolThatChangesTheFlagCounts() {
    QFETCH(QString, answer);
    QFETCH(bool, on);
    QFETCH(int, writes);
    CountingStore store;
    OnlinePriceCheck check(&store, false);
    QSignalSpy changed(&check, &OnlinePriceCheck::onlinePriceCheckChanged);
    const std::optional<Json> parsed = answer.isEmpty() ? std::nullopt : std::optional(json(answer));
    awaitTask(check.update(parsed));
    QCOMPARE(check.onlinePriceCheck(), on);
    QCOMPARE(store.writes, writes);
    // One signal for each write: a change is both stored and announced, and an answer that changes
    // nothing does neither.
    QCOMPARE(changed.count(), writes);
  }

  void sameWordTwiceIsKeptOnceAndHoldsAcrossRestarts() {
    CountingStore store;
    {
      // The inner block ends the first switch while the store lives on, which stands for a restart
      // of the till.
      OnlinePriceCheck check(&store, false);
      awaitTask(check.load());
      // Called through the reader interface, so the test covers the way heartbeat answers come in
      // as well as update itself.
      HeartbeatAnswerReader& reader = check;
      awaitTask(reader.onHeartbeat(Json{{"onlinePriceCheck", true}}));
      awaitTask(reader.onHeartbeat(Json{{"onlinePriceCheck", true}}));
      // The second answer finds the flag already on, so it causes no second write.
      QCOMPARE(store.writes, 1);
    }
    OnlinePriceCheck restarted(&store, false);
    awaitTask(restarted.load());
    QVERIFY(restarted.onlinePriceCheck());
    awaitTask(restarted.update(Json{{"onlinePriceCheck", false}}));
    // Starts on, so the off seen below can come from nowhere but the stored document. The
    // restarted switch above does the reverse, starting off and reading on.
    OnlinePriceCheck again(&store, true);
    awaitTask(again.load());
    QVERIFY(!again.onlinePriceCheck());
  }

  void failedReadIsReportedAndChangesNothing() {
    CountingStore store;
    store.failReads = true;
    OnlinePriceCheck check(&store, true);
    awaitTask(check.load());
    // A failed read says nothing about the kept word, so the flag stays on, and the error goes to
    // the listeners instead of the caller of load.
    QVERIFY(check.onlinePriceCheck());
    QCOMPARE(_reports, QStringList{"online price check load"});
  }

  void failedWriteIsReportedAndTheFlagHoldsForThisRun() {
    CountingStore store;
    store.failWrites = true;
    OnlinePriceCheck check(&store, false);
    awaitTask(check.update(Json{{"onlinePriceCheck", true}}));
    // The flag changes although the write threw. It holds in memory, and nothing was stored that a
    // later start could read.
    QVERIFY(check.onlinePriceCheck());
    QCOMPARE(_reports, QStringList{"online price check save"});
  }

  void slowReadDoesNotUndoAHeartbeat() {
    FakeClock clock;
    MemoryLocalStore store;
    awaitTask(store.writeJson(QStringLiteral("online_price_check"), Json{{"available", false}}));
    SlowStore slow(store);
    OnlinePriceCheck check(&slow, false);
    QCoro::Task<> loading = check.load();
    awaitTask(check.update(Json{{"onlinePriceCheck", true}}));
    clock.advance(std::chrono::seconds(1));
    awaitTask(loading);
    QVERIFY(check.onlinePriceCheck());
  }

  void demoSwitchIsOnAndKeepsNothing() {
    ProviderContainer container;
    // Read without any override, so this is the provider's own default. It starts on, and a
    // heartbeat answer can still turn it off.
    const std::shared_ptr<OnlinePriceCheck> check = container.read(onlinePriceCheckProvider);
    QVERIFY(check->onlinePriceCheck());
    awaitTask(check->update(Json{{"onlinePriceCheck", false}}));
    QVERIFY(!check->onlinePriceCheck());
  }

 private:
  // Filled by the listener from init and emptied in cleanup, so a comparison sees the reports of
  // the current test alone.
  QStringList _reports;
};

QTEST_GUILESS_MAIN(TestOnlinePriceCheck)
#include "tst_online_price_check.moc"
