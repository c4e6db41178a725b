// The device-local store: documents as files written through a temporary file,
// one operation at a time per name, damaged files read as none, names checked
// before any file or secret is touched; the in-memory store keeps the same rules.
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <QThread>

#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

namespace {

// `open` is given no folder, yet its files turn up in the `TempAppFolder` of the test, so a test
// makes that folder before calling this. Secrets go to a memory store, so no keyring is needed.
std::unique_ptr<DeviceLocalStore> openStore() {
  return awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
}

// Hidden entries and folders are listed too, so a leftover of either kind breaks an exact
// comparison. The result holds bare names, not paths.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Returns nothing because `QVERIFY` and `QCOMPARE` leave through a bare `return`. The file closes
// when the helper ends, so all bytes are written before the store looks at them.
void putFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A missing file and an empty one both give empty bytes, so this can only prove content that is
// not empty.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A read document as its JSON text, or "none".
QString text(const std::optional<LocalDocument>& document) {
  // No document can dump to a bare none, since a JSON text would carry its quotes. The dump is
  // compact and follows the document's own key order, so comparing texts also compares order.
  return document ? QString::fromStdString(document->dump()) : QStringLiteral("none");
}

// Turns the outcome of a task into a log entry at the moment it finishes, so the log shows the
// order of finishing. The label and task are taken by value because the coroutine outlives the
// call; the log is a reference and must outlive the coroutine. A failure ends here as an entry, so
// awaiting the returned task does not throw it again.
QCoro::Task<> logWhenDone(QStringList& log, QString label, QCoro::Task<> task) {
  try {
    co_await task;
    log << label;
  } catch (const std::exception&) {
    log << label + " failed";
  }
}

// Logs the value under "v", for example "read b". Nothing is caught here, so a failed read, or a
// document without a text under "v", surfaces where the returned task is awaited.
QCoro::Task<> logRead(QStringList& log, QCoro::Task<std::optional<LocalDocument>> task) {
  const auto document = co_await task;
  log << (document ? QStringLiteral("read ") + QString::fromStdString(document->at("v").get<std::string>())
                   : QStringLiteral("read none"));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` supplies the rows for its
// namesake. The class has no fields: every test builds its own stores, so none depends on what
// another left behind.
class TestDeviceLocalStore : public QObject {
  Q_OBJECT
 private slots:
  void operationsOnOneNameRunInTheOrderIssued() {
    TempAppFolder folder;
    auto store = openStore();
    QStringList log;
    const QString name = QStringLiteral("till_identity");

    // Issued back to back without waiting: each must start after the one
    // before it has finished, and a read waits for the writes before it.
    // The failing write (a text that is not UTF-8 cannot be encoded) must not
    // stop the ones after it.
    LocalDocument bad = {{"v", "\xff\xfe"}};
    // Declared after the log, so the tasks that refer to the log are destroyed first.
    std::vector<QCoro::Task<>> all;
    all.push_back(logWhenDone(log, "write a", store->writeJson(name, {{"v", "a"}})));
    all.push_back(logWhenDone(log, "delete", store->deleteJson(name)));
    // The failure has to arrive through the task: thrown from the call itself, it would leave the
    // test before the later operations were issued.
    all.push_back(logWhenDone(log, "write bad", store->writeJson(name, bad)));
    all.push_back(logWhenDone(log, "write b", store->writeJson(name, {{"v", "b"}})));
    // Must see "b": reading "none" would mean it overtook that write, and reading "c" that it ran
    // after a write issued later.
    all.push_back(logRead(log, store->readJson(name)));
    all.push_back(logWhenDone(log, "write c", store->writeJson(name, {{"v", "c"}})));
    for (auto& task : all) awaitTask(task);

    QCOMPARE(log, (QStringList{"write a", "delete", "write bad failed", "write b", "read b", "write c"}));
    QCOMPARE(text(awaitTask(store->readJson(name))), "{\"v\":\"c\"}");
    QCOMPARE(entries(folder.path()), QStringList{"till_identity.json"});
  }

  void aMadeDocumentIsMadeOffTheCallersThreadOnlyWhenItIsStillTheNewest() {
    TempAppFolder folder;
    auto store = openStore();
    const QString name = QStringLiteral("open_basket");
    QStringList made;
    // The makers run on another thread than the test, so the list and the flag they share are
    // changed under this lock.
    QMutex madeLock;
    bool madeHere = false;
    auto maker = [&](const char* value) {
      // `value` is copied because the outer parameter is gone once `maker` returns. Everything
      // else is held by reference and must live until the last maker has run.
      return [&, value] {
        const QMutexLocker locked(&madeLock);
        made << QString::fromLatin1(value);
        // Once true the flag stays true, so a later run on the right thread cannot hide an earlier
        // one on the test's thread.
        madeHere = madeHere || QThread::currentThread() == QCoreApplication::instance()->thread();
        return LocalDocument{{"v", value}};
      };
    };
    QStringList log;
    std::vector<QCoro::Task<>> all;
    // The first is on its way when the rest are asked; "b" is replaced by
    // "c" before its turn, and "c" by the delete, which "d" follows.
    all.push_back(logWhenDone(log, "a", store->writeMadeJson(name, maker("a"))));
    all.push_back(logWhenDone(log, "b", store->writeMadeJson(name, maker("b"))));
    all.push_back(logWhenDone(log, "c", store->writeMadeJson(name, maker("c"))));
    all.push_back(logWhenDone(log, "delete", store->deleteJson(name)));
    all.push_back(logWhenDone(log, "d", store->writeMadeJson(name, maker("d"))));
    for (auto& task : all) awaitTask(task);

    // A replaced write still finishes in its turn and without an error: "b" and "c" are logged
    // like the others although their documents were never made.
    QCOMPARE(log, (QStringList{"a", "b", "c", "delete", "d"}));
    // Skipped makers are not called at all, which spares the work of building a document that
    // would be overwritten or deleted. All tasks are finished by now, so the list is read without
    // the lock.
    QCOMPARE(made, (QStringList{"a", "d"}));
    QVERIFY(!madeHere);
    QCOMPARE(text(awaitTask(store->readJson(name))), "{\"v\":\"d\"}");

    // A store that has no worker makes it at once and writes it in order.
    MemoryLocalStore memory;
    // This adds "e" to the made list, so the checks on the makers come before it.
    awaitTask(memory.writeMadeJson(name, maker("e")));
    QCOMPARE(text(awaitTask(memory.readJson(name))), "{\"v\":\"e\"}");
  }

  void aWriteReplacesTheDocumentAndLeavesNoTemporaryFile() {
    TempAppFolder folder;
    auto store = openStore();
    // A temporary file left by a crash in the middle of an earlier write.
    putFile(folder.file("hardware.json.tmp"), "{\"printer\": \"half");

    const LocalDocument settings = {{"printer", "network"}, {"address", "10.0.0.5"}, {"drawer", true}};
    awaitTask(store->writeJson(QStringLiteral("hardware"), settings));

    // The stale temporary file must be gone as well, not just the one this write used.
    QCOMPARE(entries(folder.path()), QStringList{"hardware.json"});
    // Compares raw bytes, which pins the compact form and the keys in the order given: "printer"
    // stays ahead of "address" instead of being sorted.
    QCOMPARE(fileBytes(folder.file("hardware.json")),
             "{\"printer\":\"network\",\"address\":\"10.0.0.5\",\"drawer\":true}");
    QCOMPARE(text(awaitTask(store->readJson(QStringLiteral("hardware")))), text(settings));

    awaitTask(store->deleteJson(QStringLiteral("hardware")));
    // Deleting a name that has no document succeeds; an error would be thrown out of `awaitTask`.
    awaitTask(store->deleteJson(QStringLiteral("hardware")));
    QCOMPARE(entries(folder.path()), QStringList());
    QCOMPARE(text(awaitTask(store->readJson(QStringLiteral("hardware")))), "none");
  }

  void damagedFilesReadAsNone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off inside an object") << QByteArray("{\"tillId\":\"t1\",\"counters\":{\"seq\":4");
    QTest::newRow("cut off inside a text") << QByteArray("{\"tillId\":\"t");
    QTest::newRow("not JSON") << QByteArray("tillId=t1");
    // The length is given because the first byte is zero; without it the array would end there and
    // repeat the "empty" row.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4);
    // The first object is valid by itself, so the row passes only if the whole file is parsed and
    // trailing content counts as damage.
    QTest::newRow("two documents") << QByteArray("{\"a\":1}{\"b\":2}");
  }

  void damagedFilesReadAsNone() {
    QFETCH(QByteArray, bytes);
    TempAppFolder folder;
    auto store = openStore();
    putFile(folder.file("till_clock.json"), bytes);
    QCOMPARE(text(awaitTask(store->readJson(QStringLiteral("till_clock")))), "none");
  }

  // Sound JSON of the wrong kind is kept apart from damage: reading it throws instead of giving
  // none. Writing such a value is refused as a bad argument, a different error from the one for a
  // bad file.
  void aDocumentThatIsNotAnObjectIsAnError() {
    TempAppFolder folder;
    auto store = openStore();
    putFile(folder.file("till_clock.json"), "[1,2,3]");
    QVERIFY_THROWS_EXCEPTION(LocalStoreError, awaitTask(store->readJson(QStringLiteral("till_clock"))));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             awaitTask(store->writeJson(QStringLiteral("till_clock"), LocalDocument::array({1, 2}))));
  }

  void aRefusedRenameIsTriedAgainAfterAWait() {
    TempAppFolder folder;
    FakeClock fake;
    auto store = openStore();
    // A folder in the document's place makes the rename fail until it goes.
    QVERIFY(QDir().mkpath(folder.file("last_sync.json/held")));

    auto write = store->writeJson(QStringLiteral("last_sync"), {{"at", "2025-03-09T12:00:00Z"}});
    // Waits until the first rename has failed and its 50 ms timer is set. Removing the folder any
    // earlier could let that first rename succeed, and no retry would be tested.
    QTRY_COMPARE(fake.nextDueIn(), Micros(50ms));
    QVERIFY(QDir(folder.file("last_sync.json")).removeRecursively());
    fake.advance(50ms);
    QTRY_VERIFY(write.isReady());
    awaitTask(write);

    // The blocking folder had this same name, so the list only shows that no temporary file is
    // left; the read below proves that a document took its place.
    QCOMPARE(entries(folder.path()), QStringList{"last_sync.json"});
    QCOMPARE(text(awaitTask(store->readJson(QStringLiteral("last_sync")))), "{\"at\":\"2025-03-09T12:00:00Z\"}");
  }

  void aWriteThatCannotLandFailsAndLeavesNoTemporaryFile() {
    TempAppFolder folder;
    FakeClock fake;
    auto store = openStore();
    QVERIFY(QDir().mkpath(folder.file("last_sync.json/held")));

    auto doomed = store->writeJson(QStringLiteral("last_sync"), {{"at", "first"}});
    // Three waits of 50, 150 and 400 ms between four renames, then a write in
    // place, which fails too while the folder is in the way.
    for (const Micros wait : {Micros(50ms), Micros(150ms), Micros(400ms)}) {
      // The clock moves only after the next wait is registered; advancing sooner would pass before
      // there was a timer to fire. Each advance matches its wait exactly, 600 ms in all.
      QTRY_COMPARE(fake.nextDueIn(), wait);
      fake.advance(wait);
    }
    QTRY_VERIFY(doomed.isReady());
    QVERIFY_THROWS_EXCEPTION(LocalStoreError, awaitTask(doomed));
    // The one name left is the blocking folder, so the temporary file was cleaned up after the
    // failure.
    QCOMPARE(entries(folder.path()), QStringList{"last_sync.json"});

    // Nothing may still be waiting to try again once the caller has been told of the failure.
    QCOMPARE(fake.pendingTimers(), 0u);
  }

  void secretsStayOutOfTheFolder() {
    TempAppFolder folder;
    auto store = openStore();
    awaitTask(store->writeSecret(QStringLiteral("till_credential"), QStringLiteral("c-1")));
    QCOMPARE(awaitTask(store->readSecret(QStringLiteral("till_credential"))), std::optional<QString>("c-1"));
    QCOMPARE(entries(folder.path()), QStringList());
    awaitTask(store->deleteSecret(QStringLiteral("till_credential")));
    // A secret that is not there reads as an empty optional, not as an error.
    QCOMPARE(awaitTask(store->readSecret(QStringLiteral("till_credential"))), std::nullopt);
  }

  void badNamesAreRefusedBeforeAnythingIsTouched_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("capital") << "Till_identity";
    QTest::newRow("hyphen") << "till-identity";
    QTest::newRow("dot") << "hardware.json";
    QTest::newRow("parent folder") << "../pos";
    QTest::newRow("slash") << "logs/x";
    QTest::newRow("backslash") << "logs\\x";
    QTest::newRow("space") << "till identity";
    QTest::newRow("accented") << "caf\u00e9";
    // The length of 3 keeps the zero character and the "b" after it; otherwise the name would be
    // cut to a plain "a".
    QTest::newRow("nul") << QString::fromLatin1("a\0b", 3);
  }

  void badNamesAreRefusedBeforeAnythingIsTouched() {
    QFETCH(QString, name);
    TempAppFolder folder;
    auto device = openStore();
    MemoryLocalStore memory;
    // The list type is spelled out because the two pointers have different types, and both stores
    // are driven through their common base.
    for (LocalStore* store : std::initializer_list<LocalStore*>{device.get(), &memory}) {
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->writeJson(name, {{"a", 1}})));
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->readJson(name)));
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->deleteJson(name)));
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->writeSecret(name, QStringLiteral("s"))));
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->readSecret(name)));
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(store->deleteSecret(name)));
    }
    QCOMPARE(entries(folder.path()), QStringList());
    // The name "../pos" would land beside the test folder as "pos.json", where the check above
    // cannot see it.
    QCOMPARE(entries(folder.path() + QStringLiteral("/..")).contains(QStringLiteral("pos.json")), false);
  }

  void theMemoryStoreKeepsWhatTheFileStoreWould() {
    MemoryLocalStore store;
    // Keys are out of alphabetical order at both levels, so a store that sorted them would fail
    // the comparison of dumps.
    const LocalDocument order = {{"z", 1}, {"a", {{"y", 2}, {"b", 3}}}};
    awaitTask(store.writeJson(QStringLiteral("open_basket"), order));
    const auto back = awaitTask(store.readJson(QStringLiteral("open_basket")));
    QVERIFY(back);
    QCOMPARE(back->dump(), order.dump());
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             awaitTask(store.writeJson(QStringLiteral("open_basket"), {{"v", "\xff"}})));
    // The refused write must leave the earlier document as it was, neither replaced nor cleared.
    QCOMPARE(awaitTask(store.readJson(QStringLiteral("open_basket"))), back);
    awaitTask(store.deleteJson(QStringLiteral("open_basket")));
    QCOMPARE(text(awaitTask(store.readJson(QStringLiteral("open_basket")))), "none");
  }
};

// Supplies a `QCoreApplication` without a display, which the thread check above relies on.
QTEST_GUILESS_MAIN(TestDeviceLocalStore)
#include "tst_device_local_store.moc"
