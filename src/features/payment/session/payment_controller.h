// The payment side of the open sale: the tenders taken so far, the amount
// keyed on the payment keypad, the cashback asked for, the cash the drawer
// cannot give change for and the saving of the paid sale; card payments run
// through its card payment. Every screen that takes payment calls this
// controller and keeps no payment data of its own.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/domain/payment_state.h"
#include "features/payment/session/card_payment.h"
#include "features/payment/session/payment_services.h"
#include "keelson/receipt/tender.h"

class PaymentController final : public QObject, private CardTenders {
  Q_OBJECT
 public:
  struct Services {
    // The open sale and the seams its card payment runs over.
    CardPayment::Services cards;
    // Must outlive the controller.
    DrawerChange& drawer;
  };

  // How long a card payment waits for its sound at most.
  static constexpr Millis kCardSoundLimit = CardPayment::kSoundLimit;

  explicit PaymentController(Services services, QObject* parent = nullptr);
  ~PaymentController() override;

  [[nodiscard]] const PaymentState& state() const override { return _state; }
  [[nodiscard]] qint64 left() const override;
  [[nodiscard]] bool cardOnly() const { return _state.cashbackPence > 0; }
  [[nodiscard]] const std::optional<ApprovedCard>& lastApproved() const { return _cards.lastApproved(); }
  [[nodiscard]] bool canSendUnsavedBack() const { return _cards.canSendBack(); }
  // Set while a card window runs, so the card-by-hand question never opens over it.
  [[nodiscard]] bool cardWindowOpen() const { return _cardWindowOpen; }
  void setCardWindowOpen(bool open) { _cardWindowOpen = open; }

  // --- Keyed amount ---
  void key(const QString& key);
  void backspace();
  void clear();
  void addNote(qint64 notePence);

  // --- Cash, vouchers, cashback ---
  QCoro::Task<> cash(std::optional<qint64> handedPence = std::nullopt);
  QCoro::Task<> voucher();
  void remove(int index);
  void setCashback(qint64 pence);

  // --- Cash the drawer cannot give change for ---
  QCoro::Task<> takeShort();
  void clearShortfall();
  QCoro::Task<> retryAfterTopUp();

  // --- Cards, run by the card payment ---
  QCoro::Task<> card() { return _cards.card(); }
  QCoro::Task<bool> cardByHand() { return _cards.cardByHand(); }
  void cardNotTaken() { _cards.cardNotTaken(); }
  QCoro::Task<> cancelCard(bool force) { return _cards.cancel(force); }
  void answerCard(bool yes) { _cards.answer(yes); }
  QCoro::Task<bool> resumeCard() { return _cards.resume(); }
  QCoro::Task<std::optional<PendingCard>> pendingCard() { return _cards.pendingCard(); }

  // Saves a sale whose paid-out winnings cover what is due.
  QCoro::Task<> finishWithWinnings();

  // --- A paid sale that did not save ---
  QCoro::Task<> saveAgain();
  QCoro::Task<> giveUpUnsaved();
  // Starts the payment again; card tenders of a sale not yet saved are kept.
  void reset();

 signals:
  void changed();

 private:
  void setState(PaymentState next) override;
  QCoro::Task<> take(Tender tender) override;
  void startAgain();
  [[nodiscard]] bool refuseForCashback();
  QCoro::Task<> complete();
  QCoro::Task<std::optional<Shortfall>> shortBy(Tender tender);

  Services _services;
  PaymentState _state;
  bool _cashing = false;
  bool _cardWindowOpen = false;
  CardPayment _cards;
};
