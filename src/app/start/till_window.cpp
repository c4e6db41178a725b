/*
 * Sets up and raises a QWindow and passes the system's messages for it to answerTillWindowMessage.
 * answerWindowMessages makes a holder owned by the window, and the holder installs an
 * application-wide filter that carries the window's handle. When the window is deleted, the holder
 * goes too and takes the filter out.
 */
#include "app/start/till_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QWindow>

#include <memory>

#include "app/start/till_window_messages.h"

namespace {

class WindowMessages final : public QAbstractNativeEventFilter {
 public:
  explicit WindowMessages(TillWindowHandles windows) : _windows(windows) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    // Qt hands over Windows messages under this type name, so on other platforms every event goes
    // on unhandled.
    if (eventType != "windows_generic_MSG") return false;
    std::intptr_t answer = 0;
    if (!answerTillWindowMessage(_windows, message, &answer)) return false;
    *result = answer;
    return true;
  }

 private:
  TillWindowHandles _windows;
};

// Keeps the filter installed for as long as its window lives.
class WindowMessagesHolder final : public QObject {
 public:
  WindowMessagesHolder(QWindow& window, TillWindowHandles handles)
      : QObject(&window), _filter(std::make_unique<WindowMessages>(handles)) {
    QCoreApplication::instance()->installNativeEventFilter(_filter.get());
  }
  ~WindowMessagesHolder() override { QCoreApplication::instance()->removeNativeEventFilter(_filter.get()); }

 private:
  std::unique_ptr<WindowMessages> _filter;
};

}  // namespace

Qt::WindowFlags tillWindowFlags() {
  // CustomizeWindowHint turns off the default title bar parts, so only those listed appear.
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void showTillWindow(QWindow& window) {
  window.setFlags(tillWindowFlags());
  window.showMaximized();
}

void answerWindowMessages(QWindow& window, TillWindowRole role) {
  // winId() creates the native window if there is none yet; the other role's handle stays 0.
  const auto handle = static_cast<std::uintptr_t>(window.winId());
  const TillWindowHandles handles = role == TillWindowRole::till ? TillWindowHandles{.till = handle}
                                                                 : TillWindowHandles{.display = handle};
  new WindowMessagesHolder(window, handles);
}

void bringTillToFront(QWindow& window) {
  if (window.windowStates() & Qt::WindowMinimized) window.showMaximized();
  window.raise();
  window.requestActivate();
}
