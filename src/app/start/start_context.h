// What one start of the till makes and the functions it hands out share for
// the life of the session: the device log and store, the till database and
// the services over it, the identity and state read at start, and the session
// container once the service controller runs. Members go in the reverse
// order of this list, so every service goes before what it uses.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/connector/cloud_fallback.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/till_drain.h"
#include "core/db/heartbeat/database_key_backup.h"
#include "core/db/heartbeat/heartbeat_answer.h"
#include "core/db/heartbeat/products_catch_up.h"
#include "core/db/heartbeat/till_clock.h"
#include "core/db/heartbeat/till_heartbeat.h"
#include "core/db/local/first_sync_timer.h"
#include "core/db/local/local_cleanup.h"
#include "core/db/local/product_search_index.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sync_client.h"
#include "core/db/till_audit.h"
#include "core/hardware/device_log.h"
#include "core/hardware/device_log_uploader.h"
#include "core/hardware/log_request.h"
#include "core/till/till_identity.h"
#include "core/till/till_store.h"
#include "features/auth/data/pin_lockout.h"
#include "features/auth/domain/staff_member.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/receipt_link.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/shift/domain/shift.h"
#include "features/staff_login/data/staff_session.h"
#include "features/support/data/api_support_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/platform/provider_container.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/storage/device_local_store.h"

class StartContext {
 public:
  StartContext() = default;
  ~StartContext();
  StartContext(const StartContext&) = delete;
  StartContext& operator=(const StartContext&) = delete;

  bool demo = false;
  // The extra trusted roots were added (see `afterFirstFrame`).
  bool rootsTrusted = false;

  std::unique_ptr<DeviceLog> log;
  std::unique_ptr<DeviceLocalStore> store;
  std::unique_ptr<TillClock> clock;
  std::unique_ptr<TillStore> tillStore;
  std::shared_ptr<PinLockout> lockout;
  std::unique_ptr<ApiClient> api;
  // The shift records' calls to the cloud, over the client and the till store.
  std::unique_ptr<ApiShiftCloud> shiftCloud;

  PosDatabase database;
  std::shared_ptr<SyncClient> sync;

  std::optional<TillIdentity> startIdentity;
  std::optional<Shift> startShift;
  std::optional<StaffMember> resumedMember;
  // The layout in force read at start, or none.
  std::optional<PosTemplate> startLayout;
  std::unique_ptr<StaffSession> staffSession;

  // The session container, once the service controller runs; none before.
  ProviderContainer* container = nullptr;

  std::shared_ptr<PosConnector> connector;
  std::unique_ptr<CloudFallback> fallback;
  std::unique_ptr<TillDrain> drain;
  std::unique_ptr<DeviceLogUploader> uploader;

  // The identity the last counter raise of a heartbeat answer gave.
  std::optional<TillIdentity> raisedIdentity;
  // The identity the services see; see currentIdentity().
  std::function<std::optional<TillIdentity>()> identityGetter;

  std::shared_ptr<ReceiptLink> receiptLink;
  std::shared_ptr<OnlinePriceCheck> onlinePriceCheck;
  std::shared_ptr<FirstSyncTimer> firstSyncTimer;
  std::shared_ptr<ProductSearchIndex> searchIndex;
  std::unique_ptr<ProductsCatchUp> catchUp;
  std::unique_ptr<DatabaseKeyBackup> keyBackup;
  std::unique_ptr<HeartbeatAnswerReader> keyBackupReader;
  std::unique_ptr<LogRequest> logRequest;
  std::unique_ptr<HeartbeatAnswers> answers;
  std::unique_ptr<TillHeartbeat> heartbeat;
  std::unique_ptr<LocalCleanupJob> cleanup;
  std::unique_ptr<TillNumberKeeper> numberKeeper;
  // The support ticket outbox, sent while the till has an identity.
  std::shared_ptr<ApiSupportRepository> support;
  // Hands heartbeat answers on to the session's remote support, once there is a session.
  std::unique_ptr<HeartbeatAnswerReader> remoteSupportReader;

  // False once this start is over, for hooks that outlive it.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // Adds an entry of the till's own (source app) to the device log.
  void note(const QString& op, bool ok, const QString& detail);
};
