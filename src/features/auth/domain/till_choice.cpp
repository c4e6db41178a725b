// Reading the tills a shop offers from the cloud's answer.
#include "features/auth/domain/till_choice.h"

#include <limits>

#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

// Reads one till a shop offers from JSON, and maps the two-step needs to text and back. Identity
// is strict: a missing id, number or name throws. The descriptive fields are lenient, since textIn
// turns a missing value or one of another kind into none.
std::optional<QString> textIn(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

TillChoice TillChoice::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonTypeError("a till to choose is not an object");
  TillChoice till;
  till.id = requiredText(json, "id");
  const std::int64_t number = requiredWhole(json, "number");
  // Checked while still 64-bit, because the cast to int below would otherwise turn an oversized
  // number into a different one.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    throw JsonTypeError("\"number\" of a till to choose is out of range");
  }
  till.number = static_cast<int>(number);
  till.name = requiredText(json, "name");
  // A missing status compares unequal, so the till reads as not active.
  till.active = textIn(json, "status") == QStringLiteral("active");
  if (const auto seen = textIn(json, "lastSeenAt")) till.lastSeenAt = parseIso(*seen);
  if (const Json* device = fieldOf(json, "device"); device && device->is_object()) {
    till.deviceName = textIn(*device, "name");
    till.os = textIn(*device, "os");
  }
  const Json* unsent = fieldOf(json, "hasUnsent");
  // Only a JSON true counts; a missing key, or the text "true", gives false.
  till.hasUnsent = unsent && unsent->is_boolean() && unsent->get<bool>();
  return till;
}

QString toText(TwoStepNeed need) {
  switch (need) {
    case TwoStepNeed::code:
      return QStringLiteral("code");
    case TwoStepNeed::setup:
      return QStringLiteral("setup");
  }
  return {};
}

std::optional<TwoStepNeed> twoStepNeedFromText(const QString& text) {
  if (text == QLatin1String("code")) return TwoStepNeed::code;
  if (text == QLatin1String("setup")) return TwoStepNeed::setup;
  return std::nullopt;
}
