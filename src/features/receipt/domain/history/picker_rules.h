// The rules of the till's touch date and time pickers: a month calendar that
// starts on Monday with large day cells, and three wheels (hour 1 to 12,
// minute, AM or PM) where the hour and minute wheels go round endlessly.
#pragma once

#include <QDate>
#include <QStringList>
#include <QTime>

// --- The month calendar ---

// Empty cells before the first day of the month: Monday first, so none when
// the month starts on a Monday and six when it starts on a Sunday.
[[nodiscard]] int leadingBlankDays(QDate anyDayOfMonth);
// 31, 30, or for February 29 in a leap year and 28 otherwise.
[[nodiscard]] int daysInMonthOf(int year, int month);
// The first day of the month `delta` months after the month of `month`.
[[nodiscard]] QDate shiftMonth(QDate month, int delta);
[[nodiscard]] bool sameMonth(QDate a, QDate b);
// A day can be picked when it lies between the first and last allowed days,
// both included.
[[nodiscard]] bool dayAllowed(QDate day, QDate first, QDate last);

// --- The time wheels ---

// Item positions of the three wheels. The hour wheel's items are "1" to "12"
// (position 0 is "1"), the minute wheel's "00" to "59", the period's "AM" and
// "PM". An endless wheel's position may lie beyond its item count.
struct TimeWheels {
  int hour = 0;
  int minute = 0;
  int period = 0;

  bool operator==(const TimeWheels&) const = default;
};

// The items the wheels show, in position order.
struct TimeWheelItems {
  QStringList hours;
  QStringList minutes;
  QStringList periods;
};
[[nodiscard]] const TimeWheelItems& timeWheelItems();

// The wheels showing a time of day: midnight and noon show "12".
[[nodiscard]] TimeWheels wheelsFor(QTime time);
// The time of day the wheels show, whatever their positions.
[[nodiscard]] QTime timeOnWheels(const TimeWheels& wheels);
// Where a wheel turns to when staff tap the item `index`: an endless wheel
// takes the shorter way round from `position`; a wheel that does not loop
// goes straight to the item.
[[nodiscard]] int wheelTarget(int position, int index, int count, bool loops);
