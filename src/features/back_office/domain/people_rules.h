// The rules of the Users pages: who a search finds, the pills of a person,
// which roles the acting person may give and which one an edit starts with,
// and the ranks that decide on whom they may issue a new PIN or whom they may
// make inactive.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/back_office/domain/bo_paging.h"
#include "features/back_office/domain/person.h"

// The search text trimmed and in lower case; empty finds everyone, otherwise
// a person is found by their name or their Staff ID containing it.
[[nodiscard]] bool personMatches(const Person& person, const QString& search);
[[nodiscard]] QList<Person> peopleMatching(const QList<Person>& people, const QString& search);

// The role pill: purple for the owner, blue for "Manager", amber for
// "Supervisor", plain otherwise.
[[nodiscard]] BoPillKind personRolePillKind(const Person& person);
// "Active" or "Inactive".
[[nodiscard]] QString personStatusText(const Person& person);
[[nodiscard]] BoPillKind personStatusPillKind(const Person& person);

// Whether the person of that id is in the list and is the owner.
[[nodiscard]] bool actorIsOwnerIn(const QString& actorId, const QList<Person>& people);

// Only the owner may give a manager's role: the roles an actor is offered.
[[nodiscard]] QList<PersonRole> rolesOffered(const QList<PersonRole>& roles, bool actorIsOwner);
// The role an edit starts with among the offered ones: the person's own when
// offered; for a new person the last that is not a manager's (else the last);
// otherwise none.
[[nodiscard]] std::optional<QString> startingRole(const QList<PersonRole>& offered,
                                                  const std::optional<Person>& person);
// Columns of the role chips: one per role, 1 to 3; 3 while they load.
[[nodiscard]] int roleColumns(const std::optional<QList<PersonRole>>& offered);

// How far up the shop a person stands.
enum class PersonRank { staff, manager, owner };

// A person's rank by their role among `roles`. A role the list does not
// hold, or no list at all, gives `unknown`: the caller picks the safe side.
[[nodiscard]] PersonRank rankOf(const Person& person, const std::optional<QList<PersonRole>>& roles,
                                PersonRank unknown);
// The acting person's rank: staff when they are not in the list or their
// role is unknown, so nobody gains rights from a list that failed to load.
[[nodiscard]] PersonRank actorRankIn(const QString& actorId, const QList<Person>& people,
                                     const std::optional<QList<PersonRole>>& roles);
// The rank of the person acted on: an unknown role counts as a manager's.
[[nodiscard]] PersonRank targetRankOf(const Person& person, const std::optional<QList<PersonRole>>& roles);
// A new PIN and making someone inactive are never offered on the owner, nor
// on anyone above the acting person's rank.
[[nodiscard]] bool mayChangeAccess(PersonRank actor, PersonRank person);

// Who acts on the Users pages, as the loaded list tells it.
struct PeopleActor {
  QString id{};
  bool isOwner = false;
  PersonRank rank = PersonRank::staff;
  // The roles known when the list was loaded; none when they failed to load.
  std::optional<QList<PersonRole>> roles{};

  bool operator==(const PeopleActor&) const = default;
};

// The actor of that id as the loaded people and roles tell it; a list not
// loaded gives the lowest rank and no owner.
[[nodiscard]] PeopleActor peopleActor(const QString& actorId, const std::optional<QList<Person>>& people,
                                      const std::optional<QList<PersonRole>>& roles);
// Whether the actor is offered a new PIN for the person and making them inactive.
[[nodiscard]] bool mayChangeAccess(const PeopleActor& actor, const Person& person);
