// What the program decides before the till starts: till or customer display
// from the command line, the display's monitor, one till per PC and user, and
// the link on which a second start brings the running till forward.
#include <QGuiApplication>
#include <QLocalSocket>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include "app/start/display_window.h"
#include "app/start/runner_command_line.h"
#include "app/start/single_till.h"
#include "app/start/till_instance_lock.h"
#include "app/start/till_raise_link.h"
#include "app/start/till_window.h"

// Lets the QTest tables below carry these two enums as columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TillInstanceLock::Claim)
Q_DECLARE_METATYPE(SingleTillOutcome)

namespace {

// A lock with fixed answers that records the wait it was asked for instead of waiting, so the
// decision can be tested without a second process. waitedMs stays at -1 if waitFor is never
// called.
class ScriptedLock final : public TillInstanceLock {
 public:
  ScriptedLock(Claim claimed, bool obtained) : _claim(claimed), _obtained(obtained) {}
  Claim claim() override { return _claim; }
  bool waitFor(int milliseconds) override {
    waitedMs = milliseconds;
    return _obtained;
  }
  int waitedMs = -1;

 private:
  Claim _claim;
  bool _obtained;
};

// A running till that answers each request from a list, in order, so a first and a second request
// can differ.
class ScriptedTill final : public RunningTill {
 public:
  explicit ScriptedTill(QList<bool> answers) : _answers(std::move(answers)) {}
  // The index moves on only when an answer is taken: past the end of the list it says false and
  // leaves asked as it was. So asked counts the answers used.
  bool bringToFront() override { return asked < _answers.size() && _answers[asked++]; }
  int asked = 0;

 private:
  QList<bool> _answers;
};

}  // namespace

class TestRunnerStart : public QObject {
  Q_OBJECT
 private slots:
  // An argument with a space is quoted whole, switch name included, and not just its value. An
  // empty argument becomes a pair of quotes so that it is not lost, and a quote inside an argument
  // gets a backslash before it.
  void theArgumentTextQuotesWhatHoldsSpaces() {
    QCOMPARE(argumentTextOf({}), QString());
    QCOMPARE(argumentTextOf({"--customer-display", "--port=4100", "--screen=DELL U2415", ""}),
             QStringLiteral("--customer-display --port=4100 \"--screen=DELL U2415\" \"\""));
    QCOMPARE(argumentTextOf({"say \"hi\""}), QStringLiteral("\"say \\\"hi\\\"\""));
  }

  // The display switch counts only as a whole argument in its exact case. The rows around it try
  // what a plain text search would wrongly accept: a longer switch, one with a value, and one
  // inside a quoted argument.
  void theModeAndTheScreenComeFromTheArgumentText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("screen");
    QTest::newRow("nothing") << "" << false << "";
    QTest::newRow("till with switches") << "--demo" << false << "";
    QTest::newRow("display") << "--customer-display --port=1 --key=abc" << true << "";
    QTest::newRow("a longer switch") << "--demo --customer-display-please" << false << "";
    QTest::newRow("with a value") << "--customer-display=1" << false << "";
    QTest::newRow("inside a quoted argument") << "\"say --customer-display now\"" << false << "";
    QTest::newRow("after a quoted argument") << "\"a b\" --customer-display" << true << "";
    QTest::newRow("case counts") << "--Customer-Display" << false << "";
    QTest::newRow("shorter than the switch") << "--custom" << false << "";
    QTest::newRow("bare screen ends at a space") << "--customer-display --screen=HDMI-1 --x=0.0" << true << "HDMI-1";
    // The quote opens before the switch, so the value runs up to the closing quote; the bare form
    // in the row above ends at the first space.
    QTest::newRow("quoted screen keeps its spaces")
        << "--customer-display \"--screen=DELL U2415\" --x=0.0" << true << "DELL U2415";
    // With no closing quote the value runs to the end of the text.
    QTest::newRow("quoted without its closing quote") << "\"--screen=DELL U2415" << false << "DELL U2415";
    // Once C++ has read the literal, the text is --screen=\\.\DISPLAY2: backslashes in a monitor
    // name are kept as they are, not read as escapes.
    QTest::newRow("bare at the end") << "--screen=\\\\.\\DISPLAY2" << false << "\\\\.\\DISPLAY2";
    QTest::newRow("empty value") << "--screen= --x=1.0" << false << "";
    QTest::newRow("the first one counts") << "--screen=A --screen=B" << false << "A";
  }
  void theModeAndTheScreenComeFromTheArgumentText() {
    QFETCH(QString, text);
    QFETCH(bool, display);
    QFETCH(QString, screen);
    QCOMPARE(runsAsCustomerDisplay(text), display);
    QCOMPARE(screenSwitchValue(text), screen);
  }

  // The writer and the reader of the argument text must agree on quoting. Were the fourth argument
  // left bare, the reader would stop at the space and return only "DELL".
  void aMonitorNameWithSpacesSurvivesTheRoundTrip() {
    const QStringList arguments{"--customer-display", "--port=4100", "--key=0123456789ab", "--screen=DELL U2415",
                                "--x=1920.0"};
    QCOMPARE(screenSwitchValue(argumentTextOf(arguments)), QStringLiteral("DELL U2415"));
  }

  // The index counts positions in the full list, primary included, and -1 means that there is no
  // monitor to use. The primary is never picked, even when it is named.
  void theDisplayGoesOnANonPrimaryMonitor_data() {
    QTest::addColumn<QList<DisplayScreenFacts>>("screens");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    const QList<DisplayScreenFacts> three{
        {"\\\\.\\DISPLAY1", true}, {"\\\\.\\DISPLAY2", false}, {"\\\\.\\DISPLAY3", false}};
    QTest::newRow("no value: the first non-primary") << three << "" << 1;
    QTest::newRow("named") << three << "\\\\.\\DISPLAY3" << 2;
    // "play3" is found inside the third name whatever the case, giving index 2.
    QTest::newRow("any part, any case") << three << "play3" << 2;
    QTest::newRow("matching nothing") << three << "HDMI" << 1;
    // DISPLAY1 does match, but it is the primary, so the choice falls back to the first
    // non-primary, index 1, just as for a name that matches nothing.
    QTest::newRow("naming the primary") << three << "DISPLAY1" << 1;
    QTest::newRow("primary listed later") << QList<DisplayScreenFacts>{{"A", false}, {"B", true}} << "b" << 0;
    QTest::newRow("only the primary") << QList<DisplayScreenFacts>{{"A", true}} << "" << -1;
    QTest::newRow("no monitors") << QList<DisplayScreenFacts>{} << "A" << -1;
  }
  void theDisplayGoesOnANonPrimaryMonitor() {
    QFETCH(QList<DisplayScreenFacts>, screens);
    QFETCH(QString, value);
    QFETCH(int, index);
    QCOMPARE(displayScreenIndex(screens, value), index);
  }

  void withOnlyThePrimaryMonitorTheDisplayHasNowhereToGo() {
    QCOMPARE(QGuiApplication::screens().size(), 1);  // the offscreen platform's one
    // The one monitor is named exactly, and the answer is still no screen: the display would
    // otherwise cover the till.
    QCOMPARE(displayScreenFor({"--customer-display", "--screen=" + QGuiApplication::primaryScreen()->name()}), nullptr);
  }

  void theDisplayWindowCoversItsMonitor() {
    QWindow window;
    QScreen* screen = QGuiApplication::primaryScreen();
    placeDisplayWindow(window, *screen);
    QCOMPARE(window.title(), QStringLiteral("Vantrel Customer display"));
    QCOMPARE(window.geometry(), screen->geometry());
    // All three flags must be set together: no frame, above other windows, and no focus, so that
    // typing is not drawn away from the till.
    QVERIFY(
        window.flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
  }

  void aMinimisedTillComesBackMaximised() {
    QWindow window;
    window.showMinimized();
    bringTillToFront(window);
    // Compares the whole set of states, so the minimised state has to be gone and not merely
    // joined by the maximised one.
    QCOMPARE(window.windowStates(), Qt::WindowMaximized);
  }

  // The order under test: claim the lock; if another holds it, ask that till to come forward; if
  // it does not, wait for the lock; if that fails too, ask once more. A waitedMs of -1 means that
  // it never came to a wait.
  void aSecondStartLeavesOrWaits_data() {
    QTest::addColumn<TillInstanceLock::Claim>("claim");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("obtained");
    QTest::addColumn<SingleTillOutcome>("outcome");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("waitedMs");
    using C = TillInstanceLock::Claim;
    const auto run = SingleTillOutcome::runTill;
    const auto leave = SingleTillOutcome::leave;
    QTest::newRow("first till") << C::owned << QList<bool>{} << false << run << 0 << -1;
    // Having no lock to claim does not stop the shop from trading: the till runs as if it were the
    // first.
    QTest::newRow("no lock to be had") << C::unavailable << QList<bool>{} << false << run << 0 << -1;
    QTest::newRow("running till found") << C::heldElsewhere << QList<bool>{true} << false << leave << 1 << -1;
    // The first request fails, the wait then gains the lock, and this start becomes the till
    // without asking again.
    QTest::newRow("holder ends during the wait")
        << C::heldElsewhere << QList<bool>{false} << true << run << 1 << kTillLockWaitMs;
    QTest::newRow("holder stays, window came")
        << C::heldElsewhere << QList<bool>{false, true} << false << leave << 2 << kTillLockWaitMs;
    // Even with no window brought forward this start leaves, since the lock is still held and a
    // second till must not run beside the first.
    QTest::newRow("holder stays, no window")
        << C::heldElsewhere << QList<bool>{false, false} << false << leave << 2 << kTillLockWaitMs;
  }
  void aSecondStartLeavesOrWaits() {
    QFETCH(TillInstanceLock::Claim, claim);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, obtained);
    QFETCH(SingleTillOutcome, outcome);
    QFETCH(int, asked);
    QFETCH(int, waitedMs);
    ScriptedLock lock(claim, obtained);
    ScriptedTill running(answers);
    QCOMPARE(claimSingleTill(lock, running), outcome);
    QCOMPARE(running.asked, asked);
    QCOMPARE(lock.waitedMs, waitedMs);
  }

  // Two lock objects on one folder stand for two starts of the program. Destroying the holder
  // frees the lock, and a successful waitFor does not merely report it free but takes it.
  void theLockFileKeepsOneHolderAndFreesOnRelease() {
    QTemporaryDir folder;
    auto first = makeTillInstanceLock(folder.path().toStdString());
    auto second = makeTillInstanceLock(folder.path().toStdString());
    QCOMPARE(first->claim(), TillInstanceLock::Claim::owned);
    QCOMPARE(second->claim(), TillInstanceLock::Claim::heldElsewhere);
    // A wait of 0 tries once and returns, so the test does not stand still while the lock is held.
    QVERIFY(!second->waitFor(0));
    first.reset();
    QVERIFY(second->waitFor(0));
    // And a third now finds it held by the second.
    QCOMPARE(makeTillInstanceLock(folder.path().toStdString())->claim(), TillInstanceLock::Claim::heldElsewhere);
  }

  // The subfolder is never created, so there is nowhere to put the lock file. The answer must be
  // unavailable and not heldElsewhere, which would make the start look for a running till.
  void aFolderWithoutRoomForTheLockStartsWithout() {
    QTemporaryDir folder;
    QCOMPARE(makeTillInstanceLock(folder.filePath("missing").toStdString())->claim(),
             TillInstanceLock::Claim::unavailable);
  }

  // Both starts work out the name for themselves from the data folder, so the same folder must
  // give the same name, and two users' folders different ones.
  void theRaiseLinkIsOneFolderOneName() {
    QCOMPARE(tillRaiseServerName("/home/a/.local/share/Vantrel/Vantrel"),
             tillRaiseServerName("/home/a/.local/share/Vantrel/Vantrel"));
    QVERIFY(tillRaiseServerName("/home/a/x") != tillRaiseServerName("/home/b/x"));
  }

  void aSecondStartAsksTheRunningTillToRaise() {
    QTemporaryDir folder;
    const QString name = tillRaiseServerName(folder.path());
    RunningTillLink nobody(name, 500);
    // Nothing listens on the name yet, so the request must come back as false.
    QVERIFY(!nobody.bringToFront());

    TillRaiseServer server;
    QVERIFY(server.listen(name));
    QSignalSpy raised(&server, &TillRaiseServer::raiseRequested);
    // The asking side blocks, as a second start does before its event loop;
    // the till answers from its own.
    RunningTillLink link(name);
    // Called directly, the request would block the very thread whose event loop the server answers
    // from. On a worker thread it can wait while QTRY_VERIFY keeps events running here.
    QFuture<bool> asked = QtConcurrent::run([&link] { return link.bringToFront(); });
    QTRY_VERIFY(asked.isFinished());
    QVERIFY(asked.result());
    QCOMPARE(raised.count(), 1);
  }

  void anythingButTheRequestRaisesNothing() {
    QTemporaryDir folder;
    const QString name = tillRaiseServerName(folder.path());
    TillRaiseServer server;
    QVERIFY(server.listen(name));
    QSignalSpy raised(&server, &TillRaiseServer::raiseRequested);
    // The first text starts like a request but says more; the second has no line end at all, so
    // the server must give up on it without waiting for one.
    for (const QByteArray& junk : {QByteArrayLiteral("raise please\n"), QByteArray(200, 'r')}) {
      QLocalSocket socket;
      socket.connectToServer(name);
      QVERIFY(socket.waitForConnected(2000));
      socket.write(junk);
      // Running events here sends the text and lets the server act; the link is then expected to
      // be closed from the server's side, with no line sent in reply.
      QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
      QVERIFY(!socket.canReadLine());
    }
    QCOMPARE(raised.count(), 0);
  }
};

// The window and monitor tests need a GUI application, so the guiless main of the route tests
// would not do here.
QTEST_MAIN(TestRunnerStart)
#include "tst_runner_start.moc"
