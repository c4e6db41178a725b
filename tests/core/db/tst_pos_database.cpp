// Opening "pos.db" on real files: a first start makes the key and the file;
// an unencrypted file is encrypted in place without losing a row; whatever a
// crash during that left is repaired to one whole file; a file this PC's key
// does not open is set aside without overwriting an older one; a malformed
// stored key is never used; and when readying the file fails, only an
// existing unencrypted file is opened without a key.
#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

const QString kKeyA = QString(64, QLatin1Char('a'));
const QString kKeyB = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// A database with `rows` rows in each of two tables; encrypted when a key is given.
void makeDatabase(const QString& path, std::optional<QString> key, int rows) {
  SqlConnection db(path);
  if (key) applyCipher(db, sqlcipherRawKey(*key));
  db.exec("PRAGMA journal_mode = WAL");
  db.exec("CREATE TABLE old_sales (id TEXT PRIMARY KEY, total INTEGER); CREATE TABLE old_notes (id TEXT PRIMARY KEY)");
  for (int n = 0; n < rows; ++n) {
    db.execute("INSERT INTO old_sales VALUES (?, ?)", {QString::number(n), n * 100});
    db.execute("INSERT INTO old_notes VALUES (?)", {QString::number(n)});
  }
}

// What the file holds when opened with the key (or without): the rows of a
// table, or -1 when it does not open that way.
int rowsOf(const QString& path, std::optional<QString> key, const QString& table = "old_sales") {
  try {
    SqlConnection db(path, false);
    applyCipher(db, key ? std::optional<QString>(sqlcipherRawKey(*key)) : std::nullopt);
    return static_cast<int>(*db.query("SELECT count(*) AS n FROM " + table).front().integer(u"n"));
  } catch (const SqliteError&) {
    return -1;
  }
}

QStringList filesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files);
  names.sort();
  return names;
}

std::unique_ptr<MemoryLocalStore> storeWithKey(std::optional<QString> key) {
  auto store = std::make_unique<MemoryLocalStore>();
  if (key) awaitTask(store->writeSecret(kPosDbKeySecret, *key));
  return store;
}

// Marks a file immutable, so that even root cannot move or delete it: the
// stand-in for a rename the system refuses. Undone when it goes.
class Immovable {
 public:
  explicit Immovable(QString path) : _path(std::move(path)) { _ok = setFlag(true); }
  ~Immovable() {
    if (_ok) setFlag(false);
  }
  [[nodiscard]] bool ok() const { return _ok; }

 private:
  bool setFlag(bool on) {
    const int fd = ::open(_path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  QString _path;
  bool _ok = false;
};

}  // namespace

class TestPosDatabase : public QObject {
  Q_OBJECT
 private slots:
  void firstStartMakesKeyAndEncryptedFile() {
    TempAppFolder folder;
    MemoryLocalStore store;
    PosDatabase opened = awaitTask(openPosDatabase(store));
    QCOMPARE(toString(opened.file.state), QStringLiteral("created"));
    QVERIFY(opened.keyMade);
    QCOMPARE(opened.path, folder.file("pos.db"));
    const auto key = awaitTask(store.readSecret(kPosDbKeySecret));
    QVERIFY(key && isDatabaseKey(*key));
    awaitTask(opened.db->execute("INSERT INTO sales (id, till_id) VALUES ('s1', 't1')"));
    awaitTask(opened.db->close());
    QCOMPARE(rowsOf(opened.path, *key, "sales"), 1);
    QCOMPARE(rowsOf(opened.path, std::nullopt, "sales"), -1);
    QCOMPARE(deviceLogText(opened.file), QStringLiteral("new, encrypted"));

    // The next start finds the file ready with the same key.
    PosDatabase again = awaitTask(openPosDatabase(store));
    QCOMPARE(toString(again.file.state), QStringLiteral("ready"));
    QVERIFY(!again.keyMade);
    QCOMPARE(awaitTask(again.db->getAll("SELECT id FROM sales")).size(), size_t(1));
    awaitTask(again.db->close());
  }

  void plainFileIsEncryptedInPlace() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    makeDatabase(path, std::nullopt, 3);
    const DbFileResult file = prepareDatabaseFile(path, kKeyA);
    QCOMPARE(toString(file.state), QStringLiteral("encrypted"));
    QCOMPARE(file.note, QStringLiteral("6 rows moved"));
    QCOMPARE(filesIn(folder.path()), QStringList{"pos.db"});
    QCOMPARE(rowsOf(path, kKeyA), 3);
    QCOMPARE(rowsOf(path, std::nullopt), -1);
  }

  void interruptedMoveIsRepaired_data() {
    QTest::addColumn<bool>("posDb");
    QTest::addColumn<bool>("enc");
    QTest::addColumn<bool>("plainOld");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<DbFileState>("state");
    QTest::addColumn<int>("rows");
    // "pos.db" is whole: the leftovers go.
    QTest::newRow("all three") << true << true << true << QStringList{"pos.db"} << DbFileState::ready << 2;
    // Crash between the two renames: the encrypted copy takes its place.
    QTest::newRow("copy and old") << false << true << true << QStringList{"pos.db"} << DbFileState::ready << 4;
    // Crash after the first rename of an older kind: the unencrypted file comes back.
    QTest::newRow("old only") << false << false << true << QStringList{"pos.db"} << DbFileState::encrypted << 6;
    // A copy alone is not known to be whole: nothing is touched.
    QTest::newRow("copy only") << false << true << false << QStringList{"pos.db.enc"} << DbFileState::created << 0;
  }
  void interruptedMoveIsRepaired() {
    QFETCH(bool, posDb);
    QFETCH(bool, enc);
    QFETCH(bool, plainOld);
    QFETCH(QStringList, files);
    QFETCH(DbFileState, state);
    QFETCH(int, rows);
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    // Each file holds a different number of rows, so the survivor shows.
    if (posDb) makeDatabase(path, kKeyA, 2);
    if (enc) makeDatabase(path + ".enc", kKeyA, 4);
    if (plainOld) makeDatabase(path + ".plain-old", std::nullopt, 6);

    const DbFileResult file = prepareDatabaseFile(path, kKeyA);
    QCOMPARE(toString(file.state), toString(state));
    QCOMPARE(filesIn(folder.path()), files);
    if (state == DbFileState::created) {
      QCOMPARE(rowsOf(path + ".enc", kKeyA), 4);
    } else {
      QCOMPARE(rowsOf(path, kKeyA), rows);
    }
  }

  void lostKeySetsTheFileAside() {
    TempAppFolder folder;
    FakeClock clock;
    const QString path = folder.file("pos.db");
    makeDatabase(path, kKeyA, 2);

    auto store = storeWithKey(std::nullopt);
    PosDatabase first = awaitTask(openPosDatabase(*store));
    QCOMPARE(toString(first.file.state), QStringLiteral("locked"));
    QCOMPARE(first.file.lockedPath, path + ".locked");
    QVERIFY(first.keyMade);
    QCOMPARE(snapshotText(first.file), QStringLiteral("set aside, set up again"));
    awaitTask(first.db->close());
    QCOMPARE(rowsOf(path + ".locked", kKeyA), 2);

    // The new file is lost too: the older set-aside file keeps its name.
    awaitTask(store->deleteSecret(kPosDbKeySecret));
    PosDatabase second = awaitTask(openPosDatabase(*store));
    QCOMPARE(toString(second.file.state), QStringLiteral("locked"));
    QCOMPARE(second.file.lockedPath, path + ".locked-20250309120000");
    awaitTask(second.db->close());
    QCOMPARE(rowsOf(path + ".locked", kKeyA), 2);
    QVERIFY(QFile::exists(path + ".locked-20250309120000"));
  }

  void malformedStoredKeyIsNotUsed_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("capital letters") << kKeyB.toUpper();
    QTest::newRow("63 digits") << kKeyB.left(63);
    QTest::newRow("65 digits") << kKeyB + "0";
  }
  void malformedStoredKeyIsNotUsed() {
    QFETCH(QString, stored);
    auto store = storeWithKey(stored);
    const PosDatabaseKey key = awaitTask(posDatabaseKey(*store));
    QVERIFY(key.made);
    QVERIFY(isDatabaseKey(key.hex));
    QCOMPARE(awaitTask(store->readSecret(kPosDbKeySecret)), key.hex);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(keepDatabaseKey(*store, stored)));
    QCOMPARE(awaitTask(store->readSecret(kPosDbKeySecret)), key.hex);
  }

  // Readying the file fails because a leftover cannot be deleted: an existing
  // unencrypted file is used as it is, and says so.
  void failedEncryptionOpensAPlainFileAsItIs() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    makeDatabase(path, std::nullopt, 2);
    QFile(path + ".enc").open(QIODevice::WriteOnly);
    Immovable stuck(path + ".enc");
    if (!stuck.ok()) QSKIP("this file system cannot mark a file immutable");

    auto store = storeWithKey(kKeyA);
    PosDatabase opened = awaitTask(openPosDatabase(*store));
    QCOMPARE(toString(opened.file.state), QStringLiteral("ready"));
    QCOMPARE(opened.file.note, QStringLiteral("not encrypted yet"));
    QVERIFY(!opened.file.encrypted);
    QCOMPARE(deviceLogText(opened.file), QStringLiteral("not encrypted yet"));
    QCOMPARE(snapshotText(opened.file), QStringLiteral("not encrypted yet"));
    QCOMPARE(awaitTask(opened.db->getAll("SELECT id FROM old_sales")).size(), size_t(2));
    awaitTask(opened.db->close());
    QCOMPARE(rowsOf(path, std::nullopt), 2);
  }

  // Readying the file fails while "pos.db" is missing: nothing is opened, so
  // no new empty file appears beside the whole copies, and the error reaches
  // start-up.
  void failedRepairLeavesEveryFileInPlace_data() {
    QTest::addColumn<bool>("enc");
    QTest::newRow("copy and old") << true;
    QTest::newRow("old only") << false;
  }
  void failedRepairLeavesEveryFileInPlace() {
    QFETCH(bool, enc);
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    if (enc) makeDatabase(path + ".enc", kKeyA, 4);
    makeDatabase(path + ".plain-old", std::nullopt, 6);
    const QStringList before = filesIn(folder.path());
    Immovable stuck(enc ? path + ".enc" : path + ".plain-old");
    if (!stuck.ok()) QSKIP("this file system cannot mark a file immutable");

    auto store = storeWithKey(kKeyA);
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(openPosDatabase(*store)));
    QCOMPARE(filesIn(folder.path()), before);
    QVERIFY(!QFile::exists(path));
  }

  void sqlBoolReadsOnlyOneAndTrue_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QVariant(qlonglong(1)) << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("0") << QVariant(qlonglong(0)) << false;
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << false;
    QTest::newRow("null") << QVariant() << false;
  }
  void sqlBoolReadsOnlyOneAndTrue() {
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(sqlBool(value), expected);
  }
};

QTEST_GUILESS_MAIN(TestPosDatabase)
#include "tst_pos_database.moc"
