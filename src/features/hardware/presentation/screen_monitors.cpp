#include "features/hardware/presentation/screen_monitors.h"

#include <QGuiApplication>
#include <QScreen>

QList<MonitorInfo> screenMonitors() {
  QList<MonitorInfo> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect place = screen->geometry();
    monitors << MonitorInfo{.id = screen->name(),
                            .width = place.width(),
                            .height = place.height(),
                            .primary = screen == primary,
                            .name = screen->model().isEmpty() ? screen->name() : screen->model(),
                            .x = place.x(),
                            .y = place.y()};
  }
  return monitors;
}
