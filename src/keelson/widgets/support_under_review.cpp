/*
 * Turns a support request into the sentence, icon, time and number shown for it, and lets the
 * model's setters fill that request in. A queued request gets its own sentence and icon and has no
 * time or number text. Both setters convert the incoming value to an optional and emit the same
 * change signal only when it differs from the stored one.
 */
#include "keelson/widgets/support_under_review.h"

#include <QTimeZone>

#include "keelson/format/shop_time.h"
#include "keelson/widgets/office/clock_format.h"

QString supportReviewSentence(const SupportRequest& request) {
  return request.queued() ? QStringLiteral("We\u2019ll send your request when the till is back online.")
                          : QStringLiteral("Your request is being reviewed by our team. We\u2019ll contact you soon.");
}

QString supportReviewIcon(const SupportRequest& request) {
  return request.queued() ? QStringLiteral("cloud_off") : QStringLiteral("schedule");
}

std::optional<QString> supportSentText(const SupportRequest& request) {
  if (request.queued() || !request.sentAt) return std::nullopt;
  return withClock(inShop(*request.sentAt).toQDateTime());
}

std::optional<QString> supportNumberText(const SupportRequest& request) {
  if (request.queued()) return std::nullopt;
  return QString::number(*request.number);
}

QVariant SupportUnderReviewModel::number() const {
  return _request.number ? QVariant::fromValue(*_request.number) : QVariant();
}

void SupportUnderReviewModel::setNumber(const QVariant& number) {
  bool ok = false;
  const qint64 value = number.toLongLong(&ok);
  // An invalid, null or unconvertible value clears the number.
  const std::optional<qint64> next = number.isValid() && !number.isNull() && ok ? std::optional(value) : std::nullopt;
  if (next == _request.number) return;
  _request.number = next;
  emit changed();
}

QDateTime SupportUnderReviewModel::sentAt() const {
  if (!_request.sentAt) return {};
  // The result is in UTC, whatever zone the time was set in.
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<Millis>(_request.sentAt->time_since_epoch()).count(), QTimeZone::utc());
}

void SupportUnderReviewModel::setSentAt(const QDateTime& sentAt) {
  const std::optional<Instant> next =
      sentAt.isValid() ? std::optional(Instant(Millis(sentAt.toMSecsSinceEpoch()))) : std::nullopt;
  // Instants are compared, not zones: 12:00 at +02:00 after 10:00 UTC the same day emits nothing.
  if (next == _request.sentAt) return;
  _request.sentAt = next;
  emit changed();
}
