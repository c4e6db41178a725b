// The periods a back office list can cover, and the shop-time formats its
// rows use.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

enum class BoPeriod { today, last7, last30 };

// today, last7, last30: the order the picker shows them in.
[[nodiscard]] const QList<BoPeriod>& boPeriods();
// "Today", "Last 7 days", "Last 30 days".
[[nodiscard]] QString labelOf(BoPeriod period);
// 1, 7, 30: the shop days the period covers, today included.
[[nodiscard]] int daysOf(BoPeriod period);
// "today", "last7", "last30": the name used in keys.
[[nodiscard]] QString nameOf(BoPeriod period);
[[nodiscard]] std::optional<BoPeriod> boPeriodNamed(const QString& name);
// The shop's midnight that starts the period when it is `now`: the start of
// the shop day days − 1 days before today.
[[nodiscard]] Instant since(BoPeriod period, Instant now);
// The end of an empty-list sentence: "yet today", or "in the last 7 days".
[[nodiscard]] QString emptyEnding(BoPeriod period);

// Shop time as "HH:mm".
[[nodiscard]] QString boTime(Instant instant);
// Shop date as "d MMM yyyy" in the default locale.
[[nodiscard]] QString boDate(Instant instant);
