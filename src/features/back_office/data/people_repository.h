// The shop's staff accounts as the back office manages them: they live in the
// backend, not in the till's database. Every call names the member of staff
// who acts (actorId), whom the backend checks.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "features/back_office/domain/person.h"
#include "keelson/errors.h"

// A failure whose words staff see unchanged ("This till isn’t set up.").
class PeopleException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

// A person just added, with the first PIN the backend made for them.
struct NewPerson {
  Person person{};
  QString pin{};
};

class PeopleRepository {
 public:
  virtual ~PeopleRepository() = default;
  // The people of the till's shop, in the backend's order.
  virtual QCoro::Task<QList<Person>> list(QString actorId) = 0;
  // The roles that can be given, in the backend's order.
  virtual QCoro::Task<QList<PersonRole>> roles(QString actorId) = 0;
  virtual QCoro::Task<NewPerson> create(QString actorId, QString name, QString roleId) = 0;
  // Renames the person and, when a role is given, changes their role.
  virtual QCoro::Task<> update(QString personId, QString actorId, QString name, std::optional<QString> roleId) = 0;
  virtual QCoro::Task<> makeInactive(QString personId, QString actorId) = 0;
  // A new PIN for the person; shown once and never kept.
  virtual QCoro::Task<QString> newPin(QString personId, QString actorId) = 0;
};
