// Till time, shop time and the stored form of times.
#include "keelson/format/shop_time.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace std::chrono;

namespace {

// Shared by the functions below: `floor` is the earliest time tillNow may return, empty until a
// time is handed out or kept, and an empty `zone` means the PC's local time.
struct TimeState {
  Micros difference{0};
  std::optional<Instant> floor;
  std::optional<QTimeZone> zone;
};

TimeState& state() {
  static TimeState value;
  return value;
}

// IANA ids are sections of letters, digits, "_", "-" and "+" joined by "/".
// The name comes from the shop's settings and the zone database is read from
// files named after it, so anything else (such as "..") is turned away here.
bool looksLikeZoneId(const QString& name) {
  static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_+][A-Za-z0-9_+-]*(/[A-Za-z0-9_+][A-Za-z0-9_+-]*)*$"));
  return name.size() <= 64 && id.match(name).hasMatch();
}

// Rounds down rather than towards zero, so times before 1970 land in the right millisecond too: -1
// microsecond gives -1.
qint64 epochMillis(Instant instant) { return floor<milliseconds>(instant).time_since_epoch().count(); }

// The shop's offset from UTC at `instant`, or the PC's while no zone is set.
seconds offsetAt(Instant instant) {
  const qint64 ms = epochMillis(instant);
  if (state().zone) return seconds(state().zone->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)));
  return seconds(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc());
}

QDate toQDate(local_days day) {
  const year_month_day ymd{day};
  return QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
}

}  // namespace

QDate ShopDateTime::date() const { return toQDate(floor<days>(wall)); }

QDateTime ShopDateTime::toQDateTime() const {
  const auto day = floor<days>(wall);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(floor<milliseconds>(wall - day).count()));
  // The offset is the gap between the two stored times, so it stays the one the value was made
  // with even if the shop's zone changes later.
  const auto offset = duration_cast<seconds>(wall.time_since_epoch() - instant.time_since_epoch());
  return QDateTime(toQDate(day), time, Qt::OffsetFromUTC, int(offset.count()));
}

Instant tillNow() {
  TimeState& s = state();
  const Instant t = clockSeam().pcNow() + s.difference;
  // With no difference and a floor of 10:00:00, a PC clock put back to 09:50:00 makes the
  // difference ten minutes and returns 10:00:00; five seconds later the result is 10:00:05.
  if (s.floor && t < *s.floor) {
    // The PC clock went back: carry on from the floor at the clock's pace.
    s.difference += *s.floor - t;
    return *s.floor;
  }
  s.floor = t;
  return t;
}

// Only ever raises the floor. If `time` is still ahead of the corrected clock at the next tillNow,
// that call returns exactly `time` and adds the gap to the difference.
void keepTimeAfter(Instant time) {
  TimeState& s = state();
  if (!s.floor || time > *s.floor) s.floor = time;
}

void useClockDifference(Micros difference) {
  state().difference = difference;
  // Without this, a correction backwards would look like a PC clock put back, and tillNow would
  // cancel it out.
  state().floor.reset();
}

// Includes whatever tillNow has added to hold the floor, so it can differ from the value last set.
Micros clockDifference() { return state().difference; }

QCoro::Task<void> useTimeZone(QString name) {
  TimeState& s = state();
  if (name.isEmpty()) co_return;
  if (s.zone && QString::fromUtf8(s.zone->id()) == name) co_return;
  // Qt reads the system's zone database on demand, so there is nothing to
  // load before the first zone is made.
  QTimeZone zone;
  // A name that fails the check leaves `zone` default-built and so not valid, which sends it down
  // the same path as a name the database does not know.
  if (looksLikeZoneId(name)) zone = QTimeZone(name.toUtf8());
  if (zone.isValid()) {
    s.zone = zone;
  } else {
    s.zone.reset();
  }
}

QString shopTimeZoneName() { return state().zone ? QString::fromUtf8(state().zone->id()) : QString(); }

// The offset in force at this instant is added to UTC: 12:00 UTC in a London summer gives a wall
// time of 13:00.
ShopDateTime shopTime(Instant instant) { return {instant, WallTime(instant.time_since_epoch() + offsetAt(instant))}; }

ShopDateTime shopNow() { return shopTime(tillNow()); }

Instant shopInstant(WallTime wall) {
  const auto day = floor<days>(wall);
  const Micros sinceMidnight = wall - day;
  const QDate date = toQDate(day);
  if (state().zone) {
    // Wall times in the shop's zone are read to the millisecond.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(floor<milliseconds>(sinceMidnight).count()));
    return Instant(milliseconds(QDateTime(date, time, *state().zone).toMSecsSinceEpoch()));
  }
  const auto millis = floor<milliseconds>(sinceMidnight);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(millis.count()));
  return Instant(milliseconds(QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch())) + (sinceMidnight - millis);
}

Instant shopDayStart(Instant instant) { return shopInstant(floor<days>(shopTime(instant).wall)); }

// The day is added on the wall clock and then converted, not as 24 hours on the instant: on the
// London day when clocks go forward, the start is 00:00 UTC and the end 23:00 UTC.
Instant shopDayEnd(Instant instant) { return shopInstant(floor<days>(shopTime(instant).wall) + days(1)); }

WallTime calendarDay(WallTime date, int n) { return floor<days>(date) + days(n); }

WallTime calendarDay(const ShopDateTime& date, int n) { return calendarDay(date.wall, n); }

// Both sides are cut to midnight before subtracting, so 23:59 to 00:01 the next day is 1; the
// result is negative when `to` has the earlier date.
int calendarDaysBetween(WallTime from, WallTime to) { return int((floor<days>(to) - floor<days>(from)).count()); }

int calendarDaysBetween(const ShopDateTime& from, const ShopDateTime& to) {
  return calendarDaysBetween(from.wall, to.wall);
}

QString isoNow(std::optional<Instant> time) {
  const Instant t = time ? *time : tillNow();
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<Micros> clock{t - day};
  const auto micros = clock.subseconds().count();
  QString text = QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d.%03d", int(ymd.year()), unsigned(ymd.month()),
                                   unsigned(ymd.day()), int(clock.hours().count()), int(clock.minutes().count()),
                                   int(clock.seconds().count()), int(micros / 1000));
  // The first three digits are already written: 120045 microseconds give ".120" and then "045".
  if (micros % 1000 != 0) text += QString::asprintf("%03d", int(micros % 1000));
  return text + u'Z';
}

std::optional<Instant> parseIso(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,9}))?(Z|[+-][0-"
                     "9]{2}:[0-9]{2})$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto number = [&](int group) { return match.capturedView(group).toInt(); };
  const year_month_day ymd{year(number(1)), month(unsigned(number(2))), day(unsigned(number(3)))};
  const int hour = number(4), minute = number(5), second = number(6);
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Padding on the right turns the digits into microseconds: "12" becomes 120000, "1234567" is cut
  // to 123456, and a missing fraction becomes zero.
  const qint64 fraction = match.captured(7).leftJustified(6, u'0').left(6).toLongLong();
  Instant instant = sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second) + Micros(fraction);
  const QStringView zone = match.capturedView(8);
  if (zone != u"Z") {
    const int offsetHours = zone.mid(1, 2).toInt(), offsetMinutes = zone.mid(4, 2).toInt();
    if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    const minutes offset = hours(offsetHours) + minutes(offsetMinutes);
    // Going back to UTC reverses the sign: 14:00+01:00 is 13:00 UTC, and 14:00-05:00 is 19:00 UTC.
    instant -= zone.front() == u'-' ? -offset : offset;
  }
  return instant;
}

// An ISO-8601 date or date-time, with "T" or a space, optional seconds and
// fraction (kept to the microsecond), and "Z", an offset, or no zone (the PC's local time).
std::optional<Instant> parseDateTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // Groups that did not match read as 0, so a date alone means midnight.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  const int micros = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt();

  const QString zone = m.captured(8);
  qint64 millis = 0;
  if (zone.isEmpty()) {
    millis = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
  } else {
    qint64 offsetSeconds = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
      const QString digits = QString(zone).remove(QLatin1Char(':'));
      // With the colon gone, "+05:30" and "+0530" both give 5 * 60 + 30 = 330 minutes, or 19800
      // seconds; "+05" has no minute digits, which read as 0.
      offsetSeconds = (digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt()) * 60;
      if (zone.startsWith(QLatin1Char('-'))) offsetSeconds = -offsetSeconds;
    }
    millis = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - offsetSeconds * 1000;
  }
  // `time` was built from whole seconds, so the fraction joins only here.
  return Instant(Micros(millis * 1000 + micros));
}

void resetShopTimeForTests() { state() = TimeState{}; }
