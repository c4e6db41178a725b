/*
 * Runs payment from the sale screen, and the steps that have to wait for it, as coroutines. A paid
 * sale is finished in one of three places: charge() after the payment window,
 * _finishPaidOnScreen() after onPayment() sees a completed payment, or resumeCard(). While that
 * goes on _paying is set, which turns away a second charge(), card news and a store Z close, so
 * all three places ask closedByStoreZ() again once the flag is down. The screen can go away during
 * a wait, which is why _mounted() is asked again after waits.
 */
#include "features/sale_screen/session/charge_actions.h"

#include <QPointer>

#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

// Both flags are stored before the signal goes out, so a listener reading paying() and
// paymentWindowOpen() sees the new pair. A change of either flag counts; setting the pair already
// held emits nothing.
void ChargeActions::_setPaying(bool paying, bool inDialog) {
  const bool changed = _paying != paying || _inPaymentDialog != inDialog;
  _paying = paying;
  _inPaymentDialog = inDialog;
  if (changed) emit _owner.payingChanged();
}

QCoro::Task<void> ChargeActions::charge(bool keep) {
  if (_paying) co_return;
  // A line still waiting for its price uses up this call: the payment window does not follow the
  // question, and charge() has to be called again.
  const bool priceAsked = co_await _with.payment.askMissingPrice();
  if (priceAsked) {
    _refocus();
    co_return;
  }
  if (!_mounted()) co_return;
  // The second flag keeps onPayment() from finishing the same sale while the window is open.
  _setPaying(true, true);
  try {
    // Opening the window afresh would drop a card payment already taken.
    const std::optional<CompletedSale> done = co_await _with.payment.paymentWindow(keep || _tendersTaken());
    // An empty result skips both the finish and the reset, so the payment keeps the state the
    // window left. The same holds if finishSale() throws, because the reset comes after it.
    if (done && _mounted()) {
      co_await _with.payment.finishSale(*done);
      if (_mounted()) _with.payment.resetPayment();
    }
  } catch (...) {
    _failed(QStringLiteral("take payment"), QStringLiteral("Couldn\u2019t open payment. Try again."));
  }
  // Reached after a paid sale, a closed window and an error alike. The flags must be down before
  // closedByStoreZ() is asked, since it returns at once while _paying is set.
  _setPaying(false, false);
  _refocus();
  // A close from another till that came during the sale waited for it to end.
  if (_mounted()) co_await closedByStoreZ();
}

// onPayment() starts this without waiting for it, so the owner can be destroyed while it is
// suspended; the guard is checked after a wait before any member is used. The sale is taken by
// value because the state it came from need not outlive the suspension.
QCoro::Task<void> ChargeActions::_finishPaidOnScreen(CompletedSale sale) {
  QPointer<TillActions> alive(&_owner);
  co_await _with.surroundings.nextFrame();
  if (!alive) co_return;
  try {
    if (_mounted()) co_await _with.payment.finishSale(sale);
  } catch (...) {
    if (alive) _failed(QStringLiteral("take payment"));
  }
  if (!alive) co_return;
  _setPaying(false, false);
  // This reset also runs after a failed finish, whereas charge() keeps the payment when
  // finishSale() throws.
  _with.payment.resetPayment();
  _refocus();
  co_await closedByStoreZ();
}

void ChargeActions::onPayment(const std::optional<PaymentState>& previous, const PaymentState& next) {
  if (!_with.session.paysOnScreen() || _inPaymentDialog || !_mounted()) return;
  // Only the step from not done to done starts a finish; later states that still carry the
  // completed sale do not start another. Having no previous state counts as not done.
  if (next.done && (!previous || !previous->done)) {
    // Set before the coroutine starts, because that first waits a frame and charge() must already
    // be refused during it.
    _setPaying(true, false);
    QCoro::connect(_finishPaidOnScreen(*next.done), &_owner, [] {});
    return;
  }
  const bool unsavedGate = next.saveFailures > 0 && !next.done;
  const bool cardWindow = _with.session.cardWindowOpen();
  const std::optional<QString> before = previous ? previous->error : std::nullopt;
  // An error is shown when its text changes: none to "A" shows, "A" to "A" stays quiet, "A" to "B"
  // shows again. It is held back while an unfinished sale has failed saves or the card window is
  // open.
  if (next.error && next.error != before && !unsavedGate && !cardWindow) _toast(*next.error, ToastKind::error);
}

QCoro::Task<void> ChargeActions::resumeCard() {
  if (!_mounted()) co_return;
  try {
    const bool resumed = co_await _with.payment.resumeCardPayment();
    if (!resumed || !_mounted()) co_return;
    const std::optional<PaymentState> state = _with.session.paymentState();
    // Where the screen's own keys take payment, onPayment() finishes the sale, so only the other
    // layouts are handled here.
    if (state && !_with.session.paysOnScreen()) {
      // A part-paid sale goes back to the window with its tenders: £12 taken by card on a £20 sale
      // leads to charge(true), which keeps the £12. A sale already paid in full is finished
      // without the window.
      if (!state->done && !state->tenders.isEmpty()) {
        co_await charge(true);
      } else if (state->done) {
        _setPaying(true, false);
        try {
          co_await _with.payment.finishSale(*state->done);
        } catch (...) {
          // The flags come down before the error goes on to the outer handler; with _paying left
          // set, charge() would refuse every later sale.
          _setPaying(false, false);
          throw;
        }
        _setPaying(false, false);
        _with.payment.resetPayment();
      }
    }
  } catch (...) {
    _failed(QStringLiteral("finish card payment"),
            QStringLiteral("Couldn\u2019t check the last card payment. Look at the card machine."));
  }
  if (!_mounted()) co_return;
  _refocus();
  co_await closedByStoreZ();
}

QCoro::Task<void> ChargeActions::tellCardNews() {
  co_await _with.surroundings.nextFrame();
  // Read after the frame, so the checks below judge the till as it is now and not as it was when
  // the call was made.
  const std::optional<PaymentState> state = _with.session.paymentState();
  const bool cardRunning = state && state->cardInProgress;
  if (!_mounted() || _cardNewsShowing || _paying || cardRunning || !_with.session.onTop()) co_return;
  const QList<AbandonedCard> news = _with.session.cardNews();
  if (news.isEmpty()) co_return;

  _cardNewsShowing = true;
  bool told = false;
  try {
    co_await _with.payment.showCardNews(news.first());
    // Marked as told only after the message has closed. If showing it throws, the mark is skipped
    // and a later call can show it again.
    co_await _with.payment.toldCardNews(news.first().reference);
    told = true;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("cancelled card message"));
  }
  // Has to be cleared before the call at the end, which would otherwise stop at its own check.
  _cardNewsShowing = false;
  if (!_mounted()) co_return;
  _refocus();
  // One at a time: the next shows only after this one closed. News that
  // failed waits for the next call rather than coming back at once.
  if (told && !_with.session.cardNews().isEmpty()) co_await tellCardNews();
}

QCoro::Task<void> ChargeActions::closedByStoreZ() {
  const std::optional<ClosedByStoreZ> closed = _with.session.closedByStoreZ();
  const std::optional<Shift> shift = _with.session.openShift();
  const bool saving = _with.session.paymentSaving();
  // A close that comes during a sale waits until the sale is paid and the basket empty.
  if (!closed || !shift || _storeZShowing || !_places.basket.empty() || saving || _paying) co_return;
  _storeZShowing = true;
  try {
    // Recorded before the shift is cleared: if this throws, the shift stays as it was on this till
    // and a later call can try again.
    co_await _places.shifts->recordClosedByStoreZ(*shift, *closed);
    if (_mounted()) {
      _with.shift.holdOpenByHand();
      _with.shift.clearShift();
      const QString message = closed->inBackOffice
                                  ? QStringLiteral("Your manager closed this till from the back office")
                                  : QStringLiteral("Till ") + QString::number(closed->zTillNumber.value_or(0)) +
                                        QStringLiteral(" ran the Z report, so this till is closed");
      emit _owner.overlayToast(message, ToastKind::info);
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("till closed by the store Z"));
  }
  _storeZShowing = false;
}

// A false answer means the basket did not take the charge line, so the cashback on the payment is
// unchanged.
QCoro::Task<void> ChargeActions::_applyCashback(std::int64_t pence) {
  const bool taken = co_await _with.payment.applyCashback(pence);
  if (!taken) _toast(QStringLiteral("Cashback isn\u2019t ready yet. Try again in a minute."), ToastKind::warning);
}

QCoro::Task<void> ChargeActions::quickCashback() {
  const std::optional<TillSettings> settings = _with.session.tillSettings();
  if (!settings) co_return;
  const std::optional<PaymentState> state = _with.session.paymentState();
  const std::int64_t pending = state ? state->cashbackPence : 0;
  // Cashback already pending lets the key through even when it is no longer offered, so the amount
  // can still be changed.
  if (!_with.session.cashbackKeyOffered() && pending <= 0) co_return;
  if (_places.wastage.value()) {
    _refuse(QStringLiteral("Cashback isn\u2019t for wastage."));
    co_return;
  }
  if (_places.basket.basket()->shoppingLines().empty()) {
    _refuse(QStringLiteral("Add the shopping first."));
    co_return;
  }
  try {
    const QString typed = _with.productBox.productBoxText().trimmed();
    const std::optional<std::int64_t> keyed = keyedCashPence(typed);
    if (keyed && *keyed > 0) {
      // Cleared before the amount is judged, so a refused amount does not stay in the box. With a
      // most of 5000 pence, 5000 is applied and 5001 only gets the warning; an empty box or a
      // keyed 0 goes to the dialog instead.
      _with.productBox.clearProductBox();
      if (*keyed > settings->cashbackMaxPence) {
        _toast(QStringLiteral("The most cashback is ") + formatPence(settings->cashbackMaxPence) + QStringLiteral("."),
               ToastKind::warning);
      } else {
        co_await _applyCashback(*keyed);
      }
    } else {
      const std::optional<std::int64_t> amount =
          co_await _with.payment.cashbackDialog(pending, settings->cashbackMaxPence);
      if (!_mounted()) co_return;
      // No answer leaves the cashback alone, while an answer of 0 goes through and takes the
      // charge line off.
      if (amount) co_await _applyCashback(*amount);
    }
  } catch (...) {
    _failed(QStringLiteral("cashback key"), QStringLiteral("Couldn\u2019t set the cashback. Try again."));
  }
  if (_mounted()) _refocus();
}

QCoro::Task<void> ChargeActions::memberScan(QString code) {
  // Cleared even when there is no scheme to ask, so the code is not left in the box as if it were
  // a product.
  _with.productBox.clearProductBox();
  if (!_places.prk) co_return;
  std::optional<PrkScanResult> result;
  try {
    result = co_await _places.prk->scan(code);
  } catch (...) {
    _failed(QStringLiteral("Neighbour Perks scan"), QStringLiteral("Couldn\u2019t read that. Try again."));
  }
  // Empty after a failed scan, for which staff have already been told.
  if (result) {
    if (const auto said = prkScanToast(*result)) _toast(said->first, said->second);
  }
  if (_mounted()) _refocus();
}
