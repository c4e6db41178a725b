/*
 * Gathers what the system diagnostics dialog works on and opens the dialog. showHardwareCheck
 * builds a controller from hardwareCheckInputs, hands it to the dialog and waits until it closes.
 * One SessionHardwareCheck object answers for the card machine look-up, the customer display, the
 * sync status and the sale, so those parts of the dialog see the same session. Choosing the
 * practice card machine takes two calls in order: an approval that yields the approver's id, then
 * a journal entry that carries it.
 */
#include "app/session/hardware_check_inputs.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "app/journal_writer.h"
#include "app/permissions/guard_providers.h"
#include "app/session/customer_display_providers.h"
#include "app/session/support_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/hardware/transport/printer_discovery.h"
#include "core/net/app_version.h"
#include "features/customer_display/session/display_test.h"
#include "features/hardware/presentation/screen_monitors.h"
#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

#ifndef TILL_DATA_CODE_KEY
// Used only when the build defines no key. A build's own definition must be a quoted string
// literal, because builtInDataCodeKey places it inside QByteArrayLiteral.
#define TILL_DATA_CODE_KEY ""
#endif

namespace {

// What the dialog reads of the session: the linked card machine's look-up,
// this PC's monitors, the sync status and the sale.
class SessionHardwareCheck final : public CardMachineLookUp,
                                   public CustomerDisplayCheck,
                                   public SyncSummarySource,
                                   public OpenSaleCheck {
 public:
  // Keeps shared pointers to the session's live objects and copies no values out of them, so every
  // answer below is as fresh as the call that asks for it.
  explicit SessionHardwareCheck(ProviderContainer& container)
      : _display(container.read(customerDisplayDriverProvider)),
        _screen(container.read(customerDisplayScreenProvider)),
        _snapshot(container.read(displaySnapshotProvider)),
        _data(container.read(customerDisplayDataProvider)),
        _presence(container.read(customerDisplayPresentProvider)),
        _linked(container.read(linkedCardMachineProvider)),
        _status(container.read(syncStatusProvider)),
        _basket(container.read(basketProvider)) {}

  [[nodiscard]] bool lookingUp() const override { return !_linked->value().loaded; }

  [[nodiscard]] std::optional<QList<MonitorInfo>> monitorList() const override { return screenMonitors(); }
  [[nodiscard]] DisplayMonitors monitors(const std::optional<QString>& chosenScreen) const override {
    DisplayMonitors found = displayMonitorsOf(monitorList(), chosenScreen);
    // The monitor list cannot tell whether the display answers, so that comes from the presence
    // watch and is added afterwards.
    found.notAnswering = _presence->notAnswering();
    return found;
  }
  [[nodiscard]] std::shared_ptr<ValueNotifier> displayState() const { return _presence; }
  // The test runs on the display of this run, on the monitor chosen for it
  // or, with none chosen, on a stand-in, and then shows the sale as it is.
  QCoro::Task<> showTest() override {
    // This copy lives in the coroutine, so the display outlasts the test even if the dialog and
    // this object go while it is showing.
    const std::shared_ptr<CustomerDisplay> display = _display;
    const MonitorInfo monitor = _screen->value().value_or(displayTestStandIn());
    auto test = showDisplayTest(*display, monitor, _snapshot->value(), _data->value());
    co_await std::move(test);
  }

  [[nodiscard]] SyncSummary syncSummary() const override {
    const SyncStatus& now = _status->status();
    return SyncSummary{.live = now.live, .online = now.online, .lastSynced = now.lastSync()};
  }
  [[nodiscard]] bool saleOpen() const override { return !_basket->empty(); }

 private:
  std::shared_ptr<CustomerDisplay> _display;
  std::shared_ptr<ChosenDisplayMonitor> _screen;
  std::shared_ptr<DisplaySnapshotNotifier> _snapshot;
  std::shared_ptr<ValueNotifierOf<DisplayData>> _data;
  std::shared_ptr<CustomerDisplayPresence> _presence;
  std::shared_ptr<LinkedCardMachineNotifier> _linked;
  std::shared_ptr<SyncStatusNotifier> _status;
  std::shared_ptr<BasketNotifier> _basket;
};

// The practice card machine approves every payment and charges nothing. Chosen
// on the till itself (not in a training), the choice takes someone who may put
// the till in training, and is journalled.
class ApprovedPracticeMachine final : public PracticeMachineApproval {
 public:
  explicit ApprovedPracticeMachine(ProviderContainer& container)
      : _guard(container.read(actionGuardProvider)),
        _sales(container.read(saleRepositoryProvider)),
        _staff(container.read(currentStaffProvider)),
        _shift(container.read(currentShiftProvider)) {}

  QCoro::Task<std::optional<QString>> approvePracticeMachine() override {
    // The copy keeps the guard alive while staff are being asked, which may outlast the dialog.
    const std::shared_ptr<ActionGuard> guard = _guard;
    const std::optional<StaffMember> approver = co_await guard->approveAction(PosAction::trainingMode);
    // No approver means no id, and the caller must then leave the practice machine unchosen.
    if (!approver) co_return std::nullopt;
    co_return approver->id;
  }

  QCoro::Task<void> practiceMachineChosen(QString approvedBy) override {
    // The approver and the signed-in member can be two people. If member 3 is signed in and
    // manager 7 approves, the entry carries 7 as the approver and 3 as the staff id. With nobody
    // signed in, the staff id is left out.
    const std::optional<StaffMember> member = _staff->value();
    const std::optional<QString> staffId = member ? std::optional<QString>(member->id) : std::nullopt;
    TillJournalEntry entry =
        TillJournalEntry::practiceTerminalChosen(approvedBy, tillNow(), shiftIdOf(*_shift), staffId);
    // The writer owns a share of the repository, so it can still write after this object has gone.
    JournalWriter write = [sales = _sales](TillJournalEntry row) { return sales->logJournal(std::move(row)); };
    co_await logJournalReported(std::move(write), std::move(entry),
                                QStringLiteral("till journal practice card machine"));
  }

 private:
  std::shared_ptr<ActionGuard> _guard;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ShiftHolder> _shift;
};

}  // namespace

std::shared_ptr<DataCodeGate> makeDataCodeGate(ProviderContainer& container, QByteArray key) {
  auto staff = container.read(currentStaffProvider);
  // The name is looked up when the gate asks, not when it is built, so a change of staff is
  // followed and nobody signed in gives no name.
  return std::make_shared<DataCodeGate>(std::move(key), container.read(deviceLogProvider),
                                        [staff]() -> std::optional<QString> {
                                          if (!staff->value()) return std::nullopt;
                                          return staff->value()->name;
                                        });
}

QByteArray builtInDataCodeKey() { return QByteArrayLiteral(TILL_DATA_CODE_KEY); }

// The key passes through a provider so that a container can override it; the gate below reads it
// from here and not from the macro.
const Provider<QByteArray> dataCodeKeyProvider{
    "dataCodeKeyProvider", [](ProviderContainer&) { return std::make_shared<QByteArray>(builtInDataCodeKey()); }};

const Provider<DataCodeGate> dataCodeGateProvider{"dataCodeGateProvider", [](ProviderContainer& ref) {
                                                    return makeDataCodeGate(ref, *ref.read(dataCodeKeyProvider));
                                                  }};

HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container,
                                                    std::shared_ptr<DrawerQuestion> drawerQuestion) {
  HardwareCheckController::Inputs inputs;
  inputs.devices = container.read(tillDevicesProvider);
  inputs.printerStatus = container.read(printerStatusProvider);
  // The card machine's status is asked afresh from the till's machine of the
  // moment (the controller's own reading), so only the look-up is added.
  auto session = std::make_shared<SessionHardwareCheck>(container);
  // The same object goes in as look-up and display here, and as sync and sale source for the Data
  // tab below.
  inputs.lookUp = session;
  inputs.display = session;
  inputs.displayState = session->displayState();
  inputs.drawerQuestion = std::move(drawerQuestion);
  inputs.practiceApproval = std::make_shared<ApprovedPracticeMachine>(container);
  inputs.findPrinters = [] { return findPrinters(); };
  // Only an enrolled till gets this line: till 3 at a site named Harbour reads "Till 3 · Harbour".
  // Before enrolment it keeps its default.
  if (const auto identity = container.read(tillIdentityProvider)->value()) {
    inputs.tillLine =
        QStringLiteral("Till ") + QString::number(identity->tillNumber) + QStringLiteral(" · ") + identity->site.name;
  }
  inputs.versionText = appVersionText();
  auto updates = container.read(updateControllerProvider);
  inputs.updatesEnabled = updates->enabled();
  inputs.updates = updates.get();
  inputs.updatesPage = QStringLiteral("Vantrel/Support/presentation/UpdatesPanel.qml");
  inputs.dataCodeGate = container.read(dataCodeGateProvider);

  DataPanel::Inputs data;
  data.data = container.read(tillDataProvider);
  data.sync = session;
  data.sale = session;
  data.log = container.read(deviceLogProvider);
  inputs.dataTab = std::move(data);
  return inputs;
}

QCoro::Task<void> showHardwareCheck(ProviderContainer& container, QQuickItem* over,
                                    std::shared_ptr<DrawerQuestion> drawerQuestion, DeviceKind device) {
  // Leaves before the controller is made, since without an item to open over no dialog would take
  // it.
  if (!over) co_return;
  auto* controller = new HardwareCheckController(hardwareCheckInputs(container, std::move(drawerQuestion)), device);
  // Made before the dialog opens, so that it turns null if the controller is deleted during the
  // opening.
  const QPointer<HardwareCheckController> open(controller);
  openDialogOver(over, QStringLiteral("Vantrel/Hardware/presentation/HardwareCheckDialog.qml"), controller,
                 "the system diagnostics");
  // Waiting on a deleted controller would touch freed memory, so a null pointer ends the call at
  // once. Otherwise the caller resumes when the controller reports that it has closed.
  if (open) co_await qCoro(open.data(), &HardwareCheckController::closed);
}
