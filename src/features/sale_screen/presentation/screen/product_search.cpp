/*
 * Searches the catalogue when the box's paused query changes and keeps the answer twice: as
 * products to sell from and as rows for the dropdown. Both lists are replaced or emptied together,
 * followed by one change signal. Searches run beside the screen and may finish out of order, so
 * each carries a number that is compared with the newest before its answer is used.
 */
#include "features/sale_screen/presentation/screen/product_search.h"

#include <QPointer>
#include <QVariantMap>

#include <coroutine>
#include <utility>

#include "features/sale/domain/product_query.h"
#include "keelson/format/money.h"

ProductSearch::ProductSearch(std::shared_ptr<CatalogueRepository> catalogue, const SearchLayout& layout,
                             ProductBoxText& box, ProductAdder& adder, const ScreenFeedback& screen, QObject* parent)
    : QObject(parent), _catalogue(std::move(catalogue)), _layout(layout), _box(box), _adder(adder), _screen(screen) {
  connect(&_box, &ProductBoxText::debouncedQueryChanged, this, &ProductSearch::searchNow);
}

void ProductSearch::searchNow() {
  const QString query = _box.debouncedQuery();
  bool hasLetter = false;
  for (const QChar c : query)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      hasLetter = true;
  const bool styled = _layout.styledLook();
  // In the styled look a query needs at least one letter from a to z, in either case: "500" shows
  // no dropdown, while "500ml" passes that test.
  const bool shown = _screen.shown() && _catalogue && !_layout.hasProductButtons() && !query.isEmpty() &&
                     !isTooShortToSearch(query) && (!styled || hasLetter);
  // Raised even when nothing will be searched. If search 4 is still running when the box is
  // emptied, the count becomes 5 and the late answer to 4 cannot open the dropdown again.
  const int asked = ++_searchesAsked;
  if (!shown) {
    if (_dropdownShown || !_results.isEmpty()) {
      _dropdownShown = false;
      _results.clear();
      _resultRows.clear();
      emit resultsChanged();
    }
    return;
  }
  // Everything is passed as a parameter rather than captured, because a coroutine keeps copies of
  // its parameters while it is suspended, whereas captures would go with the lambda object when
  // this function returns.
  auto search = [](QPointer<ProductSearch> self, std::shared_ptr<CatalogueRepository> catalogue, QString query,
                   int asked) -> QCoro::Task<> {
    ProductQuery wanted;
    wanted.text = query;
    auto find = catalogue->searchProducts(wanted, kSearchResults);
    const QList<Product> found = co_await std::move(find);
    if (!self || asked != self->_searchesAsked || !self->_screen.shown()) co_return;
    self->_results = found;
    self->_resultRows.clear();
    for (const Product& product : found) {
      // A product without a price of its own gets an empty price text, and its optional price is
      // not read.
      self->_resultRows << QVariantMap{
          {QStringLiteral("id"), product.id},
          {QStringLiteral("name"), shownProductName(product.displayName())},
          {QStringLiteral("price"), hasOwnPrice(product) ? formatPence(*product.pricePence) : QString()}};
    }
    self->_dropdownShown = true;
    emit self->resultsChanged();
  };
  runBesideScreen(this, search(QPointer(this), _catalogue, query, asked), QStringLiteral("search products"));
}

void ProductSearch::sellResult(const QString& productId) {
  for (const Product& product : _results) {
    if (product.id != productId) continue;
    _box.clear();
    auto sell = [](QPointer<ProductSearch> self, Product product) -> QCoro::Task<> {
      auto add = self->_adder.addProduct(product, ProductAdder::Request{});
      co_await std::move(add);
    };
    runBesideScreen(this, sell(QPointer(this), product), QStringLiteral("sell a search result"));
    return;
  }
}
