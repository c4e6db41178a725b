// How one device's light is drawn in the till status row: the icon's colour,
// the badge's colour and glyph, its name for tests and focus, and what a
// tooltip and a screen reader say. The cloud's light comes from the sync state.
#pragma once

#include <QColor>
#include <QString>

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
