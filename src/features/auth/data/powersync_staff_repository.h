// The staff repository the till uses: staff from the till database's
// `till_staff` table, which sync keeps in step with the cloud, falling back
// to the cloud staff list while the table has nothing for the shop or the
// person. Its watch reports each fresh list of a shop's active staff, so a
// changed permission or a removal reaches the signed-in session at once.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_row.h"
#include "features/auth/data/staff_repository.h"

class SyncDatabase;
class WatchedQuery;

class PowerSyncStaffRepository final : public StaffRepository {
 public:
  PowerSyncStaffRepository(std::shared_ptr<SyncDatabase> db, std::shared_ptr<StaffRepository> cloud,
                           StaffRepositoryOptions options = {});
  ~PowerSyncStaffRepository() override;

  // The shop's active staff in row order; the cloud's list while the shop has no rows.
  QCoro::Task<QList<StaffMember>> staffForSite(QString siteId) override;
  // Every active person in the table; the cloud's kept list while it is empty.
  QCoro::Task<QList<StaffMember>> savedStaff() override;
  // A person missing from the table is checked against the cloud list, under
  // the same lockout. A person listed at two shops is checked against
  // whichever row comes first.
  QCoro::Task<PinResult> verifyPin(QString pin, QString personId) override;
  QCoro::Task<bool> pinMatches(QString pin, QString personId) override;
  QCoro::Task<std::optional<Instant>> lockedUntil(QString personId) override;

  // Watches the shop's rows (replacing a running watch) and tells
  // `onRefreshed` of every result that has anyone active in it: an emptied
  // table signs nobody out.
  void watch(const QString& siteId);
  void dispose();

  [[nodiscard]] const std::shared_ptr<PinLockout>& lockout() const { return _lockout; }

 private:
  std::shared_ptr<SyncDatabase> _db;
  std::shared_ptr<StaffRepository> _cloud;
  StaffRefreshed _onRefreshed;
  std::shared_ptr<PinLockout> _lockout;
  std::unique_ptr<WatchedQuery> _watch;
};

// A `till_staff` row as a person. A role of another name throws
// JsonTypeError; `permissions` that is not a JSON object means the role's
// defaults, and text that is not JSON at all is also reported.
StaffMember staffMemberOfRow(const SqlRow& row);
// The active people of the rows, in row order.
QList<StaffMember> activeStaffOfRows(const SqlRows& rows);
