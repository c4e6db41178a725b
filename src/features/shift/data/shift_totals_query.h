// The figures of a shift worked out from the till database: the shift alone,
// the till's day since its last Z (the shifts X counts handed over), or the
// whole shop's day in a shop-wide Z with the other tills' shifts. Every figure
// comes from a set-based query over the set of shift ids passed as one JSON
// array, so a run costs the same number of queries however busy the day was.
// It only reads.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/shift/data/shift_repository.h"
#include "keelson/cash/shift_totals.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/platform/clock.h"

class SyncDatabase;

// The few facts of the open shift the figures start from.
struct ShiftWindow {
  QString id{};
  QString openedBy{};
  Instant openedAt{};
  Pence floatPence = 0;
};

class ShiftTotalsQuery {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  ShiftTotalsQuery(std::shared_ptr<SyncDatabase> db, IdentityReader identity);

  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<ShiftTotals> totals(ShiftWindow shift, TotalsOptions options = {}) const;

  // This till's shifts that X counts handed over since its last Z, opened
  // before the given shift, oldest first.
  QCoro::Task<QStringList> earlierShiftIds(ShiftWindow shift) const;

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
};
