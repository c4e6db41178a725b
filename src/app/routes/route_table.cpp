/*
 * Lists the till's screens with their QML and controller factories, and finds the entry that
 * serves a location.
 */
#include "app/routes/route_table.h"

#include "app/routes/route_rules.h"
#include "app/routes/sale_screen_parts.h"
#include "app/routes/screen_controllers.h"

QUrl placeholderScreen() { return QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/routes/ScreenPlaceholder.qml")); }

RouteTable tillRoutes() {
  return {
      {kLoginRoute, true, QStringLiteral("Sign in"),
       QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/StaffLogin/presentation/LoginScreen.qml")), makeLoginController},
      {kGettingStartedRoute, true, QStringLiteral("Getting started"),
       QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/getting_started/GettingStartedScreen.qml")),
       makeGettingStartedGuide},
      {kOpenTillRoute, true, QStringLiteral("Open the till"),
       QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Shift/presentation/OpenTillScreen.qml")), makeOpenTillController},
      {kSaleRoute, false, QStringLiteral("Sale"), QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/routes/SaleRoute.qml")),
       makeSaleScreenParts},
  };
}

const RouteEntry* findRoute(const RouteTable& table, const QString& location) {
  const RouteEntry* best = nullptr;
  for (const RouteEntry& entry : table) {
    // The slash keeps whole path parts together: "/sale/x" belongs to "/sale", while "/sales" does
    // not.
    const bool matches = location == entry.path || location.startsWith(entry.path + QLatin1Char('/'));
    // The longest matching path wins whatever the table's order, so an entry "/sale/x" would be
    // chosen over "/sale" for "/sale/x/1". Null is returned when nothing matches.
    if (matches && (!best || entry.path.size() > best->path.size())) best = &entry;
  }
  return best;
}
