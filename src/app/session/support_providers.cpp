/*
 * Supplies the default objects behind the support providers and the flow that lets a waiting
 * remote-support request through. The mock repositories hold until a container overrides them,
 * while the remote-support and update controllers are put together from whatever the other
 * providers give in that container. Accepting a request goes from the shared controller to the
 * action guard and back, and the controller is told to accept only when somebody approved and the
 * request is still waiting.
 */
#include "app/session/support_providers.h"

#include <QtGlobal>

#include "app/permissions/guard_providers.h"
#include "app/session/device_providers.h"
#include "app/session/session_providers.h"
#include "app/session/update_surroundings.h"
#include "features/support/data/mock_support_repository.h"
#include "features/support/platform/mesh_agent_host.h"
#include "features/support/updates/feed_update_engine.h"

const Provider<SupportRepository> supportRepositoryProvider{
    "supportRepositoryProvider",
    [](ProviderContainer&) -> std::shared_ptr<SupportRepository> { return std::make_shared<MockSupportRepository>(); }};

const Provider<RemoteSupportRepository> remoteSupportRepositoryProvider{
    "remoteSupportRepositoryProvider", [](ProviderContainer&) -> std::shared_ptr<RemoteSupportRepository> {
      return std::make_shared<MockRemoteSupportRepository>();
    }};

const Provider<RemoteHost> remoteHostProvider{
    "remoteHostProvider",
    [](ProviderContainer&) -> std::shared_ptr<RemoteHost> {
      return std::make_shared<MeshAgentHost>(std::make_shared<SystemProcessRunner>(), meshAgentPaths());
    }};

// Starts empty. The controller below is given this same notifier, so a reader of this provider and
// the controller look at one value.
const Provider<RemoteSupportEnded> remoteSupportEndedProvider{
    "remoteSupportEndedProvider",
    [](ProviderContainer&) { return std::make_shared<RemoteSupportEnded>(std::nullopt); }};

const Provider<RemoteSupportController> remoteSupportProvider{
    "remoteSupportProvider", [](ProviderContainer& container) {
      return std::make_shared<RemoteSupportController>(container.read(remoteSupportRepositoryProvider),
                                                       container.read(remoteHostProvider),
                                                       container.read(remoteSupportEndedProvider));
    }};

const Provider<UpdateEngine> updateEngineProvider{
    "updateEngineProvider", [](ProviderContainer&) -> std::shared_ptr<UpdateEngine> {
#ifdef TILL_TEST_SWITCHES
      // The end-to-end tests aim a live till at a loopback feed of their own,
      // signed with a key they made.
      if (const QString key = qEnvironmentVariable("TILL_TEST_UPDATE_KEY"); !key.isEmpty()) {
        // Taken only in a build with TILL_TEST_SWITCHES and with a key set; in other cases the
        // engine is made without arguments, as below.
        return createUpdateEngine(qEnvironmentVariable("TILL_TEST_UPDATE_FEED_URL"), key);
      }
#endif
      return createUpdateEngine();
    }};

const Provider<UpdateController> updateControllerProvider{
    "updateControllerProvider", [](ProviderContainer& container) {
      // The surroundings keep a reference to the container, so the controller must not be used
      // once the container is gone.
      auto controller = std::make_shared<UpdateController>(container.read(updateEngineProvider),
                                                           container.read(hardwareStoreProvider),
                                                           std::make_shared<TillUpdateSurroundings>(container));
      // A sign-in makes a check due sooner and lets a skipped update install later.
      std::shared_ptr<StaffHolder> staff = container.read(currentStaffProvider);
      // The connection ends with the controller, its context object. Capturing the controller
      // strongly here would keep it alive for as long as the staff holder keeps the connection.
      QObject::connect(staff.get(), &ValueNotifier::changed, controller.get(),
                       [weak = std::weak_ptr<UpdateController>(controller)] {
                         if (auto live = weak.lock()) live->staffChanged();
                       });
      return controller;
    }};

QCoro::Task<std::optional<RemoteSupportAllower>> GuardRemoteSupportApproval::approve() {
  // The local pointer holds the guard for as long as the question is open, since the coroutine is
  // suspended meanwhile.
  auto guard = _container.read(actionGuardProvider);
  const std::optional<StaffMember> allowedBy = co_await guard->approveAction(PosAction::remoteSupport);
  if (!allowedBy) co_return std::nullopt;
  co_return RemoteSupportAllower{allowedBy->id, allowedBy->name};
}

QCoro::Task<bool> acceptRemoteSupport(ProviderContainer& container) {
  auto controller = container.read(remoteSupportProvider);
  if (!controller->requestWaiting()) co_return false;
  GuardRemoteSupportApproval approval(container);
  const std::optional<RemoteSupportAllower> allowedBy = co_await approval.approve();
  // The request may have ended while someone was being asked.
  if (!allowedBy || !controller->requestWaiting()) co_return false;
  // A failure in accept passes through to the caller, so true is returned only after accept has
  // finished.
  co_await controller->accept(allowedBy->name, std::nullopt, allowedBy->id);
  co_return true;
}
