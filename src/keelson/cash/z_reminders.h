// When a shift is overdue for its Z, and when and which of the four Z
// reminders is due as the shop's closing time nears. All of it is read on the
// shop's wall clock; the caller passes "now" (the till time).
#pragma once

#include <QList>

#include <optional>

#include "keelson/platform/clock.h"

// One stretch of the shop's opening hours, in minutes of the day.
struct OpeningSlot {
  int openMinute = 0;
  int closeMinute = 0;

  bool operator==(const OpeningSlot&) const = default;
};

// True when the shop date of `now` is later than the shop date the shift opened on.
[[nodiscard]] bool zDue(Instant now, Instant openedAt);
// The day's closing minute: the latest close among the hours; none without hours.
[[nodiscard]] std::optional<int> zCloseMinute(const std::optional<QList<OpeningSlot>>& hours);
// Which reminder is due now, 0 to 3, or none. With a closing minute the four
// fall 30, 20, 10 and 5 minutes before it; without one, at 23:30 and 23:45.
// None while the shift is already overdue under the Z-every-day rule, when the
// Z lock takes over.
[[nodiscard]] std::optional<int> zReminderSlot(std::optional<int> closeMinute, bool zEveryDay, Instant now,
                                               Instant openedAt);
[[nodiscard]] bool zReminderDue(std::optional<int> closeMinute, bool zEveryDay, Instant now, Instant openedAt);
