/*
 * Sells a product from a key press, reading it afresh from the catalogue by id. Plain keys go
 * straight to the adder, while quick keys first look for a price keyed in the product box. The
 * work runs in coroutines, so after a wait the code checks that this object, and where needed the
 * screen, is still there before going on.
 */
#include "features/sale_screen/presentation/screen/product_keys.h"

#include <QPointer>

#include <coroutine>
#include <optional>
#include <utility>

#include "features/sale_screen/domain/scan/keyed_input.h"

ProductKeys::ProductKeys(std::shared_ptr<CatalogueRepository> catalogue, const SaleSeller& seller,
                         PriceEntryApproval& approval, ProductAdder& adder, ProductBoxText& box, ScreenFeedback& screen,
                         QObject* parent)
    : QObject(parent),
      _catalogue(std::move(catalogue)),
      _seller(seller),
      _approval(approval),
      _adder(adder),
      _box(box),
      _screen(screen) {}

// Keys are read in page order, and an action found on several keys is listed once.
QList<TillAction> ProductKeys::quickKeyActionsOnScreen(const PosTemplate& layout) {
  QList<TillAction> actions;
  if (!layout.single(ItemKind::quickKeys) || layout.quickKeyPages.isEmpty()) return actions;
  for (const QuickKey& key : layout.quickKeyPages.first().keys)
    if (const auto action = key.action(); action && !actions.contains(*action)) actions << *action;
  return actions;
}

void ProductKeys::sellProduct(const QString& productId) {
  runBesideScreen(this, _sellById(productId, false), QStringLiteral("sell a product key"));
}

void ProductKeys::quickProduct(const QString& productId) {
  if (_catalogue) runBesideScreen(this, _sellById(productId, true), QStringLiteral("quick product"));
}

QCoro::Task<> ProductKeys::_sellById(QString productId, bool quick) {
  QPointer self(this);
  // A local copy of the shared pointer keeps the catalogue alive during the search, even if this
  // object is destroyed meanwhile.
  auto catalogue = _catalogue;
  auto find = catalogue->productById(productId);
  const std::optional<Product> product = co_await std::move(find);
  if (!self) co_return;
  if (!product) {
    _screen.toast(QStringLiteral("That product is no longer sold here."), ToastKind::error);
    co_return;
  }
  if (quick) {
    auto sell = sellQuickProduct(*product);
    co_await std::move(sell);
  } else {
    auto add = _adder.addProduct(*product, ProductAdder::Request{});
    co_await std::move(add);
  }
}

QCoro::Task<> ProductKeys::sellQuickProduct(Product product) {
  QPointer self(this);
  if (_adder.refuseForCashbackSale()) co_return;
  const QString keyed = _box.text().trimmed();
  const std::optional<std::int64_t> pence = isKeyedPrice(keyed) ? keyedPrice(keyed) : std::nullopt;
  // On a wastage sale a keyed price is ignored: the product is added without it and the box keeps
  // its text.
  if (pence && !_seller.wastage()) {
    if (hasOwnPrice(product)) {
      _screen.toast(QStringLiteral("This item has its own price. Press Clear, then tap it."), ToastKind::warning);
      _screen.refocus();
      co_return;
    }
    // Checked before approval is asked, so nobody is asked to approve a price that would be
    // refused anyway.
    if (_adder.refuseOverMostKeyed(*pence)) co_return;
    auto ask = _approval.mayEnterPrice();
    const bool allowed = co_await std::move(ask);
    if (!self || !_screen.shown()) co_return;
    if (!allowed) {
      _screen.refocus();
      co_return;
    }
    // Emptied only once the price is approved, so a refusal leaves it in the box. The price was
    // already read into a local above.
    _box.clear();
    ProductAdder::Request request;
    request.price = pence;
    request.keyedOnPad = true;
    auto add = _adder.addProduct(product, request);
    co_await std::move(add);
    co_return;
  }
  auto add = _adder.addProduct(product, ProductAdder::Request{});
  co_await std::move(add);
}
