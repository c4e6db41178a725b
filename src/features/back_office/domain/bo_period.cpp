/*
 * Gives each period its label, length, key name and starting instant, and writes row times on the
 * shop's clock. since builds on daysOf and emptyEnding on labelOf. A new period needs a case in
 * the three switches and a place in boPeriods, which boPeriodNamed searches.
 */
#include "features/back_office/domain/bo_period.h"

#include <QLocale>

#include "keelson/format/shop_time.h"

const QList<BoPeriod>& boPeriods() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const QList<BoPeriod> all{BoPeriod::today, BoPeriod::last7, BoPeriod::last30};
  return all;
}

QString labelOf(BoPeriod period) {
  switch (period) {
    case BoPeriod::today:
      return QStringLiteral("Today");
    case BoPeriod::last7:
      return QStringLiteral("Last 7 days");
    case BoPeriod::last30:
      return QStringLiteral("Last 30 days");
  }
  return {};
}

int daysOf(BoPeriod period) {
  switch (period) {
    case BoPeriod::today:
      return 1;
    case BoPeriod::last7:
      return 7;
    case BoPeriod::last30:
      return 30;
  }
  return 1;
}

QString nameOf(BoPeriod period) {
  switch (period) {
    case BoPeriod::today:
      return QStringLiteral("today");
    case BoPeriod::last7:
      return QStringLiteral("last7");
    case BoPeriod::last30:
      return QStringLiteral("last30");
  }
  return {};
}

std::optional<BoPeriod> boPeriodNamed(const QString& name) {
  for (BoPeriod period : boPeriods()) {
    if (nameOf(period) == name) return period;
  }
  return std::nullopt;
}

// On 10 March, last7 steps back 7 − 1 = 6 days to 4 March, as today is one of the seven; today
// steps back none.
Instant since(BoPeriod period, Instant now) {
  // Counted in calendar days on the shop's clock, so a change of summer time
  // in the period still lands on the shop's midnight.
  return shopInstant(calendarDay(shopTime(now), -(daysOf(period) - 1)));
}

QString emptyEnding(BoPeriod period) {
  // The label would not fit the other sentence here: "in the today".
  if (period == BoPeriod::today) return QStringLiteral("yet today");
  return QStringLiteral("in the ") + labelOf(period).toLower();
}

QString boTime(Instant instant) { return shopTime(instant).toQDateTime().toString(QStringLiteral("HH:mm")); }

QString boDate(Instant instant) { return QLocale().toString(shopTime(instant).date(), QStringLiteral("d MMM yyyy")); }
