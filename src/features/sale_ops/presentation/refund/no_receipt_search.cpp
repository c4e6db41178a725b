/*
 * Searches the catalogue for what staff type and keeps the products found for the list. Each
 * change restarts a pause timer; when it runs out, the trimmed words become the query and, if long
 * enough, a coroutine asks the catalogue. Its answer replaces the products unless a newer search
 * has started or the search was stopped.
 */
#include "features/sale_ops/presentation/refund/no_receipt_search.h"

#include <QVariantMap>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/product_query.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

NoReceiptSearch::NoReceiptSearch(CatalogueRepository& catalogue, QObject* parent)
    : QObject(parent), _catalogue(catalogue) {}

NoReceiptSearch::~NoReceiptSearch() {
  *_alive = false;
  if (_timer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_timer);
}

bool NoReceiptSearch::listShown() const { return !_query.isEmpty() && !isTooShortToSearch(_query); }

QVariantList NoReceiptSearch::rows() const {
  QVariantList rows;
  for (const Product& product : _products) {
    rows << QVariantMap{{"id", product.id},
                        {"key", QStringLiteral("refund-pick-") + product.id},
                        {"name", product.displayName()},
                        {"barcode", product.barcode.value_or(QStringLiteral("No barcode"))},
                        {"price", product.pricePence ? formatPence(*product.pricePence) : QStringLiteral("No price")}};
  }
  return rows;
}

// The pointer goes into _products and holds only until that list is replaced or cleared, so copy
// the product before waiting on anything.
const Product* NoReceiptSearch::found(const QString& productId) const {
  for (const Product& product : _products) {
    if (product.id == productId) return &product;
  }
  return nullptr;
}

void NoReceiptSearch::typed(const QString& text) {
  // Keys at 0, 100 and 200 ms give one search, at 450 ms. The clock is remembered because a timer
  // must be cancelled on the clock that scheduled it.
  if (_timer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_timer);
  _timerClock = &clockSeam();
  _timer = _timerClock->schedule(kPause, [this, text] {
    _timer = 0;
    _query = text.trimmed();
    emit changed();
    if (listShown()) {
      auto searching = _search(_query);
    } else {
      _products.clear();
    }
  });
}

void NoReceiptSearch::clear() {
  _query.clear();
  _products.clear();
  emit changed();
}

QCoro::Task<> NoReceiptSearch::_search(QString text) {
  const std::shared_ptr<bool> alive = _alive;
  // If "mil" is search 1 and "milk" search 2, a late answer to 1 no longer matches _generation and
  // is dropped.
  const int generation = ++_generation;
  try {
    ProductQuery query;
    query.text = text;
    QCoro::Task<QList<Product>> searching = _catalogue.searchProducts(query, 40);
    const QList<Product> found = co_await searching;
    if (!*alive || _stopped || generation != _generation) co_return;
    _products = found;
    emit changed();
  } catch (...) {
    if (!*alive || _stopped) co_return;
    emit failed(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
  }
}
