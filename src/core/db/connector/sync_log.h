// The one log of the till's background sync failures: one entry for a failure
// of a source's operation, repeats of the same failure counted rather than
// logged for ten minutes, and one entry when the source works again. Network
// failures are never logged, so a till that is offline keeps a quiet log.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "keelson/errors.h"

// One entry for the device log (from the app, operation "sync · " + source).
struct SyncLogEntry {
  QString op;
  bool ok = false;
  std::optional<qint64> ms;
  std::optional<QString> code;
  std::optional<QString> message;
  std::optional<QString> detail;
  bool operator==(const SyncLogEntry&) const = default;
};

using SyncLogHook = std::function<void(const SyncLogEntry&)>;

// Where entries go; start-up points it at the device log once that is open.
// While it is empty nothing is logged.
SyncLogHook& syncLogHook();

// An error that is only a statement of what went wrong.
class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Logs a failure of `source`'s operation. `key` tells apart failures of one
// kind that must not hide each other. Never throws.
void logSyncError(const QString& source, const std::exception_ptr& error, const ErrorStack& stack,
                  const std::optional<QString>& detail = std::nullopt,
                  const std::optional<QString>& key = std::nullopt) noexcept;
// Logs that `source` works again, when it was failing. Never throws.
void logSyncRecovered(const QString& source, const std::optional<QString>& detail = std::nullopt) noexcept;

// Forgets every failing source and every failure seen, as a new process would.
void resetSyncLogForTests();
