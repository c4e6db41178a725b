// The window-close guard and the gates of the routed screens.
#include "app/exit/till_close_guard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include "keelson/errors.h"
#include "keelson/widgets/toasts.h"

// Routes the window's close event to the gate of the current screen. QtWindowControls filters the
// event and calls TillCloseGuard, which asks the attached TillCloseGate, or quits directly when
// there is none. Gates attach themselves once their component is complete and detach when
// destroyed; quit takes the one path that lets the window really close.
QtWindowControls::QtWindowControls(QWindow* window) : _window(window) {}

void QtWindowControls::interceptClose(std::function<void()> onClose) {
  _onClose = std::move(onClose);
  if (_window) _window->installEventFilter(this);
}

void QtWindowControls::setClosable(bool closable) {
  if (!_window) throw std::runtime_error("the till window has gone");
  // CustomizeWindowHint makes Qt follow the individual button hints, so the title and the minimise
  // and maximise buttons must be asked for explicitly.
  Qt::WindowFlags flags =
      _window->flags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
  flags.setFlag(Qt::WindowCloseButtonHint, closable);
  if (flags != _window->flags()) _window->setFlags(flags);
}

void QtWindowControls::destroyWindow() {
  if (!_window) throw std::runtime_error("the till window has gone");
  // Must be set before close(), which sends a Close event through this same filter; otherwise the
  // filter would ignore it and ask again.
  _leaving = true;
  _window->close();
  QCoreApplication::quit();
}

bool QtWindowControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Close && !_leaving) {
    event->ignore();
    if (_onClose) _onClose();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

TillCloseGuard& TillCloseGuard::instance() {
  static TillCloseGuard guard;
  return guard;
}

void TillCloseGuard::start(std::shared_ptr<WindowControls> controls) {
  _controls = std::move(controls);
  _controls->interceptClose([this] { onWindowClose(); });
  // A gate may have attached before there were controls, when setClosable had nothing to act on,
  // so its state is applied now.
  if (_attached) setClosable(_attached->mayClose());
}

void TillCloseGuard::reset() {
  _controls.reset();
  _attached = nullptr;
  _exitTill = nullptr;
}

void TillCloseGuard::setClosable(bool closable) {
  if (!_controls) return;
  try {
    _controls->setClosable(closable);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("window close"));
  }
}

void TillCloseGuard::attach(TillCloseGate* gate) {
  _attached = gate;
  setClosable(gate->mayClose());
}

void TillCloseGuard::detach(TillCloseGate* gate) {
  // When screen B attaches before screen A is destroyed, A's late detach must not clear B.
  if (_attached == gate) _attached = nullptr;
}

void TillCloseGuard::onWindowClose() {
  if (!_attached) {
    quitQuietly();
    return;
  }
  _attached->onCloseRequested(_exitTill);
}

void TillCloseGuard::quit() {
  if (!_controls) return;
  // Calls the controls directly, not through the private setClosable, so that a failure reaches
  // the caller instead of being reported and swallowed.
  _controls->setClosable(true);
  _controls->destroyWindow();
}

void TillCloseGuard::quitQuietly() {
  try {
    quit();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("window close"));
  }
}

TillCloseGate::TillCloseGate(QQuickItem* parent) : QQuickItem(parent) {}

TillCloseGate::~TillCloseGate() { TillCloseGuard::instance().detach(this); }

void TillCloseGate::componentComplete() {
  QQuickItem::componentComplete();
  // Until this point setMayClose only stores its value, so property assignments during creation do
  // not reach the guard; attach then reads the final one.
  _shown = true;
  TillCloseGuard::instance().attach(this);
}

void TillCloseGate::setMayClose(bool mayClose) {
  if (_mayClose == mayClose) return;
  _mayClose = mayClose;
  emit mayCloseChanged();
  if (_shown) TillCloseGuard::instance().attach(this);
}

void TillCloseGate::onCloseRequested(const TillCloseGuard::ExitTill& exitTill) {
  if (!window()) return;  // no longer on screen
  if (!_mayClose) {
    showToast(this, QStringLiteral("Lock the till first."), ToastKind::warning);
    return;
  }
  if (exitTill) exitTill(this);
}
