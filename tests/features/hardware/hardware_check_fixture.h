// The till's devices for the diagnostics dialog's tests: the practice devices
// (or any other settings) over a memory store, on the fake clock, with the
// dialog's questions answered as the test says.
#pragma once

#include <memory>

#include "core/hardware/device_log.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/till_devices.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"

// A device-local store whose writes fail, as a full disk would.
class BrokenStore final : public LocalStore {
 public:
  QCoro::Task<std::optional<LocalDocument>> readJson(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeJson(QString, LocalDocument) override {
    throw std::runtime_error("disk full");
    co_return;
  }
  QCoro::Task<> deleteJson(QString) override { co_return; }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

struct HardwareCheckFixture {
  explicit HardwareCheckFixture(HardwareConfig settings,
                                std::shared_ptr<LocalStore> store = std::make_shared<MemoryLocalStore>()) {
    config = std::make_shared<HardwareConfigNotifier>(settings, std::move(store), log);
    devices = std::make_shared<TillDevices>(config, log, faults, TillDevices::Services{});
  }

  // The dialog's inputs; questions answer with the fixture's fields.
  HardwareCheckController::Inputs inputs() {
    HardwareCheckController::Inputs in;
    in.devices = devices;
    in.monitors = [this] { return monitors; };
    in.monitorList = [this] { return monitorList; };
    in.displayTest = [this]() -> QCoro::Task<> {
      ++displayTests;
      co_return;
    };
    in.askDrawerOpened = [this]() -> QCoro::Task<bool> {
      ++drawerQuestions;
      co_return drawerOpened;
    };
    in.askDataCode = [this]() -> QCoro::Task<bool> {
      ++codeQuestions;
      co_return codeAccepted;
    };
    in.findPrinters = [this]() -> QCoro::Task<QList<FoundPrinter>> { co_return found; };
    in.tillLine = QStringLiteral("Till 2 · High Street");
    in.versionText = QStringLiteral("1.7.0+211");
    in.updatesEnabled = updatesEnabled;
    return in;
  }

  FakeClock clock;
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<PracticeFaults> faults = std::make_shared<PracticeFaults>();
  std::shared_ptr<HardwareConfigNotifier> config;
  std::shared_ptr<TillDevices> devices;
  DisplayMonitors monitors;
  std::optional<QList<MonitorInfo>> monitorList;
  // What the printer form finds on this PC.
  QList<FoundPrinter> found;
  bool drawerOpened = false;
  bool codeAccepted = true;
  bool updatesEnabled = false;
  int drawerQuestions = 0;
  int codeQuestions = 0;
  int displayTests = 0;
};

inline HardwareConfig practiceTill() {
  HardwareConfig config;
  config.printer = PrinterDriver::practice;
  config.drawer = DrawerDriver::practice;
  config.terminal = TerminalDriver::practice;
  return config;
}
