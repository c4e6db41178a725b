// The payment road over the sale screen, wired once for the screen: where its
// windows open, the keyed-price question it asks for a line, and the
// session's payment, card windows, receipts and sale records it runs over.
#pragma once

#include <memory>

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/payment_road.h"

class SessionPaymentWindows;

class ScreenPaymentRoad final : private PaymentRoadPlace, private LinePriceQuestion {
 public:
  ScreenPaymentRoad(const ScreenPlace& place, Approvals& approvals, Drawer& drawer, CashMovementSteps& cash);

  [[nodiscard]] PaymentSteps& steps() { return _road; }

 private:
  [[nodiscard]] QQuickItem* over() const override { return _place.over(); }
  QCoro::Task<> askLinePrice(QString lineId) override;

  const ScreenPlace& _place;
  // Held so that the road's references stay good for as long as the screen.
  std::shared_ptr<SessionPaymentWindows> _windows;
  std::shared_ptr<PaymentController> _payment;
  std::shared_ptr<BasketNotifier> _basket;
  std::shared_ptr<AbandonedCards> _abandoned;
  std::shared_ptr<SaleEndedNotifier> _saleEnded;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<ReceiptPrinting> _receipts;
  PaymentRoad _road;
};
