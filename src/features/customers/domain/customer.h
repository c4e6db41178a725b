// Who a sale can be for besides a loyalty member: a shop customer (shared by
// every shop of the organisation) or a member of staff buying for themselves.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "features/customers/domain/customer_groups.h"
#include "keelson/json_fields.h"

// One shop customer as stored (a row of the organisation's customers).
struct Customer {
  QString id{};
  QString customerId{};
  std::optional<QString> nickname{};
  QList<QString> groups{};  // only "vip" and "colleague", in that order
  std::optional<QString> firstName{};
  std::optional<QString> lastName{};
  std::optional<QString> phone{};        // E.164: "+" and digits
  std::optional<QString> email{};        // lower case
  std::optional<std::int64_t> number{};  // given by the backend, never by the till

  bool operator==(const Customer&) const = default;

  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> customerId{};
    std::optional<QString> nickname{};
    bool clearNickname = false;
    std::optional<QList<QString>> groups{};
    std::optional<QString> firstName{};
    bool clearFirstName = false;
    std::optional<QString> lastName{};
    bool clearLastName = false;
    std::optional<QString> phone{};
    bool clearPhone = false;
    std::optional<QString> email{};
    bool clearEmail = false;
    std::optional<std::int64_t> number{};
    bool clearNumber = false;
  };
  [[nodiscard]] Customer copyWith(const Changes& changes) const;

  // The name staff see: nickname, else full name, else phone, else e-mail, else "Customer".
  [[nodiscard]] QString name() const;
  // "Customer no. 42", or "Customer no. coming soon" before the backend gives one.
  [[nodiscard]] QString numberLabel() const;
  // The phone laid out for display and the e-mail, those present, joined by " · ".
  [[nodiscard]] QString contact() const;
  [[nodiscard]] QList<PrkBadge> badges() const { return customerTypeBadges(groups); }
  // What group prices and promotions are matched against: "member" and the groups.
  [[nodiscard]] QList<QString> eligibleGroups() const;

  // The customer document of a held sale: all nine keys, null where a value is absent.
  [[nodiscard]] OrderedJson toJson() const;
  // Throws JsonTypeError when a key holds a value of the wrong type.
  static Customer fromJson(const OrderedJson& json);
};

// A customer being added on the till.
struct NewCustomer {
  QString nickname{};
  std::optional<QString> phone{};  // as typed, or already in "+" form
  bool vip = false;

  bool operator==(const NewCustomer&) const = default;
};

// A member of staff buying on the till; counts as the group "colleague".
struct StaffBuyer {
  QString id{};
  QString name{};
  std::int64_t number = 0;  // their Staff ID

  bool operator==(const StaffBuyer&) const = default;

  [[nodiscard]] OrderedJson toJson() const;
  // All three keys are required; throws JsonTypeError otherwise.
  static StaffBuyer fromJson(const OrderedJson& json);
};
