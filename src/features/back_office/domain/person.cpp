/*
 * Reads staff and role entries of the backend's JSON into Person and PersonRole. Both readers
 * refuse anything but an object, then take the fields one by one through small helpers, which tell
 * a field that is absent from one of the wrong type. Nothing is kept between calls.
 */
#include "features/back_office/domain/person.h"

#include <cmath>
#include <limits>
#include <string>

#include "keelson/json_fields.h"

namespace {

// Strict about the type: a 1 or a "true" in quotes throws, and the fallback serves only when
// fieldOf finds nothing.
bool boolOr(const OrderedJson& object, const char* key, bool fallback) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return fallback;
  if (!value->is_boolean()) throw JsonTypeError(std::string("\"") + key + "\" should be true or false");
  return value->get<bool>();
}

}  // namespace

std::int64_t wholeNumberOf(const OrderedJson& object, const char* key, std::int64_t fallback) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return fallback;
  if (isWhole(*value)) return value->get<std::int64_t>();
  if (!value->is_number()) throw JsonTypeError(std::string("\"") + key + "\" should be a number");
  // The cut is towards zero, so 12.9 gives 12 and -12.9 gives -12.
  const double number = std::trunc(value->get<double>());
  // A number no whole number of the till can hold is as wrong as a text.
  if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
    throw JsonTypeError(std::string("\"") + key + "\" is out of range");
  // The bound keeps this cast defined, since a double beyond the range of int64 has no defined
  // result. It also lies under 2^53, about 9.007e15, up to which a double holds whole numbers
  // exactly.
  return static_cast<std::int64_t>(number);
}

Person Person::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a person should be an object");
  Person person;
  person.id = requiredText(json, "id");
  person.name = optionalText(json, "name").value_or(QString());
  person.staffNumber = wholeNumberOf(json, "staffNumber");
  person.roleId = optionalText(json, "roleId").value_or(QString());
  person.roleName = optionalText(json, "roleName").value_or(QString());
  person.phone = optionalText(json, "phone");
  person.active = boolOr(json, "active", true);
  const OrderedJson* role = fieldOf(json, "role");
  // The type is tested before get_ref, which throws an error of the JSON library's own on anything
  // but a string.
  person.isOwner = role && role->is_string() && role->get_ref<const std::string&>() == "owner";
  return person;
}

std::optional<PersonRole> personRoleFromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a role should be an object");
  const std::optional<QString> kind = optionalText(json, "kind");
  const std::optional<QString> tier = optionalText(json, "tier");
  // This comes before "id" is required, so an owner's or deleted entry without one is left out,
  // not an error.
  if (kind == u"owner" || tier == u"owner" || fieldOf(json, "deletedAt")) return std::nullopt;
  return PersonRole{.id = requiredText(json, "id"),
                    .name = optionalText(json, "name").value_or(QString()),
                    .manager = tier != u"cashier"};
}
