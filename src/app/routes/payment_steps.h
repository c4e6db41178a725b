// The payment steps over the sale screen: the payment window and a price a
// line still waits for, finishing the paid sale (drawer, receipt), a card
// payment left in flight, cancelled card news and the cashback dialog.
// Taking cashback onto the sale is not in this build yet and says so.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class PlannedSteps;

class ScreenPaymentSteps : public PaymentSteps {
 public:
  ScreenPaymentSteps(const ScreenPlace& place, PlannedSteps& planned) : _place(place), _planned(planned) {}

  QCoro::Task<std::optional<CompletedSale>> paymentWindow(bool keep) override;
  QCoro::Task<bool> askMissingPrice() override;
  QCoro::Task<void> finishSale(CompletedSale sale) override;
  void resetPayment() override;
  QCoro::Task<bool> resumeCardPayment() override;
  QCoro::Task<void> showCardNews(AbandonedCard card) override;
  QCoro::Task<void> toldCardNews(QString reference) override;
  QCoro::Task<std::optional<std::int64_t>> cashbackDialog(std::int64_t pendingPence, std::int64_t mostPence) override;
  QCoro::Task<bool> applyCashback(std::int64_t pence) override;

 private:
  const ScreenPlace& _place;
  PlannedSteps& _planned;
};
