// Runs the open sale's card payments on the card machine: asks the machine,
// follows its answers and staff's, resumes a payment a restart left in
// flight, and gives up cards that never reached a sale as abandoned.
//
// A card approved is money taken. Before the machine is asked, the payment is
// written to the PC as the pending card; it is deleted only once the card is
// on a saved sale or known not to have been charged. A card approved for only
// part of the sale is kept on the PC as taken until the sale is saved. A till
// that stops in between finds them again at the next start (resume).
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/domain/payment_state.h"
#include "features/payment/session/payment_services.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/tender.h"

class AbandonedCards;
class BasketNotifier;
class DeviceLog;
class SaleRepository;

// Plays the card sound, waiting for it no longer than `limit`; its failures
// are reported and otherwise ignored.
QCoro::Task<> cardSoundWithin(CardSound& sound, Millis limit);
// The tender a card taken on the machine stands for.
[[nodiscard]] Tender tenderOf(const TakenCard& taken);
// The device-log entry of a card payment whose fate staff told the till.
void logCardAnsweredAtTill(DeviceLog* log, const PendingCard& card, bool approved);

// The tenders side of the payment, as a card payment sees it.
class CardTenders {
 public:
  virtual ~CardTenders() = default;
  [[nodiscard]] virtual const PaymentState& state() const = 0;
  virtual void setState(PaymentState next) = 0;
  // What is left to pay.
  [[nodiscard]] virtual qint64 left() const = 0;
  // Adds the card's tender, saving the sale when it is paid.
  virtual QCoro::Task<> take(Tender tender) = 0;
};

class CardPayment final : public QObject {
  Q_OBJECT
 public:
  struct Services {
    // Each must outlive the card payment.
    BasketNotifier& basket;
    SaleDue& due;
    CardMachines& machines;
    TillShift& shift;
    CardSound& sound;
    std::shared_ptr<PendingCardStore> pending;
    std::shared_ptr<AbandonedCards> abandoned;
    std::shared_ptr<SaleRepository> sales{};
    std::shared_ptr<DeviceLog> log{};
  };

  // How long a card payment waits for its sound at most.
  static constexpr Millis kSoundLimit{1500};

  CardPayment(Services services, CardTenders& tenders, QObject* parent = nullptr);
  ~CardPayment() override;

  [[nodiscard]] const std::optional<ApprovedCard>& lastApproved() const { return _lastApproved; }
  // Every card on the unsaved sale can be sent back by the backend.
  [[nodiscard]] bool canSendBack() const;

  QCoro::Task<> card();
  QCoro::Task<bool> cardByHand();
  void cardNotTaken();
  QCoro::Task<> cancel(bool force);
  void answer(bool yes);
  // Brings back the cards taken on the open sale before the till stopped (as
  // its tenders, or as abandoned when that sale is gone), then finishes a card
  // payment the till stopped in the middle of: true when it was run again on
  // the machine.
  QCoro::Task<bool> resume();
  // The card payment stored as in flight, if any.
  QCoro::Task<std::optional<PendingCard>> pendingCard();

  // The sale holding the cards taken is saved: the PC forgets them.
  QCoro::Task<> saleSaved();
  // A sale that did not save at first is saved now.
  QCoro::Task<> savedAgain();
  // Staff gave up a paid sale that did not save: its cards become abandoned.
  QCoro::Task<> giveUp();
  // The payment starts again with no card on it.
  void forget();
  // The device-log entry of a paid sale that did not save, naming its cards.
  void logUnsaved(const QString& op, const std::optional<QString>& error);

 private:
  class Answer;
  using ChargeStep = std::function<QCoro::Task<std::optional<CardResult>>(CardChargeOptions callbacks)>;

  [[nodiscard]] const PaymentState& state() const { return _tenders.state(); }
  void setState(PaymentState next) { _tenders.setState(std::move(next)); }
  QCoro::Task<> onMachine(PendingCard card, ChargeStep step, bool resuming);
  QCoro::Task<> answered(PendingCard card, CardResult result, bool resuming);
  QCoro::Task<> takeCard(PendingCard card, CardResult result, bool resuming);
  QCoro::Task<bool> ask(CardFlowStage stage);
  static QCoro::Task<bool> refused();
  void notOnSale(const QString& message, std::optional<QString> title = std::nullopt);
  void notStarted(const PendingCard& card, const std::exception_ptr& error);
  QCoro::Task<> clearPending();
  QCoro::Task<> settlePending();
  QCoro::Task<> restoreTaken();
  void logEntry(const QString& op, bool ok, std::optional<QString> message, std::optional<QString> code,
                std::optional<QString> detail);
  [[nodiscard]] QString basketKey() const;
  [[nodiscard]] QList<CardItemLine> itemLines() const;

  Services _services;
  CardTenders& _tenders;
  QList<PendingCard> _cardsTaken;
  // The cards approved on the machine for the open sale, as kept on the PC.
  QList<TakenCard> _taken;
  int _sendBackCount = 0;
  std::optional<ApprovedCard> _lastApproved;
  std::optional<QString> _cardReference;
  std::shared_ptr<CardTerminal> _terminal;
  std::shared_ptr<Answer> _answer;
  std::optional<QString> _unsentReference;
  std::optional<QString> _unsentBasketKey;
};
