// What the payment and card windows reach beyond the payment, answered from
// fields a test sets and counting what was asked of them.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/payment_window_services.h"

// Nobody allows a card keyed by hand unless a test names who does.
class FakeCardByHand final : public CardByHandPermission {
 public:
  std::optional<QString> approver;
  int asked = 0;
  QList<std::pair<QString, qint64>> journal;

  QCoro::Task<std::optional<QString>> approveCardByHand() override {
    ++asked;
    co_return approver;
  }
  QCoro::Task<> journalCardByHand(QString approverId, qint64 pence) override {
    journal.append({approverId, pence});
    co_return;
  }
};

class FakePaymentWindow final : public CardReadiness, public ShopVoucher, public ShortChangeSteps {
 public:
  bool cardUsable = true;
  VoucherTender voucher{.name = QStringLiteral("Gift card")};
  bool hidden = false;
  // "Cash from the safe": what the top-up does, and whether it added money.
  std::function<void()> onTopUp = [] {};
  bool toppedUpAdds = false;
  int toppedUp = 0;
  bool shortAllowed = true;

  [[nodiscard]] bool cardActive() const override { return cardUsable; }
  [[nodiscard]] VoucherTender voucherTender() const override { return voucher; }
  [[nodiscard]] bool voucherHidden() const override { return hidden; }
  QCoro::Task<bool> topUpFloat() override {
    ++toppedUp;
    onTopUp();
    co_return toppedUpAdds;
  }
  QCoro::Task<bool> allowShortChange() override { co_return shortAllowed; }
};
