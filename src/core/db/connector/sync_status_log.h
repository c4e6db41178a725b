// What the device log hears of our sync client's own status: a download
// starting and finishing, and its download and upload errors appearing and
// clearing, through the sync log.
#pragma once

#include "core/db/sync/sync_client_status.h"
#include "keelson/platform/clock.h"

// Logs what changed since the last status handed in. Never throws.
void logPowerSyncStatus(const SyncClientStatus& status) noexcept;
// Logs the start of a download, and its end with how long it took. Never throws.
void logDownloadState(bool downloading, Instant time) noexcept;

// Forgets the last status and any download under way, as a new process would.
void resetSyncStatusLogForTests();
