// Keeping the till in step through the backend's REST API while the sync
// service cannot be reached: every 30 seconds, while our sync client is not
// connected, the queued writes are sent through the connector and changed
// rows are pulled page by page straight into the storage tables, with the
// cursor kept between runs. Also here: the last-sync time shown to staff
// (`lastSyncOf`, `LastSyncKeeper`), the writing of cloud rows without queuing
// them (`keepSyncedRows`), two pieces of SQL other queries share, and the
// shop's time zone.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/sync/sql_row.h"
#include "core/db/sync/sync_client_status.h"
#include "keelson/platform/clock.h"

class ApiClient;
class LocalStore;
class PosConnector;
class SeamTimer;
class SyncDatabase;
class TillStore;
class WatchedQuery;
struct TillIdentity;

struct FallbackState {
  static constexpr Millis kFreshFor{90'000};

  // Serving: the sync client is not connected and a run has started.
  bool on = false;
  std::optional<Instant> lastPull;
  // The staff-facing text of the last run's failure.
  std::optional<QString> error;

  // The last run finished less than 90 seconds before `now`.
  [[nodiscard]] bool isFresh(Instant now) const;
  // The same against the till's time.
  [[nodiscard]] bool fresh() const;
  bool operator==(const FallbackState&) const = default;
};

class FallbackStateNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] const FallbackState& state() const { return _state; }
  void setState(FallbackState state);

 signals:
  void stateChanged(const FallbackState& state);

 private:
  FallbackState _state;
};

class CloudFallback : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kFirstRunAfter{10'000};
  static constexpr Millis kInterval{30'000};
  static constexpr int kMostPagesARun = 20;
  static constexpr int kErrorsBeforeRunningAtOnce = 3;

  // `status` is the sync client's status stream; all must outlive the fall-back.
  CloudFallback(ApiClient& api, PosConnector& connector, std::shared_ptr<SyncDatabase> db, TillStore& tillStore,
                SyncStatusStream& status, QObject* parent = nullptr);
  ~CloudFallback() override;

  [[nodiscard]] FallbackStateNotifier& stateNotifier() { return _state; }
  [[nodiscard]] const FallbackState& state() const { return _state.state(); }

  // First run 10 seconds from now, then every 30 seconds.
  void start();
  void stop();
  // One run; nothing while one is under way.
  QCoro::Task<> tick();
  // Sends the queue now: none, or the staff-facing text of the failure.
  QCoro::Task<std::optional<QString>> sendUnsent();

  // A status of the sync client: three different download errors in a row
  // while not connected bring the next run forward to now.
  void onConnection(bool connected, const std::exception_ptr& downloadError);

 private:
  void runNow();
  QCoro::Task<bool> pullOnce();
  void setState(FallbackState state) { _state.setState(std::move(state)); }

  ApiClient& _api;
  PosConnector& _connector;
  std::shared_ptr<SyncDatabase> _db;
  TillStore& _tillStore;
  SyncStatusStream& _status;
  FallbackStateNotifier _state;
  SeamTimer* _firstRun;
  SeamTimer* _periodic;
  QMetaObject::Connection _subscription;
  bool _busy = false;
  bool _running = false;
  int _downloadErrors = 0;
  std::exception_ptr _lastDownloadError;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The time to show as the last sync and whether the data is live: live (and
// no time) while the sync client is connected and not downloading; otherwise
// the later of the client's last sync and the fall-back's last pull.
std::pair<std::optional<Instant>, bool> lastSyncOf(const SyncClientStatus& status, const FallbackState& state);

// The last sync time shown to staff, kept in the device document "last_sync"
// (written at most once a minute) so that it survives a restart and never
// goes backwards.
class LastSyncKeeper {
 public:
  static constexpr Millis kWriteEvery{60'000};

  explicit LastSyncKeeper(LocalStore& store) : _store(store) {}
  QCoro::Task<std::optional<Instant>> note(std::optional<Instant> time);

 private:
  LocalStore& _store;
  std::optional<Instant> _known;
  std::optional<Instant> _written;
  bool _loaded = false;
};

// Writes rows that came by REST into the storage tables of the synced tables
// named in `tables` (an object from table name to a list of rows), without
// queuing them for upload; rows the till has already are left as they are.
// Gives the number of rows written.
QCoro::Task<int> keepSyncedRows(SyncDatabase& db, nlohmann::ordered_json tables);

// A join of the first `site_products` row of a product, for the shop's price.
QString shopRowJoin(const QString& alias, const QString& productExpression);
// The reason of a cash movement aliased c, by its id or its shared key.
QString reasonRowOf();

// Sets the shop's time zone from the shop, else its organisation, else the
// till's locale. Never throws.
QCoro::Task<> useShopZone(SyncDatabase& db, TillIdentity identity);
// The same statement kept up to date; `shopZoneOf` reads its rows.
std::unique_ptr<WatchedQuery> watchShopZone(SyncDatabase& db, const TillIdentity& identity);
std::optional<QString> shopZoneOf(const SqlRows& rows);
