// The open-till screen on the session: after the day's Z a person who may
// not reopen the till is asked for a manager's approval in the approval
// dialog over the open-till screen, and the reopened shift names the closed
// shift and its approver; a manager, or anyone where the shop asks no
// approval, reopens without asking; a person who
// asked to open by hand is not opened for by the screen itself; and a count
// shown over the sale screen asks its approvals over itself.
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include <memory>

#include "app/permissions/guard_providers.h"
#include "app/routes/screen_controllers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/db/client_schema.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_ops/presentation/approvals/approval_dialog.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/presentation/open_till_controller.h"
#include "keelson/platform/provider_container.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

const StaffMember& demoPerson(const QString& id) {
  for (const StaffMember& member : demoStaff()) {
    if (member.id == id) return member;
  }
  throw std::logic_error("no such demo person");
}

const QString kManager = QStringLiteral("demo-staff-manager");
const QString kCashier = QStringLiteral("demo-staff-cashier-1");
const QString kNewCashier = QStringLiteral("demo-staff-cashier-3");

// A till database whose shop does not count the float, with the session over it.
struct Till : TillFixture {
  std::shared_ptr<PowerSyncShiftRepository> shifts = std::make_shared<PowerSyncShiftRepository>(
      db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, localOnlyShiftCloud());
  ProviderContainer container;
  QmlHarness ui;

  explicit Till(const QString& signedIn, bool reopenApproval = true) {
    keep("organisation_settings", "o1", {{"organisation_id", "o1"}});
    keep("site_settings", "set-1",
         {{"site_id", "s1"}, {"x_float_count", 0}, {"reopen_approval", reopenApproval ? 1 : 0}});
    container.overrideWithValue<ShiftRepository>(shiftRepositoryProvider, shifts);
    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    container.read(currentStaffProvider)->set(demoPerson(signedIn));
  }

  void keep(const QString& table, const QString& id, const QJsonObject& data) const {
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    awaitTask(db->execute(sql, {id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}));
  }

  // A shift of the manager's, closed by the day's Z a few minutes ago.
  Shift closedByZ() {
    const Shift first = awaitTask(shifts->openShift(kManager, 10'000));
    ZClose close;
    close.closedBy = kManager;
    close.countedCashPence = 10'000;
    close.expectedCashPence = 10'000;
    close.floatLeftPence = 6'000;
    close.zNumber = 1;
    close.report = PrintedShiftReport{first.id, true, 1, "Z-1", clock.pcNow(), kManager, {}, 0, 42};
    awaitTask(shifts->closeShift(first, close));
    clock.advance(5min);
    return first;
  }

  // The open-till screen on the session's controller.
  OpenTillController* show() {
    auto* controller = qobject_cast<OpenTillController*>(makeOpenTillController(container, nullptr));
    const QByteArray qml =
        "import QtQuick\nimport Vantrel.Shift\n"
        "Item { id: root; width: 1440; height: 900; property var controller\n"
        "  OpenTillScreen { anchors.fill: parent; controller: root.controller } }\n";
    if (!ui.load(qml, {{"controller", QVariant::fromValue<QObject*>(controller)}})) {
      qWarning() << ui.errors();
      return nullptr;
    }
    controller->setParent(ui.root());
    return controller;
  }

  [[nodiscard]] SqlRow row(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params));
  }
};

// The open approval dialog's controller, or nullptr.
ApprovalDialogController* approvalDialog(QmlHarness& ui) {
  for (QQuickItem* item : ui.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<ApprovalDialogController*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return controller;
  }
  return nullptr;
}

void approveAs(QmlHarness& ui, ApprovalDialogController* dialog, const QString& personId) {
  dialog->entry()->pick(personId);
  ui.settle();
  dialog->entry()->clear();
  for (const QChar key : MockStaffRepository::kDemoPin) {
    dialog->entry()->key(QString(key));
    ui.settle();
  }
}

}  // namespace

class TestOpenTillSession : public QObject {
  Q_OBJECT

 private slots:
  void aCashierReopensAfterTheZWithAManagersApproval() {
    Till till(kCashier);
    const Shift first = till.closedByZ();
    OpenTillController* screen = till.show();
    QVERIFY(screen);
    QTRY_VERIFY(screen->attemptEnded());
    till.ui.settle();
    QCOMPARE(screen->mainLabel(), "Reopen till");
    till.ui.saveScreen("open-till-reopen-session");

    // Closed without an approver: the till stays shut and can be asked again.
    till.ui.click("open-till");
    QTRY_VERIFY(approvalDialog(till.ui));
    till.ui.settle();
    till.ui.saveScreen("open-till-reopen-approval");
    till.ui.click("approval-close");
    QTRY_VERIFY(!approvalDialog(till.ui));
    QTRY_VERIFY(!screen->busy());
    QVERIFY(!till.container.read(currentShiftProvider)->value());

    till.ui.click("open-till");
    QTRY_VERIFY(approvalDialog(till.ui));
    approveAs(till.ui, approvalDialog(till.ui), kManager);
    QTRY_VERIFY(till.container.read(currentShiftProvider)->value());
    const Shift reopened = *till.container.read(currentShiftProvider)->value();
    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {reopened.id});
    QCOMPARE(row.text(u"reopened_from_shift_id"), first.id);
    QCOMPARE(row.text(u"reopen_approved_by"), kManager);
    QCOMPARE(row.text(u"opened_by"), kCashier);
  }

  // A manager approves by being the one signed in; a shop that asks no
  // approval to reopen lets anyone reopen, and the shift names no approver.
  void reopeningWithoutBeingAsked_data() {
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<bool>("reopenApproval");
    QTest::addColumn<std::optional<QString>>("approver");
    QTest::newRow("a manager") << kManager << true << std::optional<QString>(kManager);
    QTest::newRow("no approval asked by the shop") << kCashier << false << std::optional<QString>();
  }
  void reopeningWithoutBeingAsked() {
    QFETCH(QString, signedIn);
    QFETCH(bool, reopenApproval);
    QFETCH(std::optional<QString>, approver);
    Till till(signedIn, reopenApproval);
    const Shift first = till.closedByZ();
    OpenTillController* screen = till.show();
    QVERIFY(screen);
    QTRY_VERIFY(screen->attemptEnded());
    till.ui.settle();
    QCOMPARE(screen->mainLabel(), "Reopen till");
    till.ui.click("open-till");
    QTRY_VERIFY(till.container.read(currentShiftProvider)->value());
    QVERIFY(!approvalDialog(till.ui));
    const SqlRow row =
        till.row("SELECT * FROM shifts WHERE id = ?", {till.container.read(currentShiftProvider)->value()->id});
    QCOMPARE(row.text(u"reopened_from_shift_id"), first.id);
    QCOMPARE(row.text(u"reopen_approved_by"), approver);
  }

  // Without a Z today the till opens by itself, unless the person asked to
  // open it by hand; the ask goes with the person.
  void openingByHandIsThePersonsOwn() {
    Till till(kCashier);
    const CountScreenInputs inputs = countScreenInputsOf(till.container);
    QVERIFY(!inputs.session->openByHand());
    till.container.read(openByHandProvider)->hold();
    QVERIFY(inputs.session->openByHand());

    OpenTillController* screen = till.show();
    QVERIFY(screen);
    QTRY_VERIFY(screen->attemptEnded());
    QVERIFY(!till.container.read(currentShiftProvider)->value());
    QCOMPARE(screen->mainLabel(), "Open till");

    till.container.read(currentStaffProvider)->set(demoPerson(kManager));
    QVERIFY(!inputs.session->openByHand());
  }

  // A count over the sale screen asks its approvals over itself, and the
  // sale screen's approvals open over the sale screen again afterwards.
  void approvalsAskedOverACountGoBackToTheScreenBelow() {
    Till till(kNewCashier);
    QVERIFY(
        till.ui.load("import QtQuick\nItem { width: 1440; height: 900\n"
                     "  Item { objectName: \"sale\"; anchors.fill: parent }\n"
                     "  Item { objectName: \"count\"; anchors.fill: parent } }"));
    QQuickItem* sale = till.ui.find("sale");
    QQuickItem* count = till.ui.find("count");
    auto* asker = dynamic_cast<DialogApprovalAsker*>(till.container.read(approvalAskerProvider).get());
    QVERIFY(asker);
    asker->setScreen(sale);

    const CountScreenInputs inputs = countScreenInputsOf(till.container);
    auto asking = inputs.session->approveSafeDrop(count);
    QTRY_VERIFY(approvalDialog(till.ui));
    QCOMPARE(asker->screen(), count);
    approveAs(till.ui, approvalDialog(till.ui), kCashier);
    QCOMPARE(awaitTask(asking), std::optional<QString>(kCashier));
    QCOMPARE(asker->screen(), sale);
  }
};

QTEST_MAIN(TestOpenTillSession)
#include "tst_open_till_session.moc"
