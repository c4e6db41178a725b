// The sync service's client core inside the till's database: every connection
// of the sync client has it, over the encrypted file; without it (or with a
// file that is not it) the database does not open, and nothing is silently
// used in its place; SQL itself can never load a library.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "core/db/client_schema.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_core.h"
#include "core/db/sync/sync_database.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

const QString kHex = QStringLiteral("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
const QString kRawKey = QStringLiteral("x'") + kHex + QLatin1Char('\'');

std::shared_ptr<SyncDatabase> openDb(const QString& path, SyncLogger logger = {}) {
  return awaitTask(SyncDatabase::open(SyncOpenOptions{path, kRawKey, clientSchema(), std::move(logger)}));
}

// Points the core's folder elsewhere for one test.
class CoreFolder {
 public:
  explicit CoreFolder(const QString& dir) : _saved(syncCoreDir()) { setSyncCoreDir(dir); }
  ~CoreFolder() { setSyncCoreDir(_saved); }
  CoreFolder(const CoreFolder&) = delete;
  CoreFolder& operator=(const CoreFolder&) = delete;

 private:
  QString _saved;
};

QString coreFileName() { return QFileInfo(syncCorePath()).fileName(); }

}  // namespace

class TestSyncCore : public QObject {
  Q_OBJECT
 private slots:
  // The core answers on the reading and the writing connection of an
  // encrypted database, and its own storage is what the open set up.
  void coreAnswersOnEveryConnectionOfAnEncryptedDatabase() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    auto db = openDb(path);
    QVERIFY(awaitTask(db->get("SELECT powersync_rs_version() AS v")).text(u"v")->startsWith("0.5.3"));
    const QString written = awaitTask(db->writeTransaction([](WriteContext& tx) -> QCoro::Task<QString> {
      const SqlRow row = co_await tx.get("SELECT powersync_rs_version() AS v");
      co_return row.text(u"v").value_or(QString());
    }));
    QVERIFY2(written.startsWith("0.5.3"), qPrintable(written));
    QCOMPARE(
        awaitTask(db->getAll("SELECT name FROM sqlite_master WHERE name IN ('ps_migration', 'ps_untyped')")).size(),
        size_t(2));
    awaitTask(db->close());

    // The file is still the till's encrypted database: it does not read without the key.
    SqlConnection plain(path, false);
    applyCipher(plain, std::nullopt);
    QVERIFY_THROWS_EXCEPTION(SqliteError, plain.query("SELECT count(*) FROM sqlite_master"));
  }

  // Left to itself the till looks beside the library holding its own code
  // (the app library; in tests the shared library of the whole till), never
  // beside the program or in the working folder.
  void byDefaultTheCoreIsLookedForBesideTheTillsCode() {
    CoreFolder unset{QString()};
    const QString dir = syncCoreDir();
    QVERIFY2(QFileInfo::exists(QDir(dir).filePath("libappcore_shared.so")), qPrintable(dir));
    QCOMPARE(syncCorePath(), QDir(dir).filePath(QStringLiteral("libpowersync_x64.linux.so")));
  }

  void missingOrWrongCoreStopsTheOpen_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("The sync client core is missing");
    QTest::newRow("not a library") << QByteArray("not a shared library\n") << QStringLiteral("could not be loaded");
  }

  // The open fails with the core's own error, reported as a database that
  // cannot be opened; the rows already there are untouched and open again
  // once the core is back.
  void missingOrWrongCoreStopsTheOpen() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    {
      auto db = openDb(path);
      awaitTask(db->execute("INSERT INTO upload_errors (id, table_name, code) VALUES ('e1', 'sales', 'x')"));
      awaitTask(db->close());
    }

    QTemporaryDir elsewhere;
    if (!content.isEmpty()) {
      QFile file(QDir(elsewhere.path()).filePath(coreFileName()));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    QStringList severe;
    const SyncLogger logger = [&](const SyncLogRecord& record) {
      if (record.level >= SyncLogRecord::kSevere) severe << record.message;
    };
    {
      CoreFolder broken(elsewhere.path());
      try {
        openDb(path, logger);
        QFAIL("the database opened without the sync client core");
      } catch (const SyncCoreError& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(elsewhere.path())), qPrintable(message));
      }
    }
    QCOMPARE(severe, QStringList{QStringLiteral("could not open the database")});

    auto db = openDb(path);
    QCOMPARE(awaitTask(db->getAll("SELECT id FROM upload_errors")).size(), size_t(1));
    awaitTask(db->close());
  }

  void sqlCannotLoadALibrary_data() {
    QTest::addColumn<bool>("writing");
    QTest::newRow("reading connection") << false;
    QTest::newRow("writing connection") << true;
  }

  // Loading stays a right of the till's own code: a statement asking for the
  // core itself is refused on both connections, after the core is in.
  void sqlCannotLoadALibrary() {
    QFETCH(bool, writing);
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"));
    const QVariantList params{syncCorePath(), QStringLiteral("sqlite3_powersync_init")};
    try {
      if (writing) {
        awaitTask(db->execute("SELECT load_extension(?, ?)", params));
      } else {
        awaitTask(db->getAll("SELECT load_extension(?, ?)", params));
      }
      QFAIL("SQL loaded a library");
    } catch (const SqliteError& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains("not authorized"), e.what());
    }
    awaitTask(db->close());
  }
};

QTEST_GUILESS_MAIN(TestSyncCore)
#include "tst_sync_core.moc"
