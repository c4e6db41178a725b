// Writes one cash movement (a paid in, paid out, safe drop, float top-up or
// no sale) with its slip number and its till journal row, inside a write
// transaction someone else opened: the shift's own movements, the safe drop
// of an X count and the paid-outs taken with a sale all go through here, so
// every movement is numbered and journalled the same way.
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
  std::optional<QString> reason{};
  std::optional<QString> reasonId{};
  QString shiftId{};
  QString staffId{};
  CashMovementType type = CashMovementType::paidOut;
  std::optional<QString> reference{};
  std::optional<QString> saleId{};
  std::optional<QString> supplierId{};
};

// Inserts the `cash_movements` row and appends its journal row; answers the
// slip number, or none for a no sale or a shop without slip numbering.
QCoro::Task<std::optional<QString>> writeCashMovementRow(SqlContext& tx, TillIdentity identity, CashMovementRow row);
