/*
 * Opens a training's data in a fixed order: the database, the copy of the shop's rows, the
 * recorder, and only then the search and the repository bindings. The result pairs those bindings
 * with an OpenedTraining, which owns the database and the recorder; its close() ends the recorder,
 * waits for the search fill, then closes the database. A failure while copying or starting the
 * recorder closes the new database before it reaches the caller.
 */
#include "app/training/container/training_opener.h"

#include <QCoreApplication>

#include "app/training/container/training_container.h"
#include "app/training/container/training_database.h"
#include "app/training/records/training_recorder.h"
#include "core/db/sync/sync_database.h"
#include "keelson/ids.h"
#include "keelson/storage/local_store.h"

namespace {

// Stops the recorder after its last save, then closes and deletes the
// training database; it runs once.
class OpenedTraining final : public TrainingDataClose {
 public:
  OpenedTraining(TrainingDatabase database, std::unique_ptr<TrainingRecorder> recorder,
                 std::shared_ptr<TrainingSearch> search, std::shared_ptr<LocalStore> store)
      : _database(std::move(database)),
        _recorder(std::move(recorder)),
        _search(std::move(search)),
        _store(std::move(store)) {}

  ~OpenedTraining() override {
    // A training thrown away without its close still leaves no file behind
    // for longer than its database's last write.
    if (_database.db) QCoro::connect(closeTrainingDatabase(std::move(_database)), qApp, [] {});
  }

  QCoro::Task<> close() override {
    if (_closed) co_return;
    // Set before the first wait, so a second call made while this one still runs returns at once,
    // without waiting for it.
    _closed = true;
    std::exception_ptr failure;
    if (_recorder) {
      try {
        co_await _recorder->close();
      } catch (...) {
        // Kept until the end: a recorder that fails to finish must not stop the database from
        // being closed and its files deleted.
        failure = std::current_exception();
      }
      _recorder.reset();
    }
    co_await _search->settled();
    // Taken out of the member first, so the destructor finds no database and starts no second
    // close.
    TrainingDatabase database = std::move(_database);
    _database = {};
    co_await closeTrainingDatabase(std::move(database));
    if (failure) std::rethrow_exception(failure);
  }

 private:
  TrainingDatabase _database;
  std::unique_ptr<TrainingRecorder> _recorder;
  std::shared_ptr<TrainingSearch> _search;
  std::shared_ptr<LocalStore> _store;
  bool _closed = false;
};

}  // namespace

TrainingOpener::TrainingOpener(std::shared_ptr<LocalStore> store, std::shared_ptr<SyncDatabase> tillDb)
    : _store(std::move(store)), _tillDb(std::move(tillDb)) {}

QCoro::Task<TrainingData> TrainingOpener::open(TillIdentity identity) {
  // Held by the coroutine itself, so both stay alive while the opening waits, even if the opener
  // goes.
  const std::shared_ptr<LocalStore> store = _store;
  const std::shared_ptr<SyncDatabase> tillDb = _tillDb;
  // A failed opening leaves nothing behind of its own; the files of a last
  // training still closing are not its to delete.
  TrainingDatabase database = co_await openTrainingDatabase(*store);
  std::unique_ptr<TrainingRecorder> recorder;
  std::exception_ptr failure;
  try {
    co_await copyShopForTraining(*tillDb, *database.db);
    recorder = std::make_unique<TrainingRecorder>(database.db, tillDb, *store, identity.tillId, newId());
    co_await recorder->start();
  } catch (...) {
    // C++ allows no co_await inside a catch block, so the clean-up comes after it.
    failure = std::current_exception();
  }
  if (failure) {
    recorder.reset();
    co_await closeTrainingDatabase(std::move(database));
    std::rethrow_exception(failure);
  }
  TrainingData data;
  auto search = std::make_shared<TrainingSearch>(database.db);
  data.overrides = trainingRepositories(database.db, search);
  // Comes last because it moves the database away, which the search and the bindings above still
  // needed.
  data.close = std::make_shared<OpenedTraining>(std::move(database), std::move(recorder), search, store);
  co_return data;
}

void bindTrainingOpener(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store,
                        std::shared_ptr<SyncDatabase> tillDb) {
  list.push_back([store, tillDb](ProviderContainer& container) {
    container.overrideWith(trainingDataProvider,
                           [store, tillDb](ProviderContainer&) -> std::shared_ptr<TrainingDataSource> {
                             return std::make_shared<TrainingOpener>(store, tillDb);
                           });
  });
}
