// The demo shop's staff in memory: five people, one demo PIN that is right
// for each of them, and a lockout of its own. It serves the demo and is the
// staff repository of a session until start-up puts the database one in its
// place; it never holds real staff.
#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "features/auth/data/staff_repository.h"
#include "keelson/platform/provider_container.h"

class MockStaffRepository final : public StaffRepository {
 public:
  // The PIN the demo staff sign in with.
  static inline const QString kDemoPin = QStringLiteral("907381");

  explicit MockStaffRepository(std::shared_ptr<PinLockout> lockout = {});

  // All five whatever the shop.
  QCoro::Task<QList<StaffMember>> staffForSite(QString siteId) override;
  QCoro::Task<QList<StaffMember>> savedStaff() override;
  QCoro::Task<PinResult> verifyPin(QString pin, QString personId) override;
  QCoro::Task<bool> pinMatches(QString pin, QString personId) override;
  QCoro::Task<std::optional<Instant>> lockedUntil(QString personId) override;

  [[nodiscard]] const std::shared_ptr<PinLockout>& lockout() const { return _lockout; }

 private:
  [[nodiscard]] std::optional<StaffMember> _person(const QString& personId) const;

  std::shared_ptr<PinLockout> _lockout;
};

// The demo staff: an owner, a manager and three cashiers, Staff IDs 1001 to 1005.
const QList<StaffMember>& demoStaff();

// The session's staff repository: the demo staff with a new lockout until
// start-up replaces it.
inline const Provider<StaffRepository> staffRepositoryProvider{
    "staffRepositoryProvider", [](ProviderContainer&) -> std::shared_ptr<StaffRepository> {
      return std::make_shared<MockStaffRepository>(std::make_shared<PinLockout>());
    }};
