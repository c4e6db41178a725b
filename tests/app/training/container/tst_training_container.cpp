// The training container over a real till database and a real training
// database in a temporary folder: what is copied (and what is not), in pages,
// without queueing anything for upload and with the indexes as they were; a
// file left from a crash; closing and a second training, also while the last
// one is still making its last save; the opener's clean-up when the copy
// fails; and what the training container borrows from the till's own and
// what it makes afresh.
#include <QFile>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/training/container/training_container.h"
#include "app/training/container/training_database.h"
#include "app/training/container/training_opener.h"
#include "app/training/records/training_recorder.h"
#include "core/db/client_schema.h"
#include "core/db/local/product_search_index.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_core.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/till_journal_entry.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

qint64 countOf(SyncDatabase& db, const QString& sql, QVariantList params = {}) {
  return awaitTask(db.get(sql, std::move(params))).at(0).toLongLong();
}

QString storageOf(const QString& table) { return clientSchema().find(table)->storageTable(); }

// `rows` rows of `table` written straight into its storage table.
void fill(SyncDatabase& db, const QString& table, int rows, const QString& name = QStringLiteral("Row")) {
  const QString sql = QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(storageOf(table));
  awaitTask(db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
    for (int n = 0; n < rows; ++n) {
      QVariantList params{QStringLiteral("%1-%2").arg(table).arg(n, 6, 10, QLatin1Char('0')),
                          QStringLiteral(R"({"name":"%1 %2"})").arg(name).arg(n)};
      co_await tx.execute(sql, std::move(params));
    }
  }));
}

TillIdentity shopTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-3");
  identity.tillNumber = 3;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  identity.counters.receiptSeq = 41;
  identity.counters.seq = 90;
  return identity;
}

// A practice sale as the sale records write it, in one write transaction
// with its audit row: what makes a training record.
void sellInTraining(SyncDatabase& db, const TillIdentity& identity) {
  awaitTask(db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
    const qint64 seq = co_await TillAudit::take(tx, identity, TillNumber::receipt);
    const QString saleId = QStringLiteral("sale-%1").arg(seq);
    QVariantList sale{saleId, QStringLiteral("P3-%1").arg(seq), 300};
    co_await tx.execute(QStringLiteral("INSERT INTO sales (id, receipt_number, total_pence) VALUES (?, ?, ?)"), sale);
    const JournalEntryOptions options{.amountPence = 300};
    co_await TillAudit::append(tx, identity, TillTransactionKind::sale, saleId, QStringLiteral("staff-1"), options);
  }));
}

// A write transaction on the till database held open until `go` is set, so
// that every other write to it waits behind it.
QCoro::Task<> holdTillWrites(SyncDatabase& till, ValueNotifierOf<bool>& go) {
  co_await till.writeTransaction([&](WriteContext&) -> QCoro::Task<> {
    while (!go.value()) co_await qCoro(&go, &ValueNotifier::changed);
  });
}

// A training's data closed as the opener closes it: the recorder's last
// save, then the database.
QCoro::Task<> closeAfterLastSave(std::unique_ptr<TrainingRecorder> recorder, TrainingDatabase database) {
  co_await recorder->close();
  recorder.reset();
  co_await closeTrainingDatabase(std::move(database));
}

class RecordingExit final : public TrainingExit {
 public:
  QCoro::Task<> exitTraining() override {
    ++calls;
    co_return;
  }
  int calls = 0;
};

// Rows enough that a copy by pages would have taken several.
constexpr int kManyRows = 2000;

}  // namespace

class TestTrainingContainer : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _folder = std::make_unique<TempAppFolder>();
    _store = std::make_shared<MemoryLocalStore>();
    _till = awaitTask(openPosDatabase(*_store)).db;
  }

  void cleanup() {
    if (_till) awaitTask(_till->close());
    _till.reset();
    _store.reset();
    _folder.reset();
  }

  void copiesTheShopTablesQueueingNothing() {
    // Shop tables of a few thousand rows and of a few, a local-only table,
    // and tables that stay behind.
    fill(*_till, QStringLiteral("products"), kManyRows, QStringLiteral("Product"));
    fill(*_till, QStringLiteral("product_barcodes"), 2 * kManyRows + 1);
    fill(*_till, QStringLiteral("day_prices"), 3);
    fill(*_till, QStringLiteral("sites"), 1);
    fill(*_till, QStringLiteral("sales"), 5);
    fill(*_till, QStringLiteral("training_records"), 2);

    TrainingDatabase training = awaitTask(openTrainingDatabase(*_store));
    QCOMPARE(training.db->path(), trainingDatabasePath());
    const auto indexes = [&training] {
      QStringList made;
      for (const SqlRow& row : awaitTask(
               training.db->getAll("SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name")))
        made << row.at(0).toString() + ": " + row.at(1).toString();
      return made;
    };
    const QStringList indexesBefore = indexes();
    QVERIFY(indexesBefore.filter(QStringLiteral("ps_data__product_barcodes")).size() >= 2);
    const TrainingCopyFigures figures = awaitTask(copyShopForTraining(*_till, *training.db));
    // The indexes the copy set aside while it wrote are all back as they were.
    QCOMPARE(indexes(), indexesBefore);

    QCOMPARE(figures.tables, 40);
    QCOMPARE(figures.rows, qint64(kManyRows + 2 * kManyRows + 1 + 3 + 1));

    SyncDatabase& db = *training.db;
    QCOMPARE(countOf(db, "SELECT count(*) FROM products"), qint64(kManyRows));
    QCOMPARE(countOf(db, "SELECT count(*) FROM product_barcodes"), qint64(2 * kManyRows + 1));
    QCOMPARE(countOf(db, "SELECT count(*) FROM day_prices"), qint64(3));
    QCOMPARE(awaitTask(db.get("SELECT name FROM products WHERE id = 'products-001999'")).at(0).toString(),
             QStringLiteral("Product 1999"));
    for (const char* behind : {"sales", "training_records"}) {
      QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM ") + behind), qint64(0));
    }
    // The copy queued nothing; the training's own writes are queued.
    QCOMPARE(awaitTask(db.uploadQueueCount()), qint64(0));
    awaitTask(db.execute("INSERT INTO sales (id, receipt_number) VALUES ('sale-1', 'P3-00001')"));
    QCOMPARE(awaitTask(db.uploadQueueCount()), qint64(1));
    awaitTask(closeTrainingDatabase(std::move(training)));
  }

  // The copy reads the till database as of its last commit: a write the
  // till holds open meanwhile neither holds up the copy nor waits for it,
  // and what it has not committed stays out of the training.
  void theCopyGoesOnBesideAWriteHeldOpenOnTheTill() {
    fill(*_till, QStringLiteral("products"), 3, QStringLiteral("Product"));
    TrainingDatabase training = awaitTask(openTrainingDatabase(*_store));
    SqlConnection writer(_till->path(), false);
    loadSyncCore(writer);
    applyCipher(writer, sqlcipherRawKey(awaitTask(posDatabaseKey(*_store)).hex));
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer.execute(QStringLiteral("INSERT INTO ps_data__products (id, data) VALUES ('products-late', '{}')"));

    const TrainingCopyFigures figures = awaitTask(copyShopForTraining(*_till, *training.db));
    QCOMPARE(figures.rows, qint64(3));
    QCOMPARE(countOf(*training.db, "SELECT count(*) FROM products"), qint64(3));
    writer.exec(QStringLiteral("COMMIT"));
    QCOMPARE(countOf(*_till, "SELECT count(*) FROM products"), qint64(4));
    awaitTask(closeTrainingDatabase(std::move(training)));
  }

  void aFileLeftByACrashIsNotOpenedAgain() {
    const QString path = trainingDatabasePath();
    for (const QString& name : {path, path + "-wal", path + "-journal"}) {
      QFile junk(name);
      QVERIFY(junk.open(QIODevice::WriteOnly));
      junk.write("not a database at all");
    }
    TrainingDatabase training = awaitTask(openTrainingDatabase(*_store));
    QCOMPARE(countOf(*training.db, "SELECT count(*) FROM products"), qint64(0));
    QVERIFY(!QFile::exists(path + "-journal"));
    awaitTask(closeTrainingDatabase(std::move(training)));
  }

  void closingDeletesTheFilesAndTheNextTrainingCopiesAfresh() {
    fill(*_till, QStringLiteral("products"), 3, QStringLiteral("Old"));
    TrainingDatabase first = awaitTask(openTrainingDatabase(*_store));
    awaitTask(copyShopForTraining(*_till, *first.db));
    awaitTask(first.db->execute("INSERT INTO sales (id) VALUES ('practice-sale')"));
    awaitTask(closeTrainingDatabase(std::move(first)));
    const QString path = trainingDatabasePath();
    for (const QString& name : {path, path + "-wal", path + "-shm"}) QVERIFY2(!QFile::exists(name), qPrintable(name));

    awaitTask(_till->execute(QStringLiteral("UPDATE products SET name = 'New' WHERE id = 'products-000001'")));
    TrainingDatabase second = awaitTask(openTrainingDatabase(*_store));
    awaitTask(copyShopForTraining(*_till, *second.db));
    QCOMPARE(awaitTask(second.db->get("SELECT name FROM products WHERE id = 'products-000001'")).at(0).toString(),
             QStringLiteral("New"));
    QCOMPARE(countOf(*second.db, "SELECT count(*) FROM sales"), qint64(0));
    awaitTask(closeTrainingDatabase(std::move(second)));
  }

  void theOpenerLeavesNothingWhenTheCopyFails() {
    TrainingOpener opener(_store, _till);
    // A till database that can no longer be read fails the copy.
    awaitTask(_till->close());
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(opener.open(shopTill())));
    QVERIFY(!QFile::exists(trainingDatabasePath()));
    _till.reset();
  }

  void theOpenerHandsOverTheTrainingAndItsClose() {
    fill(*_till, QStringLiteral("products"), 3 * kManyRows);
    TrainingOpener opener(_store, _till);
    TrainingData data = awaitTask(opener.open(shopTill()));
    QVERIFY(QFile::exists(trainingDatabasePath()));
    QVERIFY(data.close);
    ProviderContainer training;
    for (const ProviderOverride& bindOne : data.overrides) bindOne(training);
    QVERIFY(training.read(catalogueRepositoryProvider));
    awaitTask(data.close->close());
    QVERIFY(!QFile::exists(trainingDatabasePath()));
    // A second close is harmless.
    awaitTask(data.close->close());
  }

  // A training whose close is held up (its last records wait for the till
  // database) keeps the one training file: the next training's database is
  // not opened over it, and once the wait is over its opening fails while
  // the old database still works. When the old one has closed, with its
  // last record in the till, the next opens and its files stay.
  void aTrainingStillClosingKeepsTheFileUntilItsLastSaveIsIn() {
    FakeClock clock;
    const TillIdentity identity = shopTill().forTraining();
    qint64 kept = countOf(*_till, "SELECT count(*) FROM training_records");
    const auto trainingWithASale = [&] {
      TrainingDatabase database = awaitTask(openTrainingDatabase(*_store));
      auto recorder = std::make_unique<TrainingRecorder>(database.db, _till, *_store, identity.tillId, newId());
      awaitTask(recorder->start());
      // Sold in the last second: only the last save records it.
      sellInTraining(*database.db, identity);
      return std::make_pair(std::move(recorder), std::move(database));
    };
    QObject waiting;
    const QString path = trainingDatabasePath();

    for (const bool waitRunsOut : {true, false}) {
      auto [recorder, first] = trainingWithASale();
      const std::shared_ptr<SyncDatabase> firstDb = first.db;
      ValueNotifierOf<bool> go(false);
      bool heldDone = false;
      QCoro::connect(holdTillWrites(*_till, go), &waiting, [&] { heldDone = true; });
      bool firstClosed = false;
      QCoro::connect(closeAfterLastSave(std::move(recorder), std::move(first)), &waiting,
                     [&] { firstClosed = true; });

      std::optional<TrainingDatabase> next;
      bool nextFailed = false;
      auto opening = [&]() -> QCoro::Task<> {
        try {
          next = co_await openTrainingDatabase(*_store);
        } catch (const std::exception&) {
          nextFailed = true;
        }
      };
      QCoro::connect(opening(), &waiting, [] {});
      QCoreApplication::processEvents();
      QVERIFY(!next && !nextFailed);

      if (waitRunsOut) {
        clock.advance(kTrainingFileWait);
        QTRY_VERIFY(nextFailed);
        QVERIFY(!next);
        // The training still closing has its file and its rows.
        QVERIFY(QFile::exists(path));
        QCOMPARE(countOf(*firstDb, "SELECT count(*) FROM sales"), qint64(1));
      }
      go.set(true);
      QTRY_VERIFY(firstClosed);
      QVERIFY(heldDone);
      QCOMPARE(countOf(*_till, "SELECT count(*) FROM training_records"), ++kept);
      if (waitRunsOut) {
        QVERIFY(!QFile::exists(path));
        continue;
      }
      QTRY_VERIFY(next);
      QVERIFY(QFile::exists(path));
      QCOMPARE(countOf(*next->db, "SELECT count(*) FROM sales"), qint64(0));
      awaitTask(next->db->execute("INSERT INTO sales (id) VALUES ('practice-sale')"));
      awaitTask(closeTrainingDatabase(std::move(*next)));
      QVERIFY(!QFile::exists(path));
    }
  }

  void theSearchIndexIsWaitedForBeforeTheDatabaseCloses() {
    fill(*_till, QStringLiteral("products"), kManyRows);
    TrainingDatabase training = awaitTask(openTrainingDatabase(*_store));
    awaitTask(copyShopForTraining(*_till, *training.db));
    // Never started: nothing to wait for, and no fill is begun.
    TrainingSearch unused(training.db);
    awaitTask(unused.settled());
    TrainingSearch search(training.db);
    const std::shared_ptr<ProductSearchIndex> index = search.started();
    QVERIFY(!index->usable());
    // A training ended the moment it started closes only after the fill.
    awaitTask(search.settled());
    QVERIFY(index->usable());
    QCOMPARE(search.started(), index);
    awaitTask(closeTrainingDatabase(std::move(training)));
  }

  void theTrainingContainerBorrowsOnceAndWritesOnlyToTheTrainingDatabase() {
    ProviderContainer till;
    auto staff = std::shared_ptr<StaffRepository>(std::make_shared<MockStaffRepository>());
    till.overrideWithValue(staffRepositoryProvider, staff);
    const PosTemplate layout = till.read(activeTemplateProvider)->value();
    QVERIFY(!*till.read(inTrainingProvider));

    TrainingDatabase training = awaitTask(openTrainingDatabase(*_store));
    auto exit = std::make_shared<RecordingExit>();
    StaffMember member;
    member.id = QStringLiteral("staff-7");
    member.name = QStringLiteral("Ada Cashier");
    auto container =
        makeTrainingContainer(trainingOverrides(till, exit, member, shopTill()), trainingRepositories(training.db));

    QVERIFY(*container->read(inTrainingProvider));
    const std::optional<TillIdentity> identity = container->read(tillIdentityProvider)->value();
    QVERIFY(identity);
    QVERIFY(identity->training);
    QCOMPARE(identity->tillId, shopTill().tillId);
    QCOMPARE(identity->counters.receiptSeq, 0);
    QCOMPARE(identity->counters.seq, 0);
    QCOMPARE(container->read(currentStaffProvider)->value()->id, member.id);
    QCOMPARE(container->read(staffRepositoryProvider).get(), staff.get());
    const std::optional<PosTemplate> borrowed = *container->read(initialPosTemplateProvider);
    QVERIFY(borrowed);
    QCOMPARE(borrowed->id, layout.id);
    QVERIFY(dynamic_cast<PowerSyncSaleRepository*>(container->read(saleRepositoryProvider).get()));
    QVERIFY(dynamic_cast<PowerSyncShiftRepository*>(container->read(shiftRepositoryProvider).get()));
    awaitTask((*container->read(trainingExitProvider))->exitTraining());
    QCOMPARE(exit->calls, 1);

    // A later change in the till container does not reach the training.
    till.overrideWithValue(staffRepositoryProvider,
                           std::shared_ptr<StaffRepository>(std::make_shared<MockStaffRepository>()));
    QCOMPARE(container->read(staffRepositoryProvider).get(), staff.get());

    // The journal written in training goes to the training database only.
    awaitTask(container->read(saleRepositoryProvider)
                  ->logJournal(TillJournalEntry::signIn(tillNow(), std::nullopt, member.id)));
    const QString journalled =
        QStringLiteral("SELECT count(*) FROM ps_crud WHERE json_extract(data, '$.type') = 'till_journal'");
    QCOMPARE(countOf(*training.db, journalled), qint64(1));
    QCOMPARE(countOf(*_till, journalled), qint64(0));

    container.reset();
    awaitTask(closeTrainingDatabase(std::move(training)));
  }

 private:
  std::unique_ptr<TempAppFolder> _folder;
  std::shared_ptr<MemoryLocalStore> _store;
  std::shared_ptr<SyncDatabase> _till;
};

QTEST_GUILESS_MAIN(TestTrainingContainer)
#include "tst_training_container.moc"
