// The built program end to end: tillfront, started as its own process on the
// offscreen platform, loads the application, shows its window and exits
// cleanly when it is closed.
#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include "app/app_main.h"
#include "support/fake_backend.h"
#include "support/fake_sync_service.h"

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
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
  return environment;
}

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
    display.start(QStringLiteral(TILLFRONT_PATH), {QStringLiteral("--customer-display")});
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
    till.start(QStringLiteral(TILLFRONT_PATH), {QStringLiteral("--demo")});
    QVERIFY2(till.waitForStarted(), qPrintable(till.errorString()));

    QByteArray output;
    readUntil(till, output, "till window shown");
    QVERIFY2(output.contains("till window shown: Vantrel"), output.constData());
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
    till.start(QStringLiteral(TILLFRONT_PATH), {});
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

  void reportsAMissingApplicationLibrary() {
    // A copy of the program without its "data" folder cannot run the till.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("tillfront"));
    QVERIFY(QFile::copy(QStringLiteral(TILLFRONT_PATH), copy));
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
