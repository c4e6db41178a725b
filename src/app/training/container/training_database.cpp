#include "app/training/container/training_database.h"

#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "core/db/client_schema.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/platform/value_notifier.h"

namespace {

QString storageTableOf(const QString& table) {
  const SyncTable* found = clientSchema().find(table);
  if (!found || found->storageTable().isEmpty()) {
    throw std::logic_error("training copy: no storage table for " + table.toStdString());
  }
  return found->storageTable();
}

void deleteTrainingFiles() { deleteDatabaseFiles(trainingDatabasePath()); }

// How many training databases hold the training file now: one while a
// training runs, none between trainings.
ValueNotifierOf<int>& trainingFileUsers() {
  // Never deleted: it outlives every database, whatever order statics go in.
  static auto* users = new ValueNotifierOf<int>(0);
  return *users;
}

// Completes once no training database holds the file, or fails after `longest`.
QCoro::Task<> trainingFileFree(Millis longest) {
  ValueNotifierOf<int>& users = trainingFileUsers();
  if (users.value() == 0) co_return;
  // Deleted later: it may still be inside the emission that woke this task.
  std::unique_ptr<ValueNotifier, void (*)(ValueNotifier*)> relay(new ValueNotifier,
                                                                 [](ValueNotifier* gone) { gone->deleteLater(); });
  ValueNotifier* wake = relay.get();
  QObject::connect(&users, &ValueNotifier::changed, wake, [wake] { emit wake->changed(); }, Qt::QueuedConnection);
  SeamTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &SeamTimer::timeout, wake, [wake] { emit wake->changed(); }, Qt::QueuedConnection);
  timer.start(longest);
  while (users.value() > 0 && timer.isActive()) co_await qCoro(wake, &ValueNotifier::changed);
  if (users.value() > 0) throw std::runtime_error("the last training database is still closing");
}

}  // namespace

class TrainingFileUse {
 public:
  TrainingFileUse() { trainingFileUsers().set(trainingFileUsers().value() + 1); }
  ~TrainingFileUse() { trainingFileUsers().set(trainingFileUsers().value() - 1); }
  TrainingFileUse(const TrainingFileUse&) = delete;
  TrainingFileUse& operator=(const TrainingFileUse&) = delete;
};

const QStringList& trainingShopTables() {
  static const QStringList tables{
      QStringLiteral("organisations"),
      QStringLiteral("organisation_settings"),
      QStringLiteral("sites"),
      QStringLiteral("site_settings"),
      QStringLiteral("site_special_hours"),
      QStringLiteral("tills"),
      QStringLiteral("till_staff"),
      QStringLiteral("pos_templates"),
      QStringLiteral("receipt_templates"),
      QStringLiteral("reasons"),
      QStringLiteral("tender_types"),
      QStringLiteral("tax_rates"),
      QStringLiteral("expense_categories"),
      QStringLiteral("departments"),
      QStringLiteral("brands"),
      QStringLiteral("products"),
      QStringLiteral("product_barcodes"),
      QStringLiteral("product_kit_components"),
      QStringLiteral("product_suppliers"),
      QStringLiteral("suppliers"),
      QStringLiteral("site_products"),
      QStringLiteral("shop_prices"),
      QStringLiteral("scheduled_prices"),
      QStringLiteral("stock_levels"),
      QStringLiteral("day_prices"),
      QStringLiteral("shop_adds"),
      QStringLiteral("reductions"),
      QStringLiteral("promotions"),
      QStringLiteral("promotion_items"),
      QStringLiteral("promotion_groups"),
      QStringLiteral("promotion_sites"),
      QStringLiteral("organisation_customers"),
      QStringLiteral("prk_members"),
      QStringLiteral("prk_groups"),
      QStringLiteral("prk_member_prices"),
      QStringLiteral("product_group_prices"),
      QStringLiteral("site_product_group_prices"),
      QStringLiteral("display_slideshows"),
      QStringLiteral("display_slides"),
      QStringLiteral("rest_pull_state"),
  };
  return tables;
}

QCoro::Task<TrainingDatabase> openTrainingDatabase(LocalStore& store) {
  const QString path = trainingDatabasePath();
  co_await trainingFileFree(kTrainingFileWait);
  TrainingDatabase database;
  database.use = std::make_shared<TrainingFileUse>();
  std::exception_ptr failure;
  try {
    // A file left by a training that never closed must not be opened again.
    deleteTrainingFiles();
    const PosDatabaseKey key = co_await posDatabaseKey(store);
    SyncOpenOptions options{path, sqlcipherRawKey(key.hex), clientSchema(), powerSyncLogger()};
    database.db = co_await SyncDatabase::open(std::move(options));
    database.client = std::make_shared<SyncClient>(database.db);
    // Nothing in it outlives a crash (it is deleted at the next start), so
    // its commits need not wait for the disk.
    co_await database.db->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    // Nor is its log ever copied back into the file, below the held limit:
    // that would decrypt, encrypt and write every page of the copy again
    // beside the training, for a file deleted at its end. Reads find the
    // pages in the log as well.
    database.db->holdCheckpoints(true);
    co_await database.client->ready();
    // Never connected: it starts empty and holds no sync state.
    co_await database.client->disconnectAndClear();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_await closeTrainingDatabase(std::move(database));
    std::rethrow_exception(failure);
  }
  co_return database;
}

QCoro::Task<TrainingCopyFigures> copyShopForTraining(SyncDatabase& till, SyncDatabase& training) {
  // A till database already closed may be on its way to being set aside.
  if (till.isClosed()) throw DatabaseClosedError();
  TrainingCopyFigures figures;
  // One statement a table, run by the engine from the till's file to the
  // training's: the rows never pass through the till as values, and the
  // till database is read as of its last commit, so its writers go on.
  // Both files have the same tables and indexes, made from one schema, and
  // the training's are empty: in the plain "SELECT *" form the engine then
  // copies each row and each index entry as it is stored, in order, rather
  // than taking each row apart and working out its index entries again.
  std::function<void(SqlConnection&)> copy = [&figures](SqlConnection& connection) {
    for (const QString& table : trainingShopTables()) {
      const QString storage = sqlIdentifier(storageTableOf(table));
      const ExecResult copied = connection.execute(QStringLiteral("INSERT INTO main.") + storage +
                                                   QStringLiteral(" SELECT * FROM shop.") + storage);
      ++figures.tables;
      figures.rows += copied.rowsAffected;
    }
  };
  co_await training.writeWithAttached(till.path(), QStringLiteral("shop"), std::move(copy));
  co_return figures;
}

QCoro::Task<> closeTrainingDatabase(TrainingDatabase database) {
  bool failed = false;
  try {
    if (database.client) co_await database.client->disconnectAndClear();
  } catch (...) {
    failed = true;
    reportError(std::current_exception(), std::nullopt, QStringLiteral("close the training database"));
  }
  // Closed even when clearing failed, so that its files can go; its log is
  // not copied back into a file deleted next.
  try {
    if (database.db && !database.db->isClosed()) co_await database.db->closeForDeletion();
  } catch (...) {
    if (!failed) reportError(std::current_exception(), std::nullopt, QStringLiteral("close the training database"));
  }
  database.client.reset();
  database.db.reset();
  removeTrainingDatabase();
  // Only now may the next training database be made.
  database.use.reset();
}

bool removeTrainingDatabase() {
  try {
    deleteTrainingFiles();
    return true;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("delete the training database"));
    return false;
  }
}
