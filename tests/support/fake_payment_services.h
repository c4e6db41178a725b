// The payment's seams for tests in one object: what the sale owes, the
// drawer, the card machines, the open shift and the card sound, each answered
// from a field the test sets.
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "features/payment/session/payment_controller.h"
#include "features/payment/session/payment_services.h"
#include "features/sale/session/basket_notifier.h"

class FakePaymentServices final : public SaleDue,
                                  public DrawerChange,
                                  public CardMachines,
                                  public TillShift,
                                  public CardSound {
 public:
  explicit FakePaymentServices(const BasketNotifier& basket) : _basket(basket) {}

  // The sale's cash lines, all paid-outs, and whether the saved sale emptied them.
  QList<CashLine> paidOutLines;
  bool paidOutsCleared = false;
  // The short-change check and the cash the drawer should hold (none: not known).
  bool shortWarning = false;
  std::optional<qint64> drawer;
  int drawerRefreshes = 0;
  // The card machine as now set up, and the one that finishes a payment
  // after a restart; none: the till has no card machine.
  std::function<std::shared_ptr<CardTerminal>()> machine = [] { return std::shared_ptr<CardTerminal>(); };
  std::function<std::shared_ptr<CardTerminal>()> followUp = [] { return std::shared_ptr<CardTerminal>(); };
  bool byHand = false;
  bool machineCannotSendBack = false;
  std::function<std::optional<QString>()> shift = [] { return std::optional<QString>(); };
  // None: the card sound plays at once.
  std::function<QCoro::Task<>()> sound;

  // The payment's services over these seams and the stores given.
  [[nodiscard]] PaymentController::Services paymentServices(BasketNotifier& basket,
                                                            std::shared_ptr<PendingCardStore> pending,
                                                            std::shared_ptr<AbandonedCards> abandoned,
                                                            std::shared_ptr<SaleRepository> sales,
                                                            std::shared_ptr<DeviceLog> log) {
    return PaymentController::Services{.cards = {.basket = basket,
                                                 .due = *this,
                                                 .machines = *this,
                                                 .shift = *this,
                                                 .sound = *this,
                                                 .pending = std::move(pending),
                                                 .abandoned = std::move(abandoned),
                                                 .sales = std::move(sales),
                                                 .log = std::move(log)},
                                       .drawer = *this};
  }

  [[nodiscard]] qint64 payableTotal() const override { return _basket.basket()->totalPence() - winningsCredit(); }
  [[nodiscard]] QList<CashLine> paidOuts() const override { return paidOutLines; }
  [[nodiscard]] qint64 winningsCredit() const override {
    qint64 paid = 0;
    for (const CashLine& line : paidOutLines) paid += line.amountPence;
    return std::min<qint64>(paid, _basket.basket()->totalPence());
  }
  void clearPaidOuts() override { paidOutsCleared = true; }

  [[nodiscard]] bool shortChangeWarning() const override { return shortWarning; }
  QCoro::Task<std::optional<qint64>> expectedCash() override { co_return drawer; }
  void refresh() override { ++drawerRefreshes; }

  [[nodiscard]] std::shared_ptr<CardTerminal> terminal() const override { return machine(); }
  [[nodiscard]] std::shared_ptr<CardTerminal> followUpTerminal() const override { return followUp(); }
  QCoro::Task<> linkReady() override { co_return; }
  [[nodiscard]] bool cardByHand() const override { return byHand; }
  [[nodiscard]] std::optional<QString> notLinkedReason() const override { return std::nullopt; }
  [[nodiscard]] bool cannotSendBack() const override { return machineCannotSendBack; }

  [[nodiscard]] std::optional<QString> openShiftId() const override { return shift(); }

  QCoro::Task<> play() override {
    if (sound) co_await sound();
  }

 private:
  const BasketNotifier& _basket;
};
