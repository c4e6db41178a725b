#include "app/session/hardware_check_inputs.h"

#include <QCoreApplication>

#include "app/session/device_providers.h"
#include "app/session/session_providers.h"
#include "features/hardware/presentation/screen_monitors.h"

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

HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container) {
  HardwareCheckController::Inputs inputs;
  inputs.devices = container.read(tillDevicesProvider);
  inputs.printerStatus = container.read(printerStatusProvider);
  inputs.monitorList = []() -> std::optional<QList<MonitorInfo>> { return screenMonitors(); };
  if (const auto identity = container.read(tillIdentityProvider)->value()) {
    inputs.tillLine =
        QStringLiteral("Till ") + QString::number(identity->tillNumber) + QStringLiteral(" · ") + identity->site.name;
  }
  inputs.versionText = QCoreApplication::applicationVersion();
  inputs.dataCodeGate = container.read(dataCodeGateProvider);
  return inputs;
}
