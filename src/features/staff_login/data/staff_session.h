// Who is signed in on this till, kept in the device document "staff_session"
// so that a crash, an update or a reboot does not sign staff out while they
// were active within the shop's auto sign-out time. The shell saves it at
// sign-in, clears it when nobody is signed in, touches it on staff activity
// and asks it once at start-up whom to sign in again.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "keelson/platform/clock.h"

class LocalStore;

class StaffSession {
 public:
  static inline const QString kDocument = QStringLiteral("staff_session");
  // A session is not kept alive by a "last active" time further than this
  // ahead of the PC clock (a clock that was put back).
  static constexpr std::chrono::seconds kAheadAllowed{300};
  // Activity is written at most this often.
  static constexpr std::chrono::seconds kTouchEvery{60};

  // The store must outlive the session and the writes it starts.
  explicit StaffSession(LocalStore& store);
  ~StaffSession();
  StaffSession(const StaffSession&) = delete;
  StaffSession& operator=(const StaffSession&) = delete;

  // Remembers the person and the shop and writes the document; a failed
  // write reaches the caller.
  QCoro::Task<> save(StaffMember member, QString siteId);
  // Forgets the person and deletes the document; a failed delete reaches the caller.
  QCoro::Task<> clear();
  // Staff activity: writes the document again when it was never written or
  // the last write is a minute old. Never fails; a failed write is retried
  // at the next activity.
  QCoro::Task<> touch();
  // The person to sign in again at start-up: the one in the document, when it
  // is of this shop, still in `staff` and active within `autoSignOut`. The
  // person is saved again (with their record from `staff`); in every other
  // case the document is deleted. A document that is not JSON resumes nobody
  // and stays.
  QCoro::Task<std::optional<StaffMember>> resume(QString siteId, QList<StaffMember> staff,
                                                 std::chrono::minutes autoSignOut);

  [[nodiscard]] const std::optional<StaffMember>& member() const { return _member; }
  [[nodiscard]] const QString& siteId() const { return _siteId; }

 private:
  QCoro::Task<> _write();

  LocalStore& _store;
  std::optional<StaffMember> _member;
  QString _siteId;
  std::optional<Instant> _lastWrite;
  // Bumped by clear, so a write that lands after it does not count as recent.
  quint64 _generation = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
