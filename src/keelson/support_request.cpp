// The support request's JSON form and the support reasons' ids and labels.
#include "keelson/support_request.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// UTC in the stored-time form: milliseconds always, microseconds only when there are any.
QString isoUtc(Instant time) {
  const auto micros = time.time_since_epoch().count();
  const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
  const int subMillis = static_cast<int>(micros - millis * 1000);
  QString text =
      QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (subMillis != 0) text += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
  return text + QLatin1Char('Z');
}

// An ISO-8601 date or date-time, with "T" or a space, optional seconds and
// fraction (kept to the microsecond), and "Z", an offset, or no zone (the PC's local time).
std::optional<Instant> parseIso(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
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
      offsetSeconds = (digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt()) * 60;
      if (zone.startsWith(QLatin1Char('-'))) offsetSeconds = -offsetSeconds;
    }
    millis = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - offsetSeconds * 1000;
  }
  return Instant(Micros(millis * 1000 + micros));
}

std::optional<qint64> wholeNumber(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return value.get<qint64>();
  }
  if (value.is_number_float()) {
    const double number = std::trunc(value.get<double>());
    // Beyond what a whole number can hold there is no support number to keep.
    if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) return std::nullopt;
    return static_cast<qint64>(number);
  }
  return std::nullopt;
}

struct ReasonText {
  SupportReason reason;
  const char* id;
  const char* label;
};

constexpr ReasonText kReasonTexts[] = {
    {SupportReason::tillNotWorking, "till-not-updating", "Till not working"},
    {SupportReason::printer, "printer", "Receipt printer"},
    {SupportReason::cardMachine, "card-machine", "Card machine"},
    {SupportReason::drawer, "drawer", "Cash drawer"},
    {SupportReason::scanner, "scanner", "Scanner"},
    {SupportReason::signingIn, "signing-in", "Signing in"},
    {SupportReason::pricesAndProducts, "prices-and-products", "Prices and products"},
    {SupportReason::stock, "stock", "Stock"},
    {SupportReason::reports, "reports", "Reports"},
    {SupportReason::payments, "payments", "Payments and money"},
    {SupportReason::accountAndBilling, "account-and-billing", "Account and billing"},
    {SupportReason::other, "other", "Something else"},
};

const ReasonText& textOf(SupportReason reason) {
  for (const ReasonText& text : kReasonTexts) {
    if (text.reason == reason) return text;
  }
  return kReasonTexts[std::size(kReasonTexts) - 1];
}

}  // namespace

Json SupportRequest::toJson() const {
  Json json;
  json["number"] = number ? Json(*number) : Json();
  json["sentAt"] = sentAt ? Json(isoUtc(*sentAt).toStdString()) : Json();
  json["phone"] = phone ? Json(phone->toStdString()) : Json();
  return json;
}

SupportRequest SupportRequest::fromJson(const Json& json) {
  SupportRequest request;
  if (!json.is_object()) return request;
  if (const auto it = json.find("number"); it != json.end()) request.number = wholeNumber(*it);
  if (const auto it = json.find("sentAt"); it != json.end() && it->is_string()) {
    request.sentAt = parseIso(QString::fromStdString(it->get<std::string>()));
  }
  if (const auto it = json.find("phone"); it != json.end() && it->is_string()) {
    request.phone = QString::fromStdString(it->get<std::string>());
  }
  return request;
}

QString wireId(SupportReason reason) { return QString::fromLatin1(textOf(reason).id); }

QString label(SupportReason reason) { return QString::fromLatin1(textOf(reason).label); }

std::optional<SupportReason> supportReasonFromId(const QString& id) {
  for (const ReasonText& text : kReasonTexts) {
    if (id == QLatin1String(text.id)) return text.reason;
  }
  return std::nullopt;
}
