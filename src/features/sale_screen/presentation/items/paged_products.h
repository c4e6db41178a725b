// The products of one product query, loaded a page at a time: the next page
// when the list nears its end, afresh when the query or the catalogue
// changes, and never an answer that arrives for a query already replaced.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/product_query.h"
#include "keelson/catalogue/product.h"

class PagedProducts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that lists products")
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool atEnd READ atEnd NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool loadedOnce READ loadedOnce NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // Each product as a list shows it: id, name, price, hasPrice.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  static constexpr int kPageSize = 60;
  // The list asks for its next page when less than this is left to scroll.
  static constexpr double kNearEnd = 600;

  using Search = std::function<QCoro::Task<QList<Product>>(ProductQuery query, int limit, int offset)>;
  using WatchChanges =
      std::function<std::unique_ptr<CatalogueWatch>(std::function<void()> onChange, CatalogueErrorListener onError)>;

  // Starts listening to catalogue changes and loads the first page at once.
  PagedProducts(Search search, WatchChanges watch, ProductQuery query, QObject* parent = nullptr);
  PagedProducts(std::shared_ptr<CatalogueRepository> catalogue, ProductQuery query, QObject* parent = nullptr);
  ~PagedProducts() override;

  [[nodiscard]] const QList<Product>& products() const { return _products; }
  [[nodiscard]] const ProductQuery& query() const { return _query; }
  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] bool atEnd() const { return _atEnd; }
  [[nodiscard]] const std::optional<QString>& error() const { return _error; }
  [[nodiscard]] QString errorText() const { return _error.value_or(QString()); }
  [[nodiscard]] bool loadedOnce() const { return _loadedOnce; }
  [[nodiscard]] int count() const { return static_cast<int>(_products.size()); }
  [[nodiscard]] QVariantList rows() const;

  // An equal query changes nothing; another loads afresh.
  void setQuery(const ProductQuery& query);
  Q_INVOKABLE void loadMore();
  // Loads afresh as many products as are shown now, in one request.
  Q_INVOKABLE void refresh();
  // Asks for the next page when the list's end is near.
  Q_INVOKABLE void scrolled(double contentHeight, double viewHeight, double position);
  // Nothing is told afterwards, and late answers are dropped.
  void dispose();

 signals:
  void changed();

 private:
  QCoro::Task<> load(bool fresh, int keep = 0);

  Search _search;
  std::unique_ptr<CatalogueWatch> _changes;
  ProductQuery _query;
  QList<Product> _products;
  bool _loading = false;
  bool _atEnd = false;
  std::optional<QString> _error;
  bool _loadedOnce = false;
  int _generation = 0;
  bool _disposed = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
