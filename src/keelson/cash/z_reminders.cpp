/*
 * Works out when the till should remind staff of the Z. zCloseMinute finds the closing minute,
 * zReminderSlot sets it against the shop's wall clock to get a numbered slot, and zReminderDue
 * only asks whether there is one.
 */
#include "keelson/cash/z_reminders.h"

#include <algorithm>
#include <array>

#include "keelson/format/shop_time.h"

namespace {
int minuteOfDay(Instant now) {
  const auto wall = shopTime(now).wall;
  const auto sinceMidnight = wall - std::chrono::floor<std::chrono::days>(wall);
  return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(sinceMidnight).count());
}

constexpr int kLateReminder = 23 * 60 + 30;  // without opening hours the reminders start at 23:30
}  // namespace

// Compares calendar dates, not hours: a shift opened at 23:50 is due at midnight.
bool zDue(Instant now, Instant openedAt) { return shopTime(now).date() > shopTime(openedAt).date(); }

std::optional<int> zCloseMinute(const std::optional<QList<OpeningSlot>>& hours) {
  // An empty list has no largest element to read below.
  if (!hours || hours->isEmpty()) return std::nullopt;
  return std::max_element(hours->begin(), hours->end(),
                          [](const auto& a, const auto& b) { return a.closeMinute < b.closeMinute; })
      ->closeMinute;
}

std::optional<int> zReminderSlot(std::optional<int> closeMinute, bool zEveryDay, Instant now, Instant openedAt) {
  if (zEveryDay && zDue(now, openedAt)) return std::nullopt;
  const int minute = minuteOfDay(now);
  if (!closeMinute) {
    if (minute < kLateReminder) return std::nullopt;
    // Quarter-hour slots: 23:30 gives 0, 23:45 gives 1.
    return (minute - kLateReminder) / 15;
  }
  // Reminders run from 30 minutes before closing up to, but not including, the closing minute.
  if (minute < *closeMinute - 30 || minute >= *closeMinute) return std::nullopt;
  // The slot is the last reminder whose lead time still covers the minutes left.
  constexpr std::array<int, 4> kLeadMinutes{30, 20, 10, 5};
  const int left = *closeMinute - minute;
  // With 12 minutes left only 20 still covers them, giving slot 1; with 3 left, slot 3.
  int slot = 0;
  for (int i = 1; i < static_cast<int>(kLeadMinutes.size()); ++i)
    if (kLeadMinutes[i] >= left) slot = i;
  return slot;
}

bool zReminderDue(std::optional<int> closeMinute, bool zEveryDay, Instant now, Instant openedAt) {
  return zReminderSlot(closeMinute, zEveryDay, now, openedAt).has_value();
}
