// PIN lockout: three wrong PINs lock a person for 30 s, then 60 s, then 300 s;
// 15 minutes without a wrong PIN or the right PIN start the count afresh;
// each person is counted alone; locks and counts outlive a restart through the
// device document; quiet checks are rationed and never counted.
#include <QFile>
#include <QTest>

#include <memory>

#include "features/auth/data/pin_lockout.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PinResult)

namespace {

const QString sam = QStringLiteral("user-sam");
const QString bea = QStringLiteral("user-bea");

// Both helpers return the PinResult variant, not the bare alternative, so either one can be
// compared with what failed() returns. The shared return type also lets a conditional expression
// choose between them.
PinResult rejected(int triesLeft) { return PinRejected{triesLeft}; }
PinResult lockedFor(Instant now, std::chrono::seconds span) { return PinLocked{now + span}; }

}  // namespace

// QtTest runs init() before and cleanup() after each test and each data row, so no count, lock or
// clock position passes from one case to the next. Tests that build PinLockout without a store
// work in memory. The others hand it the store, await ready(), and then look at the document or at
// what was loaded from it. Time moves when a test advances the fake clock, which is why lock ends
// can be compared exactly.
class TestPinLockout : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    _clock = std::make_unique<FakeClock>();
    _folder = std::make_unique<TempAppFolder>();
    _store = openStore();
    _reported.clear();
    // The listener captures this and writes to _reported, so cleanup() has to clear the listeners
    // before the next case starts.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reported << where; });
  }

  void cleanup() {
    // The store must outlive the saves a lockout started: a read waits for them.
    try {
      // Nothing is done with the text read or with an exception from the read, because it is the
      // wait that matters. Destroying the store before the queued saves have run would pull it
      // from under them.
      awaitTask(_store->readJson(QStringLiteral("pin_lockout")));
    } catch (...) {
    }
    errorListeners().clear();
    // Taken down in the reverse of the order in init(): the store goes while its folder still
    // exists, and the clock goes last.
    _store.reset();
    _folder.reset();
    _clock.reset();
    resetShopTimeForTests();
  }

  // The wrong PINs fall at 0, 30, 90 and 390 s. Each gap is well below 15 minutes, so the count
  // keeps rising from 3 to 6 and the locks run 30, 60, 300 and again 300 s: the last step is the
  // ceiling.
  void threeWrongPinsLockAndEachFurtherOneLocksLonger() {
    PinLockout lockout;
    QCOMPARE(lockout.failed(sam), rejected(2));
    QCOMPARE(lockout.failed(sam), rejected(1));
    QCOMPARE(lockout.failed(sam), lockedFor(tillNow(), 30s));
    QCOMPARE(lockout.check(sam), std::optional(PinLocked{tillNow() + 30s}));

    _clock->advance(29s);
    QVERIFY(lockout.check(sam).has_value());
    // The end of a lock is exclusive. At 29 s the person is still locked, and at exactly 30 s
    // check() has nothing to return.
    _clock->advance(1s);
    QCOMPARE(lockout.check(sam), std::nullopt);

    // A lock that has run out gives no new set of three tries; the fourth wrong PIN locks at once.
    QCOMPARE(lockout.failed(sam), lockedFor(tillNow(), 60s));
    _clock->advance(60s);
    QCOMPARE(lockout.failed(sam), lockedFor(tillNow(), 300s));
    _clock->advance(300s);
    QCOMPARE(lockout.failed(sam), lockedFor(tillNow(), 300s));
  }

  void aWrongPinAfterFifteenQuietMinutesCountsAsTheFirst_data() {
    QTest::addColumn<qint64>("secondsLater");
    QTest::addColumn<bool>("countedAfresh");
    // At 899 s the two earlier failures still stand, so the next one is the third and locks for 30
    // s. At 900 s they are forgotten and two tries are left, so the limit itself belongs to the
    // fresh side.
    QTest::newRow("just under 15 minutes") << qint64(899) << false;
    QTest::newRow("exactly 15 minutes") << qint64(900) << true;
    QTest::newRow("an hour") << qint64(3600) << true;
  }

  void aWrongPinAfterFifteenQuietMinutesCountsAsTheFirst() {
    QFETCH(qint64, secondsLater);
    QFETCH(bool, countedAfresh);
    PinLockout lockout;
    lockout.failed(sam);
    lockout.failed(sam);
    _clock->advance(std::chrono::seconds(secondsLater));
    QCOMPARE(lockout.failed(sam), countedAfresh ? rejected(2) : lockedFor(tillNow(), 30s));
  }

  void theRightPinForgetsTheCount() {
    PinLockout lockout;
    lockout.failed(sam);
    lockout.failed(sam);
    lockout.succeeded(sam);
    QCOMPARE(lockout.failed(sam), rejected(2));

    // The second half covers a right PIN arriving during a lock: succeeded() lifts the running
    // lock as well as the count.
    for (int i = 0; i < 3; ++i) lockout.failed(bea);
    QVERIFY(lockout.check(bea).has_value());
    lockout.succeeded(bea);
    QCOMPARE(lockout.check(bea), std::nullopt);
  }

  void eachPersonIsCountedAlone() {
    PinLockout lockout;
    lockout.failed(sam);
    lockout.failed(sam);
    lockout.failed(sam);
    QVERIFY(lockout.check(sam).has_value());
    QCOMPARE(lockout.check(bea), std::nullopt);
    QCOMPARE(lockout.failed(bea), rejected(2));
    QVERIFY(lockout.takeQuietCheck(bea));
  }

  // Sam is locked from 0 to 30 s and the restart comes at 10 s, so advancing another 20 s reaches
  // the lock's end. His next wrong PIN then locks for 60 s, which shows that the count of 3 was
  // loaded and not just the lock. Bea's single failure was kept too, so her second leaves one try.
  void aRunningLockAndItsCountOutliveARestart() {
    Instant lockEnd;
    {
      // The inner block ends this lockout before _store is replaced, because the lockout was given
      // a raw pointer to the old store.
      PinLockout lockout(_store.get());
      awaitTask(lockout.ready());
      lockout.failed(sam);
      lockout.failed(sam);
      lockEnd = std::get<PinLocked>(lockout.failed(sam)).until;
      lockout.failed(bea);
      // Operations on one document run in order: this read waits for the saves.
      awaitTask(_store->readJson(QStringLiteral("pin_lockout")));
    }
    _clock->advance(10s);
    _store = openStore();
    PinLockout restarted(_store.get());
    awaitTask(restarted.ready());
    QCOMPARE(restarted.check(sam), std::optional(PinLocked{lockEnd}));
    QCOMPARE(restarted.takeQuietCheck(sam), false);
    _clock->advance(20s);
    QCOMPARE(restarted.check(sam), std::nullopt);
    QCOMPARE(restarted.failed(sam), lockedFor(tillNow(), 60s));
    QCOMPARE(restarted.failed(bea), rejected(1));
    QCOMPARE(_reported, QStringList());
  }

  void theDocumentHoldsCountsAndTimes() {
    PinLockout lockout(_store.get());
    awaitTask(lockout.ready());
    lockout.failed(sam);
    // The clock has not moved since failed(), so this is the same instant the document holds.
    const QString at = isoNow(tillNow());
    const auto document = awaitTask(_store->readJson(QStringLiteral("pin_lockout")));
    QVERIFY(document.has_value());
    const auto expected =
        LocalDocument::parse(QStringLiteral(R"({"people": {"user-sam": {"failures": 1, "last": "%1", "until": null}}})")
                                 .arg(at)
                                 .toStdString());
    // Parsing and dumping the expected text evens out its spacing, so the comparison is about
    // keys, values and their order.
    QCOMPARE(document->dump(), expected.dump());

    lockout.succeeded(sam);
    const auto cleared = awaitTask(_store->readJson(QStringLiteral("pin_lockout")));
    // After a right PIN the person's entry is gone altogether, not kept with a count of zero.
    QCOMPARE(cleared->dump(), std::string(R"({"people":{}})"));
  }

  // "running" is kept although its last failure is 20 minutes old, since its lock has 40 s to go.
  // "ended" has neither a running lock nor a recent failure and starts again. "counting" keeps its
  // 2, so one more failure locks. "no-last" is dropped in spite of an end time ahead, and times of
  // the wrong type are likewise dropped without a report.
  void loadingDropsWhatIsOverAndKeepsRunningLocks() {
    const Instant now = tillNow();
    const QString old = isoNow(now - 20min);
    const QString recent = isoNow(now - 2min);
    const QString ahead = isoNow(now + 40s);
    const QString past = isoNow(now - 19min);
    writeDocument(QStringLiteral(R"({"people": {
        "ended": {"failures": 4, "last": "%1", "until": "%4"},
        "running": {"failures": 5, "last": "%1", "until": "%3"},
        "counting": {"failures": 2, "last": "%2", "until": null},
        "no-last": {"failures": 2, "last": null, "until": "%3"},
        "bad-times": {"failures": 2, "last": 12, "until": true}}})")
                      .arg(old, recent, ahead, past));
    PinLockout lockout(_store.get());
    awaitTask(lockout.ready());

    QCOMPARE(lockout.check(QStringLiteral("ended")), std::nullopt);
    QCOMPARE(lockout.failed(QStringLiteral("ended")), rejected(2));
    QCOMPARE(lockout.check(QStringLiteral("running")), std::optional(PinLocked{now + 40s}));
    QCOMPARE(lockout.check(QStringLiteral("counting")), std::nullopt);
    QCOMPARE(lockout.failed(QStringLiteral("counting")), lockedFor(now, 30s));
    QCOMPARE(lockout.check(QStringLiteral("no-last")), std::nullopt);
    QCOMPARE(lockout.failed(QStringLiteral("no-last")), rejected(2));
    QCOMPARE(lockout.failed(QStringLiteral("bad-times")), rejected(2));
    QCOMPARE(_reported, QStringList());
  }

  // Entries are read in document order. "first" is already in place when the text count "two" ends
  // the reading, so its third failure locks, while "after" starts from nothing. The error is
  // reported once and ready() still completes.
  void aDamagedMemberStopsLoadingThere() {
    const QString recent = isoNow(tillNow() - 1min);
    writeDocument(QStringLiteral(R"({"people": {
        "first": {"failures": 2, "last": "%1"},
        "damaged": {"failures": "two", "last": "%1"},
        "after": {"failures": 2, "last": "%1"}}})")
                      .arg(recent));
    PinLockout lockout(_store.get());
    awaitTask(lockout.ready());
    QCOMPARE(_reported, QStringList{QStringLiteral("read the PIN lock")});
    QCOMPARE(lockout.failed(QStringLiteral("first")), lockedFor(tillNow(), 30s));
    QCOMPARE(lockout.failed(QStringLiteral("after")), rejected(2));
  }

  // Unlike a damaged member, text that cannot be parsed at all is not reported; the lockout simply
  // starts empty.
  void aDocumentThatIsNotJsonLoadsNothingQuietly() {
    writeDocument(QStringLiteral("not json ["));
    PinLockout lockout(_store.get());
    awaitTask(lockout.ready());
    QCOMPARE(lockout.failed(sam), rejected(2));
    QCOMPARE(_reported, QStringList());
  }

  // Adding to -40 as stored would leave 42 tries after the next failure. The last failure is one
  // minute old, so it is not the 15-minute rule that brings the answer to 2.
  void aNegativeStoredCountGivesNoExtraTries() {
    writeDocument(
        QStringLiteral(R"({"people": {"user-sam": {"failures": -40, "last": "%1"}}})").arg(isoNow(tillNow() - 1min)));
    PinLockout lockout(_store.get());
    awaitTask(lockout.ready());
    QCOMPARE(lockout.failed(sam), rejected(2));
  }

  void quietChecksAreRationedAndNeverCounted() {
    PinLockout lockout;
    // The ten checks fall at 0, 2, up to 18 s, and the loop leaves the clock at 20 s. At 31 s only
    // the check from 0 s has left the window, since the one from 2 s is 29 s old, so exactly one
    // more is granted.
    for (int i = 0; i < 10; ++i) {
      QVERIFY(lockout.takeQuietCheck(sam));
      _clock->advance(2s);
    }
    QCOMPARE(lockout.takeQuietCheck(sam), false);  // ten within the last 30 seconds
    QCOMPARE(lockout.failed(sam), rejected(2));    // quiet checks never counted
    _clock->advance(11s);                          // the first check is now 31 s old
    QVERIFY(lockout.takeQuietCheck(sam));
    QCOMPARE(lockout.takeQuietCheck(sam), false);

    lockout.failed(bea);
    lockout.failed(bea);
    lockout.failed(bea);
    // Bea has used no quiet checks; the lock alone refuses her.
    QCOMPARE(lockout.takeQuietCheck(bea), false);
  }

 private:
  // The secret store is new and empty at each opening, so what a second opening finds again comes
  // from the documents on disk.
  static std::unique_ptr<DeviceLocalStore> openStore() {
    return awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
  }

  // Writes the raw bytes past the store, so a test can place text the store itself would not
  // produce. Call it before building the PinLockout that is to load it; the file is flushed and
  // closed on return.
  void writeDocument(const QString& text) const {
    QFile file(_store->documentPath(QStringLiteral("pin_lockout")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<TempAppFolder> _folder;
  std::unique_ptr<DeviceLocalStore> _store;
  QStringList _reported;
};

QTEST_GUILESS_MAIN(TestPinLockout)
#include "tst_pin_lockout.moc"
