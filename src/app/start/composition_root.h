// The one place where the till process makes its long-lived services: it
// opens the device log, the device's store and the till database, reads the
// till's identity and what to resume (open shift, signed-in member), makes
// every service and answers the list of bindings that put the till's own
// repositories and services in place of the in-memory defaults. A demo start
// binds the in-memory repositories over the demo shop instead.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "keelson/platform/provider_container.h"

class SecretStore;
class StartContext;

// One binding of the session container.
using ProviderOverride = std::function<void(ProviderContainer&)>;

struct StartOptions {
  // The in-memory repositories over the demo shop; no backend, no database.
  bool demo = false;
  // The PC's protected store; tests and the demo give one in memory.
  std::function<std::unique_ptr<SecretStore>()> secrets{};
  // The backend's base address; empty for the one fixed at build.
  QString backendUrl{};
};

struct StartBindings {
  // Shared by the functions handed out; lives as long as whoever holds it.
  std::shared_ptr<StartContext> context;
  std::vector<ProviderOverride> overrides;

  // Makes the session container with every binding in place.
  [[nodiscard]] std::unique_ptr<ProviderContainer> makeContainer() const;
};

// Runs every start-up step in order; fails with the first error a step does
// not handle itself, and the till then shows the start-up error screen.
QCoro::Task<StartBindings> buildOverrides(StartOptions options);

// The work a start leaves until the sign-in screen's first frame is drawn
// (the extra trusted roots, whose loading reads every root of the system);
// once per start, and nothing for a demo start. A step before that frame
// that calls the cloud runs it first.
void afterFirstFrame(StartContext& context);

// A live till never runs on the demo's repositories: fails with a
// std::logic_error naming the first repository of the container that is
// the in-memory one.
void checkNoDemoRepositories(ProviderContainer& container);

// Forgets a till the cloud refused: stops the REST fall-back, keeps the old
// credential for draining and forgets the identity, disconnects the sync
// service, starts the drain, then signs everyone out of the session.
QCoro::Task<> revoke(ProviderContainer& container, StartContext& context);

// The identity the services see now: the container's once the service
// controller runs, before that the raised identity, else the start identity.
std::optional<TillIdentity> currentIdentity(const StartContext& context);

// Process-wide: runs the whole start routine again (set by the start routine,
// used after a set-aside database was put back).
std::function<void()>& restartHook();
