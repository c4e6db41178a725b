// Reading and writing cloud staff-list entries.
#include "features/auth/data/synced_staff.h"

namespace {

// Turns staff-list JSON into entries and back, keeping the PIN hash out of what is written. Both
// readers take the person from StaffMember::fromJson and insist on a boolean "active", so a
// missing flag throws instead of counting as inactive. They differ in where the hash may come from
// and whether it may be missing.
bool requiredActive(const OrderedJson& json) {
  const OrderedJson* active = fieldOf(json, "active");
  if (!active || !active->is_boolean()) throw JsonTypeError("\"active\" should be true or false");
  return active->get<bool>();
}

}  // namespace

std::optional<QString> SyncedStaff::hashIn(const OrderedJson& json) {
  if (fieldOf(json, "loginCodeHash")) return optionalText(json, "loginCodeHash");
  return optionalText(json, "pinHash");
}

SyncedStaff SyncedStaff::fromCloud(const OrderedJson& json) {
  SyncedStaff entry;
  entry.member = StaffMember::fromJson(json);
  const auto hash = hashIn(json);
  if (!hash) throw JsonTypeError("a staff entry should carry a PIN hash");
  entry.pinHash = *hash;
  entry.active = requiredActive(json);
  return entry;
}

SyncedStaff SyncedStaff::fromDocument(const OrderedJson& json, const QHash<QString, QString>& hashes) {
  SyncedStaff entry;
  entry.member = StaffMember::fromJson(json);
  // A hash in `hashes` wins over one the entry carries; with neither, the entry still loads,
  // unlike in fromCloud.
  entry.pinHash = hashes.value(entry.member.id, hashIn(json).value_or(QString()));
  entry.active = requiredActive(json);
  return entry;
}

OrderedJson SyncedStaff::toDocument() const {
  OrderedJson json = member.toJson();
  json["active"] = active;
  return json;
}

QList<StaffMember> activeMembers(const QList<SyncedStaff>& entries) {
  QList<StaffMember> members;
  for (const SyncedStaff& entry : entries) {
    if (entry.active) members << entry.member;
  }
  return members;
}
