// Time as the till sees it. `tillNow` is the only "now": the PC clock
// corrected by the difference to the cloud's clock, never running backwards
// when someone puts the PC clock back. Stored times are UTC ISO-8601 text.
// What staff see, and what depends on the shop's calendar day, is read on the
// shop's wall clock in its IANA time zone (the PC's own local time while no
// zone is set).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

// A wall-clock date and time with no zone attached, to the microsecond.
using WallTime = std::chrono::local_time<std::chrono::microseconds>;

// An instant read on the shop's wall clock: the same instant, with the date
// and time of day that the shop's clocks showed at it.
struct ShopDateTime {
  Instant instant;
  WallTime wall;

  bool operator==(const ShopDateTime&) const = default;

  [[nodiscard]] QDate date() const;
  // For display: the wall time (to the millisecond) with its offset from UTC.
  [[nodiscard]] QDateTime toQDateTime() const;
};

// --- Till time (process-wide, UI thread only) ---

// The till's "now": the PC clock plus the clock difference, never before the
// last time handed out or kept.
[[nodiscard]] Instant tillNow();
// Makes sure tillNow never returns a time before `time`.
void keepTimeAfter(Instant time);
// Sets the difference (cloud time minus PC time) and clears the floor, so the
// till time follows the corrected clock at once, backwards too.
void useClockDifference(Micros difference);
// The difference tillNow adds to the PC clock at present.
[[nodiscard]] Micros clockDifference();

// --- Shop time ---

// Sets the shop's time zone by IANA name ("Europe/London"). A null or empty
// name, or the name of the zone already set, changes nothing; a name the
// zone database does not know leaves the till on the PC's local time.
QCoro::Task<void> useTimeZone(QString name);
// The IANA name of the shop's zone, or an empty text while the PC's local
// time stands in for it.
[[nodiscard]] QString shopTimeZoneName();

[[nodiscard]] ShopDateTime shopTime(Instant instant);
[[nodiscard]] inline ShopDateTime inShop(Instant instant) { return shopTime(instant); }
[[nodiscard]] ShopDateTime shopNow();
// The instant at which the shop's clocks show `wall` (to the millisecond);
// a wall time that summer time skips or repeats is resolved as the zone
// database resolves it.
[[nodiscard]] Instant shopInstant(WallTime wall);
// The shop's midnights that begin and end the shop's calendar day holding
// `instant` (a day can be 23 or 25 hours long).
[[nodiscard]] Instant shopDayStart(Instant instant);
[[nodiscard]] Instant shopDayEnd(Instant instant);
// Midnight of the date n days after the given one's date (n may be negative).
[[nodiscard]] WallTime calendarDay(WallTime date, int n);
[[nodiscard]] WallTime calendarDay(const ShopDateTime& date, int n);
// Whole calendar days from the first date to the second; times of day and
// summer-time changes do not count.
[[nodiscard]] int calendarDaysBetween(WallTime from, WallTime to);
[[nodiscard]] int calendarDaysBetween(const ShopDateTime& from, const ShopDateTime& to);

// --- Stored times ---

// `time`, or tillNow when none is given, as UTC ISO-8601 with three fraction
// digits, or six when the microseconds are not zero: "2025-03-09T14:05:07.120Z".
[[nodiscard]] QString isoNow(std::optional<Instant> time = std::nullopt);
// Reads a stored time: "YYYY-MM-DDTHH:MM:SS" with an optional fraction of up
// to nine digits (kept to the microsecond) and "Z" or an offset "+HH:MM";
// none for any other text.
[[nodiscard]] std::optional<Instant> parseIso(const QString& text);
// Reads a date-time written by anyone, tolerantly: a date alone, "T" or a
// space, optional seconds and fraction, and "Z", an offset or no zone (read
// as the PC's local time); none for any other text.
[[nodiscard]] std::optional<Instant> parseDateTime(const QString& text);

// Puts the clock difference, floor and shop zone back to how a process starts,
// so one test case does not leak into the next.
void resetShopTimeForTests();
