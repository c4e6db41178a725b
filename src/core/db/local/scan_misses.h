// Codes that found nothing online, with how often they were asked about in
// vain and when they may be asked about again: after 2 minutes, 1 hour,
// 1 day, then every 7 days.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"

class SyncDatabase;

class ScanMisses {
 public:
  // Without a database writes do nothing and `waiting` answers false.
  explicit ScanMisses(std::shared_ptr<SyncDatabase> db = nullptr);

  // Counts one more fruitless question and sets the next time to ask.
  QCoro::Task<void> missed(QString code, Instant now);
  // Forgets the code.
  QCoro::Task<void> found(QString code);
  // True while the code's next time to ask lies after `now`.
  QCoro::Task<bool> waiting(QString code, Instant now);

  // The wait after the given miss (1 for the first); it stops growing at the fourth.
  static std::chrono::seconds waitAfter(std::int64_t misses);

 private:
  std::shared_ptr<SyncDatabase> _db;
};

// An empty one until start-up puts one over the till database in its place.
inline const Provider<ScanMisses> scanMissesProvider{"scanMissesProvider",
                                                     [](ProviderContainer&) { return std::make_shared<ScanMisses>(); }};
