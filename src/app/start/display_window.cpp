/*
 * Copies the screens Qt reports into plain records, picks one by its position and lays the window
 * over it. The choice reads only those records, and its position is valid for the screen list
 * because both share one order.
 */
#include "app/start/display_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

QString screenSwitchValue(const QStringList& arguments) {
  static const QString prefix = QStringLiteral("--screen=");
  for (const QString& argument : arguments) {
    if (argument.startsWith(prefix)) return argument.mid(prefix.size());
  }
  return {};
}

std::optional<qsizetype> pickDisplayWindowMonitor(const QList<DisplayMonitor>& monitors, const QString& screen) {
  const QString wanted = screen.toLower();
  std::optional<qsizetype> first;
  for (qsizetype i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary) continue;
    if (!first) first = i;
    // With a primary at 0, HDMI-1 and HDMI-2, "hdmi-2" returns 2 here, while "vga" falls through
    // to 1.
    if (!wanted.isEmpty() && monitors[i].name.toLower().contains(wanted)) return i;
  }
  return first;
}

QScreen* displayWindowScreen(const QString& screen) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const QScreen* primary = QGuiApplication::primaryScreen();
  QList<DisplayMonitor> monitors;
  for (QScreen* each : screens) monitors.append({each->name(), each->geometry(), each == primary});
  const std::optional<qsizetype> chosen = pickDisplayWindowMonitor(monitors, screen);
  return chosen ? screens.at(*chosen) : nullptr;
}

void placeDisplayWindow(QWindow& window, QScreen& screen) {
  // A tool window has no taskbar button; not accepting the focus keeps the
  // till's keyboard and scanner input on the till.
  window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  window.setScreen(&screen);
  // Screen geometry includes the monitor's offset on the desktop, so this also moves the window
  // there.
  window.setGeometry(screen.geometry());
}
