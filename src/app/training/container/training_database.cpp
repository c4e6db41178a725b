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

// A page of one storage table: its rows' ids and data in id order.
struct Page {
  QVariantList ids;
  QVariantList data;
};

QString storageTableOf(const QString& table) {
  const SyncTable* found = clientSchema().find(table);
  if (!found || found->storageTable().isEmpty()) {
    throw std::logic_error("training copy: no storage table for " + table.toStdString());
  }
  return found->storageTable();
}

QCoro::Task<Page> readPage(SyncDatabase& till, QString sql, QString afterId) {
  QVariantList params{afterId, kTrainingCopyPage};
  const SqlRows rows = co_await till.getAll(sql, std::move(params));
  Page page;
  page.ids.reserve(static_cast<qsizetype>(rows.size()));
  page.data.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) {
    page.ids.push_back(row.at(0));
    page.data.push_back(row.at(1));
  }
  co_return page;
}

// The page in one write transaction, as one batch on the database's worker.
QCoro::Task<> writePage(SyncDatabase& training, QString sql, Page page) {
  co_await training.writeTransaction([&](WriteContext& tx) -> QCoro::Task<> {
    auto job = [&](SqlConnection& connection) {
      for (qsizetype i = 0; i < page.ids.size(); ++i) connection.execute(sql, {page.ids.at(i), page.data.at(i)});
    };
    auto running = tx.runOnConnection(job);
    co_await running;
  });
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
  TrainingCopyFigures figures;
  for (const QString& table : trainingShopTables()) {
    const QString storage = sqlIdentifier(storageTableOf(table));
    const QString read =
        QStringLiteral("SELECT id, data FROM ") + storage + QStringLiteral(" WHERE id > ? ORDER BY id LIMIT ?");
    const QString insert = QStringLiteral("INSERT INTO ") + storage + QStringLiteral(" (id, data) VALUES (?, ?)");
    ++figures.tables;
    Page page = co_await readPage(till, read, QString());
    ++figures.reads;
    while (!page.ids.isEmpty()) {
      const bool full = page.ids.size() == kTrainingCopyPage;
      const QString lastId = page.ids.constLast().toString();
      figures.rows += page.ids.size();
      // The next page is read from the till database while this one is
      // written to the training database: the two run on their own workers.
      std::optional<QCoro::Task<Page>> next;
      if (full) next.emplace(readPage(till, read, lastId));
      co_await writePage(training, insert, std::move(page));
      if (!next) break;
      page = co_await std::move(*next);
      ++figures.reads;
    }
  }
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
  // Closed even when clearing failed, so that its files can go.
  try {
    if (database.db && !database.db->isClosed()) co_await database.db->close();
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
