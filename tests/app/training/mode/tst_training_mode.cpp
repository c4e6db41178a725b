// The life of a training on a till in memory: what the real journal and the
// "training_mode" document hold at each step, the ends that a sign-out or a
// lost identity cause, and what is undone when a start fails.
#include <QSignalSpy>
#include <QTest>

#include "app/session/idle_providers.h"
#include "../training_fixture.h"

using namespace std::chrono_literals;

using namespace training_test;

class TestTrainingMode : public QObject {
  Q_OBJECT

 private slots:
  void aTrainingIsFramedInTheJournalAndMarkedWhileItRuns() {
    Till till;
    QSignalSpy changed(&till.mode(), &TrainingMode::changed);
    std::shared_ptr<TrainingSession> session = awaitTask(till.mode().prepare(person(QStringLiteral("m9"))));
    // Prepared: started in the journal and marked, not yet running.
    QCOMPARE(till.journal(), QStringList{"training_start s1 shift-1 m9"});
    QVERIFY(!till.mode().running());
    const LocalDocument note = *till.note();
    QCOMPARE(note.dump(), std::string(R"({"staffId":"s1","shiftId":"shift-1"})"));
    QCOMPARE(session->staffId(), QStringLiteral("s1"));
    QCOMPARE(session->shiftId(), std::optional<QString>("shift-1"));
    // The training container is a training one, with the trainee signed in.
    QVERIFY(*session->container().read(inTrainingProvider));
    QVERIFY(!*till.container.read(inTrainingProvider));
    QCOMPARE(session->container().read(currentStaffProvider)->value()->id, QStringLiteral("s1"));
    QVERIFY(session->container().read(tillIdentityProvider)->value()->training);

    QVERIFY(awaitTask(till.mode().enter(session)));
    QVERIFY(till.mode().running());
    QCOMPARE(changed.count(), 1);

    till.clock.advance(5min);
    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    QCOMPARE(till.journal(),
             (QStringList{"training_start s1 shift-1 m9", "training_end s1 shift-1 Exit training"}));
    QVERIFY(!till.note());
    QVERIFY(!till.mode().running());
    QCOMPARE(changed.count(), 2);
    // The same person is still on the real till, and counts as just active.
    QCOMPARE(till.signedIn()->id, QStringLiteral("s1"));
    QCOMPARE(till.container.read(idleLockProvider)->lastUsed(), till.clock.pcNow());
    // The data closes only with the session, once.
    QCOMPARE(till.data->closed, 0);
    awaitTask(session->dispose());
    awaitTask(session->dispose());
    QCOMPARE(till.data->closed, 1);
    QVERIFY(session->closed()->value());
    // Ending again does nothing.
    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    QCOMPARE(till.journal().size(), 2);
  }

  // The exit completes only once the end is recorded and the training no
  // longer runs; a second exit asked for meanwhile waits for the first and
  // ends nothing again.
  void theExitOfTheTrainingContainerEndsTheTrainingBeforeItCompletes() {
    Till till;
    std::shared_ptr<TrainingSession> session = till.train();
    const std::shared_ptr<TrainingExit> exit = *session->container().read(trainingExitProvider);
    // The end takes a while: its note is deleted slowly.
    till.device->deleteTakes = Millis{500};
    QObject waiting;
    bool firstDone = false;
    bool secondDone = false;
    QCoro::connect(exit->exitTraining(), &waiting, [&] { firstDone = true; });
    QCoro::connect(exit->exitTraining(), &waiting, [&] { secondDone = true; });
    QCoreApplication::processEvents();
    QVERIFY(till.mode().running());
    QVERIFY(!firstDone);
    QVERIFY(!secondDone);

    till.clock.advance(Millis{500});
    QTRY_VERIFY(firstDone);
    QVERIFY(!till.mode().running());
    QTRY_VERIFY(secondDone);
    QCOMPARE(till.journal().filter(QStringLiteral("training_end")),
             QStringList{QStringLiteral("training_end s1 shift-1 Exit training")});
    QVERIFY(till.signedIn());
  }

  void signingOutOrLosingTheTillEndsTrainingAndSignsTheTillOut_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("after");
    // Inside training the trainee signs out: the real till signs them out too.
    QTest::newRow("signed out in training")
        << "training staff" << QStringList{"training_end s1 shift-1 Signed out", "sign_out s1 shift-1"};
    // The real till's person went: nobody is left to sign out.
    QTest::newRow("signed out of the till") << "till staff" << QStringList{"training_end s1 shift-1 Signed out"};
    QTest::newRow("identity lost") << "identity"
                                   << QStringList{"training_end s1 shift-1 Signed out", "sign_out s1 shift-1"};
  }
  void signingOutOrLosingTheTillEndsTrainingAndSignsTheTillOut() {
    QFETCH(QString, how);
    QFETCH(QStringList, after);
    Till till;
    std::shared_ptr<TrainingSession> session = till.train();
    if (how == u"training staff") session->container().read(currentStaffProvider)->set(std::nullopt);
    if (how == u"till staff") till.container.read(currentStaffProvider)->set(std::nullopt);
    if (how == u"identity") till.container.read(tillIdentityProvider)->set(std::nullopt);
    // Not inside the notification that caused it.
    QVERIFY(till.mode().running());
    QTRY_VERIFY(!till.mode().running());
    QCOMPARE(till.journal().mid(1), after);
    QVERIFY(!till.signedIn());
    QVERIFY(!till.note());
  }

  void twoEndsAtOnceJournalOneEndAndSignOutWhenEitherAsks() {
    Till till;
    std::shared_ptr<TrainingSession> session = till.train();
    // The first end is still being recorded when the second comes.
    till.device->deleteTakes = 50ms;
    auto exit = till.mode().end(QStringLiteral("Exit training"));
    auto signOut = till.mode().end(QStringLiteral("Signed out"), true);
    awaitTask(signOut);
    QVERIFY(till.mode().running());
    till.clock.advance(50ms);
    awaitTask(exit);
    QCOMPARE(till.journal().mid(1), (QStringList{"training_end s1 shift-1 Exit training", "sign_out s1 shift-1"}));
    QVERIFY(!till.signedIn());
    QVERIFY(!till.mode().running());
  }

  void aTillChangedBeforeEnteringEndsTheSessionAtOnce() {
    Till till;
    std::shared_ptr<TrainingSession> session = awaitTask(till.mode().prepare(person(QStringLiteral("m9"))));
    till.container.read(currentStaffProvider)->set(person(QStringLiteral("s2")));
    QVERIFY(!awaitTask(till.mode().enter(session)));
    QVERIFY(!till.mode().running());
    QCOMPARE(till.journal().mid(1), QStringList{"training_end s1 shift-1 Signed out"});
    QVERIFY(session->disposed());
    QCOMPARE(till.data->closed, 1);
    QVERIFY(!till.note());
  }

  void aStartThatCannotBeginChangesNothing_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("no identity") << "identity";
    QTest::newRow("nobody signed in") << "staff";
    QTest::newRow("already training") << "running";
    QTest::newRow("no training data") << "data";
  }
  void aStartThatCannotBeginChangesNothing() {
    QFETCH(QString, why);
    Till till;
    if (why == u"identity") till.container.read(tillIdentityProvider)->set(std::nullopt);
    if (why == u"staff") till.container.read(currentStaffProvider)->set(std::nullopt);
    if (why == u"running") till.train();
    if (why == u"data") till.data->openFails = true;
    const qsizetype journalled = till.journal().size();
    const std::optional<LocalDocument> noteBefore = till.note();
    bool refusedForStaff = false;
    try {
      awaitTask(till.mode().prepare(person(QStringLiteral("m9"))));
      QFAIL("training started");
    } catch (const TrainingException& refused) {
      refusedForStaff = refused.message() == QStringLiteral("Training mode couldn\u2019t start. Try again.");
    } catch (const std::runtime_error&) {
      refusedForStaff = why == u"data";
    }
    QVERIFY(refusedForStaff);
    QCOMPARE(till.journal().size(), journalled);
    QCOMPARE(till.note(), noteBefore);
  }

  void aFailedStartIsUndoneBeforeItFails() {
    Till till;
    till.device->writesFail = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(till.mode().prepare(person(QStringLiteral("m9")))));
    // The data opened for it is closed again; nothing reached the journal.
    QCOMPARE(till.data->opened, 1);
    QCOMPARE(till.data->closed, 1);
    QVERIFY(till.journal().isEmpty());
    QVERIFY(!till.mode().running());
    till.device->writesFail = false;
    QVERIFY(!till.note());
  }

  void aTrainingLeftOpenIsClosedWithItsOwnIds_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("journal");
    QTest::newRow("left open in a shift") << R"({"staffId":"s7","shiftId":"shift-0"})"
                                          << QStringList{"training_end s7 shift-0 Till closed"};
    QTest::newRow("left open outside a shift")
        << R"({"staffId":"s7","shiftId":null})" << QStringList{"training_end s7 - Till closed"};
    QTest::newRow("no note") << "" << QStringList{};
    QTest::newRow("a note naming nobody") << R"({"shiftId":"shift-0"})" << QStringList{};
  }
  void aTrainingLeftOpenIsClosedWithItsOwnIds() {
    QFETCH(QString, note);
    QFETCH(QStringList, journal);
    Till till;
    if (!note.isEmpty()) {
      awaitTask(till.device->writeJson(TrainingStore::kDocument, LocalDocument::parse(note.toStdString())));
    }
    awaitTask(till.mode().closeLeftOver());
    QCOMPARE(till.journal(), journal);
    if (!journal.isEmpty()) QVERIFY(!till.note());
    // Once closed, a second look finds nothing.
    awaitTask(till.mode().closeLeftOver());
    QCOMPARE(till.journal(), journal);
  }

  void aTrainingWithNoShiftKeepsNoShiftId() {
    Till till(false);
    std::shared_ptr<TrainingSession> session = till.train();
    QCOMPARE(till.note()->dump(), std::string(R"({"staffId":"s1","shiftId":null})"));
    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    QCOMPARE(till.journal(), (QStringList{"training_start s1 - m9", "training_end s1 - Exit training"}));
  }

  void aNewTrainingWaitsForTheLastOneToClose() {
    Till till;
    std::shared_ptr<TrainingSession> first = till.train();
    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    // Not disposed yet: the next start waits for it.
    std::optional<std::shared_ptr<TrainingSession>> second;
    auto starting = [&]() -> QCoro::Task<> { second = co_await till.mode().prepare(person(QStringLiteral("m9"))); };
    QCoro::Task<> start = starting();
    QCoreApplication::processEvents();
    QCOMPARE(till.data->opened, 1);
    awaitTask(first->dispose());
    QTRY_COMPARE(till.data->opened, 2);
    awaitTask(start);
    QVERIFY(second && *second);

    // One that never closes holds the next start up for ten seconds at most.
    QVERIFY(awaitTask(till.mode().enter(*second)));
    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    QCoro::Task<> third = till.mode().prepare(person(QStringLiteral("m9"))).then([](auto) {});
    QCoreApplication::processEvents();
    till.clock.advance(9s);
    QCoreApplication::processEvents();
    QCOMPARE(till.data->opened, 2);
    till.clock.advance(1s);
    QTRY_COMPARE(till.data->opened, 3);
    awaitTask(third);
  }
};

QTEST_GUILESS_MAIN(TestTrainingMode)
#include "tst_training_mode.moc"
