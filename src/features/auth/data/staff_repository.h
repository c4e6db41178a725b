// The till's one source of staff: who may sign in at a shop, and whether a
// PIN is right. PINs are checked on the till against the Argon2id hashes that
// come with the staff records; no PIN leaves the PC. Every counted check goes
// through the PIN lockout.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/data/pin_lockout.h"
#include "features/auth/domain/pin_result.h"
#include "features/auth/domain/staff_member.h"
#include "keelson/errors.h"

// Told of each fresh list of active staff, so the signed-in person's record
// stays current (or they are signed out once they are gone from it).
using StaffRefreshed = std::function<void(const QList<StaffMember>&)>;

// The named extras of the staff repositories.
struct StaffRepositoryOptions {
  // Shared by the database and cloud repositories so both count against one
  // record; a repository given none makes its own, without a store.
  std::shared_ptr<PinLockout> lockout{};
  StaffRefreshed onRefreshed{};
};

// The staff list cannot be had; the message is for staff.
class StaffSyncException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

class StaffRepository {
 public:
  virtual ~StaffRepository() = default;

  // The shop's active staff; may go to the network.
  virtual QCoro::Task<QList<StaffMember>> staffForSite(QString siteId) = 0;
  // The active staff already held on this PC; never waits for the network.
  virtual QCoro::Task<QList<StaffMember>> savedStaff() = 0;
  // A counted check: a wrong PIN counts towards the person's lock.
  virtual QCoro::Task<PinResult> verifyPin(QString pin, QString personId) = 0;
  // A quiet check while the PIN is being typed: never counts a wrong PIN, and
  // answers no once the person's allowance of quiet checks is used up.
  virtual QCoro::Task<bool> pinMatches(QString pin, QString personId) = 0;
  // The end of the person's running lock, or none.
  virtual QCoro::Task<std::optional<Instant>> lockedUntil(QString personId) = 0;
};
