// What the sale screen listens to while it is shown, and what each change
// starts in the till actions: the Z reminders and the missed Z (at the till
// clock's ticks), the news of cancelled card payments (when the news or the
// card payment changes, and at every tick), the safe-drop warning (armed by
// each finished sale, shown at a tick when the till is free), and the open
// shift closed by another till's Z (as it arrives, or once the basket
// empties). Everything stops when the listeners go, with the screen.
#pragma once

#include <QObject>

#include <optional>

#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/sale_screen/session/z_reminder_watch.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

// The session values the screen listens to; all must outlive the listeners.
struct ScreenSources {
  ValueNotifierOf<Instant>& tillClock;
  // The open shift and the rules of its Z reminders.
  const ZReminderFacts& zReminders;
  AbandonedCards& cardNews;
  PaymentController& payment;
  SaleEndedNotifier& saleEnded;
  BasketNotifier& basket;
  ValueNotifierOf<std::optional<ClosedByStoreZ>>& closedByStoreZ;
  // The drawer's cash against the shop's safe-drop limit.
  ValueNotifierOf<SafeDropLevel>& safeDrop;
};

class ScreenListeners : public QObject {
  Q_OBJECT

 public:
  // `actions` must outlive the listeners. The reactions marked to run at
  // start (the Z reminder, card news, the close by another till) run once now.
  ScreenListeners(TillActions& actions, const ScreenSources& sources, QObject* parent = nullptr);

 private:
  void _tellCardNews();
  void _closedByStoreZ();

  TillActions& _actions;
  ScreenSources _s;
  ZReminderWatch _zReminders;
  bool _cardRunning = false;
  bool _basketEmpty = true;
  bool _saleShown = false;
  SafeDropLevel _safeDrop = SafeDropLevel::none;
};
