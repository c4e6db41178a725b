// The state of our sync client as the till's services see it: whether it is
// connected to the sync service, downloading or uploading, when it last
// applied a whole checkpoint, and the last download and upload errors. A
// status stream announces each change.
#pragma once

#include <QObject>

#include <exception>
#include <optional>

#include "keelson/platform/clock.h"

struct SyncClientStatus {
  bool connected = false;
  bool connecting = false;
  bool downloading = false;
  bool uploading = false;
  // When a checkpoint was last applied; kept across restarts.
  std::optional<Instant> lastSyncedAt{};
  // A checkpoint was applied at least once in this database.
  bool hasSynced = false;
  // The last failures; the same error object until the next one, so that
  // listeners can tell a new error from one they have seen.
  std::exception_ptr downloadError{};
  std::exception_ptr uploadError{};
  // After a line too large for this till was refused: when (PC clock) the
  // download is tried again; none once that try has started.
  std::optional<Instant> retryAfterRefusedLine{};

  bool operator==(const SyncClientStatus&) const = default;
};

class SyncStatusStream : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] virtual SyncClientStatus currentStatus() const = 0;

 signals:
  void statusChanged(const SyncClientStatus& status);
};
