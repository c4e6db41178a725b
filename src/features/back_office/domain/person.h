// A member of the shop's staff as the back office's Users pages manage them
// (the backend's account, not the till's synced sign-in list), and a role
// that can be given to one, with how both are read from the backend.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

struct Person {
  QString id{};
  QString name{};
  std::int64_t staffNumber = 0;  // the Staff ID people sign in with
  QString roleId{};
  QString roleName{};
  std::optional<QString> phone{};
  bool active = true;
  bool isOwner = false;  // the organisation's owner

  bool operator==(const Person&) const = default;

  // One entry of the "/staff" answer. A missing "id", or any field of a type
  // other than its own, fails with JsonTypeError.
  [[nodiscard]] static Person fromJson(const nlohmann::ordered_json& json);
};

struct PersonRole {
  QString id{};
  QString name{};
  bool manager = false;  // above cashier level

  bool operator==(const PersonRole&) const = default;
};

// One entry of the "/roles" answer: none for the owner's role and for a
// deleted role, which can never be given. A missing tier counts as a manager's.
[[nodiscard]] std::optional<PersonRole> personRoleFromJson(const nlohmann::ordered_json& json);

// A JSON number cut to a whole number; `fallback` when missing or null.
[[nodiscard]] std::int64_t wholeNumberOf(const nlohmann::ordered_json& object, const char* key,
                                         std::int64_t fallback = 0);
