// The receipt logo addresses as the till database holds them:
// `receipt_templates` and `sites`.
#pragma once

#include <memory>

#include "core/data/receipt_logo_repository.h"

class SyncDatabase;

class PowerSyncReceiptLogoRepository final : public ReceiptLogoRepository {
 public:
  explicit PowerSyncReceiptLogoRepository(std::shared_ptr<SyncDatabase> db);

  [[nodiscard]] std::unique_ptr<QObject> watchLogoAddresses(
      std::function<void(const QStringList&)> onAddresses,
      std::function<void(const std::exception_ptr&)> onError) override;

 private:
  std::shared_ptr<SyncDatabase> _db;
};
