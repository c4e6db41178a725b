// The built program end to end: tillfront, started as its own process on the
// offscreen platform, loads the application, shows its window and exits
// cleanly when it is closed.
#include <QProcess>
#include <QTest>

class TestTillfront : public QObject {
  Q_OBJECT
private slots:
  void showsItsWindowAndExitsCleanlyWhenClosed() {
    QProcess till;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QTemporaryDir home;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    till.setProcessEnvironment(environment);
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(QStringLiteral(TILLFRONT_PATH), {QStringLiteral("--demo")});
    QVERIFY2(till.waitForStarted(), qPrintable(till.errorString()));

    QByteArray output;
    while (!output.contains("till window shown")) {
      if (!till.waitForReadyRead(60000)) break;
      output += till.readAll();
    }
    QVERIFY2(output.contains("till window shown: Vantrel"), output.constData());

    till.terminate();  // the same close path a session ending takes
    QVERIFY(till.waitForFinished(60000));
    QCOMPARE(till.exitStatus(), QProcess::NormalExit);
    QCOMPARE(till.exitCode(), 0);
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
