/*
 * Reads and writes single fields of JSON objects with strict types. The readers look a key up
 * through fieldOf, which turns a missing or null field into nullptr; the optional readers then
 * return none, while the required ones throw. A value of another type throws JsonTypeError in both
 * kinds. The writers either leave out an unset value or store it as null, and both forms read back
 * as none.
 */
#include "keelson/json_fields.h"

namespace {
[[noreturn]] void wrongType(const char* key, const char* wanted, const OrderedJson& value) {
  throw JsonTypeError(std::string("\"") + key + "\" should be " + wanted + ", not " + value.type_name());
}
}  // namespace

bool isWhole(const OrderedJson& value) {
  // A number above INT64_MAX, such as 9223372036854775808, is refused because the later read as
  // std::int64_t could not hold it.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX);
  return value.is_number_integer();
}

// The pointer leads into `object`, so it may be used only while that object lives and the field is
// not removed or replaced.
const OrderedJson* fieldOf(const OrderedJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

QString textOf(const OrderedJson& value) {
  if (!value.is_string()) throw JsonTypeError(std::string("expected a string, not ") + value.type_name());
  return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> optionalText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(key, "a string", *value);
  return QString::fromStdString(value->get_ref<const std::string&>());
}

QString requiredText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  // A missing field is reported as null, since there is no value whose type could be named.
  if (!value || !value->is_string()) wrongType(key, "a string", value ? *value : OrderedJson());
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<std::int64_t> optionalWhole(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return std::nullopt;
  if (!isWhole(*value)) wrongType(key, "a whole number", *value);
  return value->get<std::int64_t>();
}

std::int64_t requiredWhole(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value || !isWhole(*value)) wrongType(key, "a whole number", value ? *value : OrderedJson());
  return value->get<std::int64_t>();
}

// An unset value leaves a key already in the object as it was.
void putIfSet(OrderedJson& object, const char* key, const std::optional<QString>& value) {
  if (value) object[key] = jsonText(*value);
}

void putOrNull(OrderedJson& object, const char* key, const std::optional<QString>& value) {
  object[key] = value ? OrderedJson(jsonText(*value)) : OrderedJson();
}

void putOrNull(OrderedJson& object, const char* key, const std::optional<std::int64_t>& value) {
  object[key] = value ? OrderedJson(*value) : OrderedJson();
}
