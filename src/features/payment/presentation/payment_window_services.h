// What the payment window reaches beyond the payment itself, one small
// interface per concern: whether the card machine can be used, paying by
// card in the card windows, the shop's voucher tender, and the two ways on
// from the short-change note that need someone's say. Each is implemented
// once and handed over by reference, so none can be left out.
#pragma once

#include <qcoro/qcorotask.h>

#include "keelson/cash/voucher_tender.h"

class PaymentController;

// Whether the card machine can be used now.
class CardReadiness {
 public:
  virtual ~CardReadiness() = default;
  [[nodiscard]] virtual bool cardActive() const = 0;
};

// The card tender, taken in the card windows over the sale screen.
class CardPaying {
 public:
  virtual ~CardPaying() = default;
  virtual QCoro::Task<> payByCard() = 0;
};

// The shop's voucher tender as the till offers it.
class ShopVoucher {
 public:
  virtual ~ShopVoucher() = default;
  [[nodiscard]] virtual VoucherTender voucherTender() const = 0;
  // The shop hides the voucher tender from the payment window.
  [[nodiscard]] virtual bool voucherHidden() const = 0;
};

// The short-change note's ways on that need someone's say.
class ShortChangeSteps {
 public:
  virtual ~ShortChangeSteps() = default;
  // "Cash from the safe": approval, the float top-up, the drawer and its
  // slip; true when money was added to the drawer.
  virtual QCoro::Task<bool> topUpFloat() = 0;
  // Whether the signed-in person may take cash short of change.
  virtual QCoro::Task<bool> allowShortChange() = 0;
};

struct PaymentDialogServices {
  PaymentController& payment;
  CardReadiness& card;
  CardPaying& cardPaying;
  ShopVoucher& voucher;
  ShortChangeSteps& shortChange;
};
