/*
 * Turns a reasons row into a CashReason, reading the required id first because the shared key
 * falls back to it.
 */
#include "keelson/cash/cash_reason.h"

#include "keelson/json_fields.h"

CashReason CashReason::fromRow(const TableRow& row) {
  CashReason reason{.id = requiredText(row, "id"), .name = requiredText(row, "name")};
  reason.sharedKey = textColumn(row, "shared_key").value_or(reason.id);
  if (const auto percent = wholeColumn(row, "max_percent")) reason.maxPercent = static_cast<int>(*percent);
  reason.returnToStock = onUnlessZero(row, "return_to_stock");
  return reason;
}
