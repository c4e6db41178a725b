/*
 * Works out a session's remaining time against a time the caller passes in, and words it for the
 * screen.
 */
#include "features/support/domain/remote_support_state.h"

using namespace std::chrono;

RemoteSupportState RemoteSupportState::withRequest(std::optional<RemoteRequest> waiting) const {
  RemoteSupportState next = *this;
  next.request = std::move(waiting);
  return next;
}

seconds RemoteSupportState::left(Instant now) const {
  if (!active || !until) return seconds(0);
  // Whole seconds: a part second left is none (the minutes round up from there).
  const auto span = duration_cast<seconds>(*until - now);
  return span > seconds(0) ? span : seconds(0);
}

// Exactly 300 seconds counts as soon, and so does an active session without an end time, as its
// time left is zero.
bool RemoteSupportState::endingSoon(Instant now) const { return active && left(now) <= kEndingSoon; }

QString leftText(seconds left) {
  // Adding 59 rounds up: 1 second gives 1 min, and 3541 seconds give 60 minutes, shown as "1 h 00
  // min".
  const qint64 minutes = (qMax<qint64>(left.count(), 0) + 59) / 60;
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
  return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
