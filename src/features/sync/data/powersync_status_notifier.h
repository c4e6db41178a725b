// The till's sync status worked out from our sync client's status, the upload
// queue, the uploads the cloud refused and the REST fall-back's state. It
// refreshes on every status of the sync client, every change of
// `upload_errors`, every change of the fall-back and every 5 seconds; triggers
// that arrive during a refresh fold into one more. It also sends the queue at
// staff's request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sync/session/sync_status_notifier.h"

class CloudFallback;
class LastSyncKeeper;
class SeamTimer;
class SyncDatabase;
class SyncStatusStream;
class WatchedQuery;

class PowerSyncStatusNotifier final : public SyncStatusNotifier {
  Q_OBJECT
 public:
  static constexpr Millis kRefreshEvery{5'000};
  static constexpr Millis kKeeperLimit{5'000};

  // Everything given must outlive the notifier.
  PowerSyncStatusNotifier(std::shared_ptr<SyncDatabase> db, SyncStatusStream& client, CloudFallback& fallback,
                          std::unique_ptr<LastSyncKeeper> keeper, QObject* parent = nullptr);
  ~PowerSyncStatusNotifier() override;

  void queued() override;
  QCoro::Task<> queuedSendNow() override;
  QCoro::Task<> sendNow() override;
  void toggleOnline() override {}
  [[nodiscard]] bool mayToggleOnline() const override { return false; }

  // Refreshes, or, while a refresh runs, asks for one more; completes when
  // the refreshes are done.
  QCoro::Task<> refresh();

 private:
  struct RefreshDone;
  QCoro::Task<> refreshOnce();
  void finishRefreshing();

  std::shared_ptr<SyncDatabase> _db;
  SyncStatusStream& _client;
  CloudFallback& _fallback;
  // Shared with a note still running: a slow note outlives the wait for it,
  // and may outlive the notifier.
  std::shared_ptr<LastSyncKeeper> _keeper;
  std::unique_ptr<WatchedQuery> _refusals;
  SeamTimer* _timer;
  std::optional<QString> _sendNowFailure;
  bool _refreshing = false;
  bool _again = false;
  // Resumes those waiting for the refreshes under way.
  std::vector<std::function<void()>> _waiting;
};
