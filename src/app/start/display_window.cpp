#include "app/start/display_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/start/runner_command_line.h"

int displayScreenIndex(const QList<DisplayScreenFacts>& screens, const QString& screenValue) {
  const QString wanted = screenValue.toLower();
  int first = -1;
  for (int i = 0; i < screens.size(); ++i) {
    if (screens[i].primary) continue;
    if (first < 0) first = i;
    if (wanted.isEmpty()) break;
    if (screens[i].name.toLower().contains(wanted)) return i;
  }
  return first;
}

QScreen* displayScreenFor(const QStringList& arguments) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const QScreen* primary = QGuiApplication::primaryScreen();
  QList<DisplayScreenFacts> facts;
  facts.reserve(screens.size());
  for (const QScreen* screen : screens) facts.append({screen->name(), screen == primary});
  const int index = displayScreenIndex(facts, screenSwitchValue(argumentTextOf(arguments)));
  return index < 0 ? nullptr : screens[index];
}

Qt::WindowFlags displayWindowFlags() {
  return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
}

void placeDisplayWindow(QWindow& window, QScreen& screen) {
  window.setTitle(QString::fromUtf8(kDisplayWindowTitle));
  window.setFlags(displayWindowFlags());
  window.setScreen(&screen);
  window.setGeometry(screen.geometry());
  // A monitor that changes its resolution or place keeps the display over it.
  QObject::connect(&screen, &QScreen::geometryChanged, &window,
                   [&window](const QRect& geometry) { window.setGeometry(geometry); });
}
