// The demo staff and their one PIN.
#include "features/auth/data/mock_staff_repository.h"

namespace {

// Permissions left out of `allowed` get no key at all, whereas `managerMap` writes an explicit
// false for the ones it withholds.
RolePermissions mapOf(std::initializer_list<TillPermission> allowed) {
  RolePermissions permissions;
  for (TillPermission permission : allowed) permissions.map[toText(permission).toStdString()] = true;
  // A key of the back office that no till permission reads; kept as it came.
  permissions.map["holdRecall"] = true;
  return permissions;
}

RolePermissions managerMap() {
  RolePermissions permissions;
  for (TillPermission permission : allTillPermissions()) {
    permissions.map[toText(permission).toStdString()] =
        permission != TillPermission::changeProduct && permission != TillPermission::boUsers;
  }
  // This value is a number, not a yes or no. It is set after the loop so that it replaces whatever
  // the loop may have written under the same key.
  permissions.map["itemDiscount"] = 100;
  permissions.map["holdRecall"] = true;
  return permissions;
}

RolePermissions seniorCashierMap() {
  using P = TillPermission;
  return mapOf({P::till, P::closeTill, P::safeDrop, P::departmentSale, P::enterPrice, P::quickAdd, P::customersAdd,
                P::refunds, P::priceCheck, P::findReceipt, P::remoteSupport});
}

// A new starter: selling only.
RolePermissions newCashierMap() {
  using P = TillPermission;
  return mapOf({P::till, P::departmentSale, P::enterPrice, P::quickAdd, P::noSale});
}

// Only `name` is read as UTF-8; the id, username and role name must stay within Latin-1. Missing
// permissions stay missing and do not become an empty map, as with the owner below.
StaffMember person(const char* id, const char* name, StaffRole role, const char* username, std::int64_t number,
                   std::optional<QString> displayName, const char* roleName,
                   std::optional<RolePermissions> permissions) {
  StaffMember member;
  member.id = QString::fromLatin1(id);
  member.name = QString::fromUtf8(name);
  member.role = role;
  member.username = QString::fromLatin1(username);
  member.staffNumber = number;
  member.displayName = std::move(displayName);
  member.roleName = QString::fromLatin1(roleName);
  member.permissions = std::move(permissions);
  return member;
}

}  // namespace

// Built on the first call and kept until the program ends, so references into it stay valid. The
// order matters, since `demoSignIn` takes the first entry.
const QList<StaffMember>& demoStaff() {
  static const QList<StaffMember> staff{
      person("demo-staff-owner", "Margaret Okafor", StaffRole::owner, "m.okafor", 1001, QStringLiteral("Maggie"),
             "Owner", std::nullopt),
      person("demo-staff-manager", "Daniel Hughes", StaffRole::manager, "dan.hughes", 1002, std::nullopt, "Manager",
             managerMap()),
      person("demo-staff-cashier-1", "Aisha Begum", StaffRole::cashier, "aisha_b", 1003, std::nullopt, "Cashier",
             seniorCashierMap()),
      person("demo-staff-cashier-2", "Tom Fletcher", StaffRole::cashier, "t.fletcher", 1004, std::nullopt, "Cashier",
             seniorCashierMap()),
      person("demo-staff-cashier-3", "Chloe Evans", StaffRole::cashier, "chloe.evans", 1005, std::nullopt, "Cashier",
             newCashierMap()),
  };
  return staff;
}

// A null lockout is replaced by a new one held in memory only, so the methods below use `_lockout`
// without a null check.
MockStaffRepository::MockStaffRepository(std::shared_ptr<PinLockout> lockout)
    : _lockout(lockout ? std::move(lockout) : std::make_shared<PinLockout>()) {}

QCoro::Task<QList<StaffMember>> MockStaffRepository::staffForSite(QString) { co_return demoStaff(); }

QCoro::Task<QList<StaffMember>> MockStaffRepository::savedStaff() { co_return demoStaff(); }

// The lock is looked at before the PIN, so while it runs even the right PIN is refused, and that
// try is not counted. An unknown person counts as a wrong PIN. From a clean count, two wrong PINs
// leave 2 and then 1 try, and the third gives a 30-second lock.
QCoro::Task<PinResult> MockStaffRepository::verifyPin(QString pin, QString personId) {
  // The local copy keeps the lockout alive while the coroutine waits for it to load.
  const auto lockout = _lockout;
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return *locked;
  const auto member = _person(personId);
  if (member && pin == kDemoPin) {
    lockout->succeeded(personId);
    co_return PinAccepted{*member};
  }
  co_return lockout->failed(personId);
}

QCoro::Task<bool> MockStaffRepository::pinMatches(QString pin, QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  // An unknown person uses up no quiet check, because the lockout is asked second. False can also
  // mean that the person is locked or has used up the allowance, so it does not prove the PIN
  // wrong. Nothing here adds to the count of wrong PINs.
  if (!_person(personId) || !lockout->takeQuietCheck(personId)) co_return false;
  co_return pin == kDemoPin;
}

QCoro::Task<std::optional<Instant>> MockStaffRepository::lockedUntil(QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return locked->until;
  co_return std::nullopt;
}

// Gives a copy of the entry, or nothing for an unknown id, which both PIN checks turn into a
// refusal.
std::optional<StaffMember> MockStaffRepository::_person(const QString& personId) const {
  for (const StaffMember& member : demoStaff()) {
    if (member.id == personId) return member;
  }
  return std::nullopt;
}
