/*
 * Builds the bindings that swap a training's devices and online services for practice or offline
 * forms, while passing on the till's sounds and remote support and printing through its real
 * printer. It first reads what it needs from the till container, then returns functions that share
 * ownership of those objects and bind them when applied to the training container. The practice
 * terminal, made or left null in the first step, decides the machine id, the fixed terminal and
 * the refunds alike.
 */
#include "app/training/devices/training_device_overrides.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/session/customer_display_providers.h"
#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/training/devices/training_devices.h"
#include "app/training/devices/training_services.h"
#include "core/db/local/found_items.h"
#include "core/db/local/online_checks.h"
#include "core/db/local/scan_misses.h"
#include "features/customers/data/prk_repository.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/support/updates/update_engine.h"
#include "features/sync/session/sync_status_notifier.h"

std::vector<ProviderOverride> trainingDeviceOverrides(ProviderContainer& till) {
  // Everything borrowed is read once, now: later changes at the till do not
  // reach a training that is running.
  const std::shared_ptr<TillDevices> devices = till.read(tillDevicesProvider);
  const bool linked = devices->terminal()->linked();
  const std::optional<QString> machineId = till.read(linkedCardMachineProvider)->value().id;
  // A copy of the settings, so the training starts from an object of its own and does not follow
  // the till's notifier.
  const auto settings = std::make_shared<HardwareConfig>(till.read(hardwareConfigProvider)->value());
  const auto printer = std::make_shared<TrainingPrinter>(devices->printer());
  // Just the connected flag is taken: the training drawer holds no link to the real one and so
  // cannot open it.
  const auto drawer = std::make_shared<TrainingDrawer>(devices->drawer()->connected());
  const std::shared_ptr<TillSound> sound = till.read(tillSoundProvider);
  // The till's own controller, not a copy: a support request shows and can be
  // answered during training, and acts on the real till's session.
  const std::shared_ptr<RemoteSupportController> remote = till.read(remoteSupportProvider);
  // Left null when the till's machine is not linked; the bindings below test this pointer instead
  // of asking the till again.
  std::shared_ptr<TrainingTerminal> terminal;
  if (linked) {
    // The maker comes from the linked machine's id; linked without a known id it falls back to
    // dojo, so an approved payment still names a provider.
    terminal = std::make_shared<TrainingTerminal>(
        providerNameOf(machineId ? cardMachineMakerOf(*machineId) : CardMachineMaker::dojo));
  }

  std::vector<ProviderOverride> list;
  // Captured by value, so the function can be applied after this call has returned.
  list.push_back([settings, printer, drawer, terminal, machineId](ProviderContainer& training) {
    training.overrideWithValue(initialHardwareConfigProvider, settings);
    training.overrideWith(linkedCardMachineProvider, [terminal, machineId](ProviderContainer&) {
      // Unlinked, the card machine is the one the settings name, so the
      // training knows of no linked machine.
      const std::optional<QString> id = terminal ? machineId : std::nullopt;
      return std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{.loaded = true, .failed = false, .id = id});
    });
    // No card payments service: nothing reaches the backend, and without the
    // practice machine the settings' own unlinked or practice machine serves.
    training.overrideWith(cardPaymentsApiProvider,
                          [](ProviderContainer&) -> std::shared_ptr<CardPaymentsApi> { return nullptr; });
    // Reading through ref takes the settings, the log and the card machine from the training
    // container, so the machine found is the one bound just above. The new PracticeFaults carries
    // over none of the faults chosen at the till.
    training.overrideWith(tillDevicesProvider, [printer, drawer, terminal](ProviderContainer& ref) {
      TillDevices::Services services;
      services.linkedCardMachine = ref.read(linkedCardMachineProvider);
      services.fixedPrinter = printer;
      services.fixedDrawer = drawer;
      services.fixedTerminal = terminal;
      return std::make_shared<TillDevices>(ref.read(hardwareConfigProvider), ref.read(deviceLogProvider),
                                           std::make_shared<PracticeFaults>(), std::move(services));
    });
    // Refunds follow the terminal: with a practice machine they are approved by
    // TrainingCardRefunds, without one the provider yields null and there is no refund service.
    training.overrideWith(cardRefundsProvider, [terminal](ProviderContainer&) -> std::shared_ptr<CardRefunds> {
      if (!terminal) return nullptr;
      return std::make_shared<CardRefunds>(std::make_shared<TrainingCardRefunds>());
    });
  });
  list.push_back([sound, remote](ProviderContainer& training) {
    training.overrideWithValue(tillSoundProvider, sound);
    training.overrideWithValue(remoteSupportProvider, remote);
    training.overrideWith(customerDisplayRunnerProvider,
                          [](ProviderContainer&) -> std::shared_ptr<CustomerDisplayRunner> { return nullptr; });
    training.overrideWith(syncStatusProvider, [](ProviderContainer&) -> std::shared_ptr<SyncStatusNotifier> {
      return std::make_shared<TrainingSyncStatus>();
    });
    training.overrideWith(updateEngineProvider, [](ProviderContainer&) -> std::shared_ptr<UpdateEngine> {
      return std::make_shared<NoUpdateEngine>();
    });
    training.overrideWith(onlinePriceCheckProvider,
                          [](ProviderContainer&) { return std::make_shared<OnlinePriceCheck>(nullptr, false); });
    training.overrideWith(sharedCatalogueRepositoryProvider,
                          [](ProviderContainer&) -> std::shared_ptr<SharedCatalogueRepository> {
                            return std::make_shared<TrainingSharedCatalogue>();
                          });
    // New, separate objects for the finds, checks and misses, so what is scanned in training does
    // not mix with the till's own.
    training.overrideWith(foundItemsProvider, [](ProviderContainer&) { return std::make_shared<FoundItems>(); });
    training.overrideWith(onlineChecksProvider, [](ProviderContainer&) { return std::make_shared<OnlineChecks>(); });
    training.overrideWith(scanMissesProvider, [](ProviderContainer&) { return std::make_shared<ScanMisses>(); });
    training.overrideWith(prkRepositoryProvider, [](ProviderContainer&) -> std::shared_ptr<PrkRepository> {
      return std::make_shared<TrainingLoyalty>();
    });
  });
  return list;
}
