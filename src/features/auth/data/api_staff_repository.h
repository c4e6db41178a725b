// The cloud staff list: fetched from the backend, held in memory and kept on
// the PC so staff can sign in while the till is offline. The list itself goes
// to the device document "staff"; the PIN hashes go to the protected secret
// "staff_pin_hashes", so no file holds them in the clear. The database staff
// repository falls back to this one while the till database has no staff.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/data/staff_repository.h"
#include "features/auth/data/synced_staff.h"

class ApiClient;
class LocalStore;
class TillStore;

class ApiStaffRepository final : public StaffRepository {
 public:
  // Without a held list the fetch waits this long before the till gives up on
  // it; with one, only this long before it goes on with what it holds.
  static constexpr Millis kFirstFetchLimit{10000};
  static constexpr Millis kRefreshLimit{3000};

  // `onTillRefused` runs when the cloud refuses the till (HTTP 401). The
  // client, store and till store must outlive the repository and its calls.
  ApiStaffRepository(ApiClient& client, LocalStore& store, std::function<QCoro::Task<>()> onTillRefused,
                     TillStore& tillStore, StaffRepositoryOptions options = {});
  ~ApiStaffRepository() override;

  // The shop id is not sent: the backend answers with the till's own staff.
  QCoro::Task<QList<StaffMember>> staffForSite(QString siteId) override;
  QCoro::Task<QList<StaffMember>> savedStaff() override;
  QCoro::Task<PinResult> verifyPin(QString pin, QString personId) override;
  QCoro::Task<bool> pinMatches(QString pin, QString personId) override;
  QCoro::Task<std::optional<Instant>> lockedUntil(QString personId) override;

  [[nodiscard]] const std::shared_ptr<PinLockout>& lockout() const { return _lockout; }

 private:
  QCoro::Task<> _loadCache();
  QCoro::Task<> _sync();
  [[nodiscard]] std::optional<SyncedStaff> _activeEntry(const QString& personId) const;

  ApiClient& _client;
  LocalStore& _store;
  std::function<QCoro::Task<>()> _onTillRefused;
  TillStore& _tillStore;
  StaffRefreshed _onRefreshed;
  std::shared_ptr<PinLockout> _lockout;
  std::optional<qint64> _version;
  std::optional<QList<SyncedStaff>> _entries;
  // A fetch that outlives its time limit may finish after the repository has gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
