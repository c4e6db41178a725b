// How one device's light is drawn in the till status row: the icon's colour,
// the badge's colour and glyph, its name for tests and focus, and what a
// tooltip and a screen reader say. The cloud's light comes from the sync state.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

#include "core/hardware/status_lights.h"

struct StatusIconLook {
  QColor icon;
  QColor badge;
  QString badgeGlyph;  // an icon-font name
  QString badgeName;   // "badge-active", …
  // Shown only for a light that is not active and has words.
  QString tooltip;
  QString spoken;

  bool operator==(const StatusIconLook&) const = default;
};

[[nodiscard]] StatusIconLook statusIconLookOf(const DeviceLight& light);
[[nodiscard]] DeviceLight cloudLightOf(bool online, bool problem);
// The light shown while a background check has not given one yet.
[[nodiscard]] DeviceLight checkingLight();

// --- The signed-in person's icon and profile dialog ---

struct StaffMember;

// The person's display name, else their name; "Signed in" with nobody.
[[nodiscard]] QString profileTitle(const std::optional<StaffMember>& person);
// Their role's own name, else "Admin", "Manager" or "Cashier".
[[nodiscard]] QString profileSubtitle(const std::optional<StaffMember>& person);

// The connection card of the profile dialog.
struct ConnectionLook {
  QString icon;
  QString text;
  // Amber while offline or while changes wait to be sent, else green.
  bool waiting = false;

  bool operator==(const ConnectionLook&) const = default;
};
[[nodiscard]] ConnectionLook connectionLookOf(bool online, int unsent);
