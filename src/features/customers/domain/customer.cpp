/*
 * Turns a shop customer into the texts staff read, the groups prices are matched against and the
 * JSON of a held sale, and reads that JSON back. The display texts fall through the optional
 * fields in a fixed order. Writing puts the groups out as they stand, while reading narrows them
 * to those a shop customer can hold. A staff buyer has a smaller document of its own, in which no
 * value is optional.
 */
#include "features/customers/domain/customer.h"

#include <QStringList>

#include "keelson/copy_with.h"
#include "keelson/format/phone.h"

namespace {
// A text of blanks counts as absent, so a nickname of "  " falls through to the full name.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }
}  // namespace

Customer Customer::copyWith(const Changes& changes) const {
  Customer copy = *this;
  takeChange(copy.id, changes.id);
  takeChange(copy.customerId, changes.customerId);
  // An unset value cannot also ask for the field to be emptied, hence the separate flag for each
  // optional field.
  takeChange(copy.nickname, changes.nickname, changes.clearNickname);
  takeChange(copy.groups, changes.groups);
  takeChange(copy.firstName, changes.firstName, changes.clearFirstName);
  takeChange(copy.lastName, changes.lastName, changes.clearLastName);
  takeChange(copy.phone, changes.phone, changes.clearPhone);
  takeChange(copy.email, changes.email, changes.clearEmail);
  takeChange(copy.number, changes.number, changes.clearNumber);
  return copy;
}

QString Customer::name() const {
  if (present(nickname)) return nickname->trimmed();
  QStringList names;
  if (present(firstName)) names << firstName->trimmed();
  if (present(lastName)) names << lastName->trimmed();
  if (!names.isEmpty()) return names.join(u' ');
  if (present(phone)) return *phone;
  if (present(email)) return *email;
  return QStringLiteral("Customer");
}

QString Customer::numberLabel() const {
  return number ? QStringLiteral("Customer no. %1").arg(*number) : QStringLiteral("Customer no. coming soon");
}

QString Customer::contact() const {
  QStringList parts;
  // A phone without a display form is left out, not shown raw, and the join then leaves no stray
  // separator.
  if (const auto shown = formatPhone(phone)) parts << *shown;
  if (present(email)) parts << *email;
  return parts.join(QStringLiteral(" · "));
}

QList<QString> Customer::eligibleGroups() const {
  // Starting from "member" lets every customer match member prices; repeats are skipped, so vip,
  // vip gives member, vip.
  QList<QString> eligible{QStringLiteral("member")};
  for (const auto& group : groups)
    if (!eligible.contains(group)) eligible << group;
  return eligible;
}

OrderedJson Customer::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = jsonText(id);
  json["customerId"] = jsonText(customerId);
  putOrNull(json, "nickname", nickname);
  // Set before the loop, or a customer without groups would have no "groups" key at all.
  json["groups"] = OrderedJson::array();
  for (const auto& group : groups) json["groups"].push_back(jsonText(group));
  putOrNull(json, "firstName", firstName);
  putOrNull(json, "lastName", lastName);
  putOrNull(json, "phone", phone);
  putOrNull(json, "email", email);
  putOrNull(json, "number", number);
  return json;
}

Customer Customer::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a customer should be an object");
  Customer customer;
  customer.id = requiredText(json, "id");
  customer.customerId = requiredText(json, "customerId");
  customer.nickname = optionalText(json, "nickname");
  // A stored list of colleague, gold, vip becomes vip, colleague. The fixed order matters because
  // customers compare their lists item by item.
  if (const auto* groups = fieldOf(json, "groups")) customer.groups = shopCustomerGroups(prkGroupsOf(*groups));
  customer.firstName = optionalText(json, "firstName");
  customer.lastName = optionalText(json, "lastName");
  customer.phone = optionalText(json, "phone");
  customer.email = optionalText(json, "email");
  customer.number = optionalWhole(json, "number");
  return customer;
}

OrderedJson StaffBuyer::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = jsonText(id);
  json["name"] = jsonText(name);
  json["number"] = number;
  return json;
}

StaffBuyer StaffBuyer::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a staff buyer should be an object");
  return StaffBuyer{requiredText(json, "id"), requiredText(json, "name"), requiredWhole(json, "number")};
}
