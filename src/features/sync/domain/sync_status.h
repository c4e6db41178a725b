// Whether this till is in step with the cloud, as staff and the screens see
// it: online or not, how many changes wait to be sent and how many the cloud
// refused, the last problem and the last sync time.
#pragma once

#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

struct SyncStatus {
  bool online = false;
  // The REST fall-back serves and its last run is fresh.
  bool fallback = false;
  std::optional<QString> problem;
  // Write transactions waiting to be sent, training records left out.
  int unsent = 0;
  // Uploads the cloud refused.
  int rejected = 0;
  // Connected and not downloading: the data is live.
  bool live = false;
  std::optional<Instant> storedLastSync;

  // The till's time while live, else the stored time.
  [[nodiscard]] std::optional<Instant> lastSync() const;

  struct Changes {
    std::optional<bool> online{};
    std::optional<bool> fallback{};
    std::optional<QString> problem{};
    bool clearProblem = false;
    std::optional<int> unsent{};
    std::optional<int> rejected{};
    std::optional<bool> live{};
    std::optional<Instant> storedLastSync{};
    bool clearStoredLastSync = false;
  };
  [[nodiscard]] SyncStatus copyWith(const Changes& changes) const;

  bool operator==(const SyncStatus&) const = default;
};
