/*
 * Decides what the Users pages find, show and offer from the people and roles passed in, keeping
 * no state. For access, peopleActor turns the acting id and the loaded lists into a PeopleActor,
 * and mayChangeAccess sets its rank against the target's. Both ranks come from rankOf with
 * opposite fallbacks, low for the actor and high for the target, so missing roles narrow what is
 * offered.
 */
#include "features/back_office/domain/people_rules.h"

#include <algorithm>

bool personMatches(const Person& person, const QString& search) {
  const QString needle = search.trimmed().toLower();
  if (needle.isEmpty()) return true;
  // The Staff ID is searched as its digits, anywhere in the number: "00" finds 1001.
  return person.name.toLower().contains(needle) || QString::number(person.staffNumber).contains(needle);
}

QList<Person> peopleMatching(const QList<Person>& people, const QString& search) {
  QList<Person> found;
  for (const Person& person : people) {
    if (personMatches(person, search)) found << person;
  }
  return found;
}

BoPillKind personRolePillKind(const Person& person) {
  // Checked first, so the owner is purple whatever their role is called. The other colours go by
  // the role's exact name, while ranks go by its manager flag.
  if (person.isOwner) return BoPillKind::purple;
  if (person.roleName == u"Manager") return BoPillKind::blue;
  if (person.roleName == u"Supervisor") return BoPillKind::amber;
  return BoPillKind::plain;
}

QString personStatusText(const Person& person) {
  return person.active ? QStringLiteral("Active") : QStringLiteral("Inactive");
}

BoPillKind personStatusPillKind(const Person& person) { return person.active ? BoPillKind::green : BoPillKind::plain; }

bool actorIsOwnerIn(const QString& actorId, const QList<Person>& people) {
  for (const Person& person : people) {
    if (person.id == actorId) return person.isOwner;
  }
  return false;
}

QList<PersonRole> rolesOffered(const QList<PersonRole>& roles, bool actorIsOwner) {
  if (actorIsOwner) return roles;
  QList<PersonRole> offered;
  for (const PersonRole& role : roles) {
    if (!role.manager) offered << role;
  }
  return offered;
}

std::optional<QString> startingRole(const QList<PersonRole>& offered, const std::optional<Person>& person) {
  if (person) {
    for (const PersonRole& role : offered) {
      if (role.id == person->roleId) return role.id;
    }
    // A person whose role is not offered starts with none, so that another role is not picked for
    // them unasked.
    return std::nullopt;
  }
  if (offered.isEmpty()) return std::nullopt;
  // Walks from the end: Manager, Supervisor, Cashier gives Cashier.
  for (auto it = offered.crbegin(); it != offered.crend(); ++it) {
    if (!it->manager) return it->id;
  }
  return offered.last().id;
}

int roleColumns(const std::optional<QList<PersonRole>>& offered) {
  if (!offered) return 3;
  // No roles give 1 column, two give 2 and five give 3.
  return std::max<int>(1, std::min<int>(3, static_cast<int>(offered->size())));
}

PersonRank rankOf(const Person& person, const std::optional<QList<PersonRole>>& roles, PersonRank unknown) {
  // Comes before the roles are looked at, so the owner is known even when the roles failed to
  // load.
  if (person.isOwner) return PersonRank::owner;
  if (!roles) return unknown;
  for (const PersonRole& role : *roles) {
    if (role.id == person.roleId) return role.manager ? PersonRank::manager : PersonRank::staff;
  }
  return unknown;
}

PersonRank actorRankIn(const QString& actorId, const QList<Person>& people,
                       const std::optional<QList<PersonRole>>& roles) {
  for (const Person& person : people) {
    if (person.id == actorId) return rankOf(person, roles, PersonRank::staff);
  }
  return PersonRank::staff;
}

PersonRank targetRankOf(const Person& person, const std::optional<QList<PersonRole>>& roles) {
  return rankOf(person, roles, PersonRank::manager);
}

bool mayChangeAccess(PersonRank actor, PersonRank person) {
  // Compares the enum's values, so PersonRank must stay in rising order. Equals pass, as a manager
  // on a manager; staff on a manager fails, and the owner is refused even to the owner.
  return person != PersonRank::owner && static_cast<int>(person) <= static_cast<int>(actor);
}

PeopleActor peopleActor(const QString& actorId, const std::optional<QList<Person>>& people,
                        const std::optional<QList<PersonRole>>& roles) {
  PeopleActor actor{.id = actorId, .roles = roles};
  // The defaults stand: staff rank and not the owner.
  if (!people) return actor;
  actor.isOwner = actorIsOwnerIn(actorId, *people);
  actor.rank = actorRankIn(actorId, *people, roles);
  return actor;
}

bool mayChangeAccess(const PeopleActor& actor, const Person& person) {
  // The target is ranked by the roles kept in the actor, so both sides are judged by the same
  // list.
  return mayChangeAccess(actor.rank, targetRankOf(person, actor.roles));
}
