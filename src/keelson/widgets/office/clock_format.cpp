/*
 * Writes a date and time in one fixed pattern, where the locale supplies the month names but not
 * the order or the 24-hour clock.
 */
#include "keelson/widgets/office/clock_format.h"

QString withClock(const QDateTime& shopTime, const QLocale& locale) {
  return locale.toString(shopTime, QStringLiteral("d MMM yyyy, HH:mm"));
}
