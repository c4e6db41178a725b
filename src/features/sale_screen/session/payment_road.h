// The sale's back half, read top-down: the payment window over the session's
// payment, a price a line still waits for, finishing the paid sale (drawer,
// receipt), a card payment left in flight, cancelled card news, the cashback
// dialog and taking cashback onto the sale. The road is also what the
// payment window reaches for the card tender and the short-change note's ways
// on, and what a finished sale opens the drawer and prints its receipt with.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/payment_window_services.h"
#include "features/sale_ops/presentation/payment/finish_sale.h"
#include "features/sale_screen/session/till_collaborators.h"

class AbandonedCards;
class BasketNotifier;
class QQuickItem;
class ReceiptPrinting;
class SaleEndedNotifier;
class SaleRepository;

// Where the payment's windows open.
class PaymentRoadPlace {
 public:
  virtual ~PaymentRoadPlace() = default;
  // The sale screen's item; none once it has gone, and a window then
  // answers as if closed.
  [[nodiscard]] virtual QQuickItem* over() const = 0;
};

// The keyed-price question for one line, with its own permission check.
class LinePriceQuestion {
 public:
  virtual ~LinePriceQuestion() = default;
  // Completes when the question is over, however it ended.
  virtual QCoro::Task<> askLinePrice(QString lineId) = 0;
};

// What the road reaches, each made once by the session.
struct PaymentRoadParts {
  PaymentRoadPlace& place;
  PaymentController& payment;
  BasketNotifier& basket;
  CardWindowServices cardWindows;
  CardReadiness& card;
  ShopVoucher& voucher;
  AbandonedCards& abandoned;
  SaleEndedNotifier& saleEnded;
  SaleRepository& sales;
  ReceiptPrinting& receipts;
  LinePriceQuestion& linePrice;
  Approvals& approvals;
  Drawer& drawer;
  CashMovementSteps& cash;
};

class PaymentRoad final : public PaymentSteps,
                          private CardPaying,
                          private ShortChangeSteps,
                          private SaleDrawer,
                          private SaleReceipts {
 public:
  explicit PaymentRoad(PaymentRoadParts parts) : _with(parts) {}

  QCoro::Task<std::optional<CompletedSale>> paymentWindow(bool keep) override;
  QCoro::Task<bool> askMissingPrice() override;
  QCoro::Task<void> finishSale(CompletedSale sale) override;
  void resetPayment() override;
  QCoro::Task<bool> resumeCardPayment() override;
  QCoro::Task<void> showCardNews(AbandonedCard card) override;
  QCoro::Task<void> toldCardNews(QString reference) override;
  QCoro::Task<std::optional<std::int64_t>> cashbackDialog(std::int64_t pendingPence, std::int64_t mostPence) override;
  QCoro::Task<bool> applyCashback(std::int64_t pence) override;

  // The payment window's collaborators: the session's payment and the road's own steps.
  [[nodiscard]] PaymentDialogServices windowServices();

 private:
  QCoro::Task<> payByCard() override;
  QCoro::Task<bool> topUpFloat() override;
  QCoro::Task<bool> allowShortChange() override;
  QCoro::Task<> openForSale() override;
  QCoro::Task<ReceiptPrint> receiptPrint() override;
  QCoro::Task<bool> printReceipt(SaleRecord sale, bool automatic) override;

  PaymentRoadParts _with;
};
