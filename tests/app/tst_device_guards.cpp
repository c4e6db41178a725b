// The running demo till's System diagnostics as staff reach them: the
// practice card machine, which charges nothing, saved on a live till only
// with the approval of someone who may put the till in training, and
// journalled; and each row of the getting-started guide opening the
// diagnostics on its own device, over the guide, with that device's set-up
// form a tap away and the drawer test's question asked over the guide.
#include <QQuickItem>
#include <QTest>

#include <algorithm>

#include "app/permissions/guard_providers.h"
#include "app/session/hardware_check_inputs.h"
#include "features/hardware/presentation/device_setup_form.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "support/answered_drawer_question.h"
#include "support/running_till.h"

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const StaffMember& manager() { return demoStaff().at(1); }
// A new cashier: may neither open System diagnostics nor start training.
const StaffMember& newCashier() { return demoStaff().at(4); }

// The approval dialog as the test plays it: `approver` approves every step
// asked of it, or nobody does.
class PlayedApprovals final : public ApprovalAsker {
 public:
  std::optional<StaffMember> approver;
  QList<PosAction> asked;

  QCoro::Task<ApprovalAnswer> askApprover(PosAction action, std::optional<QString>) override {
    asked << action;
    co_return ApprovalAnswer{.approver = approver};
  }
};

// The controller of the System diagnostics open in the till's window.
HardwareCheckController* openDiagnostics(RunningTill& till) {
  for (QQuickItem* item : till.ui->window()->contentItem()->childItems()) {
    if (auto* found = qobject_cast<HardwareCheckController*>(item->property("controller").value<QObject*>()))
      return found;
  }
  return nullptr;
}

// Whether `name` is on show once the dialogs' animations have run.
bool onShow(RunningTill& till, const QString& name) {
  till.ui->finishAnimations();
  return shown(till.ui->find(name));
}

int journalled(const MockStore& shop, TillJournalEvent event) {
  return static_cast<int>(std::count_if(shop.journal.cbegin(), shop.journal.cend(),
                                        [event](const TillJournalEntry& entry) { return entry.event == event; }));
}

}  // namespace

class TestDeviceGuards : public QObject {
  Q_OBJECT

 private slots:
  void thePracticeCardMachineOnALiveTillTakesAnApproval_data() {
    QTest::addColumn<bool>("approved");
    QTest::newRow("nobody approves") << false;
    QTest::newRow("a manager approves") << true;
  }
  void thePracticeCardMachineOnALiveTillTakesAnApproval() {
    QFETCH(bool, approved);
    QVERIFY(!mayDo(newCashier(), PosAction::trainingMode));
    auto approvals = std::make_shared<PlayedApprovals>();
    if (approved) approvals->approver = manager();
    RunningTill till(newCashier(), [approvals](ProviderContainer& c) {
      c.overrideWithValue<ApprovalAsker>(approvalAskerProvider, approvals);
    });
    QVERIFY(till.show());
    auto devices = till.container->read(tillDevicesProvider);
    QVERIFY(devices->config().terminal != TerminalDriver::practice);

    auto showing = showHardwareCheck(*till.container, till.find("sale-route"),
                                     std::make_shared<AnsweredDrawerQuestion>(), DeviceKind::terminal);
    QVERIFY(till.pumpUntil([&] { return onShow(till, "hardware-setup-terminal"); }));
    till.ui->click(QStringLiteral("hardware-setup-terminal"));
    QVERIFY(till.pumpUntil([&] { return onShow(till, "device-setup-save"); }));
    auto* form = qobject_cast<DeviceSetupForm*>(openDiagnostics(till)->form());
    QVERIFY(form);
    form->choose(static_cast<int>(TerminalDriver::practice));
    till.ui->settle();
    till.ui->click(QStringLiteral("device-setup-save"));
    QVERIFY(till.pumpUntil([&] { return !approvals->asked.isEmpty(); }));
    till.ui->settle();

    QCOMPARE(approvals->asked, QList<PosAction>{PosAction::trainingMode});
    QCOMPARE(journalled(*till.shop, TillJournalEvent::approval), 1);
    if (!approved) {
      QVERIFY(till.pumpUntil([&] { return onShow(till, "device-setup-failure"); }));
      QCOMPARE(till.find("device-setup-failure")->property("text").toString(),
               QStringLiteral("The practice card machine charges nothing, so it needs a manager’s approval here. "
                              "Nothing was saved."));
      QVERIFY(devices->config().terminal != TerminalDriver::practice);
      QCOMPARE(journalled(*till.shop, TillJournalEvent::practiceTerminalChosen), 0);
      till.ui->saveScreen(QStringLiteral("device-setup-practice-refused"));
      return;
    }
    QVERIFY(till.pumpUntil([&] { return devices->config().terminal == TerminalDriver::practice; }));
    QVERIFY(till.pumpUntil([&] { return journalled(*till.shop, TillJournalEvent::practiceTerminalChosen) == 1; }));
    const auto chosen = std::find_if(till.shop->journal.cbegin(), till.shop->journal.cend(), [](const auto& entry) {
      return entry.event == TillJournalEvent::practiceTerminalChosen;
    });
    QCOMPARE(chosen->approvedBy, std::optional<QString>(manager().id));
    QCOMPARE(chosen->staffId, std::optional<QString>(newCashier().id));
    QCOMPARE(chosen->shiftId, std::optional<QString>(QStringLiteral("shift-1")));
    // Saved, the form gives the dialog back.
    QVERIFY(
        till.pumpUntil([&] { return !onShow(till, "device-setup-save") && onShow(till, "hardware-row-terminal"); }));
  }

  // Each row's button opens System diagnostics over the guide on that row's
  // device; where the device has a set-up form, its button there opens it.
  void eachGuideRowOpensItsDevicesSettings_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");  // a key of its set-up form, empty for none
    QTest::newRow("printer") << QStringLiteral("printer") << QStringLiteral("Set up") << QStringLiteral("printer-save");
    QTest::newRow("drawer") << QStringLiteral("drawer") << QStringLiteral("Set up")
                            << QStringLiteral("device-setup-save");
    QTest::newRow("card machine") << QStringLiteral("terminal") << QStringLiteral("Set up")
                                  << QStringLiteral("device-setup-save");
    QTest::newRow("scanner") << QStringLiteral("scanner") << QStringLiteral("Check") << QString();
    QTest::newRow("display") << QStringLiteral("display") << QStringLiteral("Set up") << QString();
  }
  void eachGuideRowOpensItsDevicesSettings() {
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(QString, form);
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    till.container->read(gettingStartedProvider)->set(true);
    QVERIFY(till.pumpUntil([&] { return onShow(till, "getting-started"); }));
    const QString open = QStringLiteral("getting-started-") + kind + QStringLiteral("-open");
    QCOMPARE(till.ui->find(open)->property("label").toString(), button);

    till.ui->click(open);
    QVERIFY(till.pumpUntil([&] { return onShow(till, "hardware-row-printer"); }));
    auto* dialog = openDiagnostics(till);
    QVERIFY(dialog);
    QCOMPARE(dialog->selected(), kind);
    QVERIFY(onShow(till, QStringLiteral("hardware-") + kind));
    // Over the guide, which is still the screen beneath.
    QCOMPARE(till.app->location(), QStringLiteral("/getting-started"));
    if (kind == u"terminal") till.ui->saveScreen(QStringLiteral("getting-started-diagnostics-card-machine"));
    if (form.isEmpty()) return;

    till.ui->click(QStringLiteral("hardware-setup-") + kind);
    QVERIFY(till.pumpUntil([&] { return onShow(till, form); }));
    QCOMPARE(dialog->formKind(), kind);
    if (kind == u"terminal") till.ui->saveScreen(QStringLiteral("getting-started-card-machine-set-up"));
  }

  // Someone who may not open System diagnostics needs an approver; without
  // one nothing opens over the guide.
  void theGuideOpensNothingWithoutAnApproval() {
    auto approvals = std::make_shared<PlayedApprovals>();
    RunningTill till(newCashier(), [approvals](ProviderContainer& c) {
      c.overrideWithValue<ApprovalAsker>(approvalAskerProvider, approvals);
    });
    QVERIFY(till.show());
    till.container->read(gettingStartedProvider)->set(true);
    QVERIFY(till.pumpUntil([&] { return onShow(till, "getting-started"); }));
    till.ui->click(QStringLiteral("getting-started-drawer-open"));
    QVERIFY(till.pumpUntil([&] { return !approvals->asked.isEmpty(); }));
    till.ui->settle();
    QCOMPARE(approvals->asked, QList<PosAction>{PosAction::adminMenu});
    QVERIFY(!openDiagnostics(till));

    approvals->approver = manager();
    till.ui->click(QStringLiteral("getting-started-drawer-open"));
    QVERIFY(till.pumpUntil([&] { return onShow(till, "hardware-row-drawer"); }));
    QCOMPARE(openDiagnostics(till)->selected(), QStringLiteral("drawer"));
  }

  // The guide's drawer test asks "Did the drawer open?" over the guide, which
  // stays the screen beneath; "Yes" passes the test.
  void theGuidesDrawerTestAsksOverTheGuide() {
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    auto config = till.container->read(hardwareConfigProvider);
    HardwareConfig settings = config->value();
    settings.printer = PrinterDriver::practice;
    settings.drawer = DrawerDriver::printer;
    awaitTask(config->save(settings));
    till.container->read(gettingStartedProvider)->set(true);
    QVERIFY(till.pumpUntil([&] { return onShow(till, "getting-started"); }));
    till.ui->click(QStringLiteral("getting-started-drawer-open"));
    QVERIFY(till.pumpUntil([&] { return onShow(till, "hardware-test-drawer"); }));
    auto* dialog = openDiagnostics(till);
    QVERIFY(dialog);

    till.ui->click(QStringLiteral("hardware-test-drawer"));
    QVERIFY(till.pumpUntil([&] { return onShow(till, "drawer-did-open"); }));
    QCOMPARE(till.app->location(), QStringLiteral("/getting-started"));
    till.ui->saveScreen(QStringLiteral("getting-started-drawer-question"));
    till.ui->click(QStringLiteral("drawer-did-open"));
    const auto result = [&] { return dialog->card().value("result").toMap().value("text").toString(); };
    QVERIFY(till.pumpUntil([&] { return result().startsWith(QStringLiteral("It works")); }));
    QVERIFY(!onShow(till, "drawer-did-open"));
  }
};

QTEST_MAIN(TestDeviceGuards)
#include "tst_device_guards.moc"
