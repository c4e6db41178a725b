// The support services in the running session: the live till's ticket
// outbox and remote support reach the backend and run with the identity,
// the demo's stay on the PC, heartbeat answers reach remote support, and a
// request is accepted only for someone who may allow it.
#include <QTest>

#include "app/permissions/guard_providers.h"
#include "app/session/service_controller.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "features/support/data/mock_support_repository.h"
#include "support/fake_remote_support.h"
#include "support/start_pc.h"

using Json = nlohmann::ordered_json;

namespace {

// The role is the same either way, so the "remoteSupport" entry is the only permission in which
// two such members differ.
StaffMember person(const QString& id, bool mayAllow) {
  StaffMember member;
  member.id = id;
  member.name = QStringLiteral("Pat Jones");
  member.role = StaffRole::cashier;
  RolePermissions permissions;
  permissions.map["remoteSupport"] = mayAllow;
  member.permissions = permissions;
  return member;
}

// Gives the preset answer without any screen and notes each action it was asked about, so a test
// can also check that nobody was asked. Left untouched, the answer names no approver.
class FakeApprover final : public ApprovalAsker {
 public:
  QCoro::Task<ApprovalAnswer> askApprover(PosAction action, std::optional<QString>) override {
    asked.append(action);
    co_return answer;
  }
  ApprovalAnswer answer;
  QList<PosAction> asked;
};

}  // namespace

class TestSupportWiring : public QObject {
  Q_OBJECT
 private slots:
  void theLiveOutboxRunsWithTheIdentity() {
    StartPc pc;
    pc.enrol();
    // The long poll of remote support waits at the backend.
    pc.backend.on("GET", "/tills/me/remote-support").hang();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // Compares addresses, not types: the session must use the very outbox the context holds, or
    // tickets would go into one object while the services start and stop another. The cast gives
    // both sides the same pointer type.
    QCOMPARE(container->read(supportRepositoryProvider).get(),
             static_cast<SupportRepository*>(live.context->support.get()));
    QVERIFY(dynamic_cast<ApiRemoteSupportRepository*>(container->read(remoteSupportRepositoryProvider).get()));
    checkNoDemoRepositories(*container);
    // Building the bindings and the container starts nothing; the outbox starts when
    // syncControllerProvider is read below.
    QVERIFY(!live.context->support->started());

    auto controller = std::dynamic_pointer_cast<ServiceController>(container->read(syncControllerProvider));
    QVERIFY(live.context->support->started());
    // A copy taken before the revoke. Its length later marks where the entries added by stopping
    // begin.
    const QStringList ran = controller->ran();
    // The order of starting matters here. indexOf gives -1 for a missing name, so an outbox that
    // never ran fails this check too.
    QVERIFY(ran.indexOf("device-log uploader") < ran.indexOf("support outbox"));
    QVERIFY(ran.indexOf("support outbox") < ran.indexOf("drawer watch"));

    awaitTask(revoke(*container, *live.context));
    QVERIFY(!live.context->support->started());
    // Stopping is recorded in the same list as starting. Skipping the first ran.size() entries
    // leaves what the revoke added, and the outbox must appear there exactly once.
    QCOMPARE(controller->ran().mid(ran.size()).filter("support outbox"), QStringList({"support outbox"}));
  }

  void aHeartbeatAnswerReachesRemoteSupport() {
    StartPc pc;
    pc.enrol();
    // With the poll held open, the request can only come from the heartbeat answers handed over
    // below.
    pc.backend.on("GET", "/tills/me/remote-support").hang();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // No session yet: the answer goes nowhere.
    awaitTask(live.context->answers->handle(Json{{"remoteSupport", {{"request", {{"id", "r0"}}}}}}));
    // Reading the controller brings up the session's services; heartbeat answers handled from here
    // on have somewhere to go.
    container->read(syncControllerProvider);
    auto remote = container->read(remoteSupportProvider);
    // The earlier "r0" was dropped, not kept for a session that starts later.
    QVERIFY(!remote->requestWaiting());
    awaitTask(live.context->answers->handle(Json{{"remoteSupport", {{"request", {{"id", "r1"}, {"by", "Sam"}}}}}}));
    // Polls with the event loop running, since the request may reach remote support only after the
    // handler's task is done.
    QTRY_VERIFY(remote->requestWaiting());
    QCOMPARE(remote->state().request->id, QStringLiteral("r1"));
  }

  void theDemoKeepsSupportOnThePc() {
    StartPc pc;
    // The demo options need no enrolled PC, so enrol() is not called here.
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    QVERIFY(dynamic_cast<MockSupportRepository*>(container->read(supportRepositoryProvider).get()));
    QVERIFY(dynamic_cast<MockRemoteSupportRepository*>(container->read(remoteSupportRepositoryProvider).get()));
    QVERIFY(!container->read(updateEngineProvider)->enabled());
  }

  // Each row sets whether the signed-in member holds the permission and whether an approver is
  // found, then gives the outcome and the id that must be recorded as allowing it.
  void aRequestIsAcceptedOnlyForSomeoneWhoMayAllowIt_data() {
    QTest::addColumn<bool>("signedInMay");
    QTest::addColumn<bool>("approverFound");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("allowedBy");
    QTest::newRow("the signed-in member may") << true << false << true << "p-1";
    QTest::newRow("another member approves") << false << true << true << "p-2";
    QTest::newRow("nobody approves") << false << false << false << "";
  }
  void aRequestIsAcceptedOnlyForSomeoneWhoMayAllowIt() {
    QFETCH(bool, signedInMay);
    QFETCH(bool, approverFound);
    QFETCH(bool, accepted);
    QFETCH(QString, allowedBy);
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto approver = std::make_shared<FakeApprover>();
    // Without this the approver's answer stays empty, which stands for nobody approving.
    if (approverFound) approver->answer.approver = person(QStringLiteral("p-2"), true);
    auto host = std::make_shared<FakeRemoteHost>();
    auto repository = std::make_shared<FakeRemoteRepository>();
    repository->states.push_back([] { return RemoteSupportAnswer{}; });
    // These replace the demo's own bindings and must be set before remoteSupportProvider is read
    // below, so that it is built on the fakes.
    container->overrideWithValue(approvalAskerProvider, std::shared_ptr<ApprovalAsker>(approver));
    container->overrideWithValue(remoteHostProvider, std::shared_ptr<RemoteHost>(host));
    container->overrideWithValue(remoteSupportRepositoryProvider, std::shared_ptr<RemoteSupportRepository>(repository));
    container->read(currentStaffProvider)->set(person(QStringLiteral("p-1"), signedInMay));
    auto remote = container->read(remoteSupportProvider);
    // Nothing waiting: nothing to accept, nobody asked.
    QVERIFY(!awaitTask(acceptRemoteSupport(*container)));
    QVERIFY(approver->asked.isEmpty());

    // The heartbeat puts a request in waiting; the same accept call that returned false above now
    // has something to decide on.
    awaitTask(remote->onHeartbeat(Json{{"remoteSupport", {{"request", {{"id", "r1"}}}}}}));
    QCOMPARE(awaitTask(acceptRemoteSupport(*container)), accepted);
    QCOMPARE(remote->active(), accepted);
    QCOMPARE(host->running, accepted);
    // An approver is asked only when the signed-in member lacks the permission: 0, 1 and 1 times
    // over the three rows.
    QCOMPARE(approver->asked.size(), signedInMay ? 0 : 1);
    if (accepted) {
      // The answer carries the id of whoever allowed it: "p-1" when the signed-in member may, but
      // "p-2" when another member approves, although "p-1" is still signed in.
      QCOMPARE(repository->answered.constFirst().details.staffId, std::optional<QString>(allowedBy));
    } else {
      // A refusal sends nothing to the repository and leaves the request waiting, so it can still
      // be accepted later.
      QVERIFY(repository->answered.isEmpty());
      QVERIFY(remote->requestWaiting());
    }
  }
};

QTEST_MAIN(TestSupportWiring)
#include "tst_support_wiring.moc"
