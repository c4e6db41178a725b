// A person who may use the till: who they are, the Staff ID they type at
// sign-in, their role and their own permission map, and the one answer to
// whether they may do a thing. Also how they are named on screen and on
// receipts.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"

// Stored and sent by name.
enum class StaffRole { owner, manager, cashier };

QString toText(StaffRole role);
// Exact names only; none for any other text.
std::optional<StaffRole> staffRoleFromText(const QString& text);

// Everything the till guards by permission. Each permission's key in a
// permission map is its name.
enum class TillPermission {
  till,
  tillAdmin,
  itemDiscount,
  priceOverride,
  voidLine,
  departmentSale,
  enterPrice,
  refunds,
  refundAfterLimit,
  refundWithoutReceipt,
  quickAdd,
  customersAdd,
  noSale,
  saleLeftOpen,
  remoteSupport,
  priceCheck,
  changeProduct,
  priceReduce,
  priceRaise,
  findReceipt,
  wastage,
  pettyCash,
  floatAdjust,
  safeDrop,
  closeTill,
  reconcile,
  approveVariance,
  reopenTill,
  tillSettings,
  boUsers,
  boCustomers,
  boCustomersEdit,
  boProductsEdit,
  boPrices,
  trainingMode,
  cardByHand,
};

// The permission's key in a permission map.
QString toText(TillPermission permission);
std::optional<TillPermission> tillPermissionFromText(const QString& text);
// All 36, in declared order.
const QList<TillPermission>& allTillPermissions();

// One person's rights: permission key to true, false or a number. Keys that
// name no permission are kept as they came and never read.
struct RolePermissions {
  OrderedJson map = OrderedJson::object();

  bool operator==(const RolePermissions&) const = default;

  // True gives yes, a number above 0 gives yes; false, a missing key or a
  // value of any other kind (text included) gives no.
  [[nodiscard]] bool allows(TillPermission permission) const;
  // Every key with the defaults of the role: cashiers get the till, discounts,
  // department and price entry, quick adds, new customers and no-sale; managers
  // and owners get everything.
  [[nodiscard]] static RolePermissions forTier(StaffRole role);
};

struct StaffMember {
  QString id{};    // the person's user id: the key of their PIN lock and session
  QString name{};  // full name
  StaffRole role = StaffRole::cashier;
  QString username{};            // empty when they have none
  std::int64_t staffNumber = 0;  // the Staff ID typed at sign-in; 0 when none
  std::optional<QString> displayName{};
  std::optional<QString> roleName{};  // the shop's own label; shown, never checked
  // None means the defaults of the role.
  std::optional<RolePermissions> permissions{};

  bool operator==(const StaffMember&) const = default;

  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<StaffRole> role{};
    std::optional<QString> username{};
    std::optional<std::int64_t> staffNumber{};
    std::optional<QString> displayName{};
    bool clearDisplayName = false;
    std::optional<QString> roleName{};
    bool clearRoleName = false;
    std::optional<RolePermissions> permissions{};
    bool clearPermissions = false;
  };
  [[nodiscard]] StaffMember copyWith(const Changes& changes) const;

  // An owner may do everything, whatever their map says. Anyone else goes by
  // their own map when they have one (role defaults no longer fill its gaps),
  // otherwise by their role's defaults.
  [[nodiscard]] bool may(TillPermission permission) const;
  // The first word of the display name, or of the name when no display name
  // is set (a blank one counts as not set).
  [[nodiscard]] QString firstName() const;
  // How receipts name the person: the first word of the display name, else the
  // name in the user name, else firstName.
  [[nodiscard]] QString receiptName() const;

  // The record's part of a staff-list entry: "id", "name", "displayName",
  // "role", "roleName", "permissions", "username", "staffNumber", in that
  // order, null where a value is absent.
  [[nodiscard]] OrderedJson toJson() const;
  // Reads those keys: "id", "name" and "role" are required; a role of another
  // name, or a key of the wrong type, throws JsonTypeError. "permissions" that
  // is not an object means the role's defaults; a null "username" or
  // "staffNumber" reads as empty text or 0.
  static StaffMember fromJson(const OrderedJson& json);
};

// The name inside a user name, for receipts: the pieces between runs of ".",
// "_" and "-"; the second piece when the first is a lone initial, else the
// first, with its first letter in upper case. "j.smith" gives "Smith",
// "john.smith" gives "John"; none when no piece is left.
std::optional<QString> receiptUsername(const QString& username);
