/*
 * Builds the device side of a session: the providers work in memory by default, and the bind
 * functions queue overrides that bring in stored settings, the till database and the sync client.
 * Reads run from the store and the log through the hardware settings to TillDevices, which the
 * printer, the drawer watch and the status lights draw on. Each step reads its inputs through the
 * container, so replacing a provider early in that chain reaches the later ones. Nothing is
 * replaced until a queued function runs on a container, and an object already built from a default
 * holds on to it, so the overrides belong before the first read.
 */
#include "app/session/device_providers.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/session/payment_providers.h"
#include "features/payment/data/linked_card_terminal.h"

#include "app/crash/crash_reporting.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/session_providers.h"
#include "core/data/mock_receipt_logo_repository.h"
#include "core/data/powersync_receipt_logo_repository.h"
#include "core/data/powersync_shop_repository.h"
#include "core/db/heartbeat/products_catch_up.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "core/hardware/transport/printer_discovery.h"
#include "features/hardware/presentation/screen_monitors.h"
#include "features/receipt/data/printing/system_receipt_printer.h"
#include "features/sync/data/powersync_upload_error_repository.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"

namespace {

// A drawer opened by hand while a shift is open goes into the shift's journal.
DrawerWatch::OnOpened journalOpenings(ProviderContainer& container) {
  // Shift, staff and repository are all read before the wait, so the entry belongs to the shift
  // and person of the opening even if they change while it is written. The container is held by
  // reference and must outlive the returned function.
  return [&container](Instant at) -> QCoro::Task<> {
    const auto shift = container.read(currentShiftProvider)->value();
    // With no shift there is no journal to write to. With a shift but nobody signed in, the
    // opening is still journalled, under an empty staff id.
    if (!shift) co_return;
    const auto member = container.read(currentStaffProvider)->value();
    auto sales = container.read(saleRepositoryProvider);
    const QString staffId = member ? member->id : QString();
    co_await sales->logJournal(TillJournalEntry::drawerOpened(at, shift->id, staffId));
  };
}

// Every touch leaves a breadcrumb; one the toolkit cannot have counted as a
// tap goes to the device log as well, where support looks first.
TapTrace::Callback recordTaps(std::shared_ptr<DeviceLog> log) {
  // The log is captured as a shared pointer, so it lives at least as long as the callback that
  // writes to it.
  return [log](const TapRecord& tap) {
    // Travel is rounded to whole pixels, so 7.5 is recorded as 8.
    nlohmann::ordered_json data{{"label", tap.label.toStdString()},
                                {"kind", toString(tap.kind).toStdString()},
                                {"heldMs", tap.heldMs},
                                {"movedPx", std::lround(tap.movedPx)},
                                {"page", tap.page.toStdString()}};
    // A position goes in only when both coordinates are known; whoever reads the data must expect
    // x and y to be missing together.
    if (tap.x && tap.y) {
      data["x"] = *tap.x;
      data["y"] = *tap.y;
    }
    const QString summary = tap.summary();
    CrashReporting::instance().tapBreadcrumb(summary, data, tap.suspicious());
    // The breadcrumb has been left by now, so returning here only keeps ordinary taps out of the
    // device log.
    if (!tap.suspicious()) return;
    auto entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("tap not counted"), false);
    entry.detail = summary;
    log->add(std::move(entry));
  };
}

// The USB devices plugged in, for the scanner light.
QCoro::Task<QList<int>> usbVendors() {
  // A set gives a vendor's id once however many of its devices are plugged in, and in no fixed
  // order, so nothing may depend on positions in the list.
  const QSet<int> present = co_await presentUsbVendorIds();
  co_return QList<int>(present.cbegin(), present.cend());
}

}  // namespace

const Provider<DeviceLog> deviceLogProvider{"deviceLogProvider",
                                            [](ProviderContainer&) { return std::make_shared<DeviceLog>(); }};

// The hardware settings and the default check both reach their store through this provider, so
// overriding it moves the two together.
const Provider<LocalStore> hardwareStoreProvider{
    "hardwareStoreProvider",
    [](ProviderContainer&) -> std::shared_ptr<LocalStore> { return std::make_shared<MemoryLocalStore>(); }};

const Provider<DefaultCheck> defaultCheckProvider{
    "defaultCheckProvider",
    [](ProviderContainer& ref) { return std::make_shared<DefaultCheck>(ref.read(hardwareStoreProvider)); }};

const Provider<HardwareConfig> initialHardwareConfigProvider{
    "initialHardwareConfigProvider",
    [](ProviderContainer&) { return std::make_shared<HardwareConfig>(HardwareConfig::defaults()); }};

const Provider<HardwareConfigNotifier> hardwareConfigProvider{
    "hardwareConfigProvider", [](ProviderContainer& ref) {
      // Starts from whatever initialHardwareConfigProvider holds. Start-up therefore overrides
      // only that provider and the store, and this notifier needs no override of its own.
      return std::make_shared<HardwareConfigNotifier>(*ref.read(initialHardwareConfigProvider),
                                                      ref.read(hardwareStoreProvider), ref.read(deviceLogProvider));
    }};

const Provider<LinkedCardMachineNotifier> linkedCardMachineProvider{
    "linkedCardMachineProvider", [](ProviderContainer&) {
      // Loaded with no id means the answer is known and is "none". With loaded false the
      // diagnostics would report a look-up still under way.
      return std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{.loaded = true, .failed = false, .id = {}});
    }};

const Provider<TillDevices> tillDevicesProvider{
    "tillDevicesProvider", [](ProviderContainer& ref) {
      // The system print window serves a PC once staff have picked it in
      // the printer set-up.
      TillDevices::Services services;
      services.printWindow = SystemReceiptPrinter().asPrintWindow();
      // A machine linked in the back office is reached through the
      // card payments service, where the till has one.
      services.linkedTerminal =
          [api = ref.read(cardPaymentsApiProvider)](QString describe) -> std::shared_ptr<CardTerminal> {
        // The payments service is read once, when the devices are built, and kept by this
        // function. Without one the answer is a null terminal, which the caller has to allow for.
        if (!api) return nullptr;
        return std::make_shared<LinkedCardTerminal>(api, describe);
      };
      services.linkedCardMachine = ref.read(linkedCardMachineProvider);
      return std::make_shared<TillDevices>(ref.read(hardwareConfigProvider), ref.read(deviceLogProvider),
                                           std::make_shared<PracticeFaults>(), std::move(services));
    }};

const Provider<ValueNotifierOf<std::shared_ptr<TillPrinter>>> receiptPrinterProvider{
    "receiptPrinterProvider", [](ProviderContainer& ref) {
      auto devices = ref.read(tillDevicesProvider);
      auto printer = std::make_shared<ValueNotifierOf<std::shared_ptr<TillPrinter>>>(devices->printer());
      // The printer holder is the receiver, so the connection ends when either side is destroyed.
      // The handler keeps plain pointers because shared ones would have the connection hold its
      // own ends alive.
      QObject::connect(devices.get(), &TillDevices::devicesChanged, printer.get(),
                       [holder = printer.get(), source = devices.get()] {
                         // The devices can change without the printer being replaced. Comparing
                         // pointers first means listeners hear only of a different printer object.
                         if (source->printer() != holder->value()) holder->set(source->printer());
                       });
      // Held with the devices it follows.
      auto held = std::make_shared<
          std::pair<std::shared_ptr<ValueNotifierOf<std::shared_ptr<TillPrinter>>>, std::shared_ptr<TillDevices>>>(
          printer, devices);
      // The returned pointer leads to the notifier but shares ownership of the whole pair, so
      // whoever holds the notifier also keeps the devices alive. Returning the plain printer
      // pointer would let the devices go and the updates stop.
      return std::shared_ptr<ValueNotifierOf<std::shared_ptr<TillPrinter>>>(held, printer.get());
    }};

const Provider<PrinterStatusWatch> printerStatusProvider{
    "printerStatusProvider",
    [](ProviderContainer& ref) { return std::make_shared<PrinterStatusWatch>(ref.read(tillDevicesProvider)); }};

const Provider<StatusLights> statusLightsProvider{"statusLightsProvider", [](ProviderContainer& ref) {
                                                    return std::make_shared<StatusLights>(
                                                        ref.read(tillDevicesProvider), ref.read(printerStatusProvider));
                                                  }};

const Provider<CustomerDisplayPresence> customerDisplayPresentProvider{
    "customerDisplayPresentProvider", [](ProviderContainer& ref) {
      auto config = ref.read(hardwareConfigProvider);
      // The presence is given functions rather than values, so each call sees the monitors
      // attached and the screen chosen at that moment.
      auto presence = std::make_shared<CustomerDisplayPresence>([] { return screenMonitors(); },
                                                                [config] { return config->value().displayScreen; });
      CustomerDisplayPresence* holder = presence.get();
      // A new choice of screen and a monitor coming or going all lead to the same recheck. The
      // presence is the receiver in each connection, so they end with it.
      QObject::connect(config.get(), &ValueNotifier::changed, holder, &CustomerDisplayPresence::recheck);
      // Screens come and go only where there is a window system.
      if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::screenAdded, holder, &CustomerDisplayPresence::recheck);
        QObject::connect(gui, &QGuiApplication::screenRemoved, holder, &CustomerDisplayPresence::recheck);
      }
      return presence;
    }};

const Provider<DrawerWatch> drawerWatchProvider{"drawerWatchProvider", [](ProviderContainer& ref) {
                                                  // The drawer is asked for at every reading, so new settings are
                                                  // followed at once.
                                                  std::weak_ptr<TillDevices> devices = ref.read(tillDevicesProvider);
                                                  // The watch holds the devices weakly and so does not
                                                  // keep them alive. Once they are gone the function
                                                  // answers with no drawer, the same as for a till
                                                  // that has none.
                                                  return std::make_shared<DrawerWatch>(
                                                      [devices]() -> std::shared_ptr<CashDrawer> {
                                                        auto living = devices.lock();
                                                        return living ? living->drawer() : nullptr;
                                                      },
                                                      ref.read(deviceLogProvider), journalOpenings(ref));
                                                }};

const Provider<TillSound> tillSoundProvider{"tillSoundProvider", [](ProviderContainer& ref) {
                                              // The log is made first, so it outlives the sounds that write to it.
                                              auto log = ref.read(deviceLogProvider);
                                              return std::make_shared<PlayerTillSound>(log.get());
                                            }};

SessionSounds::SessionSounds(std::shared_ptr<TillSound> sound, std::shared_ptr<LinkedCardMachineNotifier> linked,
                             QObject* parent)
    : QObject(parent), _sound(std::move(sound)), _linked(std::move(linked)) {
  // Connecting comes first, then one direct call, because a machine linked before this object was
  // made sends no change for it to hear.
  connect(_linked.get(), &ValueNotifier::changed, this, &SessionSounds::followLinked);
  followLinked();
}

void SessionSounds::zReminder() { playSound(_sound->zReminder()); }

// Acts only on the step from unlinked to linked. Going from none to machine A prepares the sound,
// and going from A straight to B does not, since both count as linked. Going from A to none clears
// the flag, so a later link prepares it again.
void SessionSounds::followLinked() {
  const bool linked = _linked->value().id.has_value();
  if (linked && !_machineLinked) playSound(_sound->prepareCard());
  _machineLinked = linked;
}

const Provider<SessionSounds> sessionSoundsProvider{
    "sessionSoundsProvider", [](ProviderContainer& ref) {
      return std::make_shared<SessionSounds>(ref.read(tillSoundProvider), ref.read(linkedCardMachineProvider));
    }};

const Provider<ValueNotifierOf<QString>> shownPageProvider{
    "shownPageProvider", [](ProviderContainer&) { return std::make_shared<ValueNotifierOf<QString>>(QString()); }};

const Provider<TapTrace> tapTraceProvider{"tapTraceProvider", [](ProviderContainer& ref) {
                                            auto page = ref.read(shownPageProvider);
                                            auto trace =
                                                std::make_shared<TapTrace>(recordTaps(ref.read(deviceLogProvider)),
                                                                           [page] { return page->value(); });
                                            // Started here, so the first read of this provider is
                                            // what begins the tracing. The page is asked for
                                            // through a function, which gives each tap the page
                                            // shown at the time.
                                            trace->start();
                                            return trace;
                                          }};

const Provider<SlowFrameWatch> slowFrameWatchProvider{
    "slowFrameWatchProvider", [](ProviderContainer& ref) {
      auto page = ref.read(shownPageProvider);
      // Unlike the tap trace this is returned unstarted, because it needs the app root's window.
      return std::make_shared<SlowFrameWatch>(ref.read(deviceLogProvider).get(), [page] { return page->value(); });
    }};

const Provider<ReceiptLogoSync> receiptLogoSyncProvider{
    "receiptLogoSyncProvider", [](ProviderContainer&) {
      // No database, so no shop logos and nothing to keep.
      return std::make_shared<ReceiptLogoSync>(
          std::make_shared<MockReceiptLogoRepository>(),
          [](QStringList) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{}; });
    }};

const Provider<GettingStartedStore> gettingStartedStoreProvider{
    "gettingStartedStoreProvider",
    [](ProviderContainer& ref) { return std::make_shared<GettingStartedStore>(ref.read(hardwareStoreProvider)); }};

QCoro::Task<> bindDevices(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store,
                          std::shared_ptr<DeviceLog> log) {
  // The settings are read before anything is queued, because the override runs as a plain function
  // and cannot wait. If the read throws, the list is left as it was.
  auto config = std::make_shared<HardwareConfig>(co_await readHardwareConfig(*store));
  list.push_back([store, log, config](ProviderContainer& container) {
    container.overrideWithValue(deviceLogProvider, log);
    container.overrideWithValue(hardwareStoreProvider, store);
    container.overrideWithValue(initialHardwareConfigProvider, config);
    // The scanner light looks at the USB devices plugged into this PC.
    container.overrideWith(statusLightsProvider, [](ProviderContainer& ref) {
      // Devices and printer status are still read through the container, so these lights follow
      // the same objects as the other screens. Only the USB look-up is added to the default.
      return std::make_shared<StatusLights>(ref.read(tillDevicesProvider), ref.read(printerStatusProvider), usbVendors);
    });
  });
}

QCoro::Task<> bindGettingStarted(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store) {
  // One store object is both read here and bound below, so the guide's later writes go to the
  // place the flag came from.
  auto guide = std::make_shared<GettingStartedStore>(store);
  const bool pending = co_await guide->read();
  list.push_back([guide, pending](ProviderContainer& container) {
    container.overrideWithValue(gettingStartedStoreProvider, guide);
    // The flag is a starting value taken at start-up; this holder does not read the store again.
    container.overrideWith(gettingStartedProvider,
                           [pending](ProviderContainer&) { return std::make_shared<FlagHolder>(pending); });
  });
}

void bindDatabaseReaders(std::vector<ProviderOverride>& list, std::shared_ptr<SyncDatabase> db) {
  // The database is captured as a shared pointer, here and in the logo sync's own factory, so it
  // stays alive until that factory has run.
  list.push_back([db](ProviderContainer& container) {
    container.overrideWith(receiptLogoSyncProvider, [db](ProviderContainer&) {
      return std::make_shared<ReceiptLogoSync>(std::make_shared<PowerSyncReceiptLogoRepository>(db));
    });
    container.overrideWithValue(shopRepositoryProvider,
                                std::shared_ptr<ShopRepository>(std::make_shared<PowerSyncShopRepository>(db)));
    container.overrideWithValue(
        uploadErrorRepositoryProvider,
        std::shared_ptr<UploadErrorRepository>(std::make_shared<PowerSyncUploadErrorRepository>(db)));
  });
}

const Provider<TillData> tillDataProvider{"tillDataProvider",
                                          [](ProviderContainer&) { return std::make_shared<TillData>(); }};

ClientTillDataSync::ClientTillDataSync(std::weak_ptr<SyncClient> client, std::function<void()> reconnect,
                                       std::function<ProductsCatchUp*()> catchUp)
    : _client(std::move(client)), _reconnect(std::move(reconnect)), _catchUp(std::move(catchUp)) {}

// Clears the synced data through the client, or throws when the client has gone, so a caller
// cannot take a skipped clear for a finished one.
QCoro::Task<void> ClientTillDataSync::disconnectAndClear() {
  // The locked pointer stays in the coroutine for the whole clear, so the client cannot be
  // destroyed halfway through.
  const std::shared_ptr<SyncClient> client = _client.lock();
  if (!client) throw std::runtime_error("the sync client has stopped");
  co_await client->disconnectAndClear();
}

QCoro::Task<void> ClientTillDataSync::reconnect() {
  // The task is finished as soon as the callback returns, so its end does not mean that the
  // connection is up.
  _reconnect();
  co_return;
}

QCoro::Task<bool> ClientTillDataSync::catchUpProducts() {
  // Asked for at each call and not owned here, so the catch-up's owner must keep it until the run
  // ends. False is also the answer when there is no catch-up to run.
  ProductsCatchUp* catchUp = _catchUp();
  if (!catchUp) co_return false;
  co_return co_await catchUp->run();
}

void bindTillData(std::vector<ProviderOverride>& list, std::shared_ptr<SyncDatabase> db,
                  std::shared_ptr<TillDataSync> sync) {
  list.push_back([db, sync](ProviderContainer& container) {
    // Passing the database and the sync side is what separates this service from the default one,
    // which is built with neither.
    container.overrideWithValue(tillDataProvider, std::make_shared<TillData>(db, sync));
  });
}

namespace {

// Answers with an empty list rather than an error, so a reader needs no special case for a till
// without a database.
class NoRefusedUploads final : public UploadErrorRepository {
 public:
  QCoro::Task<std::vector<OrderedJson>> newest() override { co_return std::vector<OrderedJson>{}; }
};

}  // namespace

const Provider<UploadErrorRepository> uploadErrorRepositoryProvider{
    "uploadErrorRepositoryProvider",
    [](ProviderContainer&) -> std::shared_ptr<UploadErrorRepository> { return std::make_shared<NoRefusedUploads>(); }};
