/*
 * Compares each look at the clock with what the last one found, and starts a task only on a
 * change.
 */
#include "features/sale_screen/session/z_reminder_watch.h"

#include <qcoro/qcorotask.h>

#include "keelson/cash/z_reminders.h"

ZReminderWatch::ZReminderWatch(ValueNotifierOf<Instant>& tillClock, TillActions& actions, const ZReminderFacts& facts,
                               QObject* parent)
    : QObject(parent), _tillClock(tillClock), _actions(actions), _facts(facts) {
  connect(&_tillClock, &ValueNotifier::changed, this, &ZReminderWatch::_look);
  _look();
}

void ZReminderWatch::_look() {
  const std::optional<Shift> shift = _facts.openShift();
  if (!shift) {
    // Forgetting both lets the next shift be reminded in a slot the last shift had already used.
    _lastSlot.reset();
    _lastOverdue = false;
    return;
  }
  const Instant now = _tillClock.value();
  const bool everyDay = _facts.zEveryDay();
  const bool overdue = everyDay && zDue(now, shift->openedAt);
  // Runs on the step from not overdue to overdue; later ticks find _lastOverdue true and stay
  // quiet.
  if (overdue && !_lastOverdue) QCoro::connect(_actions.shift().logZMissed(), this, [] {});
  _lastOverdue = overdue;

  const std::optional<int> slot = zReminderSlot(_facts.closeMinute(), everyDay, now, shift->openedAt);
  if (slot && slot != _lastSlot) QCoro::connect(_actions.shift().remindZ(*slot), this, [] {});
  _lastSlot = slot;
}
