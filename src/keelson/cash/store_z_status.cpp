/*
 * Reads the cloud's shop-wide Z status into tills and blockers, and words a blocker for the cash
 * screen. StoreZStatus::fromJson walks the answer and hands each list member to StoreZTill or
 * StoreZBlocker, while the small readers above them settle whether a missing field is an error or
 * a default. One malformed till or blocker throws out of the whole read, so a caller gets a full
 * status or none.
 */
#include "keelson/cash/store_z_status.h"

#include <cmath>

#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void wrongType(const char* key, const char* wanted) {
  throw JsonTypeError(std::string("\"") + key + "\" should be " + wanted);
}

// The cloud may send any number; amounts and counts are made whole.
std::int64_t madeWhole(const Json& value) {
  // Fractions are cut toward zero, not rounded: 12.9 gives 12 and -12.9 gives -12.
  if (value.is_number_float()) return static_cast<std::int64_t>(std::trunc(value.get<double>()));
  return value.get<std::int64_t>();
}

// An absent number gives none, so the caller picks the default; a value of another type throws
// instead of passing as absent.
std::optional<std::int64_t> optionalNumber(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) wrongType(key, "a number");
  return madeWhole(*value);
}

std::int64_t requiredNumber(const Json& object, const char* key) {
  const auto value = optionalNumber(object, key);
  // wrongType never returns, so the value is set by the time it is read below.
  if (!value) wrongType(key, "a number");
  return *value;
}

std::optional<bool> optionalFlag(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) wrongType(key, "true or false");
  return value->get<bool>();
}

// A list member that is there must be a list.
const Json* optionalList(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (value && !value->is_array()) wrongType(key, "a list");
  return value;
}

Instant requiredTime(const Json& object, const char* key) {
  const auto time = parseDateTime(requiredText(object, key));
  if (!time) wrongType(key, "an ISO-8601 time");
  return *time;
}

int asInt(std::int64_t value) { return static_cast<int>(value); }

}  // namespace

// Both fields are required, so an X count with only one of them throws and takes the whole till
// with it.
XCount XCount::fromJson(const Json& json) {
  return XCount{.countedPence = requiredNumber(json, "countedPence"), .at = requiredTime(json, "at")};
}

StoreZTill StoreZTill::fromJson(const Json& json) {
  // Only tillId, number, shiftId and openedAt must be there. The rest fall back to a default or
  // stay none, but one present with the wrong type can still throw.
  if (!json.is_object()) throw JsonTypeError("a till of the shop-wide Z should be an object");
  StoreZTill till;
  till.tillId = requiredText(json, "tillId");
  till.number = asInt(requiredNumber(json, "number"));
  till.name = optionalText(json, "name").value_or(QString());
  till.shiftId = requiredText(json, "shiftId");
  // The result is dropped because the struct keeps no opening time. The call stays as a check: a
  // till without a valid openedAt is refused.
  requiredTime(json, "openedAt");
  till.openedBy = optionalText(json, "openedBy");
  till.openedByName = optionalText(json, "openedByName");
  till.floatPence = optionalNumber(json, "floatPence").value_or(0);
  till.expectedCashPence = optionalNumber(json, "expectedCashPence").value_or(0);
  till.safeDropPence = optionalNumber(json, "safeDropPence").value_or(0);
  // Kept optional, like the three day amounts below, so that "not sent" stays distinct from 0. The
  // float, expected cash and safe drop above lose that difference and become 0.
  till.tillFloatPence = optionalNumber(json, "tillFloatPence");
  till.online = optionalFlag(json, "online").value_or(false);
  till.xDone = optionalFlag(json, "xDone").value_or(false);
  till.held = asInt(optionalNumber(json, "held").value_or(0));
  till.unsent = asInt(optionalNumber(json, "unsent").value_or(0));
  // An xCount that is not an object is ignored, but one that is an object has to be complete.
  if (const Json* count = fieldOf(json, "xCount"); count && count->is_object()) till.xCount = XCount::fromJson(*count);
  // Members that are not text are skipped here, whereas the lists of StoreZCloseAnswer throw on
  // them. A value that is not a list still throws.
  if (const Json* earlier = optionalList(json, "earlierShiftIds"))
    for (const auto& id : *earlier)
      if (id.is_string()) till.earlierShiftIds << QString::fromStdString(id.get_ref<const std::string&>());
  till.dayFloatPence = optionalNumber(json, "dayFloatPence");
  till.dayExpectedCashPence = optionalNumber(json, "dayExpectedCashPence");
  till.daySafeDropPence = optionalNumber(json, "daySafeDropPence");
  return till;
}

StoreZBlocker StoreZBlocker::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonTypeError("a blocker of the shop-wide Z should be an object");
  // Nothing is required in a blocker: an empty object gives number 0 with no name or reason, which
  // words() shows as a missing X report of "Till 0".
  return StoreZBlocker{.number = asInt(optionalNumber(json, "number").value_or(0)),
                       .name = optionalText(json, "name").value_or(QString()),
                       .reason = optionalText(json, "reason").value_or(QString())};
}

QString StoreZBlocker::words() const {
  const QString trimmed = name.trimmed();
  // The name wins over the number; a blank name with number 3 reads "Till 3".
  const QString till = trimmed.isEmpty() ? QStringLiteral("Till %1").arg(number) : trimmed;
  if (reason == "unsent")
    return till + QStringLiteral(" has sales waiting to send. Close the day from the back office.");
  if (reason == "not_connected") return till + QStringLiteral(" isn’t connected. Close the day from the back office.");
  // Also the wording for an empty or unknown reason.
  return till + QStringLiteral(" has to run its X report first.");
}

// These are the two reasons for which words() sends staff to the back office; a new reason of that
// kind has to go in both.
bool StoreZBlocker::inBackOffice() const { return reason == "not_connected" || reason == "unsent"; }

// mayRunZ has to be turned off here because its default is true.
StoreZStatus StoreZStatus::backOffice() { return StoreZStatus{.dayInBackOffice = true, .mayRunZ = false}; }

StoreZStatus StoreZStatus::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonTypeError("the shop-wide Z status should be an object");
  StoreZStatus status;
  // The master is read leniently: if it is not an object, or its number is not a number,
  // masterNumber stays none and nothing throws.
  if (const Json* master = fieldOf(json, "master"); master && master->is_object())
    if (const Json* number = fieldOf(*master, "number"); number && number->is_number())
      status.masterNumber = asInt(madeWhole(*number));
  if (const Json* tills = optionalList(json, "tills"))
    for (const auto& till : *tills) status.tills << StoreZTill::fromJson(till);
  // Neither flag is kept. The two calls only check the type: a missing flag passes, one that is
  // not true or false throws.
  optionalFlag(json, "isMaster");
  optionalFlag(json, "masterOnline");
  status.dayInBackOffice = optionalFlag(json, "dayInBackOffice").value_or(false);
  // Missing means allowed, matching the struct's default, while a till's own missing flags read as
  // false.
  status.mayRunZ = optionalFlag(json, "mayRunZ").value_or(true);
  if (const Json* blockers = optionalList(json, "blockers"))
    for (const auto& blocker : *blockers) status.blockers << StoreZBlocker::fromJson(blocker);
  return status;
}
