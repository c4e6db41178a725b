// Stock records in the till database: wastage (numbered slip, stock
// movements, shift-journal lines and the kept slip) and stock counts (the
// count, its lines and a movement per difference), each in one write
// transaction with its till journal row, so a failed save leaves nothing and
// uses no number. Movements and counts go up to the cloud; slips and the
// shift journal stay on the till.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/till/till_identity.h"
#include "features/stock/data/stock_repository.h"

class SyncDatabase;

class PowerSyncStockRepository final : public StockRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  PowerSyncStockRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity);

  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<WastageRecord> recordWastage(std::optional<QString> approvedBy, QList<WastageLine> lines,
                                           QString staffId) override;
  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) override;

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
};
