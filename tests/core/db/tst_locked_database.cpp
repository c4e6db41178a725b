// A database this PC's key no longer opens: the note written beside it
// (with the staff list but never a PIN hash), the till forgotten only once the note is
// safe, putting it back with the cloud's key without deleting any database,
// the documents a note may bring back, and the cloud's copy of the key.
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/db/heartbeat/database_key_backup.h"
#include "core/db/locked_database.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Runs the set-aside, restore and key backup functions against real encrypted files in a temporary
// folder, an in-memory store and a scripted backend. Till fills a store with what a registered
// till keeps, makeDatabase and markOf tell files apart by one row and their key, and Reports
// collects what reaches the global error listeners. Each test builds its own state, so none
// depends on another having run. FakeClock holds the time still, which lets file names and
// timestamps be compared exactly. The declaration here lets a Json value be a column of a test
// table.
Q_DECLARE_METATYPE(Json)

namespace {

// Contains letters as well as digits, so toUpper() in the key backup table really changes it.
const QString kOldKey = QStringLiteral("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
const QString kNewKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// An encrypted database holding one row that says which it is.
void makeDatabase(const QString& path, const QString& key, const QString& mark) {
  SqlConnection connection(path);
  // The key must be set before the first statement that touches the file, because that statement
  // already encrypts or decrypts pages with it.
  applyCipher(connection, sqlcipherRawKey(key));
  connection.exec(QStringLiteral("CREATE TABLE mark (name TEXT)"));
  connection.execute(QStringLiteral("INSERT INTO mark (name) VALUES (?)"), {mark});
}

// A wrong key makes the query throw, so a matching mark proves both which file this is and which
// key opens it. front() relies on the single row makeDatabase inserts.
QString markOf(const QString& path, const QString& key) {
  SqlConnection connection(path, false);
  applyCipher(connection, sqlcipherRawKey(key));
  return connection.query(QStringLiteral("SELECT name FROM mark")).front().text(u"name").value_or(QString());
}

// A file that cannot be opened gives null JSON. Malformed text gives a discarded value instead of
// an exception, because the last argument of parse turns exceptions off.
Json readNote(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json();
  const QByteArray text = file.readAll();
  return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

struct Reports {
  Reports() {
    // The listener captures this object, so a Reports must stay where it was built until it is
    // destroyed.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { phrases << where; });
  }
  // Removes whichever listener was added last, so listeners have to be taken away in the reverse
  // of the order they were added.
  ~Reports() { errorListeners().pop_back(); }
  QStringList phrases;
};

struct Till {
  // Declared before the TillStore because members are built in this order and the TillStore is
  // constructed from it.
  MemoryLocalStore store;
  TillStore till{store};
  Till() {
    awaitTask(till.save(sampleTillIdentity(), QStringLiteral("secret")));
    // These ids reach the note as organisationId "o1" and tillId "t1".
    awaitTask(till.setDatabaseOwner(QStringLiteral("o1"), QStringLiteral("t1")));
    // u2 as a list kept by an older till, with the PIN hash beside the person.
    awaitTask(store.writeJson(
        "staff", Json{{"version", 3},
                      {"staff", {{{"id", "u1"}, {"active", true}}, {{"id", "u2"}, {"pinHash", "$argon2id$..."}}}}}));
    // The hashes also live in a secret of their own, apart from the staff document, so forgetting
    // the till has to remove both.
    awaitTask(store.writeSecret(kStaffPinHashesSecret, R"({"u1":"$argon2id$v=19$..."})"));
    awaitTask(store.writeJson("staff_session", Json{{"id", "u1"}, {"siteId", "s1"}}));
    awaitTask(store.writeJson("open_basket", Json{{"basket", {{"lines", Json::array()}}}}));
  }
};

}  // namespace

class TestLockedDatabase : public QObject {
  Q_OBJECT
 private slots:
  void setAsideWritesTheNoteThenForgetsTheTill() {
    TempAppFolder folder;
    FakeClock clock;
    Till t;
    // The file already carries its set-aside name: the call takes the path after the move and
    // writes its note at that path plus ".json".
    const QString locked = folder.file("pos.db.locked");
    makeDatabase(locked, kOldKey, "old");
    awaitTask(setAsideLockedDatabase(t.store, locked, t.till));

    const Json note = readNote(locked + ".json");
    QVERIFY(note["tillId"] == "t1" && note["organisationId"] == "o1");
    QCOMPARE(QString::fromStdString(note["setAsideAt"].get<std::string>()), QStringLiteral("2025-03-09T12:00:00.000Z"));
    // Person u2 went in with a pinHash and comes out as the id alone. Json is an ordered type
    // whose objects compare member by member in sequence, so the order of the documents counts
    // too.
    QVERIFY(note["docs"] == Json::parse(R"({"staff": {"version": 3, "staff": [{"id": "u1", "active": true},
                                                                                {"id": "u2"}]},
                                             "staff_session": {"id": "u1", "siteId": "s1"},
                                             "open_basket": {"basket": {"lines": []}}})"));
    // The note never holds a PIN hash or the credential.
    QVERIFY(!QString::fromStdString(note.dump()).contains("argon2"));
    QVERIFY(!QString::fromStdString(note.dump()).contains("secret"));
    QCOMPARE(awaitTask(t.till.readIdentity()), std::nullopt);
    QCOMPARE(awaitTask(t.till.authorization()), std::nullopt);
    QCOMPARE(awaitTask(t.till.databaseOwner()), std::nullopt);
    QCOMPARE(awaitTask(t.store.readJson("open_basket")), std::nullopt);
    QCOMPARE(awaitTask(t.store.readJson("staff")), std::nullopt);
    QCOMPARE(awaitTask(t.store.readSecret(kStaffPinHashesSecret)), std::nullopt);
    // Takes the path of the live database, which does not exist here, and finds the till through
    // the note beside "pos.db.locked".
    QCOMPARE(awaitTask(lockedDatabaseTill(folder.file("pos.db"))), std::optional<QString>("t1"));
  }

  void tillIsKeptWhileTheNoteCannotBeWritten() {
    TempAppFolder folder;
    Reports reports;
    Till t;
    // The parent folder does not exist, so writing the note fails. No database file is made in
    // this test, since the call succeeds later without one.
    const QString nowhere = folder.file("missing-folder/pos.db.locked");
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(setAsideLockedDatabase(t.store, nowhere, t.till)));
    // The failure is both reported, once, and thrown on to the caller.
    QCOMPARE(reports.phrases, QStringList{"set aside a locked database"});
    QVERIFY(awaitTask(t.till.readIdentity()));
    QVERIFY(awaitTask(t.store.readJson("open_basket")));

    // Tried again once the note can be written, nothing is lost.
    QVERIFY(QDir(folder.path()).mkpath("missing-folder"));
    awaitTask(setAsideLockedDatabase(t.store, nowhere, t.till));
    QVERIFY(readNote(nowhere + ".json")["docs"].contains("open_basket"));
    QCOMPARE(awaitTask(t.till.readIdentity()), std::nullopt);
  }

  void putsTheSetAsideDatabaseBackWithoutDeletingAny() {
    TempAppFolder folder;
    FakeClock clock;
    Reports reports;
    MemoryLocalStore store;
    TillStore till(store);
    const QString path = folder.file("pos.db");
    // Three files with three different marks, so that after the renames each one can be recognised
    // under its new name.
    makeDatabase(path, kNewKey, "meanwhile");
    makeDatabase(path + ".locked", kOldKey, "old");
    makeDatabase(path + ".replaced", kNewKey, "earlier");
    // Two of these documents are fit to restore. The other two must stay out: one is not a
    // document the note is written with, the other is not an object.
    writeLockedInfo(path + ".locked", Json{{"tillId", "t1"},
                                           {"organisationId", "o1"},
                                           {"setAsideAt", "2025-03-01T09:00:00.000Z"},
                                           {"docs",
                                            {{"staff", {{"version", 3}, {"staff", {{{"id", "u1"}, {"active", true}}}}}},
                                             {"open_basket", {{"basket", {{"lines", Json::array()}}}}},
                                             {"till_credential", {{"value", "stolen"}}},
                                             {"last_sync", "not an object"}}}});
    int closed = 0;
    // The captured reference lives in the lambda object, not in the coroutine, so the lambda must
    // outlive each task it starts.
    const auto close = [&closed]() -> QCoro::Task<> {
      ++closed;
      co_return;
    };

    // The names shift along by one: "pos.db.locked" becomes "pos.db", the former "pos.db" becomes
    // "pos.db.replaced", and the file that held that name gets the clock's time, 2025-03-09
    // 12:00:00, as the suffix 20250309120000.
    QVERIFY(awaitTask(recoverLockedDatabase(close, kOldKey, store, "o1", path, "t1", till)));
    QCOMPARE(closed, 1);
    QCOMPARE(markOf(path, kOldKey), QStringLiteral("old"));
    QCOMPARE(markOf(path + ".replaced", kNewKey), QStringLiteral("meanwhile"));
    // The earlier replaced database is kept under a timed name.
    QCOMPARE(markOf(path + ".replaced-20250309120000", kNewKey), QStringLiteral("earlier"));
    QVERIFY(!QFile::exists(path + ".locked"));
    QVERIFY(!QFile::exists(path + ".locked.json"));
    // The store began empty, so this key can only have come from the recovery. Without it the next
    // start could not open the restored file.
    QCOMPARE(awaitTask(store.readSecret(kPosDbKeySecret)), std::optional<QString>(kOldKey));
    QVERIFY(awaitTask(store.readJson("open_basket")));
    QCOMPARE(awaitTask(store.readJson("staff")),
             std::optional<Json>(Json{{"version", 3}, {"staff", {{{"id", "u1"}, {"active", true}}}}}));
    // Only the documents a note is written with come back.
    QCOMPARE(awaitTask(store.readJson("till_credential")), std::nullopt);
    QCOMPARE(awaitTask(store.readSecret("till_credential")), std::nullopt);
    // Documents that cannot be restored cause one report and do not undo the recovery, which still
    // returned true.
    QCOMPARE(reports.phrases, QStringList{"restore the set-aside documents"});
    QCOMPARE(awaitTask(till.databaseOwner()), std::optional(DatabaseOwner{"o1", "t1"}));
  }

  void nothingMovesForAnotherTillOrAWrongKey() {
    TempAppFolder folder;
    FakeClock clock;
    MemoryLocalStore store;
    TillStore till(store);
    const QString path = folder.file("pos.db");
    makeDatabase(path, kNewKey, "meanwhile");
    int closed = 0;
    const auto close = [&closed]() -> QCoro::Task<> {
      ++closed;
      co_return;
    };
    // No set-aside file at all.
    QVERIFY(!awaitTask(recoverLockedDatabase(close, kOldKey, store, "o1", path, "t1", till)));
    makeDatabase(path + ".locked", kOldKey, "old");
    writeLockedInfo(path + ".locked", Json{{"tillId", "t1"}, {"organisationId", "o1"}, {"docs", Json::object()}});
    // The note names t1, so a request for t2 is turned down with false, not an exception.
    QVERIFY(!awaitTask(recoverLockedDatabase(close, kOldKey, store, "o1", path, "t2", till)));
    // Covers both refusals so far: the running database is left open when there is nothing to
    // recover.
    QCOMPARE(closed, 0);

    try {
      // This key is well formed and opens "pos.db", but not the set-aside file.
      awaitTask(recoverLockedDatabase(close, kNewKey, store, "o1", path, "t1", till));
      QFAIL("a wrong key was taken");
    } catch (const StaffMessageException& error) {
      QCOMPARE(error.message(), QStringLiteral("The key doesn’t open the set-aside database"));
    }
    // The database had been closed by the time the call threw, so a caller must expect it closed
    // even though no file moved.
    QCOMPARE(closed, 1);
    QCOMPARE(markOf(path, kNewKey), QStringLiteral("meanwhile"));
    QVERIFY(QFile::exists(path + ".locked.json"));
    QCOMPARE(awaitTask(store.readSecret(kPosDbKeySecret)), std::nullopt);

    // Opening for writing only empties the existing note first, leaving just the broken text. An
    // unreadable note then counts as no till.
    QFile broken(path + ".locked.json");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    QCOMPARE(awaitTask(lockedDatabaseTill(path)), std::nullopt);
  }

  void keyBackupSendsWhenTheCloudAsks_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<int>("sends");
    QTest::newRow("missing") << Json{{"databaseKey", "missing"}} << kOldKey << 1;
    QTest::newRow("stale") << Json{{"databaseKey", "stale"}} << kOldKey << 1;
    QTest::newRow("ok") << Json{{"databaseKey", "ok"}} << kOldKey << 0;
    QTest::newRow("no word") << Json::object() << kOldKey << 0;
    QTest::newRow("no key stored") << Json{{"databaseKey", "missing"}} << QString() << 0;
    // The same 64 digits in capitals: only lower-case hex counts as a key, so nothing is sent.
    QTest::newRow("malformed key") << Json{{"databaseKey", "missing"}} << kOldKey.toUpper() << 0;
  }

  void keyBackupSendsWhenTheCloudAsks() {
    QFETCH(Json, answer);
    QFETCH(QString, storedKey);
    QFETCH(int, sends);
    TillFixture f({.database = false});
    Reports reports;
    if (!storedKey.isEmpty()) awaitTask(f.store.writeSecret(kPosDbKeySecret, storedKey));
    f.backend.on("PUT", "/tills/me/database-key").reply(200, envelopeOk());
    DatabaseKeyBackup backup(f.store, apiDatabaseKeySender(f.api, f.till));

    awaitTask(backup.onHeartbeat(answer));
    QCOMPARE(f.backend.requests().size(), sends);
    // Having no usable key to send is not treated as an error.
    QCOMPARE(reports.phrases, QStringList());
    if (sends) {
      // The extra parentheses stop the macro from splitting its argument at the comma inside the
      // braces.
      QVERIFY((f.backend.requests().first().json() == Json{{"key", kOldKey.toStdString()}}));
      QCOMPARE(f.backend.requests().first().header("authorization"), std::optional<QByteArray>("Till t1:secret"));
    }
  }

  void keyBackupSendsOnceAtATimeAndReportsOnlyRealFailures() {
    TillFixture f({.database = false});
    Reports reports;
    awaitTask(f.store.writeSecret(kPosDbKeySecret, kOldKey));
    f.backend.on("PUT", "/tills/me/database-key").delay(2s).reply(200, envelopeOk());
    DatabaseKeyBackup backup(f.store, apiDatabaseKeySender(f.api, f.till));

    // Not awaited, so the request stays open until the fake clock moves on two seconds.
    auto first = backup.onHeartbeat(Json{{"databaseKey", "missing"}});
    QTRY_COMPARE(f.backend.requests().size(), 1);
    // Finishes while the clock stands still, so it neither sends a second request nor waits for
    // the first.
    awaitTask(backup.onHeartbeat(Json{{"databaseKey", "missing"}}));
    f.clock.advance(2s);
    awaitTask(first);
    QCOMPARE(f.backend.requests().size(), 1);

    // The delay is set back to zero because the route still holds the two seconds from before. A
    // 503 passes silently, while the 403 below is reported.
    f.backend.on("PUT", "/tills/me/database-key").delay(0ms).reply(503, envelopeError("service_unavailable", "Later"));
    awaitTask(backup.onHeartbeat(Json{{"databaseKey", "stale"}}));
    QCOMPARE(reports.phrases, QStringList());
    f.backend.on("PUT", "/tills/me/database-key").reply(403, envelopeError("forbidden", "No"));
    awaitTask(backup.onHeartbeat(Json{{"databaseKey", "stale"}}));
    QCOMPARE(reports.phrases, QStringList{"keep the database key"});

    // Not a till: nothing is sent, and nothing is said.
    awaitTask(f.till.clear());
    awaitTask(backup.onHeartbeat(Json{{"databaseKey", "stale"}}));
    QCOMPARE(reports.phrases.size(), 1);
    // The first send, the 503 and the 403 make three. The overlapping call and the one after
    // clear() add none, and no failed send is repeated within its call.
    QCOMPARE(f.backend.requests().size(), 3);
  }
};

QTEST_GUILESS_MAIN(TestLockedDatabase)
#include "tst_locked_database.moc"
