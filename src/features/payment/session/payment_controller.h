// The payment side of the open sale: the tenders taken so far, the amount
// keyed on the payment keypad, the cashback asked for, the card payment
// running on the card machine and the saving of the paid sale. Every screen
// that takes payment calls this controller and keeps no payment data of its
// own.
//
// A card approved is money taken. Before the machine is asked, the payment is
// written to the PC as the pending card; it is deleted only once the card is
// on a saved sale or known not to have been charged. A card approved for only
// part of the sale is kept on the PC as taken until the sale is saved. A till
// that stops in between finds them again at the next start (resumeCard).
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "features/payment/data/pending_card_store.h"
#include "features/sale/domain/cash_line.h"
#include "features/sale/domain/completed_sale.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/tender.h"

class AbandonedCards;
class BasketNotifier;
class DeviceLog;
class SaleRepository;

enum class CardFlowStage { waiting, signature, unreachable, askApproved };

// The card window's state while a card payment runs.
struct CardFlow {
  // Cashback included; fixed for the run.
  qint64 amountPence = 0;
  CardFlowStage stage = CardFlowStage::waiting;
  bool cancelling = false;
  bool tooLate = false;
  std::optional<QString> notice{};

  friend bool operator==(const CardFlow&, const CardFlow&) = default;
};

// A cash tender held back because the drawer cannot give its change.
struct Shortfall {
  Tender tender;
  // The drawer's expected cash plus the cash already taken on this sale.
  qint64 drawerPence = 0;

  friend bool operator==(const Shortfall&, const Shortfall&) = default;
};

struct PaymentState {
  int saveFailures = 0;
  // Asked for and not yet taken by a card tender.
  qint64 cashbackPence = 0;
  // Keyed money text ("12.50"), "" when nothing is keyed.
  QString tendered;
  QList<Tender> tenders;
  bool cardInProgress = false;
  bool saving = false;
  std::optional<QString> error{};
  std::optional<QString> errorTitle{};
  std::optional<CompletedSale> done{};
  std::optional<Shortfall> shortfall{};
  std::optional<CardFlow> cardFlow{};
  // A card payment that never reached the machine.
  std::optional<qint64> unsentCardPence{};
  // Offered for keying on an unlinked machine.
  std::optional<qint64> cardByHandPence{};

  // No tender may be added or removed.
  [[nodiscard]] bool busy() const { return saving || cardInProgress || (saveFailures > 0 && !done); }
  // Money has been taken on the open sale, or a card payment is running: the
  // sale may no longer be held, voided or given to someone else.
  [[nodiscard]] bool tendersTaken() const { return !tenders.isEmpty() || cardInProgress; }
  [[nodiscard]] std::optional<qint64> keyed() const;
  [[nodiscard]] qint64 tenderedPence() const;

  friend bool operator==(const PaymentState&, const PaymentState&) = default;
};

// What the card window shows once a card is approved.
struct ApprovedCard {
  qint64 amountPence = 0;
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
};

// Plays the card sound, waiting for it no longer than `limit`; its failures
// are reported and otherwise ignored.
QCoro::Task<> cardSoundWithin(std::function<QCoro::Task<>()> sound, Millis limit);
// The tender a card taken on the machine stands for.
[[nodiscard]] Tender tenderOf(const TakenCard& taken);
// The device-log entry of a card payment whose fate staff told the till.
void logCardAnsweredAtTill(DeviceLog* log, const PendingCard& card, bool approved);

class PaymentController final : public QObject {
  Q_OBJECT
 public:
  struct Services {
    // Must outlive the controller.
    BasketNotifier* basket = nullptr;
    // The sale's total less what is paid in other ways than tenders.
    std::function<qint64()> payableTotal{};
    std::shared_ptr<PendingCardStore> pending{};
    std::shared_ptr<AbandonedCards> abandoned{};
    std::shared_ptr<SaleRepository> sales{};
    std::shared_ptr<DeviceLog> log{};
    // The till's card machine as now set up, and the one that finishes a
    // payment left in flight by a restart.
    std::function<std::shared_ptr<CardTerminal>()> terminal{};
    std::function<std::shared_ptr<CardTerminal>()> followUpTerminal{};
    // Completes once the linked card machine is known (or gave up waiting).
    std::function<QCoro::Task<>()> cardLinkReady{};
    // Card payments may be keyed on an unlinked machine and confirmed here.
    std::function<bool()> cardByHand{};
    // Why there is no linked machine, for the device log.
    std::function<std::optional<QString>()> notLinkedReason{};
    std::function<std::optional<QString>()> openShiftId{};
    // The cash lines kept with the sale when all of them are paid-outs, the
    // winnings they credit against it, and emptying them once it is saved.
    std::function<QList<CashLine>()> paidOuts{};
    std::function<qint64()> winningsCredit{};
    std::function<void()> clearCashLines{};
    // Whether cash whose change the drawer may not hold is held back, and the
    // cash the drawer should hold now (none when it is not known); the
    // second is read afresh after refreshDrawerCash.
    std::function<bool()> shortChangeWarning{};
    std::function<QCoro::Task<std::optional<qint64>>()> drawerCash{};
    std::function<void()> refreshDrawerCash{};
    // The sound played as an amount goes to the card machine.
    std::function<QCoro::Task<>()> cardSound{};
    // The linked card machine's maker is one that cannot send money back.
    std::function<bool()> machineCannotSendBack{};
  };

  // How long a card payment waits for its sound at most.
  static constexpr Millis kCardSoundLimit{1500};

  explicit PaymentController(Services services, QObject* parent = nullptr);
  ~PaymentController() override;

  [[nodiscard]] const PaymentState& state() const { return _state; }
  [[nodiscard]] qint64 left() const;
  [[nodiscard]] bool cardOnly() const { return _state.cashbackPence > 0; }
  [[nodiscard]] const std::optional<ApprovedCard>& lastApproved() const { return _lastApproved; }
  [[nodiscard]] bool canSendUnsavedBack() const;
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

  // --- Cards ---
  QCoro::Task<> card();
  QCoro::Task<bool> cardByHand();
  void cardNotTaken();
  QCoro::Task<> cancelCard(bool force);
  void answerCard(bool yes);
  // Brings back the cards taken on the open sale before the till stopped (as
  // its tenders, or as abandoned when that sale is gone), then finishes a card
  // payment the till stopped in the middle of: true when it was run again on
  // the machine.
  QCoro::Task<bool> resumeCard();
  // The card payment stored as in flight, if any.
  QCoro::Task<std::optional<PendingCard>> pendingCard();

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
  class Answer;
  using ChargeStep = std::function<QCoro::Task<std::optional<CardResult>>(CardChargeOptions callbacks)>;

  void setState(PaymentState next);
  void startAgain();
  [[nodiscard]] bool refuseForCashback();
  QCoro::Task<> take(Tender tender);
  QCoro::Task<> complete();
  QCoro::Task<std::optional<Shortfall>> shortBy(Tender tender);
  QCoro::Task<> soundThrough();
  QCoro::Task<> onMachine(PendingCard card, ChargeStep step, bool resuming);
  QCoro::Task<> cardAnswered(PendingCard card, CardResult result, bool resuming);
  QCoro::Task<> takeCard(PendingCard card, CardResult result, bool resuming);
  QCoro::Task<bool> ask(CardFlowStage stage);
  static QCoro::Task<bool> refused();
  void cardNotOnSale(const QString& message, std::optional<QString> title = std::nullopt);
  void notStarted(const PendingCard& card, const std::exception_ptr& error);
  QCoro::Task<> clearPending();
  QCoro::Task<> settlePending();
  QCoro::Task<> restoreTaken();
  void logUnsaved(const QString& op, const std::optional<QString>& error);
  void logEntry(const QString& op, bool ok, std::optional<QString> message, std::optional<QString> code,
                std::optional<QString> detail);
  [[nodiscard]] QString basketKey() const;
  [[nodiscard]] QList<CardItemLine> itemLines() const;
  [[nodiscard]] bool unsaved() const { return _state.saveFailures > 0 && !_state.done; }

  Services _services;
  PaymentState _state;
  bool _cashing = false;
  bool _cardWindowOpen = false;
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
