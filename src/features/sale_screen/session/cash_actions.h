// Cash moving outside a sale (paid in and out, safe drops, float top-ups),
// and the paid-in and paid-out keys that put a cash line on the sale.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/action_part.h"

class CashActions : public ActionPart {
 public:
  explicit CashActions(ActionContext& context) : ActionPart(context) {}

  QCoro::Task<void> cash(CashMovementType type);
  QCoro::Task<void> afterCash(CashMovementType type, RecordedMovement movement);
  QCoro::Task<void> cashLineKey(CashMovementType type, std::optional<QString> keyLabel,
                                std::optional<QString> reasonKey);
  QCoro::Task<void> completeCashLine();
  // A paid out may be keyed beside the open sale.
  [[nodiscard]] bool paidOutBeside() const;

 private:
  QCoro::Task<std::optional<CashReasonAnswer>> _keyReason(CashMovementType type, QString reasonKey,
                                                          std::optional<QString> keyLabel);
  // Records through the cash movement dialog, then opens the drawer and says so.
  QCoro::Task<void> _movement(StaffMember approver, CashMovementType type, std::optional<std::int64_t> startPence,
                              bool supplier);
};
