// The idle sign-out and the removed-staff sign-out, on fake time.
#include <QKeyEvent>
#include <QTest>

#include <stdexcept>

#include "app/idle/idle_lock.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// A till with one person signed in, a shift open and nothing in the way.
struct Till : LockSession, WorkInProgress, IdleSale {
  // Comes first among the members, so the fake clock exists before the two locks and the watch are
  // built, and outlives them.
  FakeClock clock;
  std::optional<QString> signedIn = QString("s1");
  bool shiftOpen = true;
  bool paymentOn = false;
  bool wastage = false;
  OpenDialogs dialogs;
  bool cardPending = false;
  bool cardReadFails = false;
  bool journalFails = false;
  Millis cardReadTakes{0};
  std::optional<std::chrono::minutes> timeout = 1min;
  QStringList happened;

  [[nodiscard]] std::optional<QString> signedInId() const override { return signedIn; }
  [[nodiscard]] std::optional<QString> openShiftId() const override {
    return shiftOpen ? std::optional<QString>("shift-1") : std::nullopt;
  }
  // The throw happens inside a coroutine, so it surfaces when the task is awaited. A failed write
  // adds nothing to happened.
  QCoro::Task<void> journal(TillJournalEntry entry) override {
    if (journalFails) throw std::runtime_error("database locked");
    happened << QString("journal %1 %2 %3")
                    .arg(toText(entry.event), entry.staffId.value_or("-"), entry.shiftId.value_or("-"));
    co_return;
  }
  void clearStaff() override {
    happened << "nobody signed in";
    signedIn.reset();
  }
  [[nodiscard]] bool paymentBusy() const override { return paymentOn; }
  [[nodiscard]] bool wastageOn() const override { return wastage; }
  // Waits on the fake clock first, so a test can change the session while the safety test is still
  // running. The two flags are read after the wait.
  QCoro::Task<bool> cardPaymentPending() override {
    co_await sleepFor(cardReadTakes);
    if (cardReadFails) throw std::runtime_error("device store unreadable");
    co_return cardPending;
  }
  void noteIdle() override { happened << "sale left idle"; }

  LockSafety safety() { return {*this, *this, dialogs}; }
  SignOutSteps steps() { return {*this, *this}; }

  // The callbacks read the Till afresh on each call, so a test can change timeout or an obstacle
  // after building it. The true passed to safeToLock() demands an open shift; the removal lock
  // passes false and signs out without one.
  IdleLock lock{[this] { return clock.pcNow(); }, [this] { return safeToLock(safety(), true); },
                [this] { signOutIdle(steps()); }, [this] { return timeout; }};
  RemovedStaffLock removed{[this] { return safeToLock(safety(), false); }, steps()};
  IdleWatch watch{lock, removed, [] {}};

  // target is a throwaway object the watch has never been given, so the press counts only if the
  // watch listens to the whole application.
  void pressKey() {
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&target, &press);
  }
};

// The journal comes first because its entry needs the staff id, which clearStaff() then wipes.
const QStringList kSignedOut{"journal sign_out s1 shift-1", "sale left idle", "nobody signed in"};

}  // namespace

class TestIdleLock : public QObject {
  Q_OBJECT

 private slots:
  void signsOutAtTheFirstTickAfterTheLimit() {
    Till till;
    till.clock.advance(10s);
    // The press restarts the quiet time at 10 s, so the limit falls at 70 s, between two ticks 30
    // s apart.
    till.pressKey();
    till.clock.advance(50s);  // the tick at 60 s finds 50 s of quiet
    QVERIFY(till.happened.isEmpty());
    till.clock.advance(30s);  // the tick at 90 s finds 80 s
    QCOMPARE(till.happened, kSignedOut);
  }

  void withoutAnAutoSignOutSettingNobodyIsSignedOut() {
    Till till;
    till.timeout.reset();
    till.clock.advance(2h);
    QVERIFY(till.happened.isEmpty());
  }

  void somethingInProgressKeepsThePersonSignedIn_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("no open shift") << "shift";
    QTest::newRow("payment in progress") << "payment";
    QTest::newRow("wastage mode") << "wastage";
    QTest::newRow("a dialog open") << "dialog";
    QTest::newRow("a card payment stored on the device") << "card";
    QTest::newRow("the stored card payment cannot be read") << "card read";
  }
  void somethingInProgressKeepsThePersonSignedIn() {
    QFETCH(QString, obstacle);
    Till till;
    auto set = [&](bool on) {
      if (obstacle == "shift") till.shiftOpen = !on;
      if (obstacle == "payment") till.paymentOn = on;
      if (obstacle == "wastage") till.wastage = on;
      if (obstacle == "dialog") on ? till.dialogs.dialogPushed() : till.dialogs.dialogPopped();
      if (obstacle == "card") till.cardPending = on;
      if (obstacle == "card read") till.cardReadFails = on;
    };
    set(true);
    till.clock.advance(5min);
    QVERIFY(till.happened.isEmpty());
    set(false);
    // One more tick is enough, because quiet time went on counting while the obstacle stood: the
    // tick at 330 s finds 330 s of quiet.
    till.clock.advance(30s);
    QCOMPARE(till.happened, kSignedOut);
  }

  void aKeyPressDuringTheSafetyTestCancelsTheSignOut() {
    Till till;
    till.cardReadTakes = 5s;
    // The read ends at 65 s, after the press at 62 s, so the quiet time has to be tested again
    // once the safety test is done.
    till.clock.advance(62s);  // the tick at 60 s is reading the device
    till.pressKey();
    till.clock.advance(5s);
    QVERIFY(till.happened.isEmpty());
  }

  void aFailedJournalWriteDoesNotStopTheSignOut() {
    Till till;
    till.journalFails = true;
    // Exactly 60 s of quiet already reaches the limit. The journal line is absent from the list,
    // yet the steps after it still run.
    till.clock.advance(60s);
    QCOMPARE(till.happened, (QStringList{"sale left idle", "nobody signed in"}));
  }

  void aRemovedPersonIsSignedOutWithoutNeedingAShift() {
    Till till;
    // With no timeout the idle lock cannot act, so what happens here comes from the removal lock
    // alone.
    till.timeout.reset();
    till.shiftOpen = false;
    till.dialogs.dialogPushed();
    till.removed.setRemoved(QString("s1"));
    till.clock.advance(30s);
    QVERIFY(till.happened.isEmpty());
    QCOMPARE(till.removed.removed(), QString("s1"));  // tried again at the next tick
    till.dialogs.dialogPopped();
    till.clock.advance(30s);
    QCOMPARE(till.happened, (QStringList{"journal sign_out s1 -", "sale left idle", "nobody signed in"}));
    QCOMPARE(till.removed.removed(), std::nullopt);
  }

  void aRemovedPersonWhoIsNotSignedInOnlyClearsTheFlag() {
    Till till;
    till.signedIn = QString("s2");
    till.removed.setRemoved(QString("s1"));
    till.clock.advance(30s);
    QVERIFY(till.happened.isEmpty());
    // The flag is dropped although nobody was signed out, because s2 and not s1 is at the till.
    QCOMPARE(till.removed.removed(), std::nullopt);
    QCOMPARE(till.signedIn, QString("s2"));
  }

  void aPersonWhoChangedDuringTheTestIsNotSignedOut() {
    Till till;
    till.cardReadTakes = 5s;
    till.removed.setRemoved(QString("s1"));
    till.timeout.reset();
    // The tick at 30 s starts the read, s2 takes over at 31 s and the read ends at 35 s, so the id
    // must be compared again after it.
    till.clock.advance(31s);
    till.signedIn = QString("s2");
    till.clock.advance(5s);
    QVERIFY(till.happened.isEmpty());
    QCOMPARE(till.signedIn, QString("s2"));
  }

  void dialogsCountUpAndDown() {
    OpenDialogs dialogs;
    dialogs.dialogPushed();
    dialogs.dialogPushed();
    dialogs.dialogPopped();
    QCOMPARE(dialogs.count(), 1);
  }
};

QTEST_GUILESS_MAIN(TestIdleLock)
#include "tst_idle_lock.moc"
