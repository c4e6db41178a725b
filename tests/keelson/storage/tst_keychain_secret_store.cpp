// The PC's protected secret store on Linux: with no keyring answering, every
// secret operation fails with the one clear start-up error and nothing is
// written anywhere else; a keyring that never answers gives up on the clock seam.
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "keelson/errors.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/keychain_secret_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

namespace {

const QString secretText = QStringLiteral("cred-7Hq2-very-secret");

QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

QCoro::Task<> runOperation(LocalStore& store, const QString& operation) {
  if (operation == "read") {
    co_await store.readSecret(QStringLiteral("till_credential"));
  } else if (operation == "write") {
    co_await store.writeSecret(QStringLiteral("till_credential"), secretText);
  } else {
    co_await store.deleteSecret(QStringLiteral("till_credential"));
  }
}

}  // namespace

class TestKeychainSecretStore : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // No session bus, no display: the keyring cannot be reached or started.
    // Home and config folders point at an empty folder, so any plain-file
    // fallback would show up there.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QVERIFY(_home.isValid());
    qputenv("HOME", _home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", _home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", _home.filePath("data").toUtf8());
  }

  void withoutAKeyringEverySecretCallFailsClearly_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("read") << "read";
    QTest::newRow("write") << "write";
    QTest::newRow("delete") << "delete";
  }

  void withoutAKeyringEverySecretCallFailsClearly() {
    QFETCH(QString, operation);
    TempAppFolder folder;
    // The store start-up opens, over the PC's own secret store.
    auto store = awaitTask(DeviceLocalStore::open(systemSecretStore()));

    auto task = runOperation(*store, operation);
    QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 20000);
    try {
      awaitTask(task);
      QFAIL("the secret store answered without a keyring");
    } catch (const SecretStoreUnavailable& error) {
      const auto failure = std::current_exception();
      QCOMPARE(friendlyError(failure),
               QStringLiteral("The till can’t open this PC’s protected key store, so it can’t keep its keys safe. "
                              "Sign in to the PC again, then try again; if this keeps happening, contact support."));
      QVERIFY(isUserFacing(failure));
      QVERIFY(!error.detail().isEmpty());
      QVERIFY(!error.detail().contains(secretText));
    }
    QCOMPARE(filesUnder(folder.path()), QStringList());
    QCOMPARE(filesUnder(_home.path()), QStringList());
  }

  void aKeyringThatNeverAnswersGivesUpAfterItsLimit() {
    // A session bus that takes the connection and never says a word.
    QTemporaryDir busFolder;
    QLocalServer bus;
    QVERIFY(bus.listen(busFolder.filePath("bus")));
    QList<QLocalSocket*> callers;
    connect(&bus, &QLocalServer::newConnection, this, [&] {
      while (bus.hasPendingConnections()) callers << bus.nextPendingConnection();
    });
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busFolder.filePath("bus").toUtf8());

    FakeClock fake;
    KeychainSecretStore store(QStringLiteral("till test"), 15s);
    auto task = store.read(QStringLiteral("pos_db_key"));
    QTRY_VERIFY(!callers.isEmpty());

    fake.advance(14999ms);
    QCoreApplication::processEvents();
    QVERIFY(!task.isReady());
    fake.advance(1ms);
    QVERIFY(task.isReady());
    QVERIFY_THROWS_EXCEPTION(SecretStoreUnavailable, awaitTask(task));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

 private:
  QTemporaryDir _home;
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_keychain_secret_store.moc"
