// The products catch-up and its pull.
#include "core/db/heartbeat/products_catch_up.h"

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sql_context.h"
#include "core/hardware/not_a_till_yet.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

// Compares the till's product counts with those the heartbeat expects, and pulls the products page
// by page after enough short answers in a row. onHeartbeat() counts the misses and starts run(),
// which fetches each page through _pull and hands its tables to _keep. _misses and _running are
// shared by both: the first decides when to start, the second keeps two pulls from overlapping.
// apiProductsPull supplies the pull that asks the cloud.
const QString kSource = QStringLiteral("products catch-up");

std::optional<qint64> wholeAt(const Json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end() || !isWhole(*found)) return std::nullopt;
  return found->get<qint64>();
}

}  // namespace

ProductsCatchUp::ProductsCatchUp(SqlContext& db, ProductsPull pull, SyncedRowKeeper keep, int missesToStart,
                                 int maxPages)
    : _db(db), _pull(std::move(pull)), _keep(std::move(keep)), _missesToStart(missesToStart), _maxPages(maxPages) {}

QCoro::Task<std::pair<qint64, qint64>> ProductsCatchUp::held() {
  const auto products = co_await _db.getOptional(QStringLiteral("SELECT COUNT(*) AS n FROM products"));
  const auto shopProducts = co_await _db.getOptional(QStringLiteral("SELECT COUNT(*) AS n FROM site_products"));
  // A query that gives no row or no number counts as 0 held.
  co_return std::pair(products ? products->integer(u"n").value_or(0) : 0,
                      shopProducts ? shopProducts->integer(u"n").value_or(0) : 0);
}

QCoro::Task<bool> ProductsCatchUp::onHeartbeat(std::optional<Json> answer) {
  if (!answer) co_return false;
  const auto expectedProducts = wholeAt(*answer, "expectedProducts");
  const auto expectedShopProducts = wholeAt(*answer, "expectedShopProducts");
  // Both numbers are needed for a comparison; without them the misses stay as they are.
  if (!expectedProducts || !expectedShopProducts) co_return false;
  try {
    const auto [products, shopProducts] = co_await held();
    // Only a shortfall counts, and either table is enough: 120 products held of 118 expected is
    // fine, but 40 shop products of 41 makes it a miss.
    if (products >= *expectedProducts && shopProducts >= *expectedShopProducts) {
      if (_misses > 0) logSyncRecovered(kSource);
      _misses = 0;
      co_return false;
    }
    ++_misses;
    // One heartbeat may have come while a page was being written.
    if (_misses >= _missesToStart && !_running) co_return co_await run();
  } catch (...) {
    if (!isQuietFailure(std::current_exception())) logSyncError(kSource, std::current_exception(), std::nullopt);
  }
  co_return false;
}

QCoro::Task<bool> ProductsCatchUp::run() {
  if (_running) co_return false;
  // Set before the first await, so a heartbeat handled while a page is loading sees the pull.
  _running = true;
  qint64 added = 0;
  try {
    // Empty for the first page; afterwards it holds the cursor the last page gave.
    std::optional<QString> cursor;
    for (int page = 0; page < _maxPages; ++page) {
      const Json answer = co_await _pull(cursor);
      const auto nextCursor = answer.find("cursor");
      const bool hasCursor = nextCursor != answer.end() && nextCursor->is_string();
      cursor = hasCursor ? std::optional(textOf(*nextCursor)) : std::nullopt;
      const auto tables = answer.find("tables");
      const Json pageTables = tables != answer.end() ? *tables : Json();
      // Rows are kept page by page, so a failure on page 3 leaves the rows of pages 1 and 2 in
      // place.
      added += co_await _keep(pageTables);
      const auto more = answer.find("more");
      const bool moreToCome = more != answer.end() && more->is_boolean() && more->get<bool>();
      // Without a cursor the next request would fetch the first page again, so such a page ends
      // the pull as well.
      if (!moreToCome || !hasCursor) {
        // Starting from 0 again, a new pull by heartbeat needs the full number of short answers
        // once more.
        _misses = 0;
        logSyncRecovered(kSource);
        _running = false;
        co_return true;
      }
    }
    // The misses stay, so the next heartbeat that still finds a shortfall
    // starts again from the first page.
    const QString text = QStringLiteral("read %1 pages, %2 rows added, more to come").arg(_maxPages).arg(added);
    // Reached only when the page limit is used up with more to come, which is logged as a failure
    // although the rows read are kept.
    logSyncError(kSource, std::make_exception_ptr(StateError(text.toStdString())), std::nullopt);
  } catch (...) {
    // Network trouble and a PC that is no till yet are quiet.
    if (!isQuietFailure(std::current_exception())) {
      logSyncError(kSource, std::current_exception(), std::nullopt);
      reportError(std::current_exception(), std::nullopt, kSource);
    }
  }
  // Both the page limit and a failure end here; if this stayed true, every later pull would be
  // turned away.
  _running = false;
  co_return false;
}

namespace {

QCoro::Task<Json> pullProducts(ApiClient& client, TillStore& store, std::optional<QString> cursor) {
  const std::optional<QString> authorization = co_await store.authorization();
  // Thrown into run(), which treats a PC that is no till as a quiet failure.
  if (!authorization) throw NotATillYet();
  ApiGetOptions options;
  options.query.addQueryItem(QStringLiteral("only"), QStringLiteral("products"));
  if (cursor) options.query.addQueryItem(QStringLiteral("cursor"), *cursor);
  const QString path = QStringLiteral("/sync/pull");
  const Json data = co_await client.get(path, authorization, std::move(options));
  // On an array or null, find() gives end(), which run() would take for a last page and count as a
  // finished pull.
  if (!data.is_object()) throw StateError("the products page is not an object");
  co_return data;
}

}  // namespace

ProductsPull apiProductsPull(ApiClient& client, TillStore& store) {
  // Holds references, so the client and the store must outlive the returned function.
  return [&client, &store](std::optional<QString> cursor) { return pullProducts(client, store, std::move(cursor)); };
}
