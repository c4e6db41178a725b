// The refused uploads as the till database holds them.
#pragma once

#include <memory>

#include "features/sync/data/upload_error_repository.h"

class SyncDatabase;

class PowerSyncUploadErrorRepository final : public UploadErrorRepository {
 public:
  explicit PowerSyncUploadErrorRepository(std::shared_ptr<SyncDatabase> db);

  QCoro::Task<std::vector<OrderedJson>> newest() override;

 private:
  std::shared_ptr<SyncDatabase> _db;
};
