// Follows the till clock for the sale screen's day reminders: when a Z
// reminder slot falls due it asks the actions to remind (once per slot; the
// actions remember across restarts), and when the Z becomes overdue it has
// the missed Z journalled. The till clock moves only at the screen's ticks,
// so reminders come at a tick and never in between.
#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "features/sale_screen/session/till_actions.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

struct ZReminderRules {
  // The day's closing minute, or none when the shop has no opening hours.
  std::function<std::optional<int>()> closeMinute;
  // The shop wants a Z every shop day.
  std::function<bool()> zEveryDay;
};

class ZReminderWatch : public QObject {
  Q_OBJECT

 public:
  // `tillClock` and `actions` must outlive the watch. Looks once at start.
  ZReminderWatch(ValueNotifierOf<Instant>& tillClock, TillActions& actions, std::function<std::optional<Shift>()> shift,
                 ZReminderRules rules, QObject* parent = nullptr);

 private:
  void _look();

  ValueNotifierOf<Instant>& _tillClock;
  TillActions& _actions;
  std::function<std::optional<Shift>()> _shift;
  ZReminderRules _rules;
  std::optional<int> _lastSlot;
  bool _lastOverdue = false;
};
