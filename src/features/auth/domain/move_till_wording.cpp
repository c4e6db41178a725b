// The last-seen wording: seconds, minutes and hours while they are few, then
// the shop's clock and calendar.
#include "features/auth/domain/move_till_wording.h"

#include <array>
#include <chrono>

#include "keelson/format/shop_time.h"

namespace {

// Words a till's last-seen time and its whereabouts for a question to staff. The last-seen
// sentence goes through agoPhrase, which counts in elapsed time for gaps under six hours and hands
// longer ones to dayPhrase on the shop's calendar, where clockPhrase adds the time of day. Nothing
// here reads a clock: the caller passes `now`.
QString clockPhrase(const ShopDateTime& at) {
  const auto day = std::chrono::floor<std::chrono::days>(at.wall);
  const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::minutes>(at.wall - day));
  const int hour = static_cast<int>(time.hours().count());
  const int minute = static_cast<int>(time.minutes().count());
  // Hours 0 and 12 both show as 12, so 00:05 gives "12:05 am" and 13:05 gives "1:05 pm".
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(twelve)
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString dayPhrase(const ShopDateTime& seen, const ShopDateTime& now) {
  static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int days = calendarDaysBetween(seen, now);
  if (days == 0) return QStringLiteral("today at ") + clockPhrase(seen);
  if (days == 1) return QStringLiteral("yesterday at ") + clockPhrase(seen);
  // Older dates carry no year, as in "on 3 Feb at 9:05 pm".
  const QDate date = seen.date();
  return QStringLiteral("on %1 %2 at ")
             .arg(date.day())
             .arg(QString::fromLatin1(months.at(static_cast<std::size_t>(date.month() - 1)))) +
         clockPhrase(seen);
}

QString agoPhrase(Instant seen, Instant now) {
  const Micros gap = now - seen;
  // Truncated toward zero, so a seen time after now counts as a moment ago.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(gap).count();
  // Each unit is cut down from the whole gap, not rounded: 119 seconds is "1 minute ago" and 5
  // hours 59 minutes is "5 hours ago".
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(gap).count();
  const auto hours = std::chrono::duration_cast<std::chrono::hours>(gap).count();
  if (seconds <= 9) return QStringLiteral("a moment ago");
  if (seconds <= 59) return QStringLiteral("%1 seconds ago").arg(seconds);
  if (minutes <= 59)
    return minutes == 1 ? QStringLiteral("1 minute ago") : QStringLiteral("%1 minutes ago").arg(minutes);
  if (hours <= 5) return hours == 1 ? QStringLiteral("1 hour ago") : QStringLiteral("%1 hours ago").arg(hours);
  // From six hours on, the calendar decides. At 02:00, a till seen at 19:00 reads "yesterday at
  // 7:00 pm", while one seen at 21:00 is still "5 hours ago".
  return dayPhrase(shopTime(seen), shopTime(now));
}

}  // namespace

bool seenRecently(std::optional<Instant> seen, Instant now) { return seen && now - *seen < kRecentlySeen; }

QString lastSeenSentence(std::optional<Instant> seen, Instant now) {
  if (!seen) return QStringLiteral("It hasn’t been seen yet.");
  return QStringLiteral("It was last seen ") + agoPhrase(*seen, now) + QLatin1Char('.');
}

// A PC name wins over the system, so a web till with a name is shown by that name. Trimming is
// only for the test; the name is returned as it came.
TillWhere whereTillIs(const TillChoice& till) {
  // A blank name says nothing about where the till is.
  if (till.deviceName && !till.deviceName->trimmed().isEmpty())
    return {till.name + QStringLiteral(" is on "), *till.deviceName, QStringLiteral(". ")};
  if (till.os == QStringLiteral("web")) return {till.name + QStringLiteral(" is on a web browser. "), {}, {}};
  return {till.name + QStringLiteral(" is on another PC. "), {}, {}};
}
