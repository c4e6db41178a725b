// The built program end to end: tillfront, started as its own process on the
// offscreen platform, loads the application, shows its window, keeps one till
// per PC and user, and exits cleanly when it is closed.
#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include "app/app_main.h"
#include "app/start/till_instance_lock.h"
#include "support/fake_backend.h"
#include "support/fake_sync_service.h"
#include "support/offscreen_screens.h"
#include "support/test_paths.h"

namespace {

// Reads the till's output into `output` until `line` shows in it, or the
// till ends or goes quiet.
QByteArray& readUntil(QProcess& till, QByteArray& output, const QByteArray& line) {
  while (!output.contains(line)) {
    if (!till.waitForReadyRead(60000)) break;
    output += till.readAll();
  }
  return output;
}

QProcessEnvironment tillEnvironment(const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     offscreenPlatform(home, {{QStringLiteral("TILL-1"), QSize(1280, 800)}}));
  environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
  return environment;
}

// Starts tillfront in `home` with `arguments`, its output merged.
void startTill(QProcess& till, const QString& home, const QStringList& arguments) {
  till.setProcessEnvironment(tillEnvironment(home));
  till.setProcessChannelMode(QProcess::MergedChannels);
  till.start(tillfrontPath(), arguments);
}

// The till's app folder under a test's home, where its single-till lock lives.
QString appFolderIn(const QString& home) { return home + QStringLiteral("/Vantrel/Vantrel"); }

void endCleanly(QProcess& till) {
  till.terminate();  // the same close path a session ending takes
  QVERIFY(till.waitForFinished(60000));
  QCOMPARE(till.exitStatus(), QProcess::NormalExit);
  QCOMPARE(till.exitCode(), 0);
}

}  // namespace

class TestTillfront : public QObject {
  Q_OBJECT
 private slots:
  void onlyTheExactSwitchAsksForTheCustomerDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("the switch") << QStringList{"--demo", "--customer-display"} << true;
    QTest::newRow("with a value") << QStringList{"--customer-display=1"} << false;
    QTest::newRow("another case") << QStringList{"--Customer-Display"} << false;
  }
  void onlyTheExactSwitchAsksForTheCustomerDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QCOMPARE(wantsCustomerDisplay(arguments), display);
    QCOMPARE(parseAppOptions(arguments).customerDisplay, display);
  }

  void aCustomerDisplayProcessNeverBecomesATill() {
    FakeBackend backend;
    QTemporaryDir home;
    QProcess display;
    QProcessEnvironment environment = tillEnvironment(home.path());
    environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), backend.baseUrl());
    environment.insert(QStringLiteral("TILL_TEST_MEMORY_SECRETS"), QStringLiteral("1"));
    display.setProcessEnvironment(environment);
    display.setProcessChannelMode(QProcess::MergedChannels);
    display.start(tillfrontPath(), {QStringLiteral("--customer-display")});
    QVERIFY2(display.waitForStarted(), qPrintable(display.errorString()));
    QVERIFY(display.waitForFinished(60000));
    const QByteArray output = display.readAll();
    // With no till to reach (and no monitor of its own here) it ends at once.
    QVERIFY(display.exitCode() != 0);
    // No window, no till database, nothing asked of the backend.
    QVERIFY2(!output.contains("till window shown"), output.constData());
    QDirIterator files(home.path(), {QStringLiteral("pos.db")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!files.hasNext());
    QVERIFY(backend.requests().isEmpty());
  }

  void showsItsWindowAndExitsCleanlyWhenClosed() {
    QProcess till;
    QTemporaryDir home;
    till.setProcessEnvironment(tillEnvironment(home.path()));
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(tillfrontPath(), {QStringLiteral("--demo")});
    QVERIFY2(till.waitForStarted(), qPrintable(till.errorString()));

    QByteArray output;
    readUntil(till, output, "till window shown");
    // Maximised: it fills its monitor (all work area offscreen).
    QVERIFY2(output.contains("till window shown: Vantrel 1280x800"), output.constData());
    // The demo shop opens on sign-in: nobody is signed in and it is no till yet.
    readUntil(till, output, "till screen shown:");
    QVERIFY2(output.contains("till screen shown: /login"), output.constData());
    endCleanly(till);
  }

  void aLiveTillWithoutAnIdentityOpensOnSignIn() {
    FakeBackend backend;
    FakeSyncService sync;
    QTemporaryDir home;
    QProcess till;
    QProcessEnvironment environment = tillEnvironment(home.path());
    environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), backend.baseUrl());
    environment.insert(QStringLiteral("TILL_TEST_MEMORY_SECRETS"), QStringLiteral("1"));
    till.setProcessEnvironment(environment);
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(tillfrontPath(), {});
    QVERIFY2(till.waitForStarted(), qPrintable(till.errorString()));

    QByteArray output;
    readUntil(till, output, "till screen shown:");
    QVERIFY2(output.contains("till screen shown: /login"), output.constData());
    // The live start made its database in the app folder.
    QDirIterator files(home.path(), {QStringLiteral("pos.db")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    // Nothing asked the backend: a PC that is no till has nobody to call as.
    QVERIFY(backend.requests().isEmpty());
    endCleanly(till);
  }

  void aSecondTillBringsTheFirstForwardAndLeaves_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the same start") << QStringList{"--demo"};
    // Only the exact switch makes a display, which takes no lock; anything
    // else is a till like the first.
    QTest::newRow("a near miss of the display's switch") << QStringList{"--demo", "--customer-display-please"};
  }
  void aSecondTillBringsTheFirstForwardAndLeaves() {
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QProcess first;
    startTill(first, home.path(), {QStringLiteral("--demo")});
    QByteArray output;
    readUntil(first, output, "till window shown");
    QVERIFY2(output.contains("till window shown"), output.constData());

    QProcess second;
    startTill(second, home.path(), arguments);
    QVERIFY(second.waitForFinished(60000));
    const QByteArray secondOutput = second.readAll();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(secondOutput.contains("another till is running here"), secondOutput.constData());
    QVERIFY2(!secondOutput.contains("till window shown"), secondOutput.constData());
    readUntil(first, output, "till window raised");
    QVERIFY2(output.contains("till window raised"), output.constData());
    endCleanly(first);
  }

  void aTillThatDiedLeavesNoLockBehind() {
    QTemporaryDir home;
    QProcess first;
    startTill(first, home.path(), {QStringLiteral("--demo")});
    QByteArray output;
    readUntil(first, output, "till window shown");
    first.kill();  // no chance to let go of anything
    QVERIFY(first.waitForFinished(60000));

    QProcess second;
    startTill(second, home.path(), {QStringLiteral("--demo")});
    QByteArray secondOutput;
    readUntil(second, secondOutput, "till window shown");
    QVERIFY2(secondOutput.contains("till window shown"), secondOutput.constData());
    endCleanly(second);
  }

  void aStartGivesUpWhenTheHolderNeverShowsAWindow() {
    // The lock is held by something that never answers as a till: the new
    // start waits its while, then ends with 0 and shows nothing.
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(appFolderIn(home.path())));
    auto held = makeTillInstanceLock(appFolderIn(home.path()).toStdString());
    QCOMPARE(held->claim(), TillInstanceLock::Claim::owned);
    QProcess till;
    startTill(till, home.path(), {QStringLiteral("--demo")});
    QVERIFY(till.waitForFinished(60000));
    const QByteArray output = till.readAll();
    QCOMPARE(till.exitCode(), 0);
    QVERIFY2(output.contains("another till is running here"), output.constData());
    QVERIFY2(!output.contains("till window shown"), output.constData());
  }

  void customerDisplaysRunBesideTheTillWithoutTheLock() {
    QTemporaryDir home;
    QProcess till;
    startTill(till, home.path(), {QStringLiteral("--demo")});
    QByteArray output;
    readUntil(till, output, "till window shown");
    // Two at once, as a till restarting its display might briefly have.
    QProcess displays[2];
    for (QProcess& display : displays) startTill(display, home.path(), {QStringLiteral("--customer-display")});
    for (QProcess& display : displays) {
      QVERIFY(display.waitForFinished(60000));
      const QByteArray displayOutput = display.readAll();
      QVERIFY2(!displayOutput.contains("another till is running"), displayOutput.constData());
    }
    output += till.readAll();
    QVERIFY2(!output.contains("till window raised"), output.constData());
    endCleanly(till);
  }

  void reportsAMissingApplicationLibrary() {
    // A copy of the program without its "data" folder cannot run the till.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("tillfront"));
    QVERIFY(QFile::copy(tillfrontPath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QProcess till;
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(copy, {});
    QVERIFY(till.waitForFinished(60000));
    QCOMPARE(till.exitCode(), 1);
    QVERIFY(till.readAll().contains("libapp.so"));
  }
};

QTEST_GUILESS_MAIN(TestTillfront)
#include "tst_tillfront.moc"
