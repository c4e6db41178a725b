#include "app/start/till_window.h"

#include <QWindow>

Qt::WindowFlags tillWindowFlags() {
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void showTillWindow(QWindow& window) {
  window.setFlags(tillWindowFlags());
  window.showMaximized();
}

void bringTillToFront(QWindow& window) {
  if (window.windowStates() & Qt::WindowMinimized) window.showMaximized();
  window.raise();
  window.requestActivate();
}
