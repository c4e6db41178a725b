/*
 * Answers the people calls from a list in memory, without waiting on anything. create appends to
 * the list, update and makeInactive edit an entry in place, and list hands out a copy, so a change
 * shows in the next list and is gone with the object. The acting person's id is ignored
 * throughout, so no rights are checked here.
 */
#include "features/back_office/data/mock_people_repository.h"

#include <algorithm>
#include <stdexcept>

#include "keelson/ids.h"

namespace {

// An id outside the three demo roles is a mistake in the calling code, so it throws a logic_error
// and not a PeopleException with words for staff.
PersonRole demoRole(const QString& roleId) {
  for (const PersonRole& role : MockPeopleRepository::demoRoles()) {
    if (role.id == roleId) return role;
  }
  throw std::logic_error("not a demo role");
}

}  // namespace

// The order matters: startingRole picks the last role that is not a manager's, which makes Cashier
// the start for a new person.
QList<PersonRole> MockPeopleRepository::demoRoles() {
  return {PersonRole{QStringLiteral("r-manager"), QStringLiteral("Manager"), true},
          PersonRole{QStringLiteral("r-super"), QStringLiteral("Supervisor"), false},
          PersonRole{QStringLiteral("r-cashier"), QStringLiteral("Cashier"), false}};
}

// The demo shop's owner, who is also the one demo person allowed the Users pages.
MockPeopleRepository::MockPeopleRepository()
    : MockPeopleRepository({Person{.id = QStringLiteral("demo-staff-owner"),
                                   .name = QStringLiteral("Margaret Okafor"),
                                   .staffNumber = 1001,
                                   .roleName = QStringLiteral("Owner"),
                                   .isOwner = true}}) {
  // Clear of the Staff IDs the demo's sign-in list already gives.
  _nextStaffNumber = 1006;
}

MockPeopleRepository::MockPeopleRepository(QList<Person> people) : _people(std::move(people)) {
  // People numbered 1001 and 1005 make 1006 the next number. An empty list, or one with only lower
  // numbers, leaves it at 1001.
  for (const Person& person : _people) _nextStaffNumber = std::max(_nextStaffNumber, person.staffNumber + 1);
}

QCoro::Task<QList<Person>> MockPeopleRepository::list(QString) {
  const QList<Person> copy = _people;
  co_return copy;
}

QCoro::Task<QList<PersonRole>> MockPeopleRepository::roles(QString) {
  const QList<PersonRole> roles = demoRoles();
  co_return roles;
}

QCoro::Task<NewPerson> MockPeopleRepository::create(QString, QString name, QString roleId) {
  // Looked up first, so an unknown role throws before a Staff ID is used up or the list changes.
  const PersonRole role = demoRole(roleId);
  Person person{.id = newId(),
                .name = name.trimmed(),
                .staffNumber = _nextStaffNumber++,
                .roleId = role.id,
                .roleName = role.name};
  _people << person;
  NewPerson made{person, QString::fromLatin1(kFirstPin)};
  co_return made;
}

QCoro::Task<> MockPeopleRepository::update(QString personId, QString, QString name, std::optional<QString> roleId) {
  // Resolved before the loop, so an unknown role throws before the name is touched.
  const std::optional<PersonRole> role = roleId ? std::optional<PersonRole>(demoRole(*roleId)) : std::nullopt;
  for (Person& person : _people) {
    if (person.id != personId) continue;
    person.name = name.trimmed();
    if (role) {
      person.roleId = role->id;
      person.roleName = role->name;
    }
    co_return;
  }
  throw PeopleException(QStringLiteral("That person is no longer here."));
}

QCoro::Task<> MockPeopleRepository::makeInactive(QString personId, QString) {
  for (Person& person : _people) {
    // The person stays in the list, marked inactive. An id that is not there changes nothing,
    // whereas update throws for it.
    if (person.id == personId) person.active = false;
  }
  co_return;
}

// The id is not looked up and the PIN is not stored.
QCoro::Task<QString> MockPeopleRepository::newPin(QString, QString) {
  const QString pin = QString::fromLatin1(kNewPin);
  co_return pin;
}
