// The update controller on a fake clock with a steered engine: the opening
// route, the quiet checks and their back-off, installing by itself and its
// blockers, and the versions it counts as newer.
#include <QTest>

#include "core/net/app_version.h"
#include "features/support/updates/update_controller.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/fake_update_engine.h"

using namespace std::chrono_literals;

namespace {

// The controller with its engine, store and till. These three are shared, so they keep their
// contents when remake() replaces the controller.
struct Rig {
  FakeClock clock;
  std::shared_ptr<FakeUpdateEngine> engine = std::make_shared<FakeUpdateEngine>();
  std::shared_ptr<MemoryLocalStore> store = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<FakeUpdateTill> till = std::make_shared<FakeUpdateTill>();
  std::unique_ptr<UpdateController> controller;

  Rig() { remake(); }
  // A new start of the app over the same folder and store.
  void remake() { controller = std::make_unique<UpdateController>(engine, store, till); }
  UpdateController& c() { return *controller; }
  const UpdateState& state() { return controller->state(); }

  // The version in the stored record of the last install attempt, or empty when no attempt has
  // been written.
  std::optional<QString> attemptVersion() {
    const auto doc = awaitTask(store->readJson(UpdateController::kAttemptDocument));
    if (!doc) return std::nullopt;
    return QString::fromStdString((*doc)["version"].get<std::string>());
  }

  // Started while somebody is signed in and the feed was down at opening;
  // then staff check by hand and the feed offers `version`.
  void checkedByHand(const QString& version) {
    // Signed in before start() and with a failing feed, so the opening neither covers the till nor
    // finds a version. The check by hand is then what brings the update in.
    till->signedIn = QStringLiteral("u-1");
    engine->feedFails = true;
    controller->start();
    engine->feedFails = false;
    engine->feed = feedItem(version);
    awaitTask(controller->check(true));
  }

  // An update ready and proven while somebody is signed in, nothing covering.
  void readyAndIdle() {
    // The engine reports the installer as already proven, so the update counts as downloaded
    // without a download, and engine->downloads stays at 0.
    engine->proven = true;
    checkedByHand(QStringLiteral("1.8.0+215"));
    QCOMPARE(state().phase, UpdatePhase::ready);
    QVERIFY(state().downloaded);
    QVERIFY(!controller->covered());
    QCOMPARE(engine->launched, 0);
  }
};

}  // namespace

class TestUpdateController : public QObject {
  Q_OBJECT
 private slots:
  // The version expectations below are measured against this one. If the app's version changes,
  // this fails first and says why the others do.
  void initTestCase() { QCOMPARE(appVersionText(), QStringLiteral("1.7.0+211")); }

  // Follows a whole opening step by step. Holding the feed and the download back lets the test
  // look at the cover between the steps.
  void anOpeningWithANewerVersionCoversDownloadsAndInstalls() {
    Rig rig;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.engine->holdFeed = true;
    rig.engine->holdDownload = true;
    rig.c().start();
    QVERIFY(rig.c().covered());
    QCOMPARE(rig.state().opening, OpeningStep::checking);
    QCOMPARE(rig.c().title(), QStringLiteral("Checking for updates…"));
    QCOMPARE(rig.c().line(), QString());
    QCOMPARE(rig.c().figure(), QString());

    rig.engine->answerFeed();
    // The opening step and the phase are separate: the phase is already ready once the version is
    // known, while the opening is still downloading.
    QCOMPARE(rig.state().opening, OpeningStep::downloading);
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QCOMPARE(rig.c().title(), QStringLiteral("Updating Vantrel"));
    QCOMPARE(rig.c().line(), QStringLiteral("Version 1.8.0"));
    QCOMPARE(rig.c().figure(), QStringLiteral("0%"));

    // Progress rounds down and stays within 0 to 100.
    rig.engine->progress(0.257);
    // 0.257 is 25.7 percent and shows 25. Below, 1.4 is held at 100 and -0.1 at 0.
    QCOMPARE(rig.c().figure(), QStringLiteral("25%"));
    rig.engine->progress(1.4);
    QCOMPARE(rig.state().percent, 100);
    rig.engine->progress(-0.1);
    QCOMPARE(rig.state().percent, 0);
    rig.engine->progress(0.5);

    // "Skip for now" only after 30 s of downloading.
    rig.clock.advance(29s);
    QVERIFY(!rig.c().canSkip());
    rig.clock.advance(1s);
    QVERIFY(rig.c().canSkip());

    // The end of the download leads straight to the launch and to quitting the till, with no
    // further tick needed.
    rig.engine->finishDownload();
    QCOMPARE(rig.engine->downloads, 1);
    QCOMPARE(rig.engine->launched, 1);
    QCOMPARE(rig.till->quits, 1);
    QCOMPARE(rig.state().phase, UpdatePhase::installing);
    QVERIFY(rig.c().covered());
    QCOMPARE(rig.c().title(), QStringLiteral("Installing"));
    QCOMPARE(rig.c().line(), QStringLiteral("The till opens again by itself."));
    // The record of the attempt stays in the store, where the next start finds it and can hold
    // back from trying the same version at once.
    QCOMPARE(rig.attemptVersion(), QStringLiteral("1.8.0+215"));
  }

  void anInstallerAlreadyProvenShowsAHundredAndStartsAtOnce() {
    Rig rig;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.engine->proven = true;
    rig.engine->launches = false;  // keeps the screen to look at
    QList<int> shown;
    // Records the percentage at each change during the downloading step, because the step is
    // already over when start() returns.
    connect(&rig.c(), &UpdateController::stateChanged, &rig.c(), [&] {
      if (rig.c().downloading()) shown << rig.c().percent();
    });
    rig.c().start();
    // value(0) gives 0 for an empty list, so the comparison fails properly if the downloading step
    // was never shown.
    QCOMPARE(shown.value(0), 100);
    QCOMPARE(rig.engine->downloads, 0);
    QCOMPARE(rig.engine->launched, 1);
    // Windows did not start it: the update stays ready, the till uncovered.
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QVERIFY(!rig.c().covered());
  }

  void aFeedThatDoesNotAnswerUncoversAndIsAskedAgainByTheTick() {
    Rig rig;
    rig.engine->holdFeed = true;
    rig.c().start();
    QVERIFY(rig.c().covered());
    // The engine is given the same limit, so that its request ends with the wait.
    QCOMPARE(rig.engine->lastFeedLimit, std::optional<Millis>(5s));
    // One millisecond short of the five-second limit the cover is still up; the next millisecond
    // takes it away and counts a failed read.
    rig.clock.advance(4999ms);
    QVERIFY(rig.c().covered());
    rig.clock.advance(1ms);
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.c().failedReads(), 1);
    // A late answer changes nothing.
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    // The answer comes after the wait was given up. It must not bring the cover or the update
    // back, or staff could be interrupted at work.
    rig.engine->answerFeed();
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.state(), UpdateState{});

    rig.engine->holdFeed = false;
    // 5 s have passed and 25 more make 30, when the tick asks again. This read has no limit, since
    // nobody is waiting behind a cover.
    rig.clock.advance(25s);  // the tick at 30 s after start, 30 s after the check
    QCOMPARE(rig.engine->feedReads, 2);
    QCOMPARE(rig.engine->lastFeedLimit, std::nullopt);
  }

  // A record of an attempt younger than a day for the same version keeps the next opening
  // uncovered and holds back the install by itself. Time runs from the failed download: 3 h, then
  // up to 24 h.
  void aFailedDownloadAtOpeningIsNotCoveredAgainThatDay() {
    Rig rig;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.engine->downloadFails = true;
    rig.c().start();
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QVERIFY(!rig.state().downloaded);
    // The attempt is recorded although no installer was started; a failed download is enough.
    QCOMPARE(rig.attemptVersion(), QStringLiteral("1.8.0+215"));

    // The next start within a day downloads quietly, under nothing.
    rig.clock.advance(3h);
    // A new controller over the same store, so what it knows of the earlier try can only come from
    // the stored record.
    rig.remake();
    rig.engine->downloadFails = false;
    rig.engine->holdDownload = true;
    const int before = rig.engine->downloads;
    rig.c().start();
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.engine->downloads, before + 1);
    rig.engine->finishDownload();
    QVERIFY(rig.state().downloaded);
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.engine->launched, 0);

    // Nobody signs in: it installs by itself once the attempt is a day old.
    rig.clock.advance(21h - 1min);
    QCOMPARE(rig.engine->launched, 0);
    rig.clock.advance(1min);
    QCOMPARE(rig.engine->launched, 1);
  }

  // Each row sets one blocker and leaves the others clear, so a row fails if its own condition is
  // not looked at. The empty row shows that the setup does install otherwise.
  void itInstallsByItselfOnlyWhileNobodyIsSignedInAndNothingBlocks_data() {
    QTest::addColumn<QString>("blocker");
    QTest::newRow("nothing") << "";
    QTest::newRow("remote support") << "remote";
    QTest::newRow("card pending") << "card";
    QTest::newRow("sale, card payment or Z") << "busy";
    QTest::newRow("not enrolled") << "enrolment";
    QTest::newRow("tried recently") << "attempt";
  }
  void itInstallsByItselfOnlyWhileNobodyIsSignedInAndNothingBlocks() {
    QFETCH(QString, blocker);
    Rig rig;
    rig.readyAndIdle();
    // A tick while somebody is signed in does not install.
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->launched, 0);

    // Each comparison sets its flag in both directions. Being enrolled is the reverse case: it
    // must be true for an install, so only its own row clears it.
    rig.till->remote = blocker == "remote";
    rig.till->card = blocker == "card";
    rig.till->busy = blocker == "busy";
    rig.till->isEnrolled = blocker != "enrolment";
    if (blocker == "attempt") {
      // The same version 23 h ago, an hour short of the day after which it may be tried again.
      LocalDocument attempt{{"version", "1.8.0+215"}, {"at", isoNow(rig.clock.pcNow() - 23h).toStdString()}};
      awaitTask(rig.store->writeJson(UpdateController::kAttemptDocument, attempt));
    }
    rig.till->signedIn.reset();
    // The till's field alone tells the controller nothing; staffChanged() makes it look. The
    // install then comes with the tick, at most 30 s later.
    rig.c().staffChanged();
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->launched, blocker.isEmpty() ? 1 : 0);
    QCOMPARE(rig.till->quits, blocker.isEmpty() ? 1 : 0);
    if (!blocker.isEmpty()) {
      // A blocked update is not given up; it stays ready for a later tick.
      QCOMPARE(rig.state().phase, UpdatePhase::ready);
    }
  }

  // The counterpart of the "tried recently" row: a record holds the install back only if it names
  // this version and has a readable time less than a day old.
  void anAttemptOfAnotherVersionOrAnUnreadableTimeDoesNotBlock_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("at");
    // The time is the present one, so only the different version can let the install through.
    QTest::newRow("other version") << "1.7.9+200" << "now";
    QTest::newRow("unreadable time") << "1.8.0+215" << "yesterday-ish";
    QTest::newRow("a day ago") << "1.8.0+215" << "day";
  }
  void anAttemptOfAnotherVersionOrAnUnreadableTimeDoesNotBlock() {
    QFETCH(QString, version);
    QFETCH(QString, at);
    Rig rig;
    rig.readyAndIdle();
    // Turns the row's word into a time: "now" and "day" are worked out on the fake clock, and
    // other text is stored as it stands.
    const QString when = at == "now"   ? isoNow(rig.clock.pcNow())
                         : at == "day" ? isoNow(rig.clock.pcNow() - 24h)
                                       : at;
    awaitTask(rig.store->writeJson(UpdateController::kAttemptDocument,
                                   LocalDocument{{"version", version.toStdString()}, {"at", when.toStdString()}}));
    rig.till->signedIn.reset();
    rig.c().staffChanged();
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->launched, 1);
  }

  void anInstallTheWindowsDidNotStartWaitsADayButInstallNowWorks() {
    Rig rig;
    rig.readyAndIdle();
    // The engine still counts the launch but reports that nothing started, so launched goes up
    // while the till does not quit.
    rig.engine->launches = false;
    rig.till->signedIn.reset();
    rig.c().staffChanged();
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->launched, 1);
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QCOMPARE(rig.till->quits, 0);
    // Ten minutes hold twenty ticks, and none tries again, because the failed launch left a record
    // of the attempt.
    rig.clock.advance(10min);
    QCOMPARE(rig.engine->launched, 1);

    rig.engine->launches = true;
    // An install asked for by hand does not wait for the day to pass.
    awaitTask(rig.c().install(false));
    QCOMPARE(rig.engine->launched, 2);
    QCOMPARE(rig.till->quits, 1);
  }

  // A busy till stops an install at two points: when it is asked for, and again after the
  // download, just before the launch.
  void noInstallerStartsOverASaleEvenByHand() {
    Rig rig;
    rig.readyAndIdle();
    rig.till->busy = true;
    awaitTask(rig.c().install(false));
    QCOMPARE(rig.engine->launched, 0);
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QCOMPARE(rig.c().heldBack(), QStringLiteral("Finish the sale, card payment or Z first."));

    // A sale begun while the installer comes down stops it before it starts.
    rig.till->busy = false;
    // Now the installer has to be fetched first, which opens the gap in which a sale can begin.
    rig.engine->proven = false;
    rig.engine->holdDownload = true;
    rig.c().installNow();
    QCOMPARE(rig.state().phase, UpdatePhase::installing);
    rig.till->busy = true;
    rig.engine->finishDownload();
    QCOMPARE(rig.engine->launched, 0);
    // Back from installing to ready, so the update can be installed once the sale is done.
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QVERIFY(!rig.c().heldBack().isEmpty());
  }

  // After a skip the till may stand signed out, and an install at the next tick would undo the
  // choice. The hold ends once somebody has signed in.
  void skippingHoldsTheInstallUntilSomebodyHasSignedIn() {
    Rig rig;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.engine->holdDownload = true;
    rig.c().start();
    rig.clock.advance(30s);
    QVERIFY(rig.c().canSkip());
    rig.c().skip();
    QVERIFY(!rig.c().covered());
    // The download goes on after the skip and completes without the cover.
    rig.engine->finishDownload();
    QVERIFY(rig.state().downloaded);
    QCOMPARE(rig.engine->launched, 0);
    // Two ticks with nobody signed in and nothing blocking, which would install if the skip did
    // not hold.
    rig.clock.advance(60s);
    QCOMPARE(rig.engine->launched, 0);

    // A sign-in and a sign-out, each made known by staffChanged(). The first lifts the hold, and
    // the second leaves the till free for the install.
    rig.till->signedIn = QStringLiteral("u-1");
    rig.c().staffChanged();
    rig.till->signedIn.reset();
    rig.c().staffChanged();
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->launched, 1);
  }

  void useInTheFirstMinutesMakesALaterFindDownloadQuietly() {
    Rig rig;
    rig.engine->feedFails = true;
    rig.c().start();
    QVERIFY(!rig.c().covered());
    // Called while the till is uncovered, so it counts as use and marks that somebody is at work.
    rig.c().used();
    QVERIFY(rig.c().wasUsed());
    rig.engine->feedFails = false;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.engine->holdDownload = true;
    // The tick after 30 s reads the feed again and finds the version this time.
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->downloads, 1);
    QVERIFY(!rig.c().covered());
    QCOMPARE(rig.state().phase, UpdatePhase::ready);

    // Without use the same find covers the till.
    Rig fresh;
    fresh.engine->feedFails = true;
    fresh.c().start();
    fresh.engine->feedFails = false;
    fresh.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    fresh.engine->holdDownload = true;
    fresh.clock.advance(30s);
    // Nothing but the missing used() differs from the first half, so use alone decides between
    // covering and a quiet download.
    QCOMPARE(fresh.state().opening, OpeningStep::downloading);
    // Keys typed under the cover are not use.
    fresh.c().used();
    QVERIFY(!fresh.c().wasUsed());
  }

  // Up to three failed reads in a row the next check comes after 30 s; from the fourth on it waits
  // 300 s.
  void failedReadsSpaceTheNextCheck_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("waitSeconds");
    QTest::newRow("one") << 1 << 30;
    QTest::newRow("three") << 3 << 30;
    QTest::newRow("four") << 4 << 300;
    QTest::newRow("six") << 6 << 300;
  }
  void failedReadsSpaceTheNextCheck() {
    QFETCH(int, failures);
    QFETCH(int, waitSeconds);
    Rig rig;
    rig.till->signedIn = QStringLiteral("u-1");
    rig.engine->feedFails = true;
    // start() itself makes the first failed read; the loop below adds the others without letting
    // time pass.
    rig.c().start();
    while (rig.c().failedReads() < failures) awaitTask(rig.c().check(false));
    const int reads = rig.engine->feedReads;
    rig.clock.advance(std::chrono::seconds(waitSeconds - 1));
    // Asks for a tick directly, one second too early, and no read may follow.
    awaitTask(rig.c().tickTask(false));
    QCOMPARE(rig.engine->feedReads, reads);
    rig.clock.advance(1s);
    awaitTask(rig.c().tickTask(false));
    // The controller's own tick can fall on the same second as the one asked for here; together
    // they must make exactly one more read.
    QCOMPARE(rig.engine->feedReads, reads + 1);
  }

  // After a good read the wait is an hour for ordinary ticks but only ten minutes for a tick that
  // comes from entering, the call with true.
  void aGoodReadReturnsToAnHourOrTenMinutesOnEntering() {
    Rig rig;
    rig.till->signedIn = QStringLiteral("u-1");
    rig.engine->feedFails = true;
    rig.c().start();
    rig.engine->feedFails = false;
    rig.clock.advance(30s);
    QCOMPARE(rig.engine->feedReads, 2);
    QCOMPARE(rig.c().failedReads(), 0);
    // 599 s is one second short of ten minutes, so entering does not read yet; the next second
    // makes it 600 and it does.
    rig.clock.advance(599s);
    awaitTask(rig.c().tickTask(true));
    QCOMPARE(rig.engine->feedReads, 2);
    rig.clock.advance(1s);
    awaitTask(rig.c().tickTask(true));
    QCOMPARE(rig.engine->feedReads, 3);
    // Counted from the third read: 3599 s of ordinary ticks stay quiet, and the next second
    // completes the hour.
    rig.clock.advance(3599s);
    QCOMPARE(rig.engine->feedReads, 3);
    rig.clock.advance(1s);
    QCOMPARE(rig.engine->feedReads, 4);
  }

  void checkNowShowsUpToDateForSixSecondsOrCouldNotCheck() {
    Rig rig;
    rig.till->signedIn = QStringLiteral("u-1");
    // The feed offers the version already installed, so there is nothing to update to and the
    // opening tidies the folder.
    rig.engine->feed = feedItem(QStringLiteral("1.7.0+211"));
    rig.c().start();
    QCOMPARE(rig.engine->tidied, 1);
    QVERIFY(!rig.c().covered());
    rig.engine->holdFeed = true;
    rig.c().checkNow();
    QCOMPARE(rig.state().phase, UpdatePhase::checking);
    rig.c().checkNow();  // dropped while one runs
    // One read from start() and one from the first checkNow(); the second press adds none.
    QCOMPARE(rig.engine->feedReads, 2);
    rig.engine->answerFeed();
    QCOMPARE(rig.state().phase, UpdatePhase::upToDate);
    rig.clock.advance(5999ms);
    QCOMPARE(rig.state().phase, UpdatePhase::upToDate);
    rig.clock.advance(1ms);
    // After 5999 ms and 1 ms, six seconds in all, the message goes and the state is the initial
    // one again.
    QCOMPARE(rig.state(), UpdateState{});

    rig.engine->holdFeed = false;
    rig.engine->feedFails = true;
    rig.c().checkNow();
    QCOMPARE(rig.state().phase, UpdatePhase::failed);
    rig.engine->feedFails = false;
    // A version without a build number is read as well, and the line shows it as it is.
    rig.engine->feed = feedItem(QStringLiteral("1.7.1"));
    rig.c().checkNow();
    QCOMPARE(rig.state().phase, UpdatePhase::ready);
    QCOMPARE(rig.c().readyLine(), QStringLiteral("Update 1.7.1 is ready"));
    // Downloaded quietly; nothing installs while somebody is signed in.
    QVERIFY(rig.state().downloaded);
    QCOMPARE(rig.engine->launched, 0);
  }

  // Versions are compared number by number, and the build counts only when the numbers are equal.
  // The label is how the version appears in the ready line.
  void feedVersionsAgainstTheAppVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("label");
    QTest::newRow("1.7.1") << "1.7.1" << true << "1.7.1";
    // The numbers are the same as the app's, so the label adds the build; otherwise the line would
    // offer the version already running.
    QTest::newRow("1.7.0+212") << "1.7.0+212" << true << "1.7.0 (build 212)";
    QTest::newRow("1.7.0.1") << "1.7.0.1" << true << "1.7.0.1";
    // Compared as numbers, 10 is above 7. As text "1.10" would sort before "1.7" and the update
    // would be missed.
    QTest::newRow("1.10.0") << "1.10.0" << true << "1.10.0";
    QTest::newRow("1.7.x+300") << "1.7.x+300" << true << "1.7.x";
    QTest::newRow("1.8.0+215") << "1.8.0+215" << true << "1.8.0";
    QTest::newRow("1.7.0+211") << "1.7.0+211" << false << "";
    QTest::newRow("1.7.0+210") << "1.7.0+210" << false << "";
    // No build number is not newer than build 211 of the same version.
    QTest::newRow("1.7.0") << "1.7.0" << false << "";
    QTest::newRow("1.7") << "1.7" << false << "";
    // The high build does not help, since 1.6.9 is already lower than 1.7.0.
    QTest::newRow("1.6.9+999") << "1.6.9+999" << false << "";
  }
  void feedVersionsAgainstTheAppVersion() {
    QFETCH(QString, version);
    QFETCH(bool, newer);
    QFETCH(QString, label);
    Rig rig;
    // Each version goes through a real check, so the table covers what the controller does with it
    // and not just the comparison.
    rig.checkedByHand(version);
    QCOMPARE(rig.state().phase == UpdatePhase::ready, newer);
    QCOMPARE(rig.engine->downloads, newer ? 1 : 0);
    // A version not newer is never fetched and clears the folder.
    QCOMPARE(rig.engine->tidied, newer ? 0 : 1);
    if (newer) QCOMPARE(rig.c().readyLine(), QStringLiteral("Update ") + label + QStringLiteral(" is ready"));
  }

  // The switch is tried against the ways in that could start work: start(), a check by hand, the
  // sign-in screen and two hours of time.
  void anEngineThatDoesNotUpdateNeverStarts() {
    Rig rig;
    rig.engine->on = false;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.c().start();
    rig.c().checkNow();
    rig.c().signInShown();
    rig.clock.advance(2h);
    QVERIFY(!rig.c().started());
    QCOMPARE(rig.engine->feedReads, 0);
    QCOMPARE(rig.state(), UpdateState{});
    // No timer is left either, so a till without updates is not woken for them.
    QCOMPARE(rig.clock.pendingTimers(), std::size_t{0});
  }

  void oneDownloadServesEveryCaller() {
    Rig rig;
    rig.readyAndIdle();
    // The installer went missing: a quiet check and an install both need it.
    rig.engine->proven = false;
    rig.engine->holdDownload = true;
    // An hour brings the next quiet check. It finds the installer no longer proven and begins a
    // download, which is held open.
    rig.clock.advance(1h);
    QCOMPARE(rig.engine->downloads, 1);
    rig.c().installNow();
    // The install joins the download already under way instead of starting a second one.
    QCOMPARE(rig.engine->downloads, 1);
    rig.engine->finishDownload();
    // Finishing the one download releases both callers, yet only the install launches; the quiet
    // check must not start an installer of its own.
    QCOMPARE(rig.engine->launched, 1);
    QCOMPARE(rig.till->quits, 1);
  }
};

QTEST_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
