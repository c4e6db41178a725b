#include "features/hardware/presentation/screen_monitors.h"

#include <QGuiApplication>
#include <QScreen>

QList<MonitorInfo> screenMonitors() {
  QList<MonitorInfo> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The windowing system's screen name is both the id kept in the settings
    // and the name the display window is placed by; its size is in whole
    // logical pixels already.
    const QSize size = screen->size();
    const QRect visible = screen->availableGeometry();
    monitors << MonitorInfo{.id = screen->name(),
                            .width = size.width(),
                            .height = size.height(),
                            .primary = primary != nullptr && screen->name() == primary->name(),
                            .name = screen->name().isEmpty() ? std::nullopt : std::optional<QString>(screen->name()),
                            .x = static_cast<double>(visible.x()),
                            .y = static_cast<double>(visible.y())};
  }
  return monitors;
}
