// The training data of a till with a database: for each training it opens the
// training database, copies the shop into it, starts the training recorder
// and hands back the repositories over it; closing stops the recorder after
// its last save and deletes the database.
#pragma once

#include <memory>
#include <vector>

#include "app/start/composition_root.h"
#include "app/training/container/training_providers.h"

class LocalStore;
class SyncDatabase;

class TrainingOpener final : public TrainingDataSource {
 public:
  TrainingOpener(std::shared_ptr<LocalStore> store, std::shared_ptr<SyncDatabase> tillDb);

  QCoro::Task<TrainingData> open(TillIdentity identity) override;

 private:
  std::shared_ptr<LocalStore> _store;
  std::shared_ptr<SyncDatabase> _tillDb;
};

// Binds `trainingDataProvider` to an opener over the device store and the
// till database, both held for as long as the binding.
void bindTrainingOpener(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store,
                        std::shared_ptr<SyncDatabase> tillDb);
