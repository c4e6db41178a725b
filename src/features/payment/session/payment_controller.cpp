/*
 * Holds the state of paying for the open sale and saves the sale once nothing is left to pay.
 * Cash, vouchers and cards all end in take(), which adds the tender and calls complete() when
 * left() reaches zero; the card payment gets there because the controller hands itself over as its
 * tenders side. Changes are made on a copy of the state and go through setState(), which tells
 * listeners. A failed save keeps the tenders when a card is among them, for saveAgain() or
 * giveUpUnsaved() to settle, and otherwise drops them.
 */
#include "features/payment/session/payment_controller.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

const QString kCashbackByCard =
    QStringLiteral("Cashback is paid with the card. Take the cashback off to pay another way.");
const QString kChargedNotSaved =
    QStringLiteral("The card was charged, but the sale didn’t save. Don’t take payment again.");

// The pence are padded to two digits, so 1205 gives 12.05 and 5 gives 0.05.
QString moneyText(qint64 pence) {
  return QStringLiteral("%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

// _cards is built from the already moved _services and keeps a reference to this controller, so
// _services must be initialised before it.
PaymentController::PaymentController(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)), _cards(_services.cards, *this) {
  // Cashback goes with a sale: an emptied basket takes it off.
  connect(&_services.cards.basket, &BasketNotifier::changed, this, [this] {
    if (_state.cashbackPence > 0 && !_state.busy() && _services.cards.basket.empty()) {
      PaymentState next = _state;
      next.cashbackPence = 0;
      setState(std::move(next));
    }
  });
}

PaymentController::~PaymentController() = default;

void PaymentController::setState(PaymentState next) {
  // An equal state is dropped, so changed() means a real difference. The new state is stored
  // before the signal, so listeners read it and not the old one.
  if (next == _state) return;
  _state = std::move(next);
  emit changed();
}

qint64 PaymentController::left() const { return leftToPay(_services.cards.due.payableTotal(), _state.tenders); }

// True means the caller must stop: the reason is already in the state's error.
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
  if (_services.cards.basket.empty()) return;
  PaymentState next = _state;
  next.tendered = keyMoney(_state.tendered, key);
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

void PaymentController::backspace() {
  PaymentState next = _state;
  // Unlike key(), this leaves an error on show.
  next.tendered = keyMoney(_state.tendered, QStringLiteral("del"));
  setState(std::move(next));
}

void PaymentController::clear() {
  PaymentState next = _state;
  next.tendered.clear();
  setState(std::move(next));
}

void PaymentController::addNote(qint64 notePence) {
  if (_state.busy() || _state.shortfall || notePence <= 0 || _services.cards.basket.empty()) return;
  if (refuseForCashback()) return;
  PaymentState next = _state;
  // The note adds to what is keyed: a note of 1000 on a keyed 500 passes on the digits 1500.
  // Nothing keyed counts as zero.
  next.tendered = moneyFromDigits(QString::number(notePence + _state.keyed().value_or(0)));
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
}

// --- Cash, vouchers, cashback ---

QCoro::Task<> PaymentController::cash(std::optional<qint64> handedPence) {
  // _cashing covers the wait for the drawer reading, so a second call in that time can't add the
  // cash twice.
  if (_state.busy() || _state.shortfall || _cashing) co_return;
  if (refuseForCashback()) co_return;
  const qint64 due = left();
  if (due <= 0) co_return;
  // An amount passed in wins over the keyed one, and with neither the exact amount due is taken.
  // With 1250 due and 2000 keyed, 2000 is handed over.
  const qint64 handed = handedPence ? *handedPence : (_state.keyed() ? *_state.keyed() : due);
  if (handed <= 0) co_return;
  _cashing = true;
  // The controller may be deleted while this waits, so members are touched after a wait only if
  // self is still set.
  QPointer<PaymentController> self(this);
  std::exception_ptr failure;
  try {
    const Tender tender = Tender::cash(due, handed);
    auto checking = shortBy(tender);
    std::optional<Shortfall> shortfall = co_await checking;
    // The tender is parked in the state, not added. It waits there for takeShort(),
    // retryAfterTopUp() or clearShortfall().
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
  // The flag is released before the failure is passed on; otherwise one failed attempt would block
  // cash from then on.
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
  const qint64 total = _services.cards.due.payableTotal();
  // A voucher may displace cash but not other tenders. With a total of 2000, 1500 already in cash
  // and a voucher of 1000, worth is 1000 against 500 due, so the cash comes off, the voucher goes
  // on and the 1500 is taken again against the remaining 1000.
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
        // What the customer handed over counts here, not the part that went to the sale, so the
        // change is worked out afresh.
        handed += t.tenderedPence.value_or(t.amountPence);
      } else {
        next.tenders.append(t);
      }
    }
    next.tenders.append(Tender::byVoucher(worth));
    // The amount shows as keyed while cash() runs. take() clears it, but it stays if the cash
    // stops at a shortfall.
    next.tendered = moneyText(handed);
    next.error.reset();
    next.errorTitle.reset();
    setState(std::move(next));
    if (left() > 0) {
      auto cashing = cash(handed);
      co_await std::move(cashing);
    } else {
      // take() is not run on this path, so the keyed amount has to be cleared here.
      PaymentState cleared = _state;
      cleared.tendered.clear();
      setState(std::move(cleared));
      co_await complete();
    }
    co_return;
  }
  // The part of the voucher above the amount due is not counted: 1000 against 700 due adds 700.
  auto taking = take(Tender::byVoucher(std::min(due, value)));
  co_await std::move(taking);
}

void PaymentController::remove(int index) {
  if (_state.busy() || index < 0 || index >= _state.tenders.size()) return;
  PaymentState next = _state;
  const Tender removed = next.tenders.takeAt(index);
  // Puts back the cashback request that take() cleared when this tender was added.
  if (removed.cashbackPence >= 1) next.cashbackPence = removed.cashbackPence;
  setState(std::move(next));
}

// Returns nothing when the cash can go ahead, which includes no change due, the warning turned off
// and a drawer that can't be read.
QCoro::Task<std::optional<Shortfall>> PaymentController::shortBy(Tender tender) {
  const qint64 change = tender.tenderedPence.value_or(tender.amountPence) - tender.amountPence;
  if (tender.method != PaymentMethod::cash || change <= 0) co_return std::nullopt;
  if (!_services.drawer.shortChangeWarning()) co_return std::nullopt;
  QPointer<PaymentController> self(this);
  std::optional<qint64> drawer;
  try {
    auto reading = _services.drawer.expectedCash();
    drawer = co_await reading;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("drawer cash"));
  }
  // Without knowing the drawer the cash is taken as it is.
  if (!self || !drawer) co_return std::nullopt;
  qint64 available = *drawer;
  for (const Tender& t : _state.tenders) {
    // Cash already on this sale can be given as change too. A drawer of 300 plus 200 taken earlier
    // makes 500, so change of 750 is short and 500 is reported.
    if (t.method == PaymentMethod::cash) available += t.amountPence;
  }
  if (available >= change) co_return std::nullopt;
  co_return Shortfall{.tender = std::move(tender), .drawerPence = available};
}

QCoro::Task<> PaymentController::takeShort() {
  if (!_state.shortfall) co_return;
  // Copied first, because the reset below destroys the held tender. It then goes straight to
  // take(), without asking the drawer again.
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
  _services.drawer.refresh();
  // Must come before cash(), which returns at once while a shortfall is held. Going through cash()
  // checks the refreshed drawer again.
  clearShortfall();
  auto again = cash(held.tenderedPence.value_or(held.amountPence));
  co_await again;
}

QCoro::Task<> PaymentController::finishWithWinnings() {
  if (_state.busy()) co_return;
  const bool paidOuts = !_services.cards.due.paidOuts().isEmpty();
  // For a sale that its winnings cover: it can be completed with no tender added.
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
  // The tender now carries the cashback, so the request is taken off the state.
  if (tender.cashbackPence >= 1) next.cashbackPence = 0;
  next.tenders.append(std::move(tender));
  next.tendered.clear();
  next.error.reset();
  next.errorTitle.reset();
  setState(std::move(next));
  // left() reads the state just set, so the new tender counts. A part payment stops here and waits
  // for the next tender.
  if (left() <= 0) co_await complete();
}

// --- Saving the paid sale ---

QCoro::Task<> PaymentController::complete() {
  // Keeps a second call from saving the same sale twice while the first is waiting.
  if (_state.saving) co_return;
  QPointer<PaymentController> self(this);
  PaymentState saving = _state;
  saving.saving = true;
  saving.error.reset();
  saving.errorTitle.reset();
  setState(std::move(saving));
  // Winnings paid out with the sale count as cash handed over for it.
  const QList<CashLine> cashLines = _services.cards.due.paidOuts();
  const qint64 winnings = _services.cards.due.winningsCredit();
  QList<Tender> tenders;
  // The winnings tender goes into this local list only. In the state it would be added again at
  // each retry.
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
    auto completing = _services.cards.basket.complete(std::move(tenders), std::move(paidOuts));
    sale = co_await std::move(completing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared only after a save, so a retry still has the paid-outs to send.
  if (sale && !cashLines.isEmpty()) _services.cards.due.clearPaidOuts();
  // Copied again after the wait, so changes made to the state meanwhile are kept.
  PaymentState next = _state;
  next.saving = false;
  if (sale) {
    next.done = std::move(sale);
    next.saveFailures = 0;
    setState(std::move(next));
    // The cards taken are on the saved sale now.
    co_await _cards.saleSaved();
    co_return;
  }
  const bool card = std::any_of(_state.tenders.begin(), _state.tenders.end(),
                                [](const Tender& t) { return t.method == PaymentMethod::card; });
  if (card) {
    // Money left a card: keep everything, the pending card included, until
    // the sale saves or staff give it up.
    reportError(failure, std::nullopt, QStringLiteral("sale not saved after a card payment"));
    try {
      // Rethrown only to read its message for the log; it goes no further.
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      _cards.logUnsaved(QStringLiteral("sale not saved"), QString::fromUtf8(error.what()));
    } catch (...) {
      _cards.logUnsaved(QStringLiteral("sale not saved"), std::nullopt);
    }
    next.saveFailures += 1;
    next.error = kChargedNotSaved;
    next.errorTitle.reset();
  } else {
    next.error = describeError(failure, std::nullopt, QStringLiteral("sale"),
                               QStringLiteral("Couldn’t save the sale. Nothing was charged; try again."));
    next.errorTitle.reset();
    // With no card charged, payment starts over from an empty list of tenders.
    next.tenders.clear();
  }
  setState(std::move(next));
}

QCoro::Task<> PaymentController::saveAgain() {
  if (!_state.unsaved() || _state.saving) co_return;
  QPointer<PaymentController> self(this);
  co_await complete();
  // complete() returns normally even when the save fails, so done is what tells success.
  if (!self || !_state.done) co_return;
  co_await _cards.savedAgain();
}

QCoro::Task<> PaymentController::giveUpUnsaved() {
  if (!_state.unsaved() || _state.saving) co_return;
  QPointer<PaymentController> self(this);
  // The cards must be given up before startAgain(), which makes _cards forget them. If this
  // throws, the tenders stay in the state.
  auto givingUp = _cards.giveUp();
  co_await std::move(givingUp);
  if (self) startAgain();
}

void PaymentController::reset() {
  // A card taken on a sale not yet saved is money taken: starting the payment
  // again keeps it, so it is neither lost nor charged a second time.
  const bool cardsOnOpenSale =
      !_state.done && std::any_of(_state.tenders.begin(), _state.tenders.end(),
                                  [](const Tender& t) { return t.method == PaymentMethod::card; });
  if (cardsOnOpenSale && !_state.busy()) {
    // Only the tenders carry over, cash and vouchers included; the keyed amount, error, shortfall
    // and cashback go back to their defaults.
    PaymentState next;
    next.tenders = _state.tenders;
    setState(std::move(next));
    return;
  }
  // While busy with a card on the open sale, nothing is changed at all.
  if (cardsOnOpenSale) return;
  startAgain();
}

void PaymentController::startAgain() {
  _cards.forget();
  setState(PaymentState{});
}
