// Turning the sync client's status into sync log entries.
#include "core/db/connector/sync_status_log.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

#include "core/db/connector/sync_log.h"

namespace {

// Compares each status of the sync client with what was kept from the one before, and logs only
// the change. Download starts and ends go straight to the hook as ok entries, while errors pass
// through logSyncError and logSyncRecovered. The kept errors and start time live in one instance
// for the process, shared by both logging functions, so each status must be handed in in the order
// it came.
struct StatusLogState {
  std::exception_ptr downloadError;
  std::exception_ptr uploadError;
  std::optional<Instant> downloadStarted;
};

StatusLogState& state() {
  static StatusLogState instance;
  return instance;
}

QString hourMinute(Instant time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()).toString(QStringLiteral("HH:mm"));
}

void noteError(const QString& source, const std::exception_ptr& error, std::exception_ptr& last,
               const std::optional<QString>& detail) {
  // Exception pointers compare by object, not by text: the same object in a later status is no
  // news, while a new one goes to the sync log, which counts repeats itself.
  if (error && error != last) logSyncError(source, error, std::nullopt, detail);
  if (!error && last) logSyncRecovered(source);
  last = error;
}

}  // namespace

void logDownloadState(bool downloading, Instant time) noexcept {
  try {
    const SyncLogHook& hook = syncLogHook();
    // Leaves before the state is touched, so a download already under way when the hook is set
    // still gets its start entry at the next status.
    if (!hook) return;
    StatusLogState& log = state();
    if (downloading && !log.downloadStarted) {
      log.downloadStarted = time;
      hook(SyncLogEntry{QStringLiteral("sync · download"), true, std::nullopt, std::nullopt, std::nullopt,
                        QStringLiteral("products and data downloading")});
    } else if (!downloading && log.downloadStarted) {
      // Clears the start before the hook runs, so a hook that throws cannot make the same download
      // end twice.
      const Instant started = *std::exchange(log.downloadStarted, std::nullopt);
      // The PC clock may be moved during a download: an end 2 s before the start gives 0 ms, and
      // anything above a day gives 86,400,000 ms.
      const qint64 ms = std::clamp<qint64>(
          std::chrono::duration_cast<std::chrono::milliseconds>(time - started).count(), 0, 86'400'000);
      hook(SyncLogEntry{QStringLiteral("sync · download"), true, ms, std::nullopt, std::nullopt,
                        QStringLiteral("download finished, started ") + hourMinute(started)});
    }
  } catch (...) {
  }
}

void logPowerSyncStatus(const SyncClientStatus& status) noexcept {
  try {
    logDownloadState(status.downloading, clockSeam().pcNow());
    StatusLogState& log = state();
    noteError(QStringLiteral("powersync download"), status.downloadError, log.downloadError,
              status.connected ? QStringLiteral("connected") : QStringLiteral("not connected"));
    noteError(QStringLiteral("powersync upload"), status.uploadError, log.uploadError, std::nullopt);
  } catch (...) {
  }
}

void resetSyncStatusLogForTests() { state() = StatusLogState{}; }
