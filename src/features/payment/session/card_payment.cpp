/*
 * Takes card payments on the linked machine, or by hand where that is allowed, and keeps enough on
 * the PC to settle them after a restart. card() prepares a new charge and resume() a recovery of
 * an unfinished one; both run through onMachine(), which passes the result to answered(). From
 * there the card becomes a tender through takeCard(), is refused with a message, or goes to
 * AbandonedCards to be followed up. The card in flight is stored before the machine is asked, and
 * the store is cleared or settled after the result is dealt with. The payment can be destroyed
 * during a wait, so coroutines hold a QPointer to it and check it before going on.
 */
#include "features/payment/session/card_payment.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <coroutine>
#include <stdexcept>
#include <utility>

#include "core/hardware/device_log.h"
#include "core/hardware/device_status.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/linked_card_terminal.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

// Also serves as a marker: resume() puts this text in a cancelled result and answered() compares
// against it to choose the message, so both must use this constant.
const QString kNeverGot = QStringLiteral("The card machine never got the last card payment. Take it again.");
const QString kNotOnSale = QStringLiteral("It isn’t on this sale. To try again, press Card.");

}  // namespace

// A question put to staff by the card window, answered once.
class CardPayment::Answer {
 public:
  // Awaited through a pointer: the awaiting machinery may copy what it awaits.
  struct Waiting {
    Answer* answer;
    // An answer given before the wait begins is picked up without suspending.
    bool await_ready() const noexcept { return answer->_answer.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { answer->_waiter = handle; }
    bool await_resume() const noexcept { return answer->_answer.value_or(false); }
  };

  Answer() = default;
  // A Waiting points at this object, so a copy would leave the waiter registered on the wrong one.
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  [[nodiscard]] Waiting wait() { return Waiting{this}; }
  [[nodiscard]] bool answered() const { return _answer.has_value(); }
  void give(bool yes) {
    // The first answer counts, so the destructor's no cannot overturn one already given.
    if (_answer) return;
    _answer = yes;
    // The handle is cleared before resuming and nothing here is touched afterwards, because the
    // resumed payment may run on until this object is released.
    if (_waiter) std::exchange(_waiter, {}).resume();
  }

 private:
  std::optional<bool> _answer;
  std::coroutine_handle<> _waiter{};
};

CardPayment::CardPayment(Services services, CardTenders& tenders, QObject* parent)
    : QObject(parent), _services(std::move(services)), _tenders(tenders) {}

CardPayment::~CardPayment() {
  // A question still open is answered no, so its run can end.
  if (auto answer = std::exchange(_answer, nullptr)) answer->give(false);
}

QCoro::Task<> CardPayment::saleSaved() {
  if (_taken.isEmpty()) co_return;
  QPointer<CardPayment> self(this);
  co_await clearPending();
  // _cardsTaken and the send-back count are kept until forget(), so the cards of a saved sale can
  // still be named.
  if (self) _taken.clear();
}

QCoro::Task<> CardPayment::giveUp() {
  QPointer<CardPayment> self(this);
  logUnsaved(QStringLiteral("sale not saved: closed"), std::nullopt);
  // A copy, as _cardsTaken could change while an entry is being stored.
  const QList<PendingCard> cards = _cardsTaken;
  for (const PendingCard& card : cards) {
    // The sale was not saved, so maybeOnSale is false and the follow-up need not search the saved
    // sales.
    auto adding = _services.abandoned->add(card, tillNow(), false);
    co_await std::move(adding);
  }
  // Cleared last: if the till stops or an add fails half way, the cards are still in the pending
  // store. Adding one again later only replaces its entry.
  auto clearing = _services.pending->clearAll();
  co_await std::move(clearing);
}

QCoro::Task<> CardPayment::savedAgain() {
  forget();
  co_await clearPending();
}

void CardPayment::forget() {
  _cardsTaken.clear();
  _taken.clear();
  _sendBackCount = 0;
}

// True when there are card tenders and each of them is one takeCard() or restoreTaken() counted as
// able to go back. With one such card and one taken by hand the count is 1 against 2 tenders, so
// the answer is no.
bool CardPayment::canSendBack() const {
  const auto cards = std::count_if(state().tenders.begin(), state().tenders.end(),
                                   [](const Tender& t) { return t.method == PaymentMethod::card; });
  return _sendBackCount > 0 && _sendBackCount == cards;
}

// The machine charges goods and cashback together, and the tender splits them again: a card
// charged 2500 with 500 cashback pays 2000 of the sale.
Tender tenderOf(const TakenCard& taken) {
  Tender tender{.method = PaymentMethod::card,
                .amountPence = taken.card.amountPence - taken.card.cashbackPence,
                .cashbackPence = taken.card.cashbackPence};
  tender.card = taken.details;
  return tender;
}

QCoro::Task<> CardPayment::card() {
  if (state().busy() || state().shortfall) co_return;
  QPointer<CardPayment> self(this);
  // A card pays what is left unless a smaller amount is keyed. With 3000 left, 1000 keyed charges
  // 1000, while 5000 keyed charges 3000. When cashback stands on its own, the keyed figure is not
  // used as the card amount.
  qint64 amount = _tenders.left();
  const bool keyedIgnored = state().cashbackPence > 0 && _services.basket.cashbackOnItsOwn();
  if (state().keyed() && !keyedIgnored && *state().keyed() <= amount) amount = *state().keyed();
  if (amount <= 0) co_return;
  auto linking = _services.machines.linkReady();
  co_await std::move(linking);
  if (!self) co_return;
  std::shared_ptr<CardTerminal> terminal = _services.machines.terminal();
  if (!terminal || !terminal->linked()) {
    const bool byHand = _services.machines.cardByHand();
    // Cashback is refused by hand, as it needs the machine.
    const bool allowed = byHand && state().cashbackPence <= 0;
    std::optional<QString> reason = _services.machines.notLinkedReason();
    logEntry(allowed ? QStringLiteral("card by hand") : QStringLiteral("card refused"), allowed,
             reason.value_or(QStringLiteral("No card machine linked.")), std::nullopt, std::nullopt);
    PaymentState next = state();
    next.unsentCardPence.reset();
    if (allowed) {
      // Nothing is taken yet. The amount is only offered, and cardByHand() or cardNotTaken() ends
      // the offer.
      next.cardByHandPence = amount;
      next.error.reset();
      next.errorTitle.reset();
    } else {
      next.cardByHandPence.reset();
      next.error = byHand ? QStringLiteral("Cashback needs the card machine. Take the cashback off to pay by card.")
                          : deviceMessage(DeviceProblem::notSetUp, DeviceKind::terminal);
      next.errorTitle.reset();
    }
    setState(std::move(next));
    co_return;
  }
  const qint64 cashback = state().cashbackPence;
  // This one reference names the payment at the machine, in the pending store, in the log and
  // among the abandoned cards, so it has to stay the same throughout.
  PendingCard pending{.reference = newId(),
                      .amountPence = amount + cashback,
                      .cashbackPence = cashback,
                      .kind = CardKind::sale,
                      .shiftId = _services.shift.openShiftId()};
  std::optional<QString> retryOf;
  // The charge is named as a retry of the last unsuccessful one only while the basket is
  // unchanged; a changed basket makes it a payment of its own.
  if (_unsentBasketKey && *_unsentBasketKey == basketKey()) retryOf = _unsentReference;
  std::optional<QList<CardItemLine>> lines;
  // Item lines are sent only when this card pays the whole total without cashback. With a total of
  // 3000 and a card for 1000, the lines would not add up to the charge.
  if (cashback == 0 && amount == _services.due.payableTotal()) lines = itemLines();
  _terminal = terminal;
  // The captures live in the step and not in the coroutine it starts, so the step must be kept
  // until the charge ends. onMachine() holds it in its own frame, which also keeps the terminal
  // alive.
  ChargeStep step = [terminal, pending, retryOf,
                     lines](CardChargeOptions options) -> QCoro::Task<std::optional<CardResult>> {
    options.cashbackPence = pending.cashbackPence;
    options.retryOf = retryOf;
    options.lines = lines;
    auto charging = terminal->charge(pending.amountPence, pending.reference, std::move(options));
    co_return co_await std::move(charging);
  };
  auto running = onMachine(std::move(pending), std::move(step), false);
  co_await std::move(running);
}

QCoro::Task<bool> CardPayment::cardByHand() {
  if (!state().cardByHandPence || state().busy()) co_return false;
  QPointer<CardPayment> self(this);
  // Less may be left than when the amount was offered: offered 2000 with 1500 now left takes 1500.
  const qint64 amount = std::min(*state().cardByHandPence, _tenders.left());
  PaymentState next = state();
  next.cardByHandPence.reset();
  next.error.reset();
  next.errorTitle.reset();
  // The offer is withdrawn before the tender is taken, so a second press during the wait finds
  // nothing to take.
  setState(std::move(next));
  if (amount <= 0) co_return false;
  auto taking = _tenders.take(Tender{.method = PaymentMethod::card, .amountPence = amount});
  co_await std::move(taking);
  // True only if the payment still exists and its sale is not stuck unsaved.
  co_return self && !state().unsaved();
}

void CardPayment::cardNotTaken() {
  if (!state().cardByHandPence) return;
  PaymentState next = state();
  next.cardByHandPence.reset();
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

// Runs one payment from start to finish. The step does the charging or recovering, and the state,
// the questions to staff and the stored record around it are the same for both. When resuming, the
// card is already stored and is not saved again.
QCoro::Task<> CardPayment::onMachine(PendingCard card, ChargeStep step, bool resuming) {
  QPointer<CardPayment> self(this);
  {
    PaymentState next = state();
    next.cardInProgress = true;
    next.error.reset();
    next.errorTitle.reset();
    next.unsentCardPence.reset();
    setState(std::move(next));
  }
  _cardReference = card.reference;
  _lastApproved.reset();
  auto sounding = cardSoundWithin(_services.sound, kSoundLimit);
  co_await std::move(sounding);
  if (!self) co_return;
  {
    PaymentState next = state();
    // Set only once the sound is over. Until then cancel() does nothing, as the machine has not
    // been asked for anything yet.
    next.cardFlow = CardFlow{.amountPence = card.amountPence};
    setState(std::move(next));
  }

  CardChargeOptions callbacks;
  callbacks.onProgress = [self](CardStage stage) {
    if (!self || !self->state().cardFlow) return;
    const CardFlow& flow = *self->state().cardFlow;
    // The signature stage is shown by ask(), when the terminal calls confirmSignature, and not
    // from progress reports.
    if (stage == CardStage::signature) return;
    const CardFlowStage mapped = stage == CardStage::unreachable ? CardFlowStage::unreachable : CardFlowStage::waiting;
    // Progress must not wipe a question off the screen while staff are answering it; ask() sets
    // the stage back to waiting afterwards.
    if (flow.stage == CardFlowStage::signature || flow.stage == CardFlowStage::askApproved) return;
    if (mapped == flow.stage) return;
    PaymentState next = self->state();
    next.cardFlow->stage = mapped;
    if (mapped == CardFlowStage::unreachable) next.cardFlow->tooLate = false;
    self->setState(std::move(next));
  };
  callbacks.onNotice = [self](QString notice) {
    if (!self || !self->state().cardFlow || self->state().cardFlow->notice == notice) return;
    PaymentState next = self->state();
    next.cardFlow->notice = std::move(notice);
    self->setState(std::move(next));
  };
  // If the payment is gone nobody can check the signature, so it is refused.
  callbacks.confirmSignature = [self]() { return self ? self->ask(CardFlowStage::signature) : CardPayment::refused(); };

  std::optional<CardResult> result;
  std::exception_ptr notStartedError;
  try {
    // Written before the machine is asked, so a restart finds the payment.
    if (!resuming) {
      auto saving = _services.pending->save(card);
      co_await saving;
    }
    auto charging = step(std::move(callbacks));
    result = co_await std::move(charging);
  } catch (...) {
    notStartedError = std::current_exception();
  }
  // A wait cannot sit in a handler, so the caught error is dealt with here. It may come from
  // saving the card as well as from the machine; in both cases the stored card is cleared and the
  // reference kept for a retry.
  if (notStartedError) {
    if (self) {
      notStarted(card, notStartedError);
      co_await clearPending();
    }
  } else if (self && result) {
    std::exception_ptr handling;
    try {
      auto answering = answered(card, *result, resuming);
      co_await std::move(answering);
    } catch (...) {
      handling = std::current_exception();
    }
    if (self) {
      if (handling) {
        // The pending card stays: the next start settles it.
        PaymentState next = state();
        next.error = describeError(handling, std::nullopt, QStringLiteral("card payment"),
                                   QStringLiteral("Couldn’t finish the card payment. Look at the card machine."));
        next.errorTitle.reset();
        next.cardInProgress = false;
        next.cardFlow.reset();
        setState(std::move(next));
      } else if (!state().unsaved()) {
        // A card approved for part of the sale stays on the PC until the sale
        // is saved; the card in flight goes in the same write.
        co_await settlePending();
      }
    }
  }
  if (!self) co_return;
  _cardReference.reset();
  _terminal.reset();
  _answer.reset();
  // Covers the ways through that left the progress showing, such as a step that ended without a
  // result. In that case the pending card stays stored for the next start.
  if (state().cardInProgress) {
    PaymentState next = state();
    next.cardInProgress = false;
    next.cardFlow.reset();
    setState(std::move(next));
  }
}

namespace {

// The sound or its time limit, whichever comes first, wakes the card payment.
struct SoundRace {
  // Shared by the timer and the playing sound, so whichever comes second still finds it after
  // cardSoundWithin() has returned.
  bool over = false;
  std::coroutine_handle<> waiter{};
  void end() {
    if (over) return;
    over = true;
    if (waiter) std::exchange(waiter, {}).resume();
  }
};

struct SoundRaceAwaiter {
  std::shared_ptr<SoundRace> race;
  // The sound can end before anyone waits for it; the payment then goes on without suspending.
  bool await_ready() const noexcept { return race->over; }
  void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
  void await_resume() const noexcept {}
};

QCoro::Task<> playToEnd(CardSound& sound, std::shared_ptr<SoundRace> race) {
  try {
    auto playing = sound.play();
    co_await playing;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("play a till sound"));
  }
  // A sound that failed ends the race too, so it cannot hold up the payment.
  race->end();
}

}  // namespace

// Waits for the sound, but no longer than the limit. Running out of time is reported and the
// payment goes on all the same.
QCoro::Task<> cardSoundWithin(CardSound& sound, Millis limit) {
  auto race = std::make_shared<SoundRace>();
  const Clock::TimerId timer = clockSeam().schedule(limit, [race] {
    if (race->over) return;
    reportError(std::make_exception_ptr(std::runtime_error("the card sound took too long")), std::nullopt,
                QStringLiteral("play a till sound"));
    race->end();
  });
  // Started but not awaited: awaiting it would tie the payment to a sound that may never end.
  auto playing = playToEnd(sound, race);
  SoundRaceAwaiter waiting{race};
  co_await waiting;
  clockSeam().cancel(timer);
}

// A store failure is reported and not passed on, so callers carry on as if the card had been
// cleared.
QCoro::Task<> CardPayment::clearPending() {
  try {
    if (state().done) {
      co_await _services.pending->clearAll();
    } else {
      co_await _services.pending->clear();
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("clear pending card"));
  }
}

QCoro::Task<> CardPayment::settlePending() {
  try {
    if (state().done) {
      co_await _services.pending->clearAll();
    } else {
      co_await _services.pending->settle(_taken);
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("keep the cards taken"));
  }
}

// The signature callback has to return a task, so a plain no is wrapped in one.
QCoro::Task<bool> CardPayment::refused() { co_return false; }

// Puts a question on the card window and waits until answer() or the destructor settles it.
QCoro::Task<bool> CardPayment::ask(CardFlowStage stage) {
  QPointer<CardPayment> self(this);
  // Held here as well as in _answer, so it survives the wait when the payment is destroyed and the
  // destructor answers no.
  auto answer = std::make_shared<Answer>();
  _answer = answer;
  if (state().cardFlow) {
    PaymentState next = state();
    next.cardFlow->stage = stage;
    setState(std::move(next));
  }
  const bool yes = co_await answer->wait();
  if (self && state().cardFlow) {
    PaymentState next = state();
    next.cardFlow->stage = CardFlowStage::waiting;
    setState(std::move(next));
  }
  co_return yes;
}

void CardPayment::answer(bool yes) {
  if (_answer && !_answer->answered()) _answer->give(yes);
}

QCoro::Task<> CardPayment::answered(PendingCard card, CardResult result, bool resuming) {
  QPointer<CardPayment> self(this);
  // Anything but an approval leaves the reference behind, together with the basket it was for, so
  // that the next card() can name it as the payment being retried.
  _unsentReference = result.outcome == CardOutcome::approved ? std::nullopt : std::optional<QString>(card.reference);
  _unsentBasketKey = basketKey();
  switch (result.outcome) {
    case CardOutcome::approved: {
      auto taking = takeCard(card, result, resuming);
      co_await std::move(taking);
      break;
    }
    case CardOutcome::declined:
      notOnSale(result.message.value_or(QStringLiteral("The card was declined. Ask for another way to pay.")));
      break;
    case CardOutcome::cancelled:
      if (result.message == kNeverGot) {
        notOnSale(kNeverGot);
      } else {
        notOnSale(QStringLiteral("No money was taken. You can take payment again."),
                  QStringLiteral("Payment cancelled"));
      }
      break;
    case CardOutcome::unknown: {
      // The machine could not say what happened, so staff are asked whether it shows the payment
      // as approved.
      auto asking = ask(CardFlowStage::askApproved);
      const bool yes = co_await std::move(asking);
      if (!self) co_return;
      logCardAnsweredAtTill(_services.log.get(), card, yes);
      if (yes) {
        auto taking = takeCard(card, result, resuming);
        co_await std::move(taking);
      } else {
        // A no from staff does not prove that no money moved, so the payment is still followed up.
        // Resuming is passed as maybeOnSale because a payment from before a restart may already be
        // on a saved sale.
        auto abandoning = _services.abandoned->add(card, tillNow(), resuming);
        co_await std::move(abandoning);
        if (self) notOnSale(kNotOnSale);
      }
      break;
    }
    case CardOutcome::unconfirmed: {
      // Here staff are not asked: the payment is followed up and kept off the sale.
      auto abandoning = _services.abandoned->add(card, tillNow(), resuming);
      co_await std::move(abandoning);
      if (self) {
        // The promise to send the money back is made only where the machine setup allows it;
        // otherwise staff are sent to their manager.
        const bool cannotSendBack = _services.machines.cannotSendBack();
        notOnSale(cannotSendBack ? QStringLiteral("It isn’t on this sale. Check the card machine. If it shows "
                                                  "approved, tell your manager before you take payment again.")
                                 : QStringLiteral("It isn’t on this sale. If the card was charged, we’ll send "
                                                  "the money back to it. Check the card machine before you "
                                                  "take card payment again."),
                  QStringLiteral("Payment not confirmed"));
      }
      break;
    }
  }
}

void CardPayment::notOnSale(const QString& message, std::optional<QString> title) {
  PaymentState next = state();
  next.cardInProgress = false;
  next.cardFlow.reset();
  next.error = message;
  next.errorTitle = std::move(title);
  setState(std::move(next));
}

// Puts an approved card on the sale, at most once per reference. Both the machine's approval and a
// yes from staff lead here.
QCoro::Task<> CardPayment::takeCard(PendingCard card, CardResult result, bool resuming) {
  QPointer<CardPayment> self(this);
  {
    PaymentState next = state();
    next.cardInProgress = false;
    next.cardFlow.reset();
    setState(std::move(next));
  }
  // After a yes from staff the outcome was still unknown, so answered() had kept the reference for
  // a retry. The payment now counts as taken and must not be retried.
  _unsentReference.reset();
  if (resuming && result.providerRef && _services.sales) {
    // Saved before the till stopped: never charged to the sale twice.
    auto looking = _services.sales->hasCardPayment(*result.providerRef);
    if (co_await looking) co_return;
    if (!self) co_return;
  }
  // restoreTaken() runs before an unfinished card is resumed and may have put this same payment
  // back already.
  const bool taken =
      std::any_of(_taken.begin(), _taken.end(), [&](const TakenCard& t) { return t.card.reference == card.reference; });
  if (taken) co_return;
  // The basket's id is stored with the card, so restoreTaken() can tell after a restart whether
  // the card belongs to the sale on screen.
  TakenCard kept{.card = card, .saleId = _services.basket.basket()->id};
  // The money was taken, so the payment is kept; but without the provider's
  // reference no refund can name it, and support should know at once.
  if (result.provider && !result.providerRef) {
    logEntry(QStringLiteral("card %1 %2 approved without reference").arg(cardKindName(card.kind)).arg(card.amountPence),
             false,
             QStringLiteral("The card company gave no reference for this payment: it can’t go back to the card."),
             QStringLiteral("no_reference"), QStringLiteral("reference ") + card.reference);
  }
  // Without a provider, the tender carries no card details.
  if (result.provider) {
    kept.details = CardDetails{.provider = *result.provider,
                               .providerRef = result.providerRef,
                               .cardType = result.cardType,
                               .last4 = result.cardLast4,
                               .authCode = result.authCode};
  }
  // Listed before the tender is taken, so whatever runs during that wait already finds the card.
  // The two lists differ in how long they last: _taken is emptied when the sale is saved,
  // _cardsTaken only by forget().
  _taken.append(kept);
  _cardsTaken.append(card);
  // A result without a provider counts as well; only the one provider named here is left out.
  // canSendBack() compares this count with the number of card tenders.
  if (result.provider != QStringLiteral("paymentsave")) ++_sendBackCount;
  auto taking = _tenders.take(tenderOf(kept));
  co_await std::move(taking);
  // An error set while the tender was taken means the approval is not presented as a success.
  if (self && !state().error) {
    _lastApproved =
        ApprovedCard{.amountPence = card.amountPence, .cardType = result.cardType, .last4 = result.cardLast4};
  }
}

void CardPayment::notStarted(const PendingCard& card, const std::exception_ptr& error) {
  _unsentReference = card.reference;
  _unsentBasketKey = basketKey();
  PaymentState next = state();
  next.cardInProgress = false;
  next.cardFlow.reset();
  // The full card amount, cashback included. It stands until the next card attempt resets it.
  next.unsentCardPence = card.amountPence;
  next.error = describeError(error, std::nullopt, QStringLiteral("card payment"),
                             QStringLiteral("The card machine didn’t answer. Nothing was taken; try again."));
  next.errorTitle.reset();
  setState(std::move(next));
}

QCoro::Task<> CardPayment::cancel(bool force) {
  // Needs a payment that has reached the machine and has no cancel already under way; a second
  // press is ignored.
  if (!_cardReference || !state().cardFlow || state().cardFlow->cancelling) co_return;
  QPointer<CardPayment> self(this);
  {
    PaymentState next = state();
    next.cardFlow->cancelling = true;
    next.cardFlow->tooLate = false;
    setState(std::move(next));
  }
  // The terminal running this payment comes first, since the one linked now may be a different
  // one.
  std::shared_ptr<CardTerminal> terminal = _terminal ? _terminal : _services.machines.terminal();
  bool tooLate = false;
  try {
    if (terminal) {
      auto cancelling = terminal->cancel(*_cardReference, force);
      co_await cancelling;
    }
    // An accepted cancel leaves cancelling set: the outcome arrives as the result of the charge
    // itself, which takes the card flow down.
    co_return;
  } catch (const CardTooLateToCancel&) {
    tooLate = true;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("cancel card payment"));
  }
  if (!self || !state().cardFlow) co_return;
  PaymentState next = state();
  // Only a failed cancel gets here. Lowering the flag lets staff try again, and tooLate tells the
  // window why when the machine refused.
  next.cardFlow->cancelling = false;
  if (tooLate) next.cardFlow->tooLate = true;
  setState(std::move(next));
}

QCoro::Task<std::optional<PendingCard>> CardPayment::pendingCard() {
  auto reading = _services.pending->read();
  co_return co_await reading;
}

// Sorts the stored cards after a restart. One already listed or belonging to the sale on screen is
// kept, one saved with its sale is let go, and any other goes to the abandoned cards.
QCoro::Task<> CardPayment::restoreTaken() {
  QPointer<CardPayment> self(this);
  auto reading = _services.pending->readTaken();
  const QList<TakenCard> taken = co_await reading;
  if (!self || taken.isEmpty()) co_return;
  const std::optional<QString> shift = _services.shift.openShiftId();
  // With an empty basket there is no id, so no stored card can match and none is put on a sale it
  // was not taken for.
  const std::optional<QString> saleId = !_services.basket.empty() ? _services.basket.basket()->id : std::nullopt;
  QList<TakenCard> back;
  for (const TakenCard& card : taken) {
    const bool here = std::any_of(_taken.begin(), _taken.end(),
                                  [&](const TakenCard& t) { return t.card.reference == card.card.reference; });
    if (here) {
      back.append(card);
      continue;
    }
    const std::optional<QString> providerRef = card.details ? card.details->providerRef : std::nullopt;
    if (providerRef && _services.sales) {
      // Saved with its sale just before the till stopped.
      auto looking = _services.sales->hasCardPayment(*providerRef);
      const bool saved = co_await looking;
      if (!self) co_return;
      if (saved) continue;
    }
    // The kind, the sale and the shift must all match; a card from an earlier shift is not put
    // back even if the basket is the same.
    if (card.card.kind == CardKind::sale && saleId && card.saleId == saleId && card.card.shiftId == shift) {
      back.append(card);
      continue;
    }
    // Its sale is gone: the money is settled with the card payments service.
    auto adding = _services.abandoned->add(card.card, tillNow(), true);
    co_await adding;
    if (!self) co_return;
  }
  // Read only after the waits above, so changes made to the state meanwhile are not overwritten.
  PaymentState next = state();
  for (const TakenCard& card : back) {
    // Checked a second time because a card may have been taken while the sales were being
    // searched.
    const bool here = std::any_of(_taken.begin(), _taken.end(),
                                  [&](const TakenCard& t) { return t.card.reference == card.card.reference; });
    if (here) continue;
    _taken.append(card);
    _cardsTaken.append(card.card);
    if (!card.details || card.details->provider != QStringLiteral("paymentsave")) ++_sendBackCount;
    // Added to the state directly and not through _tenders.take(), as this money was taken before.
    next.tenders.append(tenderOf(card));
  }
  setState(std::move(next));
  // The store is rewritten last. If the till stops before this, the old list is still there and
  // the sorting is simply done again.
  auto keeping = _services.pending->keepTaken(back);
  co_await keeping;
}

QCoro::Task<bool> CardPayment::resume() {
  QPointer<CardPayment> self(this);
  // Taken cards come first, so that takeCard() recognises an unfinished card that is already among
  // them.
  auto restoring = restoreTaken();
  co_await restoring;
  if (!self) co_return false;
  const std::optional<PendingCard> card = co_await _services.pending->read();
  if (!card) co_return false;
  const std::optional<QString> shift = _services.shift.openShiftId();
  // Only a sale payment of the shift now open is taken up again on the machine. Any other goes to
  // the abandoned cards below.
  if (card->kind == CardKind::sale && card->shiftId == shift) {
    std::shared_ptr<CardTerminal> terminal = _services.machines.followUpTerminal();
    if (!terminal) terminal = _services.machines.terminal();
    _terminal = terminal;
    const QString reference = card->reference;
    // Asks about the old reference and never starts a new charge, so resuming cannot charge the
    // card twice.
    ChargeStep step = [terminal, reference](CardChargeOptions options) -> QCoro::Task<std::optional<CardResult>> {
      std::optional<CardResult> found;
      if (terminal) {
        auto recovering = terminal->recover(
            reference, CardRecoverOptions{options.confirmSignature, options.onNotice, options.onProgress});
        found = co_await std::move(recovering);
      }
      if (!found) found = CardResult{.outcome = CardOutcome::cancelled, .reference = reference, .message = kNeverGot};
      co_return found;
    };
    auto running = onMachine(*card, std::move(step), true);
    co_await std::move(running);
    // True says an unfinished payment was taken up, whatever its outcome.
    co_return true;
  }
  try {
    // Stored as abandoned before the pending copy is cleared. If storing fails the clear is
    // skipped, and the card is found again at the next start.
    auto abandoning = _services.abandoned->add(*card, tillNow(), true);
    co_await std::move(abandoning);
    co_await _services.pending->clear();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("keep an unfinished card payment"));
  }
  co_return false;
}

void CardPayment::logEntry(const QString& op, bool ok, std::optional<QString> message, std::optional<QString> code,
                           std::optional<QString> detail) {
  if (!_services.log) return;
  DeviceLogEntry entry;
  entry.id = newId();
  entry.at = tillNow();
  entry.source = LogSource::terminal;
  entry.op = op;
  entry.ok = ok;
  entry.code = std::move(code);
  entry.message = std::move(message);
  entry.detail = std::move(detail);
  _services.log->add(std::move(entry));
}

void logCardAnsweredAtTill(DeviceLog* log, const PendingCard& card, bool approved) {
  if (!log) return;
  DeviceLogEntry entry;
  entry.id = newId();
  entry.at = tillNow();
  entry.source = LogSource::terminal;
  entry.op = QStringLiteral("card %1 %2 answered at the till").arg(cardKindName(card.kind)).arg(card.amountPence);
  // A no is logged as ok too: the entry records that staff answered, and the code holds what they
  // said.
  entry.ok = true;
  entry.code = approved ? QStringLiteral("approved") : QStringLiteral("not_approved");
  entry.detail = QStringLiteral("reference ") + card.reference;
  log->add(std::move(entry));
}

void CardPayment::logUnsaved(const QString& op, const std::optional<QString>& error) {
  QStringList references;
  for (const PendingCard& card : _cardsTaken) references << card.reference;
  logEntry(op, false, error, std::nullopt,
           references.isEmpty()
               ? std::nullopt
               : std::optional<QString>(QStringLiteral("reference ") + references.join(QStringLiteral(", "))));
}

// A text that changes when the lines, their order, quantities or prices change, used to tell
// whether a retry is for the same basket. A line a1 with quantity 2, gross 500 and discount 50
// gives a1:2000:450.
QString CardPayment::basketKey() const {
  QStringList parts;
  for (const BasketLinePtr& line : _services.basket.basket()->liveLines()) {
    // Quantities are compared in thousandths, so 2 pieces become 2000 and 1.250 kg is 1250.
    // Widening before the multiplication keeps it from overflowing an int.
    const qint64 milli = line->quantityMilli ? *line->quantityMilli : qint64(line->quantity) * 1000;
    parts << QStringLiteral("%1:%2:%3").arg(line->id).arg(milli).arg(line->grossPence() - line->discountPence());
  }
  return parts.join(QLatin1Char('|'));
}

QList<CardItemLine> CardPayment::itemLines() const {
  QList<CardItemLine> lines;
  for (const BasketLinePtr& line : _services.basket.basket()->liveLines()) {
    CardItemLine item;
    item.name = line->product.displayName();
    // The item's quantity is a count of pieces, so a weighed line goes as one piece with its
    // weight in the name: 1250 thousandths adds 1.250 kg.
    if (line->weighed()) {
      item.name += QStringLiteral(" %1 kg").arg(double(*line->quantityMilli) / 1000.0, 0, 'f', 3);
      item.quantity = 1;
    } else {
      item.quantity = line->quantity;
    }
    item.grossPence = line->grossPence();
    item.discountPence = line->discountPence();
    item.plu = line->product.barcode;
    lines.append(std::move(item));
  }
  return lines;
}
