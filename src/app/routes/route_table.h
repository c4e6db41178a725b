// The till's screens as data: each route is a path, whether the window may
// close on it, the QML of its screen and how its screen's controller is made
// from the session, so a new screen plugs in with one entry.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class ProviderContainer;

struct RouteEntry {
  QString path;
  // The window's close button may ask to exit the till on this screen.
  bool mayClose = true;
  // The screen's name, shown by a screen that is not built yet.
  QString title;
  QUrl screen;
  // Makes the controller the screen binds to (owned by `parent`); empty for
  // a screen that needs none.
  std::function<QObject*(ProviderContainer&, QObject* parent)> controller{};
};

using RouteTable = std::vector<RouteEntry>;

// The screen that stands in for one not yet built: it names the screen.
QUrl placeholderScreen();

// The four screens of the till: sign-in, the getting-started guide, opening
// the till and selling.
[[nodiscard]] RouteTable tillRoutes();

[[nodiscard]] const RouteEntry* findRoute(const RouteTable& table, const QString& location);
