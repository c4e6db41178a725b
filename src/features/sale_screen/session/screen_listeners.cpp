/*
 * Turns changes in the session's values into calls on the till actions. The constructor notes the
 * present state of the card payment, finished sale, safe-drop level and basket before connecting
 * to each, so that only a real move from that state starts anything. Coroutines are started
 * without waiting for them, and the connections end with this object.
 */
#include "features/sale_screen/session/screen_listeners.h"

#include <qcoro/qcorotask.h>

ScreenListeners::ScreenListeners(TillActions& actions, const ScreenSources& sources, QObject* parent)
    : QObject(parent), _actions(actions), _s(sources), _zReminders(_s.tillClock, _actions, _s.zReminders) {
  connect(&_s.tillClock, &ValueNotifier::changed, this, [this] {
    _tellCardNews();
    QCoro::connect(_actions.shift().warnSafeDrop(), this, [] {});
  });
  connect(&_s.cardNews, &AbandonedCards::changed, this, &ScreenListeners::_tellCardNews);
  _tellCardNews();
  _cardRunning = _s.payment.state().cardInProgress;
  connect(&_s.payment, &PaymentController::changed, this, [this] {
    const bool running = _s.payment.state().cardInProgress;
    // The payment also signals changes that leave the card state alone; those stop here.
    if (running == _cardRunning) return;
    _cardRunning = running;
    _tellCardNews();
  });
  // Each finished sale may have taken the drawer over its limit.
  _saleShown = _s.saleEnded.sale().has_value();
  connect(&_s.saleEnded, &SaleEndedNotifier::changed, this, [this] {
    const bool shown = _s.saleEnded.sale().has_value();
    // Only the step from no finished sale to one arms the warning; it is shown later, by
    // warnSafeDrop() at a clock tick.
    if (shown && !_saleShown) _actions.shift().armSafeDrop();
    _saleShown = shown;
  });
  _safeDrop = _s.safeDrop.value();
  connect(&_s.safeDrop, &ValueNotifier::changed, this, [this] {
    const SafeDropLevel next = _s.safeDrop.value();
    if (next == _safeDrop) return;
    const SafeDropLevel previous = _safeDrop;
    _safeDrop = next;
    _actions.shift().safeDropChanged(previous, next);
  });
  _basketEmpty = _s.basket.empty();
  connect(&_s.basket, &BasketNotifier::changed, this, [this] {
    const bool empty = _s.basket.empty();
    if (empty == _basketEmpty) return;
    _basketEmpty = empty;
    if (!empty) _actions.shift().saleBegun();
    // Tried again whenever the basket fills or empties, so a close that arrived during a sale is
    // not lost.
    _closedByStoreZ();
  });
  connect(&_s.closedByStoreZ, &ValueNotifier::changed, this, &ScreenListeners::_closedByStoreZ);
  _closedByStoreZ();
  // An X or Z that a restart cut short is picked up where the shift stands.
  QCoro::connect(_actions.shift().resumeCount(), this, [] {});
}

void ScreenListeners::_tellCardNews() {
  QCoro::connect(_actions.charging().tellCardNews(), this, [] {});
}

void ScreenListeners::_closedByStoreZ() {
  if (_s.closedByStoreZ.value()) QCoro::connect(_actions.charging().closedByStoreZ(), this, [] {});
}
