// The Z reminders already given, kept in the device document "z_due": each
// key and value is answered yes once, and a store that fails never loses a
// reminder.
#include <QTest>

#include <stdexcept>

#include "features/shift/data/z_due_store.h"
#include "keelson/errors.h"
#include "keelson/storage/memory_local_store.h"
#include "support/task_wait.h"

namespace {
// A device store whose reads or writes fail, as an unreadable or full disk would.
class FailingStore final : public LocalStore {
 public:
  bool failReads = false;
  bool failWrites = false;
  MemoryLocalStore kept;

  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    if (failReads) throw std::runtime_error("unreadable");
    co_return co_await kept.readJson(name);
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    if (failWrites) throw std::runtime_error("disk full");
    co_await kept.writeJson(name, document);
  }
  QCoro::Task<> deleteJson(QString name) override { co_await kept.deleteJson(name); }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

bool once(ZDueStore& store, const QString& key, const QString& value) { return awaitTask(store.once(key, value)); }
}  // namespace

class TestZDueStore : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    _reports.clear();
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reports << where; });
  }
  void cleanup() { errorListeners().pop_back(); }

  void eachValueOfAKeyIsGivenOnce() {
    MemoryLocalStore device;
    ZDueStore store(device);
    QVERIFY(once(store, "reminded", "shift-1"));
    QVERIFY(!once(store, "reminded", "shift-1"));
    QVERIFY(once(store, "reminded-1", "shift-1"));
    QVERIFY(once(store, "reminded", "shift-1 2025-03-10"));  // a new overdue day starts afresh
    QVERIFY(!once(store, "reminded", "shift-1 2025-03-10"));
    QVERIFY(once(store, "reminded", "shift-1"));  // only the latest value is kept
    QCOMPARE(awaitTask(device.readJson("z_due")),
             std::optional(LocalDocument{{"reminded", "shift-1"}, {"reminded-1", "shift-1"}}));
  }

  void anotherStoreOnTheSameDocumentRemembers() {
    MemoryLocalStore device;
    ZDueStore first(device);
    QVERIFY(once(first, "missed", "shift-2"));
    ZDueStore afterRestart(device);
    QVERIFY(!once(afterRestart, "missed", "shift-2"));
  }

  void aFailedReadCountsAsNothingGiven() {
    FailingStore device;
    ZDueStore store(device);
    QVERIFY(once(store, "reminded", "shift-1"));
    device.failReads = true;
    QVERIFY(once(store, "reminded", "shift-1"));
    QCOMPARE(_reports, QStringList{"read the Z report reminders"});
  }

  void aFailedSaveStillGivesTheReminder() {
    FailingStore device;
    device.failWrites = true;
    ZDueStore store(device);
    QVERIFY(once(store, "reminded-2", "shift-1"));
    QVERIFY(once(store, "reminded-2", "shift-1"));  // not kept, so given again
    QCOMPARE(_reports, (QStringList{"save the Z report reminders", "save the Z report reminders"}));
  }

 private:
  QStringList _reports;
};

QTEST_GUILESS_MAIN(TestZDueStore)
#include "tst_z_due_store.moc"
