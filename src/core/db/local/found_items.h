// Items found online for codes the shop lacks, kept per scanned code for 30
// days so the till can name them again without the network.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"

class SyncDatabase;

class FoundItems {
 public:
  static constexpr std::chrono::seconds kKeepFor{2'592'000};

  // Without a database writes do nothing and reads answer none or false.
  explicit FoundItems(std::shared_ptr<SyncDatabase> db = nullptr);

  // Keeps the item's details (a JSON object) for the code, replacing what was
  // kept, then sweeps. Never throws.
  QCoro::Task<void> put(QString code, OrderedJson details, Instant now);
  // The kept details, or none when nothing (or no JSON object) is kept.
  QCoro::Task<std::optional<OrderedJson>> get(QString code);
  // True when the details were kept less than `age` before `now`, and not after it.
  QCoro::Task<bool> keptWithin(QString code, Micros age, Instant now);
  // Forgets every item kept more than 30 days before `now`.
  QCoro::Task<void> sweep(Instant now);

 private:
  static QCoro::Task<void> sweepIn(std::shared_ptr<SyncDatabase> db, Instant now);

  std::shared_ptr<SyncDatabase> _db;
};

// An empty one until start-up puts one over the till database in its place.
inline const Provider<FoundItems> foundItemsProvider{"foundItemsProvider",
                                                     [](ProviderContainer&) { return std::make_shared<FoundItems>(); }};
