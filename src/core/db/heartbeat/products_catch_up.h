// Pulls the shop's products page by page when two heartbeats in a row say the
// backend holds more products (or shop products) than the till does: the
// till's copy fell behind in a way the sync service did not repair.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

class ApiClient;
class SqlContext;
class TillStore;

// One page of "/sync/pull" with "only" = "products": {"cursor", "tables", "more"}.
using ProductsPull = std::function<QCoro::Task<nlohmann::ordered_json>(std::optional<QString> cursor)>;
// Writes pulled rows into the sync client's storage without queuing them and
// gives how many rows it added.
using SyncedRowKeeper = std::function<QCoro::Task<qint64>(nlohmann::ordered_json tables)>;

class ProductsCatchUp {
 public:
  static constexpr int kMissesToStart = 2;
  static constexpr int kMaxPages = 60;

  ProductsCatchUp(SqlContext& db, ProductsPull pull, SyncedRowKeeper keep, int missesToStart = kMissesToStart,
                  int maxPages = kMaxPages);

  // Acts on "expectedProducts" and "expectedShopProducts"; gives whether a
  // catch-up ran to the end. Never throws.
  QCoro::Task<bool> onHeartbeat(std::optional<nlohmann::ordered_json> answer);
  // Pulls every page (at most the page limit); gives whether it got them all.
  // Never throws.
  QCoro::Task<bool> run();
  // The till's counts of products and shop products.
  QCoro::Task<std::pair<qint64, qint64>> held();

  [[nodiscard]] int misses() const { return _misses; }
  [[nodiscard]] bool isRunning() const { return _running; }

 private:
  SqlContext& _db;
  ProductsPull _pull;
  SyncedRowKeeper _keep;
  int _missesToStart;
  int _maxPages;
  int _misses = 0;
  bool _running = false;
};

// GET "/sync/pull" with "only" = "products" (and the cursor after the first
// page) and the till's Authorization value; NotATillYet without one.
ProductsPull apiProductsPull(ApiClient& client, TillStore& store);
