/*
 * Turns changes of till identity into start and stop steps, and passes changes of staff straight
 * on. A new till id runs follow and then the start steps, also when one till directly replaces
 * another, without stop steps in between. Ending the session goes through dispose.
 */
#include "app/session/service_controller.h"

#include "keelson/errors.h"

ServiceController::ServiceController(ProviderContainer& container, std::unique_ptr<BackgroundServices> services,
                                     QObject* parent)
    : QObject(parent), _container(container), _services(std::move(services)) {
  auto identity = _container.read(tillIdentityProvider);
  auto staff = _container.read(currentStaffProvider);
  connect(identity.get(), &ValueNotifier::changed, this, &ServiceController::identityChanged);
  connect(staff.get(), &ValueNotifier::changed, this, [this, staff = staff.get(), identity = identity.get()] {
    _services->staffChanged(staff->value(), identity->value());
  });
  // The signal tells only of later changes, so an identity already set must be looked at here.
  identityChanged();
}

ServiceController::~ServiceController() { _services->dispose(); }

void ServiceController::identityChanged() {
  const std::optional<TillIdentity> next = _container.read(tillIdentityProvider)->value();
  const std::optional<TillIdentity> previous = std::exchange(_previous, next);
  if (next) {
    // The same till set again (raised counters, a new name) starts nothing.
    if (previous && previous->tillId == next->tillId) return;
    try {
      _services->follow(*next);
    } catch (...) {
      // A failed follow is reported and the start steps still run.
      reportError(std::current_exception(), std::nullopt, QStringLiteral("follow the till"));
    }
    run(_services->startSteps());
    _running = true;
  } else if (previous || _running) {
    // Nothing is stopped when the first look finds no identity, as nothing was started.
    run(_services->stopSteps());
    _running = false;
  }
}

void ServiceController::run(const std::vector<ServiceStep>& steps) {
  // One service that fails to start or stop never keeps the others from it.
  for (const ServiceStep& step : steps) {
    _ran.push_back(step.name);
    try {
      step.run();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, step.name);
    }
  }
}
