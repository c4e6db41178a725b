// The till's devices for the diagnostics dialog's tests: the practice devices
// (or any other settings) over a memory store, on the fake clock, with the
// dialog's questions answered as the test says.
#pragma once

#include <memory>

#include "core/hardware/device_log.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/till_devices.h"
#include "features/hardware/presentation/data_code_entry.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "keelson/format/shop_time.h"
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

// A form's way back, counted.
struct CountingHost final : SetUpFormHost {
  int backs = 0;
  void backToList() override { ++backs; }
};

// The sync status and the sale as the Data tab's tests set them.
struct DataTabSession final : SyncSummarySource, OpenSaleCheck {
  SyncSummary summary{.live = false, .online = true, .lastSynced = std::nullopt};
  bool open = false;

  [[nodiscard]] SyncSummary syncSummary() const override { return summary; }
  [[nodiscard]] bool saleOpen() const override { return open; }
};

// Approves the practice card machine as the test says, noting what it journals.
struct FixturePractice final : PracticeMachineApproval {
  std::optional<QString> approver = QStringLiteral("manager-1");
  int asked = 0;
  QStringList chosen;
  QCoro::Task<std::optional<QString>> approvePracticeMachine() override {
    ++asked;
    co_return approver;
  }
  QCoro::Task<void> practiceMachineChosen(QString approvedBy) override {
    chosen << approvedBy;
    co_return;
  }
};

struct HardwareCheckFixture;

// The session as the fixture's fields say: the look-up, the monitors, the
// display test and the drawer question.
class FixtureSession final : public CardMachineLookUp, public CustomerDisplayCheck, public DrawerQuestion {
 public:
  explicit FixtureSession(HardwareCheckFixture& fixture) : _fixture(fixture) {}

  [[nodiscard]] bool lookingUp() const override { return false; }
  [[nodiscard]] std::optional<QList<MonitorInfo>> monitorList() const override;
  [[nodiscard]] DisplayMonitors monitors(const std::optional<QString>& chosenScreen) const override;
  QCoro::Task<> showTest() override;
  QCoro::Task<bool> askDrawerOpened() override;

 private:
  HardwareCheckFixture& _fixture;
};

struct HardwareCheckFixture {
  static inline const QByteArray kCodeKey{"the fixture's own secret"};

  explicit HardwareCheckFixture(HardwareConfig settings,
                                std::shared_ptr<LocalStore> store = std::make_shared<MemoryLocalStore>()) {
    config = std::make_shared<HardwareConfigNotifier>(settings, std::move(store), log);
    devices = std::make_shared<TillDevices>(config, log, faults, TillDevices::Services{});
  }

  // The dialog's inputs; questions answer with the fixture's fields.
  HardwareCheckController::Inputs inputs() {
    HardwareCheckController::Inputs in;
    in.devices = devices;
    in.lookUp = session;
    in.display = session;
    in.drawerQuestion = session;
    in.practiceApproval = practice;
    in.dataCodeGate = codeGate;
    in.findPrinters = [this]() -> QCoro::Task<QList<FoundPrinter>> { co_return found; };
    in.tillLine = QStringLiteral("Till 2 · High Street");
    in.versionText = QStringLiteral("1.7.0+211");
    in.updatesEnabled = updatesEnabled;
    return in;
  }

  // Answers the controller's code question at once as `codeAccepted` says:
  // today's code, or the question dismissed.
  void answerCodes(HardwareCheckController& controller) {
    QObject::connect(&controller, &HardwareCheckController::codeEntryChanged, &controller, [this, &controller] {
      auto* entry = qobject_cast<DataCodeEntry*>(controller.codeEntry());
      if (!entry) return;
      ++codeQuestions;
      if (codeAccepted) {
        entry->type(dataCodeFor(shopTime(tillNow()).date(), kCodeKey));
      } else {
        controller.codeDismissed();
      }
    });
  }

  FakeClock clock;
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<PracticeFaults> faults = std::make_shared<PracticeFaults>();
  std::shared_ptr<HardwareConfigNotifier> config;
  std::shared_ptr<TillDevices> devices;
  std::shared_ptr<DataCodeGate> codeGate = std::make_shared<DataCodeGate>(kCodeKey, log);
  std::shared_ptr<FixtureSession> session = std::make_shared<FixtureSession>(*this);
  std::shared_ptr<FixturePractice> practice = std::make_shared<FixturePractice>();
  // Where the forms made straight from the fixture go back to.
  CountingHost host;
  DisplayMonitors monitors;
  // Set to work the display card out from `monitorList` as the session does.
  bool monitorsFromList = false;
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

inline std::optional<QList<MonitorInfo>> FixtureSession::monitorList() const { return _fixture.monitorList; }

inline DisplayMonitors FixtureSession::monitors(const std::optional<QString>& chosenScreen) const {
  return _fixture.monitorsFromList ? displayMonitorsOf(_fixture.monitorList, chosenScreen) : _fixture.monitors;
}

inline QCoro::Task<> FixtureSession::showTest() {
  ++_fixture.displayTests;
  co_return;
}

inline QCoro::Task<bool> FixtureSession::askDrawerOpened() {
  ++_fixture.drawerQuestions;
  co_return _fixture.drawerOpened;
}

inline HardwareConfig practiceTill() {
  HardwareConfig config;
  config.printer = PrinterDriver::practice;
  config.drawer = DrawerDriver::practice;
  config.terminal = TerminalDriver::practice;
  return config;
}
