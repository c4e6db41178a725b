/*
 * Keeps one set of screens up: the till's own, or a training's while one runs. When the mode
 * changes, `_follow` sets the old screens aside and builds new ones on the right container; after
 * the next frame the old ones are deleted and only then is the ended session disposed. The first
 * call of `setWindow` also has a training left open closed.
 */
#include "app/training/screens/till_root.h"

#include <QQuickWindow>

#include "app/routes/route_rules.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/training/screens/training_bar.h"
#include "app/training/mode/training_mode_providers.h"
#include "keelson/errors.h"

TillRoot::TillRoot(ProviderContainer& till, MakeApp makeApp, QObject* parent)
    : QObject(parent), _till(till), _makeApp(std::move(makeApp)) {
  if (!_makeApp) _makeApp = [](ProviderContainer& container) { return std::make_unique<PosApp>(container); };
  _services = _till.read(syncControllerProvider);
  _app = _makeApp(_till);
  auto mode = _till.read(trainingProvider);
  QObject::connect(mode.get(), &TrainingMode::changed, this, &TillRoot::_follow);
}

TillRoot::~TillRoot() {
  // The screens go before the sessions they read.
  _app.reset();
  _bar.reset();
  _leaving.clear();
  _shown.reset();
}

QObject* TillRoot::bar() const {
  if (!_bar || !_app || !_shown) return nullptr;
  // On the sale route the bar gives way to a layout that has its own status line.
  if (_app->location() == kSaleRoute) {
    const PosTemplate& layout = _shown->container().read(activeTemplateProvider)->value();
    if (layout.single(ItemKind::statusLine)) return nullptr;
  }
  return _bar.get();
}

void TillRoot::setWindow(QQuickWindow* window) {
  _window = window;
  if (_leftOverClosed) return;
  _leftOverClosed = true;
  _afterNextFrame([this] {
    auto mode = _till.read(trainingProvider);
    QCoro::connect(reportingFailures(mode->closeLeftOver(), QStringLiteral("close a training left open")), this,
                   [] {});
  });
}

void TillRoot::_follow() {
  const std::shared_ptr<TrainingSession> running = _till.read(trainingProvider)->session();
  // `changed` may come without a new session, and rebuilding then would throw away the screens in
  // use.
  if (running == _shown) return;
  const std::shared_ptr<TrainingSession> ended = _shown;
  // Kept until a frame has passed, so the old screens are not destroyed in the middle of the
  // switch.
  _leaving.push_back(std::move(_app));
  if (_bar) _leaving.push_back(std::move(_bar));
  _shown = running;
  // A fresh set of screens for each training, and for the till's own after one.
  _app = _makeApp(running ? running->container() : _till);
  if (running) _bar = std::make_unique<TrainingBar>(running->container());
  QObject::connect(_app.get(), &PosApp::screenChanged, this, &TillRoot::barChanged);
  qInfo("training screens %s", running ? "shown" : "gone");
  emit appChanged();
  emit barChanged();
  _afterNextFrame([this, ended] {
    _leaving.clear();
    if (ended) QCoro::connect(ended->dispose(), this, [] {});
  });
}

void TillRoot::_afterNextFrame(std::function<void()> then) {
  // With no window there is no frame to wait for, so the event loop's next turn serves instead.
  if (!_window) {
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
    return;
  }
  // Shared, because the handler needs the connection to cut it and run once, yet it exists only
  // after `connect` returns.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(_window, &QQuickWindow::frameSwapped, this, [once, then = std::move(then)] {
    QObject::disconnect(*once);
    then();
  }, Qt::QueuedConnection);
  // An idle window may draw no frame by itself, and `then` would wait on.
  _window->requestUpdate();
}
