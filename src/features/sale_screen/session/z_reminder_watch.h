// Follows the till clock for the sale screen's day reminders: when a Z
// reminder slot falls due it asks the actions to remind (once per slot; the
// actions remember across restarts), and when the Z becomes overdue it has
// the missed Z journalled. The till clock moves only at the screen's ticks,
// so reminders come at a tick and never in between.
#pragma once

#include <QObject>

#include <optional>

#include "features/sale_screen/session/till_actions.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

// What the reminders read of the session each time the clock moves.
class ZReminderFacts {
 public:
  virtual ~ZReminderFacts() = default;
  [[nodiscard]] virtual std::optional<Shift> openShift() const = 0;
  // The day's closing minute, or none when the shop has no opening hours.
  [[nodiscard]] virtual std::optional<int> closeMinute() const = 0;
  // The shop wants a Z every shop day.
  [[nodiscard]] virtual bool zEveryDay() const = 0;
};

class ZReminderWatch : public QObject {
  Q_OBJECT

 public:
  // `tillClock`, `actions` and `facts` must outlive the watch. Looks once at start.
  ZReminderWatch(ValueNotifierOf<Instant>& tillClock, TillActions& actions, const ZReminderFacts& facts,
                 QObject* parent = nullptr);

 private:
  void _look();

  ValueNotifierOf<Instant>& _tillClock;
  TillActions& _actions;
  const ZReminderFacts& _facts;
  std::optional<int> _lastSlot;
  bool _lastOverdue = false;
};
