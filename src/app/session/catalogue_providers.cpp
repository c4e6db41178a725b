/*
 * Provides live catalogue data: the shop's promotions, single products, products as read for
 * editing, and the items of a quick-key page. Catalogue watches feed notifiers, and those
 * notifiers drive the values built on them, so a product change leads to a fresh edit read and to
 * a rework of the pages that show it. Watches are children of the object they report to and end
 * with it. Values that depend on others are handed out in pointers that also keep those others
 * alive.
 */
#include "app/session/catalogue_providers.h"

#include <QHash>
#include <QPointer>

#include <tuple>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/quick_keys/cashback_key_facts.h"
#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "core/hardware/till_devices.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/product_watch.h"
#include "keelson/errors.h"

namespace {

// A value with what it was made over, kept alive together.
template <typename T, typename... Kept>
std::shared_ptr<T> keeping(std::shared_ptr<T> value, std::shared_ptr<Kept>... kept) {
  // The pair owns the value and everything it depends on under one reference count.
  auto held = std::make_shared<std::pair<std::shared_ptr<T>, std::tuple<std::shared_ptr<Kept>...>>>(
      value, std::tuple<std::shared_ptr<Kept>...>{std::move(kept)...});
  // Points at the value but shares ownership of the whole pair. For the promotions, the list,
  // identity and catalogue are all held until the last copy of this pointer goes.
  return std::shared_ptr<T>(held, value.get());
}

// Gives no site while the till has no identity, which start and the change check below compare
// like any other site.
std::optional<QString> siteOf(const TillIdentityHolder& identity) {
  return identity.value() ? std::optional<QString>(identity.value()->site.id) : std::nullopt;
}

// Carries a result or a failure as a plain value; error is null when the ask succeeded.
struct EditOutcome {
  std::optional<EditableProduct> value{};
  std::exception_ptr error{};
};

// Catches the failure here so that it reaches the waiting callback as part of the outcome. The
// parameters are taken by value because they must last across the wait.
QCoro::Task<EditOutcome> askForEdit(std::shared_ptr<CatalogueRepository> catalogue, QString productId) {
  EditOutcome outcome;
  try {
    outcome.value = co_await catalogue->productForEdit(productId);
  } catch (...) {
    outcome.error = std::current_exception();
    reportError(outcome.error, std::nullopt, QStringLiteral("productForEdit"));
  }
  co_return outcome;
}

}  // namespace

const Provider<ValueNotifierOf<std::optional<QList<Promotion>>>> promotionsProvider{
    "promotionsProvider", [](ProviderContainer& container) {
      auto identity = container.read(tillIdentityProvider);
      auto catalogue = container.read(catalogueRepositoryProvider);
      auto list = std::make_shared<ValueNotifierOf<std::optional<QList<Promotion>>>>(std::nullopt);
      auto* holder = list.get();
      struct Reading {
        std::optional<QString> site;
        QPointer<CatalogueWatch> watch;
      };
      auto reading = std::make_shared<Reading>();
      // Begins the watch for the current site. It captures plain pointers to the holder and the
      // identity: the connection and watch end with the holder, and the returned pointer keeps the
      // identity alive.
      auto start = [holder, reading, catalogue, source = identity.get()] {
        reading->site = siteOf(*source);
        // The old watch goes before the list is cleared, so it cannot put the former shop's
        // promotions back. On the first run the pointer is null and the delete does nothing.
        delete reading->watch.data();
        // Back to no value, which tells listeners that the new shop's list is not read yet, as
        // opposed to an empty list. Skipped when there is nothing to clear, so no needless change
        // is sent.
        if (holder->value()) holder->set(std::nullopt);
        auto watch = catalogue->watchPromotions([holder](const QList<Promotion>& value) { holder->set(value); },
                                                reported(QStringLiteral("watchPromotions")));
        // The holder becomes the owner before the unique pointer lets go, so the watch is never
        // without one.
        watch->setParent(holder);
        reading->watch = watch.release();
      };
      // The promotions belong to the shop, so only a move to another shop
      // reads them afresh.
      QObject::connect(identity.get(), &ValueNotifier::changed, holder, [start, reading, source = identity.get()] {
        // A change of identity that keeps site A does nothing; going from A to B, or from A to no
        // identity, starts again.
        if (siteOf(*source) != reading->site) start();
      });
      start();
      return keeping(list, identity, catalogue);
    }};

LiveProduct::LiveProduct(std::shared_ptr<CatalogueRepository> catalogue, const QString& productId)
    : _catalogue(std::move(catalogue)) {
  auto watch = watchProduct(
      _catalogue, productId,
      [this](const std::optional<Product>& product) {
        _product = product;
        // Tells a product that was answered as missing from one not answered yet, since _product
        // is empty in both cases.
        _loaded = true;
        emit changed();
      },
      reported(QStringLiteral("productById")));
  // The callback above captures this, so the watch is made a child and cannot outlive the object.
  watch->setParent(this);
  (void)watch.release();
}

const Provider<ProductFamily> productProvider{"productProvider", [](ProviderContainer& container) {
                                                auto catalogue = container.read(catalogueRepositoryProvider);
                                                // Builds the live product for an id; the catalogue
                                                // is captured so that it can still be used whenever
                                                // a new id is asked for.
                                                return std::make_shared<ProductFamily>([catalogue](const QString& id) {
                                                  return std::make_shared<LiveProduct>(catalogue, id);
                                                });
                                              }};

EditableProductRead::EditableProductRead(std::shared_ptr<CatalogueRepository> catalogue,
                                         std::shared_ptr<LiveProduct> product, QString productId)
    : _catalogue(std::move(catalogue)), _product(std::move(product)), _productId(std::move(productId)) {
  // Asked once the product is known, and again after each change of it.
  connect(_product.get(), &ValueNotifier::changed, this, &EditableProductRead::ask);
  // A product that loaded earlier may send no further change, so the first ask must be made here.
  if (_product->loaded()) ask();
}

// Starts a new edit read. The previous value is left in place while loading, and is replaced only
// when the latest answer arrives.
void EditableProductRead::ask() {
  const int asked = ++_asked;
  // Listeners are told only when loading begins; further asks during the same load add no signal.
  if (!_loading) {
    _loading = true;
    emit changed();
  }
  // Only the latest ask's answer is taken, so a slow older one never
  // overwrites a newer value.
  QCoro::connect(askForEdit(_catalogue, _productId), this, [this, asked](EditOutcome outcome) {
    // If asks 1 and 2 are both out, _asked is 2, so answer 1 is dropped whether it comes before or
    // after answer 2.
    if (asked != _asked) return;
    // Value and error are replaced together, so a failed ask clears the old value and a later
    // success clears the old error.
    _value = std::move(outcome.value);
    _error = outcome.error;
    _loading = false;
    emit changed();
  });
}

const Provider<EditableProductFamily> editableProductProvider{
    "editableProductProvider", [](ProviderContainer& container) {
      auto catalogue = container.read(catalogueRepositoryProvider);
      auto products = container.read(productProvider);
      auto family = std::make_shared<EditableProductFamily>([catalogue, products](const QString& id) {
        return std::make_shared<EditableProductRead>(catalogue, products->watch(id), id);
      });
      return keeping(family, products);
    }};

namespace {

// One page's keys and everything they are worked out from, held together.
class QuickKeyPageItems {
 public:
  // Collects the page's sources, follows their changes and works out the first list. The callbacks
  // capture this, so the object must not be moved once it is built.
  QuickKeyPageItems(ProviderContainer& container, QuickKeyPage page)
      : _page(std::move(page)),
        _departments(container.read(departmentsProvider)),
        _cashback(container),
        _layout(container.read(activeTemplateProvider)),
        _products(container.read(productProvider)),
        items(std::make_shared<QuickKeyItemsHolder>(QList<QuickKeyItem>{})) {
    for (const QuickKey& key : _page.keys) {
      // One watch per product is enough: a page with product 7 twice and a department key watches
      // product 7 once.
      if (key.kind != QuickKeyKind::product || _productOf.contains(key.refId)) continue;
      _productOf.insert(key.refId, _products->watch(key.refId));
    }
    // The connections hang on the items holder, so they end when it is destroyed.
    QObject* holder = items.get();
    const auto again = [this] { refresh(); };
    QObject::connect(_departments.get(), &ValueNotifier::changed, holder, again);
    _cashback.follow(holder, again);
    for (const auto& product : std::as_const(_productOf)) {
      QObject::connect(product.get(), &ValueNotifier::changed, holder, again);
    }
    // The layout's pages count only while the cashback key is offered.
    QObject::connect(_layout.get(), &ValueNotifier::changed, holder, [this] {
      if (cashbackKeyOffered(state())) refresh();
    });
    // The holder starts with an empty list; this fills it from what the sources already know,
    // without waiting for a change.
    refresh();
  }

  // Builds the state afresh on each call. Its product function captures this, so the state must
  // not be kept beyond this object.
  [[nodiscard]] QuickKeyState state() const {
    QuickKeyState now = _cashback.filled({});
    now.departments = _departments->value();
    // Handed over as a function, so the layout's pages are read only if something asks for them.
    now.layoutPages = [layout = _layout] { return layout->value().quickKeyPages; };
    now.product = [this](const QString& id) -> std::optional<Product> {
      const auto found = _productOf.constFind(id);
      // Only products on this page are known here; any other id gives no product.
      return found == _productOf.constEnd() ? std::nullopt : (*found)->product();
    };
    return now;
  }

  void refresh() {
    QList<QuickKeyItem> now = quickKeyItems(_page, state());
    // Set only when the worked-out list differs, so a source change that leaves the keys the same
    // does not wake the listeners.
    if (now != items->value()) items->set(std::move(now));
  }

 private:
  QuickKeyPage _page;
  std::shared_ptr<ValueNotifierOf<QList<Department>>> _departments;
  // The settings and cashback facts, read and followed as the cashback key's press reads them.
  CashbackKeyFacts _cashback;
  std::shared_ptr<ValueNotifierOf<PosTemplate>> _layout;
  std::shared_ptr<ProductFamily> _products;
  QHash<QString, std::shared_ptr<LiveProduct>> _productOf;

 public:
  std::shared_ptr<QuickKeyItemsHolder> items;
};

}  // namespace

const Provider<QuickKeyItemsFamily> quickKeyItemsProvider{
    "quickKeyItemsProvider", [](ProviderContainer& container) {
      // The container is captured by reference and used again for each new page, so it must
      // outlive this family.
      return std::make_shared<QuickKeyItemsFamily>([&container](const QuickKeyPage& page) {
        auto sources = std::make_shared<QuickKeyPageItems>(container, page);
        // Points at the items but owns the whole of sources, so the sources and their callbacks
        // last as long as someone holds the list.
        return std::shared_ptr<QuickKeyItemsHolder>(sources, sources->items.get());
      });
    }};
