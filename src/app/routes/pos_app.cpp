/*
 * Keeps the till on the screen its state calls for. Construction starts the services and the
 * customer display, connects the watched values and navigates once. After that a changed value
 * runs refresh, which puts the present location to the route rules again, and navigate alone
 * changes the location and its controller. When a provider's value is replaced as a whole, a
 * queued call sets up the watching again.
 */
#include "app/routes/pos_app.h"

#include "app/session/customer_display_providers.h"
#include "app/session/device_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "keelson/format/shop_time.h"

PosApp::PosApp(ProviderContainer& container, RouteTable routes, QObject* parent)
    : QObject(parent), _container(container), _routes(std::move(routes)) {
  // Built now and kept while the till runs: it starts the background services
  // as soon as the till has an identity.
  _services = _container.read(syncControllerProvider);
  _watch = std::make_unique<AppWatch>(_container);
  runDisplay();
  watchValues();
  navigate(redirectTarget(routeState(), tillNow()));
}

// The connections are cut first so that no change can run refresh during the teardown. The
// controller is deleted here, before the members let go of the services and watches.
PosApp::~PosApp() {
  for (const auto& connection : _connections) disconnect(connection);
  delete _controller.data();
}

RouteState PosApp::routeState() {
  RouteState state;
  state.hasIdentity = _container.read(tillIdentityProvider)->value().has_value();
  state.signedIn = _container.read(currentStaffProvider)->value().has_value();
  if (const auto& shift = _container.read(currentShiftProvider)->value()) state.shiftOpenedAt = shift->openedAt;
  state.floatDue = _container.read(floatDueProvider)->value();
  state.xFinishing = _container.read(xFinishingProvider)->value();
  state.zDueLock = _container.read(zDueLockProvider)->value();
  state.gettingStarted = _container.read(gettingStartedProvider)->value();
  return state;
}

// May be called again at will: the old connections and watches go first, so no value ends up
// connected twice.
void PosApp::watchValues() {
  for (const auto& connection : _connections) disconnect(connection);
  _connections.clear();
  _watches.clear();
  const auto listen = [this](const auto& provider) {
    _connections.push_back(connect(_container.read(provider).get(), &ValueNotifier::changed, this, &PosApp::refresh));
    // A value put in place of one already watched (training, tests) is
    // watched afresh, and the screen is decided again over it.
    _watches.push_back(_container.watch(provider, [this] {
      // Queued because watchValues clears the list that holds the very watch now calling back.
      // With this object as context, the call is dropped if the root is destroyed first.
      QMetaObject::invokeMethod(
          this,
          [this] {
            watchValues();
            refresh();
          },
          Qt::QueuedConnection);
    }));
  };
  listen(tillIdentityProvider);
  listen(currentStaffProvider);
  listen(currentShiftProvider);
  listen(zDueLockProvider);
  listen(xByProvider);
  listen(floatDueProvider);
  listen(xFinishingProvider);
  listen(gettingStartedProvider);
  // The input mode is no part of routeState. It is followed because refreshed is the notify signal
  // of the inputMode property.
  listen(inputModeProvider);
}

void PosApp::runDisplay() {
  _displayRunner = _container.read(customerDisplayRunnerProvider);
  _displayWatch = _container.watch(customerDisplayRunnerProvider, [this] {
    _displayRunner.reset();
    // Queued for the same reason: runDisplay assigns over the watch whose callback is running.
    QMetaObject::invokeMethod(this, [this] { runDisplay(); }, Qt::QueuedConnection);
  });
}

QString PosApp::inputMode() const { return toText(_container.read(inputModeProvider)->value()); }

void PosApp::refresh() {
  ++_refreshCount;
  emit refreshed();
  navigate(_location);
}

void PosApp::go(const QString& path) { navigate(path); }

void PosApp::navigate(const QString& path) {
  const QString target = redirectTarget(routeState(), tillNow());
  // An empty answer from allowedRoute lets the asked path stand; otherwise its answer is taken
  // instead.
  const QString next = allowedRoute(path, target).value_or(path);
  if (next == _location) return;
  const RouteEntry* before = findRoute(_routes, _location);
  _location = next;
  const RouteEntry* after = findRoute(_routes, _location);
  QPointer<QObject> old;
  // Route entries are compared, not paths: two locations served by the same entry keep their
  // controller. An entry without a controller leaves the pointer null.
  if (before != after) {
    old = _controller;
    _controller = nullptr;
    if (after && after->controller) _controller = after->controller(_container, this);
  }
  qInfo("till route: %s", qPrintable(_location));
  _container.read(shownPageProvider)->set(_location);
  emit screenChanged();
  // The old screen lets go of its controller first: it is deleted after the
  // screen that was bound to it.
  if (old) old->deleteLater();
}

QString PosApp::screenTitle() const {
  const RouteEntry* route = findRoute(_routes, _location);
  return route ? route->title : QString();
}

QUrl PosApp::screen() const {
  const RouteEntry* route = findRoute(_routes, _location);
  return route ? route->screen : QUrl();
}

bool PosApp::mayClose() const {
  const RouteEntry* route = findRoute(_routes, _location);
  // A location that no route matches does not keep the till from closing.
  return !route || route->mayClose;
}
