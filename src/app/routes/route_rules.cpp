#include "app/routes/route_rules.h"

#include "keelson/cash/z_reminders.h"

bool zOverdue(std::optional<Instant> openedAt, Instant now) { return openedAt && zDue(now, *openedAt); }

QString redirectTarget(const RouteState& state, Instant now) {
  if (!state.signedIn || !state.hasIdentity) return kLoginRoute;
  if (state.gettingStarted) return kGettingStartedRoute;
  if (!state.shiftOpenedAt) return kOpenTillRoute;
  // A Z that is overdue under the shop's Z lock comes before a float count:
  // the sale screen is where the Z is run.
  const bool floatPending = state.floatDue && !state.xFinishing;
  if (floatPending && !(state.zDueLock && zOverdue(state.shiftOpenedAt, now))) return kOpenTillRoute;
  return kSaleRoute;
}

std::optional<QString> allowedRoute(const QString& location, const QString& target) {
  if (location == target || location.startsWith(target + QLatin1Char('/'))) return std::nullopt;
  return target;
}
