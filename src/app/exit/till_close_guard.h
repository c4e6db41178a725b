// The till window must not close in the middle of selling. The guard takes
// over the window's close button: each routed screen sits in a TillCloseGate
// that says whether its screen may close. On a screen that may, a close
// request asks to exit the till (which signs the person out first); on one
// that may not (the sale screen), the button is disabled and a request that
// still arrives only tells staff to lock the till first.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>

class QWindow;
class TillCloseGate;

// What the guard needs of the window manager.
class WindowControls {
 public:
  virtual ~WindowControls() = default;
  // Keeps the close button from closing the window: a click calls `onClose` instead.
  virtual void interceptClose(std::function<void()> onClose) = 0;
  virtual void setClosable(bool closable) = 0;
  // Closes the window for good, which ends the program.
  virtual void destroyWindow() = 0;
};

// The controls of a Qt window: the close button's hint and its close event.
class QtWindowControls final : public QObject, public WindowControls {
 public:
  explicit QtWindowControls(QWindow* window);
  void interceptClose(std::function<void()> onClose) override;
  void setClosable(bool closable) override;
  void destroyWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> _window;
  std::function<void()> _onClose;
  bool _leaving = false;
};

class TillCloseGuard : public QObject {
  Q_OBJECT
 public:
  // The exit of the till, run over the screen of a gate that may close.
  using ExitTill = std::function<void(QQuickItem* screen)>;

  static TillCloseGuard& instance();

  // Takes over the window's close button. Before this, close requests are
  // not intercepted and quit does nothing.
  void start(std::shared_ptr<WindowControls> controls);
  void setExitTill(ExitTill exitTill) { _exitTill = std::move(exitTill); }

  // The window's close request.
  void onWindowClose();
  // Lets the window close and destroys it, ending the program; throws when
  // the window manager fails (the exit shows its own message then).
  void quit();

  void attach(TillCloseGate* gate);
  // Only the gate that is attached is let go: a newer one stays.
  void detach(TillCloseGate* gate);
  [[nodiscard]] TillCloseGate* attached() const { return _attached; }

  // Back to how the process starts (tests).
  void reset();

 private:
  TillCloseGuard() = default;
  void setClosable(bool closable);
  void quitQuietly();

  std::shared_ptr<WindowControls> _controls;
  QPointer<TillCloseGate> _attached;
  ExitTill _exitTill;
};

// Wraps a routed screen: tells the guard whether that screen may close.
class TillCloseGate : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool mayClose READ mayClose WRITE setMayClose NOTIFY mayCloseChanged)

 public:
  explicit TillCloseGate(QQuickItem* parent = nullptr);
  ~TillCloseGate() override;

  [[nodiscard]] bool mayClose() const { return _mayClose; }
  void setMayClose(bool mayClose);

  // The guard's question when this gate is attached and the window is asked to close.
  void onCloseRequested(const TillCloseGuard::ExitTill& exitTill);

 signals:
  void mayCloseChanged();

 protected:
  void componentComplete() override;

 private:
  bool _mayClose = false;
  bool _shown = false;
};
