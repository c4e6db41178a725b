// How scanned codes were answered, counted per shop day and source with the
// sum and the longest of their times, for today and the 14 days before it;
// the heartbeat reports today's counts.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "keelson/format/shop_time.h"
#include "keelson/platform/provider_container.h"

class SyncDatabase;
class Stopwatch;

// Where a scanned code was answered. Stored and sent by its key.
enum class ScanSource { shop, cloud, sharedCopy, notFound, noAnswer };

// "shop", "cloud", "shared_copy", "not_found", "no_answer".
QString toString(ScanSource source);
std::optional<ScanSource> scanSourceFromString(const QString& key);

// Today's scan counts, as the heartbeat sends them.
struct ScanDay {
  QString day;                   // "2024-03-05"
  nlohmann::ordered_json scans;  // source key to {"n", "msSum", "msMax"}
  bool operator==(const ScanDay&) const = default;
};

class ScanStats {
 public:
  // Without a database every operation does nothing and `today` gives none.
  explicit ScanStats(std::shared_ptr<SyncDatabase> db = nullptr);

  // Counts one scan for today's shop date; a negative time counts as 0.
  // Never throws.
  QCoro::Task<void> record(ScanSource source, std::int64_t ms);
  // Counts one scan answered from the shop's own products, timed by
  // `stopwatch`, without waiting for the write.
  void note(const Stopwatch& stopwatch);
  // Today's counts, or none when nothing was counted today. Forgets the days
  // before the 14 that precede today on the way. Never throws.
  QCoro::Task<std::optional<ScanDay>> today();

  // The date as "yyyy-mm-dd", from the date-time's own calendar fields.
  static QString dayOf(const WallTime& time);
  static QString dayOf(const ShopDateTime& time) { return dayOf(time.wall); }

 private:
  std::shared_ptr<SyncDatabase> _db;
};

// An empty one until start-up puts one over the till database in its place.
inline const Provider<ScanStats> scanStatsProvider{"scanStatsProvider",
                                                   [](ProviderContainer&) { return std::make_shared<ScanStats>(); }};
