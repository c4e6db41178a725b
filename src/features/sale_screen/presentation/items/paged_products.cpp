/*
 * Keeps a growing product list in step with one query. The constructor, setQuery, loadMore and
 * refresh all go through load, the one place that changes the list. A fresh load raises the
 * generation and replaces the list; a further page keeps the generation and appends. An answer
 * from an older generation is dropped, so a slow search cannot overwrite a newer one.
 */
#include "features/sale_screen/presentation/items/paged_products.h"

#include <algorithm>

#include "features/sale_screen/domain/items/product_grids.h"
#include "keelson/errors.h"

PagedProducts::PagedProducts(Search search, WatchChanges watch, ProductQuery query, QObject* parent)
    : QObject(parent), _search(std::move(search)), _query(std::move(query)) {
  if (watch) {
    _changes = watch([this] { refresh(); },
                     [](const std::exception_ptr& error) {
                       reportError(error, std::nullopt, QStringLiteral("watchProductChanges"));
                     });
  }
  // A QCoro task starts at once and runs on after its handle is gone, so the local need not be
  // kept.
  auto first = load(true);
}

PagedProducts::PagedProducts(std::shared_ptr<CatalogueRepository> catalogue, ProductQuery query, QObject* parent)
    : PagedProducts([catalogue](ProductQuery q, int limit,
                                int offset) { return catalogue->searchProducts(std::move(q), limit, offset); },
                    [catalogue](std::function<void()> onChange, CatalogueErrorListener onError) {
                      return catalogue->watchProductChanges(std::move(onChange), std::move(onError));
                    },
                    std::move(query), parent) {}

PagedProducts::~PagedProducts() {
  *_alive = false;
  _changes.reset();
}

QVariantList PagedProducts::rows() const {
  QVariantList list;
  list.reserve(_products.size());
  for (const Product& product : _products) {
    list << QVariantMap{{QStringLiteral("id"), product.id},
                        {QStringLiteral("name"), tileName(product)},
                        {QStringLiteral("price"), tilePriceText(product)},
                        {QStringLiteral("hasPrice"), tileHasPrice(product)}};
  }
  return list;
}

void PagedProducts::setQuery(const ProductQuery& query) {
  if (query == _query) return;
  _query = query;
  auto fresh = load(true);
}

void PagedProducts::loadMore() {
  if (_loading || _atEnd || _disposed) return;
  auto next = load(false);
}

void PagedProducts::refresh() {
  if (_disposed) return;
  auto fresh = load(true, count());
}

void PagedProducts::scrolled(double contentHeight, double viewHeight, double position) {
  // With 3000 of content, a view of 800 and position 1700, 500 is left, below kNearEnd, so the
  // next page is asked for; at position 1500, 700 is left and nothing happens.
  const double left = std::max(0.0, contentHeight - viewHeight - position);
  if (left < kNearEnd) loadMore();
}

void PagedProducts::dispose() {
  _disposed = true;
  _changes.reset();
}

QCoro::Task<> PagedProducts::load(bool fresh, int keep) {
  if (fresh) ++_generation;
  const int generation = _generation;
  const int offset = fresh ? 0 : count();
  // A refresh of 150 shown products asks for 150 at once; one of 20 still asks for a full page of
  // 60.
  const int limit = fresh && keep > kPageSize ? keep : kPageSize;
  _loading = true;
  if (fresh && keep == 0) _error.reset();
  emit changed();

  const auto alive = _alive;
  const ProductQuery query = _query;
  QList<Product> answer;
  std::exception_ptr failure;
  try {
    answer = co_await _search(query, limit, offset);
  } catch (...) {
    failure = std::current_exception();
  }
  // The object may have gone during the wait, so this local copy of the flag is checked before any
  // member is touched.
  if (!*alive) co_return;
  const bool current = !_disposed && generation == _generation;
  if (!current) {
    // A newer load owns the list; only the loading mark of this one ends.
    if (_disposed) _loading = false;
    co_return;
  }
  if (failure) {
    _error = describeError(failure, std::nullopt, QStringLiteral("loading products"));
    _loading = false;
    emit changed();
    co_return;
  }
  if (fresh) {
    _products = answer;
  } else {
    _products += answer;
  }
  // A full answer leaves the end open: after exactly 60 products, one more request returns none
  // and sets the mark.
  _atEnd = answer.size() < limit;
  _error.reset();
  _loadedOnce = true;
  _loading = false;
  emit changed();
}
