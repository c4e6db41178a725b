// The till's start in its window: a live start over a damaged till database
// shows the start-up error screen, and "Try again" starts the till once the
// fault is gone.
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/start/till_start.h"
#include "features/staff_login/presentation/login_controller.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

class TestStartup : public QObject {
  Q_OBJECT
 private slots:
  void aDamagedDatabaseShowsTheErrorScreenAndTryAgainRecovers() {
    TempAppFolder folder;
    setAppSupportDir(folder.path());
    FakeBackend backend;
    FakeClock clock;
    installClock(&clock);
    // A till database that this PC cannot open nor set aside: every name it
    // could be moved to is taken.
    const QString database = folder.file(QStringLiteral("pos.db"));
    QVERIFY(QDir().mkpath(database + QStringLiteral("/damage")));
    QVERIFY(QDir().mkpath(database + QStringLiteral(".locked/taken")));
    QVERIFY(QDir().mkpath(database + QStringLiteral(".locked-20250309120000/taken")));

    StartOptions options;
    options.backendUrl = backend.baseUrl();
    options.secrets = [kept = std::make_shared<MemorySecretStore>()] { return std::make_unique<SharedSecrets>(kept); };
    TillStart start(options);
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));

    awaitTask(start.start());
    QVERIFY(start.failed());
    harness.settle();
    QQuickItem* error = harness.find(QStringLiteral("startup-error"));
    QVERIFY(error && error->isVisible());
    QCOMPARE(harness.find(QStringLiteral("startup-message"))->property("text").toString(), start.message());
    QVERIFY(!start.message().isEmpty());
    harness.saveScreen(QStringLiteral("startup-error"));

    QVERIFY(QDir(database).removeRecursively());
    harness.click(QStringLiteral("startup-retry"));
    QTRY_VERIFY_WITH_TIMEOUT(start.running(), 20000);
    harness.settle();
    QVERIFY(!error->isVisible());
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    // A PC that is no till yet starts with the owner's step of setting it up.
    QTRY_VERIFY(harness.find(QStringLiteral("login-screen")));
    QCOMPARE(harness.find(QStringLiteral("login-screen"))->property("step").toInt(), int(LoginController::Step::Owner));
    // The restart hook (a set-aside database put back) runs the whole start
    // again and replaces the running till.
    // Watched rather than compared: the new app root may take the old one's address.
    QPointer<PosApp> before = start.app();
    QVERIFY(restartHook());
    restartHook()();
    QTRY_VERIFY_WITH_TIMEOUT(start.running(), 20000);
    QVERIFY(!before);
    QVERIFY(start.app());
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    start.shutDown();
    QVERIFY(!restartHook());
    setAppSupportDir({});
    installClock(nullptr);
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
