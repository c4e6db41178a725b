// How the Data tab of the diagnostics dialog words time: how long ago a table
// last changed, and when the till last synced.
#pragma once

#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

// "just now", "12 min ago", "5 h ago", "2 d ago": whole units, rounded down.
[[nodiscard]] QString agoText(Instant then, Instant now);

// "Now" while the till is live with the sync service, "Not yet" before its
// first sync, "Today 09:05" on the shop's today, else "07/03 09:05".
[[nodiscard]] QString lastSyncedText(bool live, const std::optional<Instant>& lastSynced, Instant now);
