// Every movement of money in the shop since a given time, across all its
// tills, as lines a manager checks the day with: sales, refunds, voids, open
// sales voided before payment and cash in and out of the drawers, each with
// what happened in words, how it was paid and a flag when it needs a look.
// Built from the till database with one read per source table.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/shift/data/reconcile_repository.h"
#include "keelson/platform/clock.h"

class SyncDatabase;

class PowerSyncReconcileRepository final : public ReconcileRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;
  using VoucherLabel = std::function<QString()>;

  PowerSyncReconcileRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity,
                               VoucherLabel voucherLabel = {});

  // The shop's lines at or after `since`, newest first. Fails with
  // StateError "No till is set up on this PC." without an identity.
  QCoro::Task<QList<MoneyLine>> today(Instant since) const override;
  // The shop's tills by number.
  QCoro::Task<QList<ShopTill>> tills() const override;

 private:
  [[nodiscard]] QString siteId() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  VoucherLabel _voucherLabel;
};
