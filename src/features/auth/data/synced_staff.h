// One entry of the till's cloud staff list: the person, their PIN hash and
// whether they may sign in. The hash is a secret of the staff: it is kept in
// memory and in the PC's protected store, never in a document file.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "features/auth/domain/staff_member.h"
#include "keelson/json_fields.h"

struct SyncedStaff {
  StaffMember member{};
  QString pinHash{};  // Argon2id, PHC text; empty when not known
  bool active = false;

  bool operator==(const SyncedStaff&) const = default;

  // The PIN hash from "loginCodeHash", or from "pinHash" when that key is
  // absent or null.
  static std::optional<QString> hashIn(const OrderedJson& json);
  // An entry of the backend's list: the person's keys, a PIN hash and
  // "active" are required; throws JsonTypeError otherwise.
  static SyncedStaff fromCloud(const OrderedJson& json);
  // An entry of the kept document: as from the cloud, but the hash is looked
  // up by person id in `hashes` (an entry of an older document may still
  // carry its own); a person without one gets an empty hash.
  static SyncedStaff fromDocument(const OrderedJson& json, const QHash<QString, QString>& hashes);
  // The entry as the document keeps it: the person's keys, then "active";
  // never the hash.
  [[nodiscard]] OrderedJson toDocument() const;
};

// The active people of a list, in list order.
QList<StaffMember> activeMembers(const QList<SyncedStaff>& entries);
