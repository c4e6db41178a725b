// The support request's JSON form and the support reasons' ids and labels.
#include "keelson/support_request.h"

#include "keelson/format/shop_time.h"


#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// Reads a JSON number as a signed 64-bit integer. Text, booleans and null give none, so a digit
// string such as "12" is not converted.
std::optional<qint64> wholeNumber(const Json& value) {
  if (value.is_number_integer()) {
    // Unsigned values are checked first because one above the signed maximum would turn negative
    // in the conversion below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return value.get<qint64>();
  }
  if (value.is_number_float()) {
    // Truncation is towards zero, so 12.9 becomes 12 and -12.9 becomes -12.
    const double number = std::trunc(value.get<double>());
    // Beyond what a whole number can hold there is no support number to keep.
    if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) return std::nullopt;
    // The bounds sit just inside the signed 64-bit limit of about 9.223e18, so this cast cannot
    // overflow, which would be undefined behaviour.
    return static_cast<qint64>(number);
  }
  return std::nullopt;
}

struct ReasonText {
  SupportReason reason;
  const char* id;
  const char* label;
};

// The ids are matched against stored text, so changing one makes records holding the old id read
// as none. An id need not mirror its enumerator: tillNotWorking is "till-not-updating". Keep
// `other` last, because textOf falls back to the last row.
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
  // Json() is null, so each key is written even without a value, and ordered_json keeps them in
  // this order.
  json["number"] = number ? Json(*number) : Json();
  json["sentAt"] = sentAt ? Json(isoNow(*sentAt).toStdString()) : Json();
  json["phone"] = phone ? Json(phone->toStdString()) : Json();
  return json;
}

// Each field is read on its own, so a bad one leaves the others intact. A missing or unusable
// number makes the request count as queued.
SupportRequest SupportRequest::fromJson(const Json& json) {
  SupportRequest request;
  if (!json.is_object()) return request;
  if (const auto it = json.find("number"); it != json.end()) request.number = wholeNumber(*it);
  if (const auto it = json.find("sentAt"); it != json.end() && it->is_string()) {
    request.sentAt = parseDateTime(QString::fromStdString(it->get<std::string>()));
  }
  if (const auto it = json.find("phone"); it != json.end() && it->is_string()) {
    request.phone = QString::fromStdString(it->get<std::string>());
  }
  return request;
}

QString wireId(SupportReason reason) { return QString::fromLatin1(textOf(reason).id); }

QString label(SupportReason reason) { return QString::fromLatin1(textOf(reason).label); }

// The comparison is case-sensitive, and the caller decides what an unknown id means.
std::optional<SupportReason> supportReasonFromId(const QString& id) {
  for (const ReasonText& text : kReasonTexts) {
    if (id == QLatin1String(text.id)) return text.reason;
  }
  return std::nullopt;
}
