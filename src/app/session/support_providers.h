// The session's support services: the ticket outbox, remote support and its
// agent, and the update engine with the state the update gate shows. Each
// starts with the in-memory or do-nothing one; start-up binds the till's.
#pragma once

#include <qcoro/qcorotask.h>

#include "features/support/data/remote_support_repository.h"
#include "features/support/data/support_repository.h"
#include "features/support/platform/remote_host.h"
#include "features/support/session/remote_support_controller.h"
#include "features/support/updates/update_controller.h"
#include "features/support/updates/update_engine.h"
#include "keelson/platform/provider_container.h"

extern const Provider<SupportRepository> supportRepositoryProvider;
extern const Provider<RemoteSupportRepository> remoteSupportRepositoryProvider;
// The remote-control agent of this PC; none is installed on this platform.
extern const Provider<RemoteHost> remoteHostProvider;
// "Remote support has ended" once a session ended by itself, until the sale screen shows it.
extern const Provider<RemoteSupportEnded> remoteSupportEndedProvider;
// Built on first read, and from then on following the backend's requests.
extern const Provider<RemoteSupportController> remoteSupportProvider;
// The engine of this build: one that updates when the build carries the
// maker's update key, else one that does nothing.
extern const Provider<UpdateEngine> updateEngineProvider;
extern const Provider<UpdateController> updateControllerProvider;

// Accepts the waiting remote-support request for the member of staff who may
// allow it: the signed-in member when they may, else someone who approves.
// False when nobody allowed it; the agent's or the backend's failure reaches
// the caller.
QCoro::Task<bool> acceptRemoteSupport(ProviderContainer& container);
