#include "features/payment/session/payment_controller.h"

#include <QPointer>
#include <QStringList>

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
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

const QString kCashbackByCard =
    QStringLiteral("Cashback is paid with the card. Take the cashback off to pay another way.");
const QString kNeverGot = QStringLiteral("The card machine never got the last card payment. Take it again.");
const QString kNotOnSale = QStringLiteral("It isn’t on this sale. To try again, press Card.");
const QString kChargedNotSaved =
    QStringLiteral("The card was charged, but the sale didn’t save. Don’t take payment again.");

QString moneyText(qint64 pence) {
  return QStringLiteral("%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<qint64> PaymentState::keyed() const {
  if (tendered.isEmpty()) return std::nullopt;
  return parsePence(tendered).value_or(0);
}

qint64 PaymentState::tenderedPence() const { return parsePence(tendered).value_or(0); }

// A question put to staff by the card window, answered once.
class PaymentController::Answer {
 public:
  // Awaited through a pointer: the awaiting machinery may copy what it awaits.
  struct Waiting {
    Answer* answer;
    bool await_ready() const noexcept { return answer->_answer.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { answer->_waiter = handle; }
    bool await_resume() const noexcept { return answer->_answer.value_or(false); }
  };

  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  [[nodiscard]] Waiting wait() { return Waiting{this}; }
  [[nodiscard]] bool answered() const { return _answer.has_value(); }
  void give(bool yes) {
    if (_answer) return;
    _answer = yes;
    if (_waiter) std::exchange(_waiter, {}).resume();
  }

 private:
  std::optional<bool> _answer;
  std::coroutine_handle<> _waiter{};
};

PaymentController::PaymentController(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {
  // Cashback goes with a sale: an emptied basket takes it off.
  if (_services.basket) {
    connect(_services.basket, &BasketNotifier::changed, this, [this] {
      if (_state.cashbackPence > 0 && !_state.busy() && _services.basket->empty()) {
        PaymentState next = _state;
        next.cashbackPence = 0;
        setState(std::move(next));
      }
    });
  }
}

PaymentController::~PaymentController() {
  // A question still open is answered no, so its run can end.
  if (auto answer = std::exchange(_answer, nullptr)) answer->give(false);
}

void PaymentController::setState(PaymentState next) {
  if (next == _state) return;
  _state = std::move(next);
  emit changed();
}

qint64 PaymentController::left() const {
  return leftToPay(_services.payableTotal ? _services.payableTotal() : 0, _state.tenders);
}

bool PaymentController::canSendUnsavedBack() const {
  const auto cards = std::count_if(_state.tenders.begin(), _state.tenders.end(),
                                   [](const Tender& t) { return t.method == PaymentMethod::card; });
  return _sendBackCount > 0 && _sendBackCount == cards;
}

bool PaymentController::refuseForCashback() {
  if (!cardOnly()) return false;
  PaymentState next = _state;
  next.error = kCashbackByCard;
  next.errorTitle.reset();
  setState(std::move(next));
  return true;
}

// --- Keyed amount ---

void PaymentController::key(const QString& key) {
  if (!_services.basket || _services.basket->empty()) return;
  PaymentState next = _state;
  next.tendered = keyMoney(_state.tendered, key);
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

void PaymentController::backspace() {
  PaymentState next = _state;
  next.tendered = keyMoney(_state.tendered, QStringLiteral("del"));
  setState(std::move(next));
}

void PaymentController::clear() {
  PaymentState next = _state;
  next.tendered.clear();
  setState(std::move(next));
}

void PaymentController::addNote(qint64 notePence) {
  if (_state.busy() || _state.shortfall || notePence <= 0 || !_services.basket || _services.basket->empty()) return;
  if (refuseForCashback()) return;
  PaymentState next = _state;
  next.tendered = moneyFromDigits(QString::number(notePence + _state.keyed().value_or(0)));
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

// --- Cash, vouchers, cashback ---

QCoro::Task<> PaymentController::cash(std::optional<qint64> handedPence) {
  if (_state.busy() || _state.shortfall || _cashing) co_return;
  if (refuseForCashback()) co_return;
  const qint64 due = left();
  if (due <= 0) co_return;
  const qint64 handed = handedPence ? *handedPence : (_state.keyed() ? *_state.keyed() : due);
  if (handed <= 0) co_return;
  _cashing = true;
  QPointer<PaymentController> self(this);
  std::exception_ptr failure;
  try {
    const Tender tender = Tender::cash(due, handed);
    auto checking = shortBy(tender);
    std::optional<Shortfall> shortfall = co_await checking;
    if (self && shortfall) {
      PaymentState next = _state;
      next.shortfall = std::move(shortfall);
      setState(std::move(next));
    } else if (self) {
      auto taking = take(tender);
      co_await std::move(taking);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) _cashing = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> PaymentController::voucher() {
  if (_state.busy() || _state.shortfall) co_return;
  if (refuseForCashback()) co_return;
  const qint64 value = _state.tenderedPence();
  if (value <= 0) {
    PaymentState next = _state;
    next.error = QStringLiteral("Key the voucher’s value first.");
    next.errorTitle.reset();
    setState(std::move(next));
    co_return;
  }
  const qint64 due = left();
  qint64 notCash = 0;
  for (const Tender& t : _state.tenders) {
    if (t.method != PaymentMethod::cash) notCash += t.amountPence;
  }
  const qint64 total = _services.payableTotal ? _services.payableTotal() : 0;
  const qint64 worth = std::min(value, total - notCash);
  const bool cashTaken = std::any_of(_state.tenders.begin(), _state.tenders.end(),
                                     [](const Tender& t) { return t.method == PaymentMethod::cash; });
  if (cashTaken && worth > due) {
    // The voucher goes in front of the cash, which is taken again against what is left.
    qint64 handed = 0;
    PaymentState next = _state;
    next.tenders.clear();
    for (const Tender& t : _state.tenders) {
      if (t.method == PaymentMethod::cash) {
        handed += t.tenderedPence.value_or(t.amountPence);
      } else {
        next.tenders.append(t);
      }
    }
    next.tenders.append(Tender::byVoucher(worth));
    next.tendered = moneyText(handed);
    next.error.reset();
    next.errorTitle.reset();
    setState(std::move(next));
    if (left() > 0) {
      auto cashing = cash(handed);
      co_await std::move(cashing);
    } else {
      PaymentState cleared = _state;
      cleared.tendered.clear();
      setState(std::move(cleared));
      co_await complete();
    }
    co_return;
  }
  auto taking = take(Tender::byVoucher(std::min(due, value)));
  co_await std::move(taking);
}

void PaymentController::remove(int index) {
  if (_state.busy() || index < 0 || index >= _state.tenders.size()) return;
  PaymentState next = _state;
  const Tender removed = next.tenders.takeAt(index);
  if (removed.cashbackPence >= 1) next.cashbackPence = removed.cashbackPence;
  setState(std::move(next));
}

QCoro::Task<std::optional<Shortfall>> PaymentController::shortBy(Tender tender) {
  const qint64 change = tender.tenderedPence.value_or(tender.amountPence) - tender.amountPence;
  if (tender.method != PaymentMethod::cash || change <= 0) co_return std::nullopt;
  if (!_services.shortChangeWarning || !_services.shortChangeWarning() || !_services.drawerCash) co_return std::nullopt;
  QPointer<PaymentController> self(this);
  std::optional<qint64> drawer;
  try {
    auto reading = _services.drawerCash();
    drawer = co_await reading;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("drawer cash"));
  }
  // Without knowing the drawer the cash is taken as it is.
  if (!self || !drawer) co_return std::nullopt;
  qint64 available = *drawer;
  for (const Tender& t : _state.tenders) {
    if (t.method == PaymentMethod::cash) available += t.amountPence;
  }
  if (available >= change) co_return std::nullopt;
  co_return Shortfall{.tender = std::move(tender), .drawerPence = available};
}

QCoro::Task<> PaymentController::takeShort() {
  if (!_state.shortfall) co_return;
  const Tender tender = _state.shortfall->tender;
  PaymentState next = _state;
  next.shortfall.reset();
  setState(std::move(next));
  auto taking = take(tender);
  co_await taking;
}

void PaymentController::clearShortfall() {
  if (!_state.shortfall) return;
  PaymentState next = _state;
  next.shortfall.reset();
  setState(std::move(next));
}

QCoro::Task<> PaymentController::retryAfterTopUp() {
  if (!_state.shortfall) co_return;
  const Tender held = _state.shortfall->tender;
  if (_services.refreshDrawerCash) _services.refreshDrawerCash();
  clearShortfall();
  auto again = cash(held.tenderedPence.value_or(held.amountPence));
  co_await again;
}

QCoro::Task<> PaymentController::finishWithWinnings() {
  if (_state.busy()) co_return;
  const bool paidOuts = _services.paidOuts && !_services.paidOuts().isEmpty();
  if (!paidOuts || left() > 0) co_return;
  co_await complete();
}

void PaymentController::setCashback(qint64 pence) {
  if (_state.busy()) return;
  PaymentState next = _state;
  next.cashbackPence = std::max<qint64>(0, pence);
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

QCoro::Task<> PaymentController::take(Tender tender) {
  PaymentState next = _state;
  if (tender.cashbackPence >= 1) next.cashbackPence = 0;
  next.tenders.append(std::move(tender));
  next.tendered.clear();
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
  if (left() <= 0) co_await complete();
}

// --- Saving the paid sale ---

QCoro::Task<> PaymentController::complete() {
  if (_state.saving) co_return;
  QPointer<PaymentController> self(this);
  PaymentState saving = _state;
  saving.saving = true;
  saving.error.reset();
  saving.errorTitle.reset();
  setState(std::move(saving));
  // Winnings paid out with the sale count as cash handed over for it.
  const QList<CashLine> cashLines = _services.paidOuts ? _services.paidOuts() : QList<CashLine>{};
  const qint64 winnings = _services.winningsCredit ? _services.winningsCredit() : 0;
  QList<Tender> tenders;
  if (!cashLines.isEmpty() && winnings > 0) tenders.append(Tender::cash(winnings, winnings));
  tenders.append(_state.tenders);
  QList<SalePaidOut> paidOuts;
  for (const CashLine& line : cashLines) {
    paidOuts.append(SalePaidOut{.amountPence = line.amountPence,
                                .reasonId = line.reasonId,
                                .categoryId = line.categoryId,
                                .reason = line.reason,
                                .approvedById = line.approvedById});
  }
  std::optional<CompletedSale> sale;
  std::exception_ptr failure;
  try {
    auto completing = _services.basket->complete(std::move(tenders), std::move(paidOuts));
    sale = co_await std::move(completing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (sale && !cashLines.isEmpty() && _services.clearCashLines) _services.clearCashLines();
  PaymentState next = _state;
  next.saving = false;
  if (sale) {
    next.done = std::move(sale);
    next.saveFailures = 0;
    setState(std::move(next));
    // The cards taken are on the saved sale now.
    if (!_taken.isEmpty()) {
      co_await clearPending();
      if (self) _taken.clear();
    }
    co_return;
  }
  const bool card = std::any_of(_state.tenders.begin(), _state.tenders.end(),
                                [](const Tender& t) { return t.method == PaymentMethod::card; });
  if (card) {
    // Money left a card: keep everything, the pending card included, until
    // the sale saves or staff give it up.
    reportError(failure, std::nullopt, QStringLiteral("sale not saved after a card payment"));
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      logUnsaved(QStringLiteral("sale not saved"), QString::fromUtf8(error.what()));
    } catch (...) {
      logUnsaved(QStringLiteral("sale not saved"), std::nullopt);
    }
    next.saveFailures += 1;
    next.error = kChargedNotSaved;
    next.errorTitle.reset();
  } else {
    next.error = describeError(failure, std::nullopt, QStringLiteral("sale"),
                               QStringLiteral("Couldn’t save the sale. Nothing was charged; try again."));
    next.errorTitle.reset();
    next.tenders.clear();
  }
  setState(std::move(next));
}

QCoro::Task<> PaymentController::saveAgain() {
  if (!unsaved() || _state.saving) co_return;
  QPointer<PaymentController> self(this);
  co_await complete();
  if (!self || !_state.done) co_return;
  _cardsTaken.clear();
  _taken.clear();
  _sendBackCount = 0;
  co_await clearPending();
}

QCoro::Task<> PaymentController::giveUpUnsaved() {
  if (!unsaved() || _state.saving) co_return;
  QPointer<PaymentController> self(this);
  logUnsaved(QStringLiteral("sale not saved: closed"), std::nullopt);
  const QList<PendingCard> cards = _cardsTaken;
  for (const PendingCard& card : cards) {
    auto adding = _services.abandoned->add(card, tillNow(), false);
    co_await adding;
  }
  co_await _services.pending->clearAll();
  if (self) startAgain();
}

void PaymentController::reset() {
  // A card taken on a sale not yet saved is money taken: starting the payment
  // again keeps it, so it is neither lost nor charged a second time.
  const bool cardsOnOpenSale =
      !_state.done && std::any_of(_state.tenders.begin(), _state.tenders.end(),
                                  [](const Tender& t) { return t.method == PaymentMethod::card; });
  if (cardsOnOpenSale && !_state.busy()) {
    PaymentState next;
    next.tenders = _state.tenders;
    setState(std::move(next));
    return;
  }
  if (cardsOnOpenSale) return;
  startAgain();
}

void PaymentController::startAgain() {
  _cardsTaken.clear();
  _taken.clear();
  _sendBackCount = 0;
  setState(PaymentState{});
}

// --- Cards ---

Tender tenderOf(const TakenCard& taken) {
  Tender tender{.method = PaymentMethod::card,
                .amountPence = taken.card.amountPence - taken.card.cashbackPence,
                .cashbackPence = taken.card.cashbackPence};
  tender.card = taken.details;
  return tender;
}

QCoro::Task<> PaymentController::card() {
  if (_state.busy() || _state.shortfall) co_return;
  QPointer<PaymentController> self(this);
  qint64 amount = left();
  const bool keyedIgnored = cardOnly() && _services.basket && _services.basket->cashbackOnItsOwn();
  if (_state.keyed() && !keyedIgnored && *_state.keyed() <= amount) amount = *_state.keyed();
  if (amount <= 0) co_return;
  if (_services.cardLinkReady) co_await _services.cardLinkReady();
  if (!self) co_return;
  std::shared_ptr<CardTerminal> terminal = _services.terminal ? _services.terminal() : nullptr;
  if (!terminal || !terminal->linked()) {
    const bool byHand = _services.cardByHand && _services.cardByHand();
    const bool allowed = byHand && !cardOnly();
    std::optional<QString> reason = _services.notLinkedReason ? _services.notLinkedReason() : std::nullopt;
    logEntry(allowed ? QStringLiteral("card by hand") : QStringLiteral("card refused"), allowed,
             reason.value_or(QStringLiteral("No card machine linked.")), std::nullopt, std::nullopt);
    PaymentState next = _state;
    next.unsentCardPence.reset();
    if (allowed) {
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
  const qint64 cashback = _state.cashbackPence;
  PendingCard pending{.reference = newId(),
                      .amountPence = amount + cashback,
                      .cashbackPence = cashback,
                      .kind = CardKind::sale,
                      .shiftId = _services.openShiftId ? _services.openShiftId() : std::nullopt};
  std::optional<QString> retryOf;
  if (_unsentBasketKey && *_unsentBasketKey == basketKey()) retryOf = _unsentReference;
  std::optional<QList<CardItemLine>> lines;
  if (cashback == 0 && _services.payableTotal && amount == _services.payableTotal()) lines = itemLines();
  _terminal = terminal;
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

QCoro::Task<bool> PaymentController::cardByHand() {
  if (!_state.cardByHandPence || _state.busy()) co_return false;
  QPointer<PaymentController> self(this);
  const qint64 amount = std::min(*_state.cardByHandPence, left());
  PaymentState next = _state;
  next.cardByHandPence.reset();
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
  if (amount <= 0) co_return false;
  auto taking = take(Tender{.method = PaymentMethod::card, .amountPence = amount});
  co_await std::move(taking);
  co_return self && !unsaved();
}

void PaymentController::cardNotTaken() {
  if (!_state.cardByHandPence) return;
  PaymentState next = _state;
  next.cardByHandPence.reset();
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

QCoro::Task<> PaymentController::onMachine(PendingCard card, ChargeStep step, bool resuming) {
  QPointer<PaymentController> self(this);
  {
    PaymentState next = _state;
    next.cardInProgress = true;
    next.error.reset();
    next.errorTitle.reset();
    next.unsentCardPence.reset();
    setState(std::move(next));
  }
  _cardReference = card.reference;
  _lastApproved.reset();
  co_await soundThrough();
  if (!self) co_return;
  {
    PaymentState next = _state;
    next.cardFlow = CardFlow{.amountPence = card.amountPence};
    setState(std::move(next));
  }

  CardChargeOptions callbacks;
  callbacks.onProgress = [self](CardStage stage) {
    if (!self || !self->_state.cardFlow) return;
    const CardFlow& flow = *self->_state.cardFlow;
    if (stage == CardStage::signature) return;
    const CardFlowStage mapped = stage == CardStage::unreachable ? CardFlowStage::unreachable : CardFlowStage::waiting;
    if (flow.stage == CardFlowStage::signature || flow.stage == CardFlowStage::askApproved) return;
    if (mapped == flow.stage) return;
    PaymentState next = self->_state;
    next.cardFlow->stage = mapped;
    if (mapped == CardFlowStage::unreachable) next.cardFlow->tooLate = false;
    self->setState(std::move(next));
  };
  callbacks.onNotice = [self](QString notice) {
    if (!self || !self->_state.cardFlow || self->_state.cardFlow->notice == notice) return;
    PaymentState next = self->_state;
    next.cardFlow->notice = std::move(notice);
    self->setState(std::move(next));
  };
  callbacks.confirmSignature = [self]() {
    return self ? self->ask(CardFlowStage::signature) : PaymentController::refused();
  };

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
  if (notStartedError) {
    if (self) {
      notStarted(card, notStartedError);
      co_await clearPending();
    }
  } else if (self && result) {
    std::exception_ptr handling;
    try {
      auto answering = cardAnswered(card, *result, resuming);
      co_await std::move(answering);
    } catch (...) {
      handling = std::current_exception();
    }
    if (self) {
      if (handling) {
        // The pending card stays: the next start settles it.
        PaymentState next = _state;
        next.error = describeError(handling, std::nullopt, QStringLiteral("card payment"),
                                   QStringLiteral("Couldn’t finish the card payment. Look at the card machine."));
        next.errorTitle.reset();
        next.cardInProgress = false;
        next.cardFlow.reset();
        setState(std::move(next));
      } else if (!unsaved()) {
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
  if (_state.cardInProgress) {
    PaymentState next = _state;
    next.cardInProgress = false;
    next.cardFlow.reset();
    setState(std::move(next));
  }
}

namespace {

// The sound or its time limit, whichever comes first, wakes the card payment.
struct SoundRace {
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
  bool await_ready() const noexcept { return race->over; }
  void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
  void await_resume() const noexcept {}
};

QCoro::Task<> playToEnd(std::function<QCoro::Task<>()> sound, std::shared_ptr<SoundRace> race) {
  try {
    auto playing = sound();
    co_await playing;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("play a till sound"));
  }
  race->end();
}

}  // namespace

QCoro::Task<> cardSoundWithin(std::function<QCoro::Task<>()> sound, Millis limit) {
  if (!sound) co_return;
  auto race = std::make_shared<SoundRace>();
  const Clock::TimerId timer = clockSeam().schedule(limit, [race] {
    if (race->over) return;
    reportError(std::make_exception_ptr(std::runtime_error("the card sound took too long")), std::nullopt,
                QStringLiteral("play a till sound"));
    race->end();
  });
  auto playing = playToEnd(std::move(sound), race);
  SoundRaceAwaiter waiting{race};
  co_await waiting;
  clockSeam().cancel(timer);
}

QCoro::Task<> PaymentController::soundThrough() {
  auto playing = cardSoundWithin(_services.cardSound, kCardSoundLimit);
  co_await playing;
}

QCoro::Task<> PaymentController::clearPending() {
  try {
    if (_state.done) {
      co_await _services.pending->clearAll();
    } else {
      co_await _services.pending->clear();
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("clear pending card"));
  }
}

QCoro::Task<> PaymentController::settlePending() {
  try {
    if (_state.done) {
      co_await _services.pending->clearAll();
    } else {
      co_await _services.pending->settle(_taken);
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("keep the cards taken"));
  }
}

QCoro::Task<bool> PaymentController::refused() { co_return false; }

QCoro::Task<bool> PaymentController::ask(CardFlowStage stage) {
  QPointer<PaymentController> self(this);
  auto answer = std::make_shared<Answer>();
  _answer = answer;
  if (_state.cardFlow) {
    PaymentState next = _state;
    next.cardFlow->stage = stage;
    setState(std::move(next));
  }
  const bool yes = co_await answer->wait();
  if (self && _state.cardFlow) {
    PaymentState next = _state;
    next.cardFlow->stage = CardFlowStage::waiting;
    setState(std::move(next));
  }
  co_return yes;
}

void PaymentController::answerCard(bool yes) {
  if (_answer && !_answer->answered()) _answer->give(yes);
}

QCoro::Task<> PaymentController::cardAnswered(PendingCard card, CardResult result, bool resuming) {
  QPointer<PaymentController> self(this);
  _unsentReference = result.outcome == CardOutcome::approved ? std::nullopt : std::optional<QString>(card.reference);
  _unsentBasketKey = basketKey();
  switch (result.outcome) {
    case CardOutcome::approved: {
      auto taking = takeCard(card, result, resuming);
      co_await std::move(taking);
      break;
    }
    case CardOutcome::declined:
      cardNotOnSale(result.message.value_or(QStringLiteral("The card was declined. Ask for another way to pay.")));
      break;
    case CardOutcome::cancelled:
      if (result.message == kNeverGot) {
        cardNotOnSale(kNeverGot);
      } else {
        cardNotOnSale(QStringLiteral("No money was taken. You can take payment again."),
                      QStringLiteral("Payment cancelled"));
      }
      break;
    case CardOutcome::unknown: {
      auto asking = ask(CardFlowStage::askApproved);
      const bool yes = co_await std::move(asking);
      if (!self) co_return;
      logCardAnsweredAtTill(_services.log.get(), card, yes);
      if (yes) {
        auto taking = takeCard(card, result, resuming);
        co_await std::move(taking);
      } else {
        auto abandoning = _services.abandoned->add(card, tillNow(), resuming);
        co_await std::move(abandoning);
        if (self) cardNotOnSale(kNotOnSale);
      }
      break;
    }
    case CardOutcome::unconfirmed: {
      auto abandoning = _services.abandoned->add(card, tillNow(), resuming);
      co_await std::move(abandoning);
      if (self) {
        const bool cannotSendBack = _services.machineCannotSendBack && _services.machineCannotSendBack();
        cardNotOnSale(cannotSendBack ? QStringLiteral("It isn’t on this sale. Check the card machine. If it shows "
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

void PaymentController::cardNotOnSale(const QString& message, std::optional<QString> title) {
  PaymentState next = _state;
  next.cardInProgress = false;
  next.cardFlow.reset();
  next.error = message;
  next.errorTitle = std::move(title);
  setState(std::move(next));
}

QCoro::Task<> PaymentController::takeCard(PendingCard card, CardResult result, bool resuming) {
  QPointer<PaymentController> self(this);
  {
    PaymentState next = _state;
    next.cardInProgress = false;
    next.cardFlow.reset();
    setState(std::move(next));
  }
  _unsentReference.reset();
  if (resuming && result.providerRef && _services.sales) {
    // Saved before the till stopped: never charged to the sale twice.
    auto looking = _services.sales->hasCardPayment(*result.providerRef);
    if (co_await looking) co_return;
    if (!self) co_return;
  }
  const bool taken =
      std::any_of(_taken.begin(), _taken.end(), [&](const TakenCard& t) { return t.card.reference == card.reference; });
  if (taken) co_return;
  TakenCard kept{.card = card, .saleId = _services.basket ? _services.basket->basket()->id : std::nullopt};
  if (result.provider) {
    kept.details = CardDetails{.provider = *result.provider,
                               .providerRef = result.providerRef,
                               .cardType = result.cardType,
                               .last4 = result.cardLast4,
                               .authCode = result.authCode};
  }
  _taken.append(kept);
  _cardsTaken.append(card);
  if (result.provider != QStringLiteral("paymentsave")) ++_sendBackCount;
  auto taking = take(tenderOf(kept));
  co_await std::move(taking);
  if (self && !_state.error) {
    _lastApproved =
        ApprovedCard{.amountPence = card.amountPence, .cardType = result.cardType, .last4 = result.cardLast4};
  }
}

void PaymentController::notStarted(const PendingCard& card, const std::exception_ptr& error) {
  _unsentReference = card.reference;
  _unsentBasketKey = basketKey();
  PaymentState next = _state;
  next.cardInProgress = false;
  next.cardFlow.reset();
  next.unsentCardPence = card.amountPence;
  next.error = describeError(error, std::nullopt, QStringLiteral("card payment"),
                             QStringLiteral("The card machine didn’t answer. Nothing was taken; try again."));
  next.errorTitle.reset();
  setState(std::move(next));
}

QCoro::Task<> PaymentController::cancelCard(bool force) {
  if (!_cardReference || !_state.cardFlow || _state.cardFlow->cancelling) co_return;
  QPointer<PaymentController> self(this);
  {
    PaymentState next = _state;
    next.cardFlow->cancelling = true;
    next.cardFlow->tooLate = false;
    setState(std::move(next));
  }
  std::shared_ptr<CardTerminal> terminal =
      _terminal ? _terminal : (_services.terminal ? _services.terminal() : nullptr);
  bool tooLate = false;
  try {
    if (terminal) {
      auto cancelling = terminal->cancel(*_cardReference, force);
      co_await cancelling;
    }
    co_return;
  } catch (const CardTooLateToCancel&) {
    tooLate = true;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("cancel card payment"));
  }
  if (!self || !_state.cardFlow) co_return;
  PaymentState next = _state;
  next.cardFlow->cancelling = false;
  if (tooLate) next.cardFlow->tooLate = true;
  setState(std::move(next));
}

QCoro::Task<std::optional<PendingCard>> PaymentController::pendingCard() {
  auto reading = _services.pending->read();
  co_return co_await reading;
}

QCoro::Task<> PaymentController::restoreTaken() {
  QPointer<PaymentController> self(this);
  auto reading = _services.pending->readTaken();
  const QList<TakenCard> taken = co_await reading;
  if (!self || taken.isEmpty()) co_return;
  const std::optional<QString> shift = _services.openShiftId ? _services.openShiftId() : std::nullopt;
  const std::optional<QString> saleId =
      _services.basket && !_services.basket->empty() ? _services.basket->basket()->id : std::nullopt;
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
    if (card.card.kind == CardKind::sale && saleId && card.saleId == saleId && card.card.shiftId == shift) {
      back.append(card);
      continue;
    }
    // Its sale is gone: the money is settled with the card payments service.
    auto adding = _services.abandoned->add(card.card, tillNow(), true);
    co_await adding;
    if (!self) co_return;
  }
  PaymentState next = _state;
  for (const TakenCard& card : back) {
    const bool here = std::any_of(_taken.begin(), _taken.end(),
                                  [&](const TakenCard& t) { return t.card.reference == card.card.reference; });
    if (here) continue;
    _taken.append(card);
    _cardsTaken.append(card.card);
    if (!card.details || card.details->provider != QStringLiteral("paymentsave")) ++_sendBackCount;
    next.tenders.append(tenderOf(card));
  }
  setState(std::move(next));
  auto keeping = _services.pending->keepTaken(back);
  co_await keeping;
}

QCoro::Task<bool> PaymentController::resumeCard() {
  QPointer<PaymentController> self(this);
  auto restoring = restoreTaken();
  co_await restoring;
  if (!self) co_return false;
  const std::optional<PendingCard> card = co_await _services.pending->read();
  if (!card) co_return false;
  const std::optional<QString> shift = _services.openShiftId ? _services.openShiftId() : std::nullopt;
  if (card->kind == CardKind::sale && card->shiftId == shift) {
    std::shared_ptr<CardTerminal> terminal = _services.followUpTerminal ? _services.followUpTerminal() : nullptr;
    if (!terminal && _services.terminal) terminal = _services.terminal();
    _terminal = terminal;
    const QString reference = card->reference;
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
    co_return true;
  }
  try {
    auto abandoning = _services.abandoned->add(*card, tillNow(), true);
    co_await std::move(abandoning);
    co_await _services.pending->clear();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("keep an unfinished card payment"));
  }
  co_return false;
}

// --- Records ---

void PaymentController::logEntry(const QString& op, bool ok, std::optional<QString> message,
                                 std::optional<QString> code, std::optional<QString> detail) {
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
  entry.ok = true;
  entry.code = approved ? QStringLiteral("approved") : QStringLiteral("not_approved");
  entry.detail = QStringLiteral("reference ") + card.reference;
  log->add(std::move(entry));
}

void PaymentController::logUnsaved(const QString& op, const std::optional<QString>& error) {
  QStringList references;
  for (const PendingCard& card : _cardsTaken) references << card.reference;
  logEntry(op, false, error, std::nullopt,
           references.isEmpty()
               ? std::nullopt
               : std::optional<QString>(QStringLiteral("reference ") + references.join(QStringLiteral(", "))));
}

QString PaymentController::basketKey() const {
  if (!_services.basket) return {};
  QStringList parts;
  for (const BasketLinePtr& line : _services.basket->basket()->liveLines()) {
    const qint64 milli = line->quantityMilli ? *line->quantityMilli : qint64(line->quantity) * 1000;
    parts << QStringLiteral("%1:%2:%3").arg(line->id).arg(milli).arg(line->grossPence() - line->discountPence());
  }
  return parts.join(QLatin1Char('|'));
}

QList<CardItemLine> PaymentController::itemLines() const {
  QList<CardItemLine> lines;
  if (!_services.basket) return lines;
  for (const BasketLinePtr& line : _services.basket->basket()->liveLines()) {
    CardItemLine item;
    item.name = line->product.displayName();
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
