#include "features/support/updates/update_controller.h"

#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>

UpdateController::UpdateController(std::shared_ptr<UpdateEngine> engine, QObject* parent)
    : QObject(parent), _engine(std::move(engine)) {
  if (_engine->enabled()) throw std::logic_error("this build has no update rules for an engine that updates");
}

QString UpdateController::title() const {
  if (_state.phase == UpdatePhase::installing) return QStringLiteral("Installing");
  if (_state.opening == OpeningStep::downloading) return QStringLiteral("Updating Vantrel");
  return QStringLiteral("Checking for updates…");
}

QString UpdateController::line() const {
  if (_state.phase == UpdatePhase::installing) return QStringLiteral("The till opens again by itself.");
  if (_state.opening == OpeningStep::downloading && _state.item) {
    return QStringLiteral("Version ") + _state.item->version.section(QLatin1Char('+'), 0, 0);
  }
  return {};
}

void UpdateController::start() {
  if (_started || !_engine->enabled()) return;
  _started = true;
}

void UpdateController::used() {
  if (_state.opening == OpeningStep::none && _state.phase != UpdatePhase::installing) _used = true;
}

void UpdateController::skip() {
  if (_state.opening != OpeningStep::downloading) return;
  _used = true;
  _state.opening = OpeningStep::none;
  _state.canSkip = false;
  emit stateChanged();
}

void UpdateController::attachGate() {
  if (_gates++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void UpdateController::detachGate() {
  if (_gates == 0) return;
  if (--_gates == 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool UpdateController::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      used();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
