// The search dropdown under the product box: the products found for its
// query, shown where the layout has no product grids to show them in, and
// the one tapped sold.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale_screen/presentation/screen/product_adder.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"

class ProductSearch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSearchResults = 24;

  // `catalogue` may be none (nothing is searched then); the rest outlive the search.
  ProductSearch(std::shared_ptr<CatalogueRepository> catalogue, const SearchLayout& layout, ProductBoxText& box,
                ProductAdder& adder, const ScreenFeedback& screen, QObject* parent = nullptr);

  // Shown once the box's query is worth searching; its results as {id, name, price}.
  [[nodiscard]] bool dropdownShown() const { return _dropdownShown; }
  [[nodiscard]] QVariantList results() const { return _resultRows; }

  // Searches the box's query again, or hides the dropdown where it should not show.
  void searchNow();
  // A product tapped in the results: sold, and the box emptied.
  void sellResult(const QString& productId);

 signals:
  void resultsChanged();

 private:
  std::shared_ptr<CatalogueRepository> _catalogue;
  const SearchLayout& _layout;
  ProductBoxText& _box;
  ProductAdder& _adder;
  const ScreenFeedback& _screen;
  bool _dropdownShown = false;
  QList<Product> _results;
  QVariantList _resultRows;
  // Only the newest search's answer is shown.
  int _searchesAsked = 0;
};
