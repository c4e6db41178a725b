/*
 * Decides when a finished sale leaves the screen, in two stages joined by the changed signal. The
 * first notifier holds the sale and clears it on basket, staff or drawer events; the second
 * listens to it and derives what the panel shows, adding a time limit. When the limit runs out
 * only the panel's copy goes, and the first notifier still holds the sale.
 */
#include "features/sale/session/sale_ended.h"

#include "features/sale/session/basket_notifier.h"

SaleEndedNotifier::SaleEndedNotifier(BasketNotifier& basket, std::optional<QString> staffId,
                                     std::optional<bool> drawerOpen, bool totalsOn, QObject* parent)
    : QObject(parent),
      _watch(std::move(staffId), std::nullopt),
      _drawerOpen(drawerOpen),
      _totalsOn(totalsOn),
      _basketWasEmpty(basket.empty()) {
  connect(&basket, &BasketNotifier::changed, this, [this, &basket] {
    const bool empty = basket.empty();
    // The next customer's first item ends the finished sale's time on screen.
    if (std::exchange(_basketWasEmpty, empty) && !empty) _clear();
  });
}

void SaleEndedNotifier::set(const CompletedSale& sale) {
  // Forgets the previous sale's drawer, so drawerOpened has to be called after this, not before.
  _drawerWatched = false;
  _drawerSeenOpen = false;
  _sale = sale;
  emit changed();
}

void SaleEndedNotifier::drawerOpened() {
  if (!_sale) return;
  _drawerWatched = true;
  // A drawer already reading open needs only a close; one reading closed or unknown must read open
  // first.
  _drawerSeenOpen = _drawerOpen == true;
}

void SaleEndedNotifier::personIs(const std::optional<QString>& staffId) {
  if (_watch.personChanged(staffId)) _clear();
}

void SaleEndedNotifier::drawerStatusIs(std::optional<bool> open) {
  _drawerOpen = open;
  if (!_sale || !_drawerWatched || !_totalsOn || !open) return;
  if (*open) {
    _drawerSeenOpen = true;
  } else if (_drawerSeenOpen) {
    // Only a close after an open counts: a drawer that never read open may
    // not have been opened yet.
    _drawerWatched = false;
    _drawerSeenOpen = false;
    _clear();
  }
}

void SaleEndedNotifier::setTotalsOn(bool on) { _totalsOn = on; }

void SaleEndedNotifier::_clear() {
  if (!_sale) return;
  _sale.reset();
  emit changed();
}

SaleEndedOnShowNotifier::SaleEndedOnShowNotifier(SaleEndedNotifier& ended, bool totalsOn, Millis ttl, QObject* parent)
    : QObject(parent), _ended(ended), _totalsOn(totalsOn), _ttl(ttl) {
  connect(&ended, &SaleEndedNotifier::changed, this, &SaleEndedOnShowNotifier::_rebuild);
  _rebuild();
}

SaleEndedOnShowNotifier::~SaleEndedOnShowNotifier() {
  if (_timer != 0 && Clock::isAlive(_timerOn)) _timerOn->cancel(_timer);
}

void SaleEndedOnShowNotifier::setTotalsOn(bool on) {
  _totalsOn = on;
  _rebuild();
}

void SaleEndedOnShowNotifier::setTtl(Millis ttl) {
  _ttl = ttl;
  _rebuild();
}

// Every call restarts the full countdown, even when the sale shown stays the same.
void SaleEndedOnShowNotifier::_rebuild() {
  if (_timer != 0 && Clock::isAlive(_timerOn)) _timerOn->cancel(_timer);
  _timer = 0;
  const auto& sale = _ended.sale();
  // The two amounts are added, so no change with 2000 pence cashback shows, while 0 and 0 does
  // not.
  if (!_totalsOn || !sale || sale->changePence() + sale->cashbackPence() <= 0) {
    _show(std::nullopt);
    return;
  }
  _show(sale);
  if (_ttl.count() > 0) {
    _timerOn = &clockSeam();
    _timer = _timerOn->schedule(_ttl, [this] {
      // The timer has fired, so its id is dropped and a later rebuild has nothing to cancel.
      _timer = 0;
      _show(std::nullopt);
    });
  }
}

void SaleEndedOnShowNotifier::_show(std::optional<CompletedSale> sale) {
  if (_sale == sale) return;
  _sale = std::move(sale);
  emit changed();
}
