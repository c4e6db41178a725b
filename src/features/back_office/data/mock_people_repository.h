// The demo's people, kept in memory: one demo person and the three demo
// roles. Training mode works on this one too, so nothing reaches the backend.
#pragma once

#include "features/back_office/data/people_repository.h"

class MockPeopleRepository final : public PeopleRepository {
 public:
  // The fixed PINs the demo shows for a new person and for a new PIN.
  static constexpr const char* kFirstPin = "482916";
  static constexpr const char* kNewPin = "731045";

  MockPeopleRepository();
  // Starts with these people; Staff IDs go on from the highest of them.
  explicit MockPeopleRepository(QList<Person> people);

  QCoro::Task<QList<Person>> list(QString actorId) override;
  QCoro::Task<QList<PersonRole>> roles(QString actorId) override;
  QCoro::Task<NewPerson> create(QString actorId, QString name, QString roleId) override;
  QCoro::Task<> update(QString personId, QString actorId, QString name, std::optional<QString> roleId) override;
  QCoro::Task<> makeInactive(QString personId, QString actorId) override;
  QCoro::Task<QString> newPin(QString personId, QString actorId) override;

  [[nodiscard]] static QList<PersonRole> demoRoles();

 private:
  QList<Person> _people;
  std::int64_t _nextStaffNumber = 1001;
};
