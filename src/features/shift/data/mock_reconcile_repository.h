// The Reconcile page's data over the demo shop in memory: the store's sales,
// refunds and cash movements as money lines, every one on this till.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "core/demo/mock_store.h"
#include "features/shift/data/reconcile_repository.h"

class MockReconcileRepository final : public ReconcileRepository {
 public:
  // `tillId` gives the identity's till id, or none without one ("t" then).
  MockReconcileRepository(std::shared_ptr<MockStore> store, std::function<std::optional<QString>()> tillId);

  QCoro::Task<QList<MoneyLine>> today(Instant since) const override;
  // This till as number 1, "Till 1".
  QCoro::Task<QList<ShopTill>> tills() const override;

 private:
  [[nodiscard]] QString tillIdNow() const;

  std::shared_ptr<MockStore> _store;
  std::function<std::optional<QString>()> _tillId;
};
