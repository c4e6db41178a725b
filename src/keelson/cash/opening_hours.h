// The shop's opening hours of one day, for the Z reminder: the weekly
// timetable of the shop's row and the special hours of a date (holidays,
// late openings), both synced as JSON texts, turned into the day's slots.
// The texts come from the shop repository; here they only become slots.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/cash/z_reminders.h"

// The special hours of the date and the weekly timetable, as stored.
struct OpeningHoursTexts {
  std::optional<QString> special;
  std::optional<QString> weekly;

  bool operator==(const OpeningHoursTexts&) const = default;
};

// The day's slots: the special hours when they give a list (an empty one is
// closed all day), else the weekly timetable's entry for `weekday` (1 Monday
// to 7 Sunday); none when neither tells. Never fails on unreadable text.
[[nodiscard]] std::optional<QList<OpeningSlot>> hoursOfDay(const std::optional<QString>& special, int weekday,
                                                           const std::optional<QString>& weekly);
