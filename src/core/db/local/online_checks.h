// The last online price answer per code (and per code in the community
// catalogue), usable for a day and fresh for ten minutes, so the till does
// not ask again too soon and can show an answer without the network.
#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"

class SyncDatabase;

struct SavedOnlineCheck {
  OrderedJson answer;  // the online price answer's JSON object
  bool fresh = false;  // under ten minutes old, with a recommended price and a confidence
  bool operator==(const SavedOnlineCheck&) const = default;
};

class OnlineChecks {
 public:
  static constexpr std::chrono::seconds kUsableFor{86'400};
  static constexpr std::chrono::seconds kFreshFor{600};

  // Without a database writes do nothing and reads answer none.
  explicit OnlineChecks(std::shared_ptr<SyncDatabase> db = nullptr);

  // Keeps the answer for the code, after forgetting every answer older than a
  // day and the code's earlier answer. Never throws.
  QCoro::Task<void> keep(QString code, OrderedJson answer, bool community, Instant now);
  // The kept answer when it is under a day old and not dated after `now`.
  QCoro::Task<std::optional<SavedOnlineCheck>> saved(QString code, bool community, Instant now);

  // The row key: the code, or "community:" and the code.
  static QString keyOf(const QString& code, bool community);

 private:
  std::shared_ptr<SyncDatabase> _db;
};

// An empty one until start-up puts one over the till database in its place.
inline const Provider<OnlineChecks> onlineChecksProvider{
    "onlineChecksProvider", [](ProviderContainer&) { return std::make_shared<OnlineChecks>(); }};
