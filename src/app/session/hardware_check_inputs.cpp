#include "app/session/hardware_check_inputs.h"

#include <QRandomGenerator>

#include <array>

#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/net/app_version.h"
#include "features/hardware/presentation/display_test_window.h"
#include "features/hardware/presentation/screen_monitors.h"
#include "keelson/errors.h"

namespace {

const QString kDataCodeKey = QStringLiteral("data_code_key");

// The customer display opens on the monitor chosen for it, else on the
// first screen that is not the till's own.
QCoro::Task<> testDisplay(std::shared_ptr<TillDevices> devices) {
  const std::optional<MonitorInfo> monitor = pickDisplayMonitor(screenMonitors(), devices->config().displayScreen);
  co_await showDisplayTest(monitor);
}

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

HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container) {
  HardwareCheckController::Inputs inputs;
  auto devices = container.read(tillDevicesProvider);
  inputs.devices = devices;
  inputs.printerStatus = container.read(printerStatusProvider);
  // The card machine's status is asked afresh from the till's machine of the
  // moment (the controller's own reading), so only the look-up is added.
  auto linked = container.read(linkedCardMachineProvider);
  inputs.linkedLookingUp = [linked] { return !linked->value().loaded; };
  inputs.monitorList = []() -> std::optional<QList<MonitorInfo>> { return screenMonitors(); };
  inputs.displayTest = [devices] { return testDisplay(devices); };
  if (const auto identity = container.read(tillIdentityProvider)->value()) {
    inputs.tillLine =
        QStringLiteral("Till ") + QString::number(identity->tillNumber) + QStringLiteral(" · ") + identity->site.name;
  }
  inputs.versionText = appVersionText();
  inputs.dataCodeGate = container.read(dataCodeGateProvider);

  DataPanel::Inputs data;
  data.data = container.read(tillDataProvider);
  auto status = container.read(syncStatusProvider);
  data.sync = [status] {
    const SyncStatus& now = status->status();
    return SyncSummary{.live = now.live, .online = now.online, .lastSynced = now.lastSync()};
  };
  auto basket = container.read(basketProvider);
  data.saleOpen = [basket] { return !basket->empty(); };
  data.log = container.read(deviceLogProvider);
  inputs.dataTab = std::move(data);
  return inputs;
}
