// Taking payment from the sale screen and what follows it: the payment
// window, a sale paid through the layout's own pay keys, a card payment left
// in flight by a restart, news of cancelled card payments, a shift closed by
// another till's Z, the cashback key, and a loyalty member's code.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/action_part.h"

class ChargeActions : public ActionPart {
 public:
  explicit ChargeActions(ActionContext& context) : ActionPart(context) {}

  // A payment window is open or a paid sale is being finished.
  [[nodiscard]] bool paying() const { return _paying; }
  [[nodiscard]] bool paymentWindowOpen() const { return _inPaymentDialog; }

  // Opens the payment window and finishes the sale it gives. Tenders already
  // taken are always kept.
  QCoro::Task<void> charge(bool keep = false);
  // Follows the payment state where the layout's pay keys take payment
  // without the window: a completed sale is finished once, after the frame.
  void onPayment(const std::optional<PaymentState>& previous, const PaymentState& next);
  // Once after the first frame: finishes a card payment left in flight.
  QCoro::Task<void> resumeCard();
  // Shows cancelled card payments with news one after another, when the till is free.
  QCoro::Task<void> tellCardNews();
  // Hands the till over when another till's shop-wide Z, or the back office, closed its shift.
  QCoro::Task<void> closedByStoreZ();
  // The cashback key: a keyed amount, or the cashback dialog.
  QCoro::Task<void> quickCashback();
  // A loyalty member code from the scanner or a customer box.
  QCoro::Task<void> memberScan(QString code);

 private:
  void _setPaying(bool paying, bool inDialog);
  // Finishes a sale paid on the screen once the frame is drawn.
  QCoro::Task<void> _finishPaidOnScreen(CompletedSale sale);
  QCoro::Task<void> _applyCashback(std::int64_t pence);

  bool _paying = false;
  bool _inPaymentDialog = false;
  bool _cardNewsShowing = false;
  bool _storeZShowing = false;
};
