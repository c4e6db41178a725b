/*
 * Turns instants into short age and sync texts; the caller passes in the current time.
 */
#include "features/hardware/domain/data_tab_texts.h"

#include <chrono>

#include "keelson/format/shop_time.h"

QString agoText(Instant then, Instant now) {
  using namespace std::chrono;
  const auto passed = now - then;
  // A `then` later than `now` gives a negative span and also lands here.
  if (passed < minutes(1)) return QStringLiteral("just now");
  if (passed < minutes(60)) return QString::number(duration_cast<minutes>(passed).count()) + QStringLiteral(" min ago");
  // Counted in whole hours first, so 23 h 59 min still reads in hours.
  const auto wholeHours = duration_cast<hours>(passed).count();
  // Days are whole 24-hour spans, not calendar days: 47 h reads "1 d ago".
  if (wholeHours > 23) return QString::number(duration_cast<days>(passed).count()) + QStringLiteral(" d ago");
  return QString::number(wholeHours) + QStringLiteral(" h ago");
}

QString lastSyncedText(bool live, const std::optional<Instant>& lastSynced, Instant now) {
  if (live) return QStringLiteral("Now");
  if (!lastSynced) return QStringLiteral("Not yet");
  const ShopDateTime at = shopTime(*lastSynced);
  const QDateTime wall = at.toQDateTime();
  // Compares shop calendar dates, not elapsed time: a sync at 23:50 seen at 00:10 shows its date.
  if (at.date() == shopTime(now).date()) return QStringLiteral("Today ") + wall.toString(QStringLiteral("HH:mm"));
  return wall.toString(QStringLiteral("dd/MM HH:mm"));
}
