// The linked card machine as the till database holds it: the `tills` row
// of the till.
#pragma once

#include <memory>

#include "core/data/linked_card_machine_repository.h"

class SyncDatabase;

class PowerSyncLinkedCardMachineRepository final : public LinkedCardMachineRepository {
 public:
  explicit PowerSyncLinkedCardMachineRepository(std::shared_ptr<SyncDatabase> db);

  [[nodiscard]] std::unique_ptr<QObject> watchLinkedMachine(
      QString tillId, std::function<void(const std::optional<QString>&)> onLinked,
      std::function<void(const std::exception_ptr&)> onError) override;

 private:
  std::shared_ptr<SyncDatabase> _db;
};
