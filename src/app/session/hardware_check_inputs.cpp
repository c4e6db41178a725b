#include "app/session/hardware_check_inputs.h"

#include <QRandomGenerator>

#include <array>

#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/hardware/transport/printer_discovery.h"
#include "core/net/app_version.h"
#include "features/hardware/presentation/display_test_window.h"
#include "features/hardware/presentation/screen_monitors.h"
#include "keelson/errors.h"

namespace {

const QString kDataCodeKey = QStringLiteral("data_code_key");

// What the dialog reads of the session: the linked card machine's look-up,
// this PC's monitors, the sync status and the sale.
class SessionHardwareCheck final : public CardMachineLookUp,
                                   public CustomerDisplayCheck,
                                   public SyncSummarySource,
                                   public OpenSaleCheck {
 public:
  explicit SessionHardwareCheck(ProviderContainer& container)
      : _devices(container.read(tillDevicesProvider)),
        _linked(container.read(linkedCardMachineProvider)),
        _status(container.read(syncStatusProvider)),
        _basket(container.read(basketProvider)) {}

  [[nodiscard]] bool lookingUp() const override { return !_linked->value().loaded; }

  [[nodiscard]] std::optional<QList<MonitorInfo>> monitorList() const override { return screenMonitors(); }
  [[nodiscard]] DisplayMonitors monitors(const std::optional<QString>& chosenScreen) const override {
    return displayMonitorsOf(monitorList(), chosenScreen);
  }
  // The customer display opens on the monitor chosen for it, else on the
  // first screen that is not the till's own.
  QCoro::Task<> showTest() override {
    const std::optional<MonitorInfo> monitor = pickDisplayMonitor(screenMonitors(), _devices->config().displayScreen);
    co_await showDisplayTest(monitor);
  }

  [[nodiscard]] SyncSummary syncSummary() const override {
    const SyncStatus& now = _status->status();
    return SyncSummary{.live = now.live, .online = now.online, .lastSynced = now.lastSync()};
  }
  [[nodiscard]] bool saleOpen() const override { return !_basket->empty(); }

 private:
  std::shared_ptr<TillDevices> _devices;
  std::shared_ptr<LinkedCardMachineNotifier> _linked;
  std::shared_ptr<SyncStatusNotifier> _status;
  std::shared_ptr<BasketNotifier> _basket;
};

}  // namespace

std::shared_ptr<DataCodeGate> makeDataCodeGate(ProviderContainer& container, QByteArray key) {
  auto staff = container.read(currentStaffProvider);
  return std::make_shared<DataCodeGate>(std::move(key), container.read(deviceLogProvider),
                                        [staff]() -> std::optional<QString> {
                                          if (!staff->value()) return std::nullopt;
                                          return staff->value()->name;
                                        });
}

const Provider<DataCodeGate> dataCodeGateProvider{
    "dataCodeGateProvider", [](ProviderContainer& ref) { return makeDataCodeGate(ref, QByteArray()); }};

QCoro::Task<QByteArray> dataCodeKey(LocalStore& store) {
  if (const std::optional<QString> kept = co_await store.readSecret(kDataCodeKey)) {
    const QByteArray key = QByteArray::fromBase64(kept->toLatin1());
    if (!key.isEmpty()) co_return key;
  }
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  const QByteArray key(reinterpret_cast<const char*>(words.data()), sizeof(words));
  co_await store.writeSecret(kDataCodeKey, QString::fromLatin1(key.toBase64()));
  co_return key;
}

QCoro::Task<> bindDataCodeGate(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store) {
  QByteArray key;
  try {
    key = co_await dataCodeKey(*store);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("data tab key"));
  }
  if (key.isEmpty()) co_return;
  list.push_back([key](ProviderContainer& container) {
    container.overrideWith(dataCodeGateProvider, [key](ProviderContainer& ref) { return makeDataCodeGate(ref, key); });
  });
}

HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container,
                                                    std::shared_ptr<DrawerQuestion> drawerQuestion) {
  HardwareCheckController::Inputs inputs;
  inputs.devices = container.read(tillDevicesProvider);
  inputs.printerStatus = container.read(printerStatusProvider);
  // The card machine's status is asked afresh from the till's machine of the
  // moment (the controller's own reading), so only the look-up is added.
  auto session = std::make_shared<SessionHardwareCheck>(container);
  inputs.lookUp = session;
  inputs.display = session;
  inputs.drawerQuestion = std::move(drawerQuestion);
  inputs.findPrinters = [] { return findPrinters(); };
  if (const auto identity = container.read(tillIdentityProvider)->value()) {
    inputs.tillLine =
        QStringLiteral("Till ") + QString::number(identity->tillNumber) + QStringLiteral(" · ") + identity->site.name;
  }
  inputs.versionText = appVersionText();
  inputs.dataCodeGate = container.read(dataCodeGateProvider);

  DataPanel::Inputs data;
  data.data = container.read(tillDataProvider);
  data.sync = session;
  data.sale = session;
  data.log = container.read(deviceLogProvider);
  inputs.dataTab = std::move(data);
  return inputs;
}
