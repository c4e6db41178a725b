// The open sale's own steps from the sale screen: hold and recall, voiding a
// line or the whole sale, a no sale, and a refund, also from a scanned receipt.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/action_part.h"
#include "keelson/receipt/sale_record.h"

class OpenSaleActions : public ActionPart {
 public:
  explicit OpenSaleActions(ActionContext& context) : ActionPart(context) {}

  QCoro::Task<void> park();
  QCoro::Task<void> recall();
  QCoro::Task<void> voidLine();
  QCoro::Task<void> voidTransaction();
  QCoro::Task<void> noSale();
  QCoro::Task<void> refund(std::optional<SaleRecord> sale = std::nullopt);
  // A receipt number or receipt link scanned on the sale screen: the refund of
  // that sale, or words saying why there is none.
  QCoro::Task<void> refundFromReceipt(QString code);

 private:
  // Tells staff what the recorded refund paid back and offers its slip.
  QCoro::Task<void> _refunded(ReturnRecord recorded);
};
