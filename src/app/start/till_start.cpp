#include "app/start/till_start.h"

#include "app/session/support_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "keelson/errors.h"

TillStart::TillStart(StartOptions options, QObject* parent) : QObject(parent), _options(std::move(options)) {}

TillStart::~TillStart() {
  restartHook() = nullptr;
  tearDown();
}

void TillStart::tearDown() {
  _root.reset();
  _container.reset();
  _context.reset();
}

void TillStart::setPhase(Phase phase, QString message) {
  _phase = phase;
  _message = std::move(message);
  emit phaseChanged();
  emit appChanged();
  emit trainingBarChanged();
}

void TillStart::shutDown() {
  ++_run;
  restartHook() = nullptr;
  // The screen lets go of its controller before the app root deletes it.
  if (_phase == Phase::running) setPhase(Phase::starting);
  tearDown();
}

QObject* TillStart::updates() const {
  if (!running() || !_container) return nullptr;
  return _container->read(updateControllerProvider).get();
}

QObject* TillStart::remoteSupport() const {
  if (!running() || !_container) return nullptr;
  return _container->read(remoteSupportProvider).get();
}

void TillStart::firstFrameShown() {
  if (running() && _context) afterFirstFrame(*_context);
}

void TillStart::retry() {
  QCoro::connect(start(), this, [] {});
}

QCoro::Task<> TillStart::start() {
  const quint64 run = ++_run;
  restartHook() = [this] { retry(); };
  // The screen lets go of the running till first; then the previous session
  // goes: its services stop and its database closes before the new start
  // opens it again.
  setPhase(Phase::starting);
  tearDown();
  try {
    StartBindings bindings = co_await buildOverrides(_options);
    if (run != _run) co_return;  // a newer start took over
    _context = bindings.context;
    _container = bindings.makeContainer();
    if (!_options.demo) checkNoDemoRepositories(*_container);
    _root = std::make_unique<TillRoot>(*_container);
    QObject::connect(_root.get(), &TillRoot::appChanged, this, &TillStart::appChanged);
    QObject::connect(_root.get(), &TillRoot::appChanged, this, &TillStart::screensSwapped);
    QObject::connect(_root.get(), &TillRoot::barChanged, this, &TillStart::trainingBarChanged);
    setPhase(Phase::running);
  } catch (...) {
    const auto error = std::current_exception();
    reportError(error, std::nullopt, QStringLiteral("startup"));
    if (run != _run) co_return;
    tearDown();
    setPhase(Phase::failed, friendlyError(error, kFallbackMessage));
  }
}
