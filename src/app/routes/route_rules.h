// Which screen the till must show: the redirect rule over the session's
// watched values, and the rule that lets a screen stay where it is when it is
// already on its target or below it.
#pragma once

#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

inline const QString kLoginRoute = QStringLiteral("/login");
inline const QString kGettingStartedRoute = QStringLiteral("/getting-started");
inline const QString kOpenTillRoute = QStringLiteral("/open-till");
inline const QString kSaleRoute = QStringLiteral("/sale");

// What the redirect reads, taken from the session at the moment it runs.
struct RouteState {
  bool hasIdentity = false;
  bool signedIn = false;
  // When the open shift began; none with no open shift.
  std::optional<Instant> shiftOpenedAt{};
  bool floatDue = false;
  bool xFinishing = false;
  bool zDueLock = false;
  bool gettingStarted = false;
};

// The screen the state calls for. `now` is the till's time, for whether the
// shift is overdue for its Z.
[[nodiscard]] QString redirectTarget(const RouteState& state, Instant now);

// None when `location` is `target` or lies below it ("/sale/…"); else `target`.
[[nodiscard]] std::optional<QString> allowedRoute(const QString& location, const QString& target);

// Whether a shift opened at `openedAt` is on an earlier shop day than `now`.
[[nodiscard]] bool zOverdue(std::optional<Instant> openedAt, Instant now);
