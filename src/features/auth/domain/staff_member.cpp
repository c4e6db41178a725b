// Staff roles, permission keys and defaults, the permission answer and the
// names of a person.
#include "features/auth/domain/staff_member.h"

#include <QRegularExpression>

#include <array>
#include <utility>

#include "keelson/copy_with.h"

namespace {

// Decides what a staff member may do and how they are named, and reads and writes their record as
// JSON. One table ties each permission to its key and its cashier default; the key lookups, the
// full list, the role defaults and the permission answer all draw on it. StaffMember::may looks at
// the owner role first, then the person's own map, then the defaults built by
// RolePermissions::forTier, with both maps read by RolePermissions::allows.
struct PermissionInfo {
  TillPermission permission;
  const char* key;
  // The cashier's default; managers and owners get everything. itemDiscount
  // is a percentage, 100 for every role.
  bool cashier;
};

// Rows must stand in the order of the TillPermission enumerators, because infoOf uses the
// enumerator's value as the index: voidLine has value 4 and must be row 4. A row out of place
// would make `allows` read another permission's key. A new permission needs its row at the
// matching position and a larger array size.
constexpr std::array<PermissionInfo, 36> permissionTable{{
    {TillPermission::till, "till", true},
    {TillPermission::tillAdmin, "tillAdmin", true},
    {TillPermission::itemDiscount, "itemDiscount", true},
    {TillPermission::priceOverride, "priceOverride", false},
    {TillPermission::voidLine, "voidLine", false},
    {TillPermission::departmentSale, "departmentSale", true},
    {TillPermission::enterPrice, "enterPrice", true},
    {TillPermission::refunds, "refunds", false},
    {TillPermission::refundAfterLimit, "refundAfterLimit", false},
    {TillPermission::refundWithoutReceipt, "refundWithoutReceipt", false},
    {TillPermission::quickAdd, "quickAdd", true},
    {TillPermission::customersAdd, "customersAdd", true},
    {TillPermission::noSale, "noSale", true},
    {TillPermission::saleLeftOpen, "saleLeftOpen", false},
    {TillPermission::remoteSupport, "remoteSupport", false},
    {TillPermission::priceCheck, "priceCheck", false},
    {TillPermission::changeProduct, "changeProduct", false},
    {TillPermission::priceReduce, "priceReduce", false},
    {TillPermission::priceRaise, "priceRaise", false},
    {TillPermission::findReceipt, "findReceipt", false},
    {TillPermission::wastage, "wastage", false},
    {TillPermission::pettyCash, "pettyCash", false},
    {TillPermission::floatAdjust, "floatAdjust", false},
    {TillPermission::safeDrop, "safeDrop", false},
    {TillPermission::closeTill, "closeTill", false},
    {TillPermission::reconcile, "reconcile", false},
    {TillPermission::approveVariance, "approveVariance", false},
    {TillPermission::reopenTill, "reopenTill", false},
    {TillPermission::tillSettings, "tillSettings", false},
    {TillPermission::boUsers, "boUsers", false},
    {TillPermission::boCustomers, "boCustomers", false},
    {TillPermission::boCustomersEdit, "boCustomersEdit", false},
    {TillPermission::boProductsEdit, "boProductsEdit", false},
    {TillPermission::boPrices, "boPrices", false},
    {TillPermission::trainingMode, "trainingMode", false},
    // A card the machine cannot be asked about is taken on staff's word alone.
    {TillPermission::cardByHand, "cardByHand", false},
}};

const PermissionInfo& infoOf(TillPermission permission) { return permissionTable[static_cast<int>(permission)]; }

// The first word of the trimmed text (words split at runs of white space).
QString firstWord(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = text.trimmed().split(space, Qt::SkipEmptyParts);
  return words.isEmpty() ? QString() : words.first();
}

// None, empty text and white space alone all count as blank, so each makes the naming functions
// fall through to their next source.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

QString toText(StaffRole role) {
  switch (role) {
    case StaffRole::owner:
      return QStringLiteral("owner");
    case StaffRole::manager:
      return QStringLiteral("manager");
    case StaffRole::cashier:
      return QStringLiteral("cashier");
  }
  // Reached only by a value that is no named enumerator.
  return QStringLiteral("cashier");
}

std::optional<StaffRole> staffRoleFromText(const QString& text) {
  // Comparing against toText keeps reading and writing on the same names. Case matters: "Owner"
  // gives none.
  for (StaffRole role : {StaffRole::owner, StaffRole::manager, StaffRole::cashier}) {
    if (toText(role) == text) return role;
  }
  return std::nullopt;
}

QString toText(TillPermission permission) { return QString::fromLatin1(infoOf(permission).key); }

std::optional<TillPermission> tillPermissionFromText(const QString& text) {
  for (const PermissionInfo& info : permissionTable) {
    if (text == QLatin1String(info.key)) return info.permission;
  }
  return std::nullopt;
}

const QList<TillPermission>& allTillPermissions() {
  // Built once, on the first call; the order is that of the table rows.
  static const QList<TillPermission> all = [] {
    QList<TillPermission> list;
    for (const PermissionInfo& info : permissionTable) list << info.permission;
    return list;
  }();
  return all;
}

bool RolePermissions::allows(TillPermission permission) const {
  // `map` is a public field and can hold any JSON value; one that is not an object grants nothing.
  if (!map.is_object()) return false;
  const auto found = map.find(infoOf(permission).key);
  if (found == map.end()) return false;
  if (found->is_boolean()) return found->get<bool>();
  // Unsigned must be tested first, since is_number_integer is also true for unsigned values, and
  // one too large for int64 could read as negative and be refused.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>() > 0;
  if (found->is_number_integer()) return found->get<std::int64_t>() > 0;
  // Fractions count too: 0.5 gives yes.
  if (found->is_number_float()) return found->get<double>() > 0;
  return false;
}

RolePermissions RolePermissions::forTier(StaffRole role) {
  RolePermissions permissions;
  for (const PermissionInfo& info : permissionTable) {
    if (info.permission == TillPermission::itemDiscount) {
      // Stored as a number, not a flag; `allows` reads 100 as yes because it is above 0.
      permissions.map[info.key] = 100;
    } else {
      // For a cashier the table column decides, so "refunds" is false and "noSale" true; for any
      // other role the first test already gives true.
      permissions.map[info.key] = role != StaffRole::cashier || info.cashier;
    }
  }
  return permissions;
}

// An unset change leaves its field alone, so it cannot also mean "set to none"; the clear flags do
// that for the three optional fields.
StaffMember StaffMember::copyWith(const Changes& changes) const {
  StaffMember copy = *this;
  takeChange(copy.id, changes.id);
  takeChange(copy.name, changes.name);
  takeChange(copy.role, changes.role);
  takeChange(copy.username, changes.username);
  takeChange(copy.staffNumber, changes.staffNumber);
  takeChange(copy.displayName, changes.displayName, changes.clearDisplayName);
  takeChange(copy.roleName, changes.roleName, changes.clearRoleName);
  takeChange(copy.permissions, changes.permissions, changes.clearPermissions);
  return copy;
}

bool StaffMember::may(TillPermission permission) const {
  if (role == StaffRole::owner) return true;
  // A map replaces the role's defaults entirely: a manager whose map lacks "refunds" is refused,
  // though the manager defaults would allow it.
  if (permissions) return permissions->allows(permission);
  return RolePermissions::forTier(role).allows(permission);
}

QString StaffMember::firstName() const { return firstWord(isBlank(displayName) ? name : *displayName); }

QString StaffMember::receiptName() const {
  if (!isBlank(displayName)) return firstWord(*displayName);
  // The user name is tried only when the display name is blank, so the firstName call below ends
  // up using the full name.
  if (const auto fromUsername = receiptUsername(username)) return *fromUsername;
  return firstName();
}

OrderedJson StaffMember::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = jsonText(id);
  json["name"] = jsonText(name);
  putOrNull(json, "displayName", displayName);
  json["role"] = jsonText(toText(role));
  putOrNull(json, "roleName", roleName);
  // No map is written as null and reads back as none, which means role defaults. An empty map is
  // written as an object and reads back as a map that grants nothing, so the two must stay
  // distinct.
  json["permissions"] = permissions ? permissions->map : OrderedJson();
  json["username"] = jsonText(username);
  json["staffNumber"] = staffNumber;
  return json;
}

StaffMember StaffMember::fromJson(const OrderedJson& json) {
  StaffMember member;
  member.id = requiredText(json, "id");
  member.name = requiredText(json, "name");
  member.displayName = optionalText(json, "displayName");
  const QString roleText = requiredText(json, "role");
  const auto role = staffRoleFromText(roleText);
  if (!role) throw JsonTypeError("\"role\" should be owner, manager or cashier");
  member.role = *role;
  member.roleName = optionalText(json, "roleName");
  // Unlike a wrong "role", a "permissions" value of another kind does not throw; the member is
  // left without a map. An empty object is kept as a map.
  if (const OrderedJson* map = fieldOf(json, "permissions"); map && map->is_object()) {
    member.permissions = RolePermissions{*map};
  }
  member.username = optionalText(json, "username").value_or(QString());
  member.staffNumber = optionalWhole(json, "staffNumber").value_or(0);
  return member;
}

std::optional<QString> receiptUsername(const QString& username) {
  static const QRegularExpression separators(QStringLiteral("[._-]+"));
  const QStringList pieces = username.split(separators, Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return std::nullopt;
  // "j.smith" splits into "j" and "smith" and gives the second; a lone "j" has no second piece and
  // is used itself.
  QString piece = pieces.size() >= 2 && pieces.first().size() == 1 ? pieces.at(1) : pieces.first();
  // Skipping empty parts means the piece has a first character. Only that one changes, so "mcKay"
  // becomes "McKay".
  piece[0] = piece.at(0).toUpper();
  return piece;
}
