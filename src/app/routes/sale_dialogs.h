// The dialogs the open sale's steps open over the sale screen: the hold,
// void and no-sale reasons, the hold limit, the recall list and the Menu,
// and the refund window with its slip and the receipt search.
#pragma once

#include <memory>

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class SaleDialogs : public SaleQuestions, public RefundSteps {
 public:
  explicit SaleDialogs(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<std::optional<ActionReason>> holdReason(BasketPtr basket) override;
  QCoro::Task<bool> holdLimitReached(int heldCount) override;
  QCoro::Task<void> recall() override;
  QCoro::Task<std::optional<ActionReason>> voidSaleReason(BasketPtr basket) override;
  QCoro::Task<std::optional<ActionReason>> noSaleReason() override;
  QCoro::Task<std::optional<QString>> menu(QList<MenuAction> tiles, QSet<QString> ownPermissionOff) override;

  QCoro::Task<std::optional<ReturnRecord>> refundWindow(StaffMember approver, std::optional<SaleRecord> sale) override;
  void refundSlip(ReturnRecord refund, std::optional<QString> receiptNumber) override;
  QCoro::Task<std::optional<SaleRecord>> findReceipt() override;

 private:
  const ScreenPlace& _place;
};
