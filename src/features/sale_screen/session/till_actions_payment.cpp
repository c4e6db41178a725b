// Taking payment from the sale screen and what follows it: the payment
// window, a sale paid through the layout's own pay keys, a card payment left
// in flight by a restart, news of cancelled card payments, a shift closed by
// another till's Z, the cashback key, and a loyalty member's code.
#include <QPointer>

#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

// Takes a sale from tender to finish by one of two routes: charge() waits on the payment window
// for a CompletedSale, while onPayment() watches the payment state of a layout that pays on screen
// and reacts when done appears. resumeCard() sends a recovered card payment into charge() or
// finishes it itself. The routes share _paying, which makes tellCardNews() and closedByStoreZ()
// hold back, so it has to be cleared after a failure too. The steps are coroutines and the screen
// can go away during a wait, which is why _mounted() is tested again afterwards.
QCoro::Task<void> TillActions::charge(bool keep) {
  if (_paying) co_return;
  // A true answer means a price had to be asked for, so this attempt ends and payment needs
  // another call.
  const bool priceAsked = co_await _asks.askMissingPrice();
  if (priceAsked) {
    emit refocus();
    co_return;
  }
  if (!_mounted()) co_return;
  _setPaying(true, true);
  try {
    // Opening the window afresh would drop a card payment already taken.
    const std::optional<CompletedSale> done = co_await _asks.paymentWindow(keep || _tendersTaken());
    if (done && _mounted()) {
      co_await _asks.finishSale(*done);
      if (_mounted()) _asks.resetPayment();
    }
  } catch (...) {
    _failed(QStringLiteral("take payment"), QStringLiteral("Couldn\u2019t open payment. Try again."));
  }
  _setPaying(false, false);
  emit refocus();
}

// Acts on the change between two payment states: done going from none to set finishes the sale,
// and a later state with done still set does not finish it again. It stays out while
// _inPaymentDialog is set, because charge() finishes a sale paid in the window.
void TillActions::onPayment(const std::optional<PaymentState>& previous, const PaymentState& next) {
  const bool paysOnScreen = _session.paysOnScreen && _session.paysOnScreen();
  if (!paysOnScreen || _inPaymentDialog || !_mounted()) return;
  if (next.done && (!previous || !previous->done)) {
    _setPaying(true, false);
    // The lambda captures nothing and takes its data as parameters: a coroutine copies parameters
    // into its own frame, while captures would die with the lambda when onPayment() returns. The
    // QPointer turns null if this object is destroyed during a wait, so self is tested before it
    // is used again.
    auto finish = [](QPointer<TillActions> self, CompletedSale sale) -> QCoro::Task<void> {
      co_await self->_asks.nextFrame();
      if (!self) co_return;
      try {
        if (self->_mounted()) co_await self->_asks.finishSale(sale);
      } catch (...) {
        if (self) self->_failed(QStringLiteral("take payment"));
      }
      if (!self) co_return;
      // closedByStoreZ() returns at once while _paying is set, so the flag is cleared before the
      // call below picks up a close that waited for this sale.
      self->_setPaying(false, false);
      self->_asks.resetPayment();
      emit self->refocus();
      co_await self->closedByStoreZ();
    };
    QCoro::connect(finish(QPointer<TillActions>(this), *next.done), this, [] {});
    return;
  }
  const bool unsavedGate = next.saveFailures > 0 && !next.done;
  const bool cardWindow = _session.cardWindowOpen && _session.cardWindowOpen();
  // An error is toasted when its text differs from the previous state's. The same text in two
  // states running gives one toast; text, none, then the same text gives two.
  const std::optional<QString> before = previous ? previous->error : std::nullopt;
  if (next.error && next.error != before && !unsavedGate && !cardWindow) emit toast(*next.error, ToastKind::error);
}

QCoro::Task<void> TillActions::resumeCard() {
  if (!_mounted()) co_return;
  try {
    const bool resumed = co_await _asks.resumeCardPayment();
    if (!resumed || !_mounted()) co_return;
    const std::optional<PaymentState> state = _session.paymentState ? _session.paymentState() : std::nullopt;
    const bool paysOnScreen = _session.paysOnScreen && _session.paysOnScreen();
    // With a layout that pays on screen nothing is done here, as onPayment() finishes such a sale
    // from the state change.
    if (state && !paysOnScreen) {
      if (!state->done && !state->tenders.isEmpty()) {
        // Tenders without a completed sale mean there is still something to pay, so the window
        // opens with keep set and the tenders stay.
        co_await charge(true);
      } else if (state->done) {
        _setPaying(true, false);
        try {
          co_await _asks.finishSale(*state->done);
        } catch (...) {
          // Clears the flag before passing the error to the outer catch, which reports it. Left
          // set, it would make later charge() calls return at once.
          _setPaying(false, false);
          throw;
        }
        _setPaying(false, false);
        _asks.resetPayment();
      }
    }
  } catch (...) {
    _failed(QStringLiteral("finish card payment"),
            QStringLiteral("Couldn\u2019t check the last card payment. Look at the card machine."));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::tellCardNews() {
  // The conditions below are read after this wait, so they describe the till as it is when the
  // message would appear.
  co_await _asks.nextFrame();
  const std::optional<PaymentState> state = _session.paymentState ? _session.paymentState() : std::nullopt;
  const bool cardRunning = state && state->cardInProgress;
  const bool onTop = !_session.onTop || _session.onTop();
  if (!_mounted() || _cardNewsShowing || _paying || cardRunning || !onTop) co_return;
  const QList<AbandonedCard> news = _session.cardNews ? _session.cardNews() : QList<AbandonedCard>{};
  if (news.isEmpty()) co_return;

  _cardNewsShowing = true;
  bool told = false;
  try {
    co_await _asks.showCardNews(news.first());
    // Marked as told after the message was shown, so a message that failed to show is not marked.
    co_await _asks.toldCardNews(news.first().reference);
    told = true;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("cancelled card message"));
  }
  // Has to be cleared before the call at the end, which would otherwise stop at its own
  // _cardNewsShowing test.
  _cardNewsShowing = false;
  if (!_mounted()) co_return;
  emit refocus();
  // One at a time: the next shows only after this one closed. News that
  // failed waits for the next call rather than coming back at once.
  const QList<AbandonedCard> left = _session.cardNews ? _session.cardNews() : QList<AbandonedCard>{};
  if (told && !left.isEmpty()) co_await tellCardNews();
}

QCoro::Task<void> TillActions::closedByStoreZ() {
  const std::optional<ClosedByStoreZ> closed = _session.closedByStoreZ ? _session.closedByStoreZ() : std::nullopt;
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const bool saving = _session.paymentSaving && _session.paymentSaving();
  // A close that comes during a sale waits until the sale is paid and the basket empty.
  if (!closed || !shift || _storeZShowing || !_places.basket.empty() || saving || _paying) co_return;
  _storeZShowing = true;
  try {
    // Recorded before the shift is cleared: if recording throws, the shift stays open here and a
    // later call can try again.
    co_await _places.shifts->recordClosedByStoreZ(*shift, *closed);
    if (_mounted()) {
      _asks.holdOpenByHand();
      _asks.clearShift();
      const QString message = closed->inBackOffice
                                  ? QStringLiteral("Your manager closed this till from the back office")
                                  : QStringLiteral("Till ") + QString::number(closed->zTillNumber.value_or(0)) +
                                        QStringLiteral(" ran the Z report, so this till is closed");
      emit overlayToast(message, ToastKind::info);
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("till closed by the store Z"));
  }
  _storeZShowing = false;
}

QCoro::Task<void> TillActions::quickCashback() {
  const std::optional<TillSettings> settings = _session.tillSettings ? _session.tillSettings() : std::nullopt;
  if (!settings) co_return;
  const std::optional<PaymentState> state = _session.paymentState ? _session.paymentState() : std::nullopt;
  const std::int64_t pending = state ? state->cashbackPence : 0;
  const bool offered = _session.cashbackKeyOffered && _session.cashbackKeyOffered();
  // Cashback already on the payment keeps the key working even when it is no longer offered, so
  // the amount can still be changed.
  if (!offered && pending <= 0) co_return;
  if (_places.wastage.value()) {
    emit toast(QStringLiteral("Cashback isn\u2019t for wastage."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_places.basket.basket()->shoppingLines().empty()) {
    emit toast(QStringLiteral("Add the shopping first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  const QString notReady = QStringLiteral("Cashback isn\u2019t ready yet. Try again in a minute.");
  try {
    const QString typed = (_session.productBox ? _session.productBox() : QString()).trimmed();
    const std::optional<std::int64_t> keyed = keyedCashPence(typed);
    // A box that holds no amount, or an amount of zero, leads to the dialog instead.
    if (keyed && *keyed > 0) {
      if (_session.clearProductBox) _session.clearProductBox();
      // The limit itself is allowed: with a limit of 5000 pence, 5000 is applied and 5001 gets the
      // warning. The box is already empty by then, so the amount has to be keyed again.
      if (*keyed > settings->cashbackMaxPence) {
        emit toast(
            QStringLiteral("The most cashback is ") + formatPence(settings->cashbackMaxPence) + QStringLiteral("."),
            ToastKind::warning);
      } else {
        const bool taken = co_await _asks.applyCashback(*keyed);
        if (!taken) emit toast(notReady, ToastKind::warning);
      }
    } else {
      const std::optional<std::int64_t> amount = co_await _asks.cashbackDialog(pending, settings->cashbackMaxPence);
      if (!_mounted()) co_return;
      // Tests that there is an answer, not its size: 0 is still passed to applyCashback(), while a
      // dialog closed without an answer changes nothing.
      if (amount) {
        const bool taken = co_await _asks.applyCashback(*amount);
        if (!taken) emit toast(notReady, ToastKind::warning);
      }
    }
  } catch (...) {
    _failed(QStringLiteral("cashback key"), QStringLiteral("Couldn\u2019t set the cashback. Try again."));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::memberScan(QString code) {
  // Cleared before the early return below, so the code does not stay in the box even when there is
  // nothing to scan it with.
  if (_session.clearProductBox) _session.clearProductBox();
  if (!_places.prk) co_return;
  std::optional<PrkScanResult> result;
  try {
    result = co_await _places.prk->scan(code);
  } catch (...) {
    _failed(QStringLiteral("Neighbour Perks scan"), QStringLiteral("Couldn\u2019t read that. Try again."));
  }
  // Still empty when the scan threw; the failure has been reported by then, so just the refocus is
  // left.
  if (result) {
    if (const auto said = prkScanToast(*result)) emit toast(said->first, said->second);
  }
  if (_mounted()) emit refocus();
}
