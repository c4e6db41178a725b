// The encrypted database engine the till is built on: a file in the SQLCipher
// version-4 scheme keyed with a raw 32-byte key is unreadable without the key,
// reads back with it, and offers the trigram full-text search and the JSON
// functions the till relies on.
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Talks to the engine through the plain SQLite C interface, without the till's own connection
// class, so a failure here points at the engine or its build. Db owns one open handle; keyed() has
// to run before any statement that touches the file, then exec() changes data and column() reads
// it back. The first test writes in one scope and reopens the same file in three others, and the
// second tries the search and functions on an encrypted file.
const char* const kKeyHex = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe";

// Closes its handle when it goes, so it must not be copied: both copies would close the same one.
struct Db {
  sqlite3* handle = nullptr;
  explicit Db(const QString& path) {
    // Opening does not read the file yet, so a missing or wrong key shows only at the first real
    // query.
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK) qFatal("cannot open %s", qPrintable(path));
  }
  ~Db() { sqlite3_close(handle); }

  int exec(const std::string& sql) { return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr); }

  void keyed(const char* hex) {
    QCOMPARE(exec("PRAGMA cipher = 'sqlcipher'"), SQLITE_OK);
    QCOMPARE(exec("PRAGMA legacy = 4"), SQLITE_OK);
    // The x'...' form hands over the 32 bytes as they are, with no passphrase derivation. Success
    // here does not mean the key fits the file.
    QCOMPARE(exec(std::string("PRAGMA key = \"x'") + hex + "'\""), SQLITE_OK);
  }

  // Every row of the first column as text; empty on error.
  std::vector<std::string> column(const std::string& sql, int* rc = nullptr) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
    if (result == SQLITE_OK) {
      while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // The text belongs to the statement and lasts only until the next step, so it is copied.
        // NULL becomes an empty string.
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      // A finished loop ends in SQLITE_DONE, which is turned into SQLITE_OK so callers compare
      // with one success code.
      if (result == SQLITE_DONE) result = SQLITE_OK;
    }
    // Harmless on the null statement a failed prepare leaves, and needed before the handle can
    // close.
    sqlite3_finalize(statement);
    if (rc) *rc = result;
    return values;
  }
};

}  // namespace

class TestSqlcipherFile : public QObject {
  Q_OBJECT
 private slots:
  void keyedFileIsUnreadableWithoutItsKey() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pos.db"));
    {
      Db db(path);
      db.keyed(kKeyHex);
      QCOMPARE(db.exec("CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT)"), SQLITE_OK);
      QCOMPARE(db.exec("INSERT INTO products VALUES ('p1', 'Semi-skimmed milk 2 pints')"), SQLITE_OK);
    }

    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // An unencrypted database starts with this text.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("Semi-skimmed"));

    {
      Db plain(path);
      int rc = SQLITE_OK;
      plain.column("SELECT count(*) FROM sqlite_master", &rc);
      QCOMPARE(rc, SQLITE_NOTADB);
    }
    {
      Db wrong(path);
      wrong.keyed("00000000000000000000000000000000000000000000000000000000000000ff");
      int rc = SQLITE_OK;
      wrong.column("SELECT count(*) FROM sqlite_master", &rc);
      QCOMPARE(rc, SQLITE_NOTADB);
    }
    {
      Db right(path);
      right.keyed(kKeyHex);
      QCOMPARE(right.column("SELECT name FROM products"), std::vector<std::string>{"Semi-skimmed milk 2 pints"});
    }
  }

  void trigramSearchAndJsonFunctionsWork() {
    QTemporaryDir dir;
    Db db(dir.filePath(QStringLiteral("pos.db")));
    db.keyed(kKeyHex);
    QCOMPARE(db.exec("CREATE VIRTUAL TABLE search USING fts5(name, tokenize = 'trigram')"), SQLITE_OK);
    QCOMPARE(db.exec("INSERT INTO search(name) VALUES ('Walkers Ready Salted'), ('Warburtons Toastie'), "
                     "('Ready Brek')"),
             SQLITE_OK);
    // Finds "ead" inside "Ready", which a word index would miss. Three characters is the shortest
    // term trigrams can match.
    QCOMPARE(db.column("SELECT name FROM search WHERE search MATCH 'ead' ORDER BY name"),
             (std::vector<std::string>{"Ready Brek", "Walkers Ready Salted"}));
    QCOMPARE(db.column("SELECT name FROM search WHERE name LIKE '%toast%'"),
             std::vector<std::string>{"Warburtons Toastie"});

    QCOMPARE(db.column(R"(SELECT json_extract('{"op":"PUT","data":{"price_pence":125}}', '$.data.price_pence'))"),
             std::vector<std::string>{"125"});
    QCOMPARE(db.column("SELECT json_object('id', 'a', 'qty', 2)"), std::vector<std::string>{R"({"id":"a","qty":2})"});
    // 2.0 + 3.0 gives 5.0; both functions exist only when SQLite is built with its math functions.
    QCOMPARE(db.column("SELECT floor(2.5) + ceil(2.5)"), std::vector<std::string>{"5.0"});
  }
};

QTEST_GUILESS_MAIN(TestSqlcipherFile)
#include "tst_sqlcipher_file.moc"
