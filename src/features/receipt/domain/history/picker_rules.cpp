/*
 * Calendar arithmetic for a Monday-first month grid, and conversion between a time of day and
 * three wheel positions. Nothing here keeps state except one shared list of wheel items.
 * wheelTarget may return a position outside that list, which timeOnWheels folds back into range.
 */
#include "features/receipt/domain/history/picker_rules.h"

namespace {

// In C++ % keeps the sign of the value, so the extra addition is needed: -1 of 12 gives 11.
int floorMod(int value, int count) { return ((value % count) + count) % count; }

}  // namespace

int leadingBlankDays(QDate anyDayOfMonth) {
  return QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1).dayOfWeek() - 1;
}

int daysInMonthOf(int year, int month) {
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

QDate shiftMonth(QDate month, int delta) {
  // Counting in months carries the year: December 2024 plus 1 is 24300, giving 2025 and month 1.
  const int index = month.year() * 12 + (month.month() - 1) + delta;
  return {index / 12, index % 12 + 1, 1};
}

bool sameMonth(QDate a, QDate b) { return a.year() == b.year() && a.month() == b.month(); }

bool dayAllowed(QDate day, QDate first, QDate last) { return day >= first && day <= last; }

const TimeWheelItems& timeWheelItems() {
  static const TimeWheelItems items = [] {
    TimeWheelItems made;
    for (int hour = 1; hour <= 12; ++hour) made.hours << QString::number(hour);
    for (int minute = 0; minute < 60; ++minute)
      made.minutes << QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
    made.periods = {QStringLiteral("AM"), QStringLiteral("PM")};
    return made;
  }();
  return items;
}

TimeWheels wheelsFor(QTime time) {
  const int ofPeriod = time.hour() % 12;
  return {ofPeriod == 0 ? 11 : ofPeriod - 1, time.minute(), time.hour() >= 12 ? 1 : 0};
}

QTime timeOnWheels(const TimeWheels& wheels) {
  const int ofPeriod = floorMod(wheels.hour, 12) + 1;
  const int hour = ofPeriod % 12 + (floorMod(wheels.period, 2) == 1 ? 12 : 0);
  return {hour, floorMod(wheels.minute, 60)};
}

int wheelTarget(int position, int index, int count, bool loops) {
  if (!loops || count <= 0) return index;
  // From position 11 to index 0 of 12 the step is 1, so the wheel turns on to 12.
  int step = floorMod(index - position, count);
  if (step > count / 2) step -= count;
  return position + step;
}
