// How many card problems a shift had, counted from the card machine's device
// log entries: every recovery of one payment counts once, and every answer the
// machine could not confirm counts on its own.
#pragma once

#include <vector>

#include "core/hardware/device_log_entry.h"
#include "keelson/platform/clock.h"

// The problems among `entries`, whatever their source.
[[nodiscard]] int cardProblemCount(const std::vector<DeviceLogEntry>& entries);

// The card machine's entries at or after `since`, in the order given.
[[nodiscard]] std::vector<DeviceLogEntry> cardMachineEntriesSince(const std::vector<DeviceLogEntry>& entries,
                                                                  Instant since);
