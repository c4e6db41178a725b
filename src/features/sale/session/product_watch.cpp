/*
 * Turns the catalogue's change notices into a stream of one product's values: each notice starts a
 * fresh look-up by id. Look-ups run as coroutines nobody waits for, so they can overlap and can
 * finish after the watch is gone. Each one therefore carries a number and checks that the watch
 * still exists before it calls a listener.
 */
#include "features/sale/session/product_watch.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {

class ProductWatch final : public CatalogueWatch {
 public:
  ProductWatch(std::shared_ptr<CatalogueRepository> catalogue, QString productId,
               CatalogueListener<std::optional<Product>> onProduct, CatalogueErrorListener onError)
      : _catalogue(std::move(catalogue)),
        _productId(std::move(productId)),
        _onProduct(std::move(onProduct)),
        _onError(std::move(onError)) {}

  void start() {
    // Subscribed before the first look-up, so a change in between is not missed.
    _changes = _catalogue->watchProductChanges([this] { lookUp(); }, _onError);
    lookUp();
  }

 private:
  void lookUp() { auto started = answer(++_asked); }

  QCoro::Task<> answer(int asked) {
    QPointer<ProductWatch> self(this);
    // Held by the coroutine itself, so the repository outlives the wait even if the watch goes
    // meanwhile.
    std::shared_ptr<CatalogueRepository> catalogue = _catalogue;
    try {
      std::optional<Product> product = co_await catalogue->productById(_productId);
      // If a change starts look-up 2 while look-up 1 is still out, _asked is 2 and answer 1 is
      // dropped.
      if (self && asked == _asked) _onProduct(product);
    } catch (...) {
      if (self && _onError) _onError(std::current_exception());
    }
  }

  std::shared_ptr<CatalogueRepository> _catalogue;
  QString _productId;
  CatalogueListener<std::optional<Product>> _onProduct;
  CatalogueErrorListener _onError;
  std::unique_ptr<CatalogueWatch> _changes;
  int _asked = 0;
};

}  // namespace

std::unique_ptr<CatalogueWatch> watchProduct(std::shared_ptr<CatalogueRepository> catalogue, QString productId,
                                             CatalogueListener<std::optional<Product>> onProduct,
                                             CatalogueErrorListener onError) {
  auto watch = std::make_unique<ProductWatch>(std::move(catalogue), std::move(productId), std::move(onProduct),
                                              std::move(onError));
  watch->start();
  return watch;
}
