// What the sale screen keeps on show from the catalogue: the shop's
// promotions, single products and their editable form, and the keys of each
// quick-key page. Products, editable products and quick-key pages are kept
// one per id or page, only while someone holds them.
#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "app/quick_keys/quick_key_items.h"
#include "app/session/provider_family.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/product_edit.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/pos_template/quick_key.h"

// The shop's promotions; none until the first list arrives. Read afresh only
// when the till moves to another shop: renaming or renumbering the till keeps
// the list it has.
extern const Provider<ValueNotifierOf<std::optional<QList<Promotion>>>> promotionsProvider;

// One product as the catalogue has it now, followed through every product
// change until the last holder lets it go.
class LiveProduct final : public ValueNotifier {
 public:
  LiveProduct(std::shared_ptr<CatalogueRepository> catalogue, const QString& productId);

  // No until the first look-up has answered.
  [[nodiscard]] bool loaded() const { return _loaded; }
  // None before the first answer or when there is no such product.
  [[nodiscard]] const std::optional<Product>& product() const { return _product; }

 private:
  std::shared_ptr<CatalogueRepository> _catalogue;
  std::optional<Product> _product;
  bool _loaded = false;
};
using ProductFamily = ProviderFamily<QString, LiveProduct>;
extern const Provider<ProductFamily> productProvider;

// A product in the form the edit screen changes, asked afresh whenever the
// product changes. A failed ask is reported and then held as the error, so
// the screen waiting for it sees it.
class EditableProductRead final : public ValueNotifier {
 public:
  EditableProductRead(std::shared_ptr<CatalogueRepository> catalogue, std::shared_ptr<LiveProduct> product,
                      QString productId);

  // Yes until the latest ask has answered.
  [[nodiscard]] bool loading() const { return _loading; }
  // None when the product cannot be edited here (or while loading).
  [[nodiscard]] const std::optional<EditableProduct>& value() const { return _value; }
  // The latest ask's failure, or none.
  [[nodiscard]] const std::exception_ptr& error() const { return _error; }

  // Asks again, as after a change of the product: a save may have changed
  // what can be edited without the product itself changing.
  void askAgain() { ask(); }

 private:
  void ask();

  std::shared_ptr<CatalogueRepository> _catalogue;
  std::shared_ptr<LiveProduct> _product;
  QString _productId;
  std::optional<EditableProduct> _value;
  std::exception_ptr _error;
  bool _loading = true;
  int _asked = 0;
};
using EditableProductFamily = ProviderFamily<QString, EditableProductRead>;
extern const Provider<EditableProductFamily> editableProductProvider;

// The drawable keys of one quick-key page, worked out again whenever the
// departments, a product on the page, the settings, the payment's cashback,
// the cashback switches or (while the cashback key is offered) the layout
// change.
using QuickKeyItemsHolder = ValueNotifierOf<QList<QuickKeyItem>>;
using QuickKeyItemsFamily = ProviderFamily<QuickKeyPage, QuickKeyItemsHolder>;
extern const Provider<QuickKeyItemsFamily> quickKeyItemsProvider;
