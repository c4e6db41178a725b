// The one writer of a `cash_movements` row and its journal row, for a movement
// recorded on its own, the safe drop of a count, and a paid out taken with a
// sale. It runs inside the caller's write transaction, so the row, its slip
// number and its journal row are kept or lost together.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "core/till/till_identity.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/platform/clock.h"

struct CashMovementRow {
  std::int64_t amountPence = 0;
  std::optional<QString> approvedBy{};
  Instant at{};
  std::optional<QString> expenseCategoryId{};
  std::optional<QString> reason{};  // stored as given
  std::optional<QString> reasonId{};
  QString shiftId{};
  QString staffId{};
  CashMovementType type = CashMovementType::paidIn;
  std::optional<QString> reference{};  // stored trimmed; blank is none
  std::optional<QString> saleId{};     // a paid out taken with a sale
  std::optional<QString> supplierId{};
};

// Writes the movement and its journal row and answers its slip number: none
// for a no sale, and none in a shop without slip numbering.
QCoro::Task<std::optional<QString>> writeCashMovementRow(SqlContext& tx, TillIdentity identity, CashMovementRow row);
