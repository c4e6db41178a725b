// The session's devices and the device-local values that go with them: the
// device log and store, this PC's hardware settings and the devices chosen
// from them, the printer's status and the status lights, the drawer watch,
// the till's sounds, the tap trace and slow-frame watch, the receipt logo
// sync, whether the getting-started guide is pending, the till data service
// behind the diagnostics' Data tab and the reader of refused uploads.
// Each default serves the demo (in memory, nothing stored); start-up binds
// the PC's own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/getting_started/getting_started_store.h"
#include "app/session/customer_display_presence.h"
#include "app/start/composition_root.h"
#include "core/db/till_data.h"
#include "core/hardware/device_log.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/printer/receipt_logo_sync.h"
#include "core/hardware/slow_frame_watch.h"
#include "core/hardware/status_lights.h"
#include "core/hardware/tap_trace.h"
#include "core/hardware/till_devices.h"
#include "core/hardware/till_sound.h"
#include "core/till/till_identity.h"
#include "features/product_check/data/default_check.h"
#include "features/sync/data/upload_error_repository.h"
#include "keelson/json_fields.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/storage/local_store.h"

class ProductsCatchUp;
class SyncClient;
class SyncDatabase;

extern const Provider<DeviceLog> deviceLogProvider;
// The device-local store the hardware settings and the guide's flag live in.
extern const Provider<LocalStore> hardwareStoreProvider;
// The settings read at start-up.
extern const Provider<HardwareConfig> initialHardwareConfigProvider;
extern const Provider<HardwareConfigNotifier> hardwareConfigProvider;
// The card machine linked to this till in the back office: known to be none
// by default; start-up follows the till's synced row.
extern const Provider<LinkedCardMachineNotifier> linkedCardMachineProvider;
extern const Provider<TillDevices> tillDevicesProvider;
// The till's receipt printer, made afresh whenever the devices are rebuilt.
extern const Provider<ValueNotifierOf<std::shared_ptr<TillPrinter>>> receiptPrinterProvider;
extern const Provider<PrinterStatusWatch> printerStatusProvider;
extern const Provider<StatusLights> statusLightsProvider;
// Whether a customer display is present (or was seen this run), following
// this PC's screens and the one chosen for the display.
extern const Provider<CustomerDisplayPresence> customerDisplayPresentProvider;
// Notices the drawer opened without a sale; a shift's journal gets the opening.
extern const Provider<DrawerWatch> drawerWatchProvider;
// The till's four sounds, played from its own assets.
extern const Provider<TillSound> tillSoundProvider;

// The sounds the session rings for what happens at the till: the card sound
// is loaded as soon as a card machine is linked to the till, so the first
// card payment does not wait for it, and the X and Z reminder rings with its
// warning.
class SessionSounds final : public QObject {
  Q_OBJECT
 public:
  SessionSounds(std::shared_ptr<TillSound> sound, std::shared_ptr<LinkedCardMachineNotifier> linked,
                QObject* parent = nullptr);

  // The reminder to run the X report and end the shift has been shown.
  void zReminder();

 private:
  void followLinked();

  std::shared_ptr<TillSound> _sound;
  std::shared_ptr<LinkedCardMachineNotifier> _linked;
  bool _machineLinked = false;
};
// Made by the first screen that rings them (the sale screen).
extern const Provider<SessionSounds> sessionSoundsProvider;
// The path of the page on screen, kept by the app root, for the watchers below.
extern const Provider<ValueNotifierOf<QString>> shownPageProvider;
// Follows every touch from the moment it is made until the container goes:
// each one a crash-report breadcrumb, one that cannot have counted as a tap
// also a "tap not counted" entry in the device log.
extern const Provider<TapTrace> tapTraceProvider;
// Writes bursts of slow frames to the device log once the app root has
// started it on its window.
extern const Provider<SlowFrameWatch> slowFrameWatchProvider;
// The demo's watches no logo addresses.
extern const Provider<ReceiptLogoSync> receiptLogoSyncProvider;
extern const Provider<GettingStartedStore> gettingStartedStoreProvider;
// The check source this PC offers first, kept beside the hardware settings.
extern const Provider<DefaultCheck> defaultCheckProvider;

// Reads the store's "hardware" document (a missing or damaged one gives the
// defaults) and binds the log, the store and those settings.
QCoro::Task<> bindDevices(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store,
                          std::shared_ptr<DeviceLog> log);

// Reads whether the guide is pending (a failed read counts as not) and binds
// the store and the router's flag starting at that.
QCoro::Task<> bindGettingStarted(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store);

// The logo sync, the shop's rows and the refused uploads over the till database.
void bindDatabaseReaders(std::vector<ProviderOverride>& list, std::shared_ptr<SyncDatabase> db);

// What the Data tab reads and repairs. The demo's holds no database, so it
// counts nothing and refuses every repair.
extern const Provider<TillData> tillDataProvider;

// The Data tab's repairs over the till's own sync client: clearing its synced
// data, connecting it again and the products catch-up. Each is asked for at
// the moment it is used, so a client or catch-up gone with its start is
// skipped rather than reached.
class ClientTillDataSync final : public TillDataSync {
 public:
  ClientTillDataSync(std::weak_ptr<SyncClient> client, std::function<void()> reconnect,
                     std::function<ProductsCatchUp*()> catchUp);

  QCoro::Task<void> disconnectAndClear() override;
  QCoro::Task<void> reconnect() override;
  QCoro::Task<bool> catchUpProducts() override;

 private:
  std::weak_ptr<SyncClient> _client;
  std::function<void()> _reconnect;
  std::function<ProductsCatchUp*()> _catchUp;
};

// The till data service over the till database and its sync side.
void bindTillData(std::vector<ProviderOverride>& list, std::shared_ptr<SyncDatabase> db,
                  std::shared_ptr<TillDataSync> sync);

// The uploads the cloud refused, newest first, for a support request. The
// demo uploads nothing, so none is refused.
extern const Provider<UploadErrorRepository> uploadErrorRepositoryProvider;
