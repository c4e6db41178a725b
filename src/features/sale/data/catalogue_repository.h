// The one store of what the shop sells: products found by any code the till
// is given, departments, tax rates and running promotions, each live where
// screens keep them on show. The till reads it from its database; demos read
// the in-memory demo shop.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/plu_rules.h"
#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/product_query.h"
#include "features/sale/domain/scanned_labels.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/platform/provider_container.h"

// A live read of the catalogue: it calls its listener with every new value
// until it is destroyed. The first value may arrive before the call that
// made the watch returns.
class CatalogueWatch : public QObject {
 public:
  using QObject::QObject;
};

template <typename T>
using CatalogueListener = std::function<void(const T&)>;
// Told of a failed read; the watch goes on and answers again at the next change.
using CatalogueErrorListener = std::function<void(const std::exception_ptr&)>;

class CatalogueRepository {
 public:
  virtual ~CatalogueRepository() = default;

  // The product for sale with this barcode, extra barcode or PLU (in any
  // spelling), or none.
  virtual QCoro::Task<std::optional<Product>> findByCode(QString code) = 0;
  // The name of a switched-off or deleted product with the code, or none.
  virtual QCoro::Task<std::optional<QString>> notForSaleName(QString code) = 0;
  // None when the code is no scale label.
  virtual QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) = 0;
  // None when the code is no reduced-price label.
  virtual QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) = 0;
  // Thousandths still unsold under the reduction (lines of the open basket
  // not counted); 0 for an unknown reduction.
  virtual QCoro::Task<std::int64_t> reductionLeftMilli(QString reductionId) = 0;
  // Units one scan of the code sells: an extra barcode's pack quantity, at least 1.
  virtual QCoro::Task<std::int64_t> packSize(QString code) = 0;
  // What findByCode finds, with packSize of the same code where the store
  // reads both in one go (none where the pack size is a read of its own): a
  // scan asks this on every item.
  struct CodeProduct {
    Product product;
    std::optional<std::int64_t> pack{};
  };
  virtual QCoro::Task<std::optional<CodeProduct>> findForSale(QString code);
  // The product in any state, or none.
  virtual QCoro::Task<std::optional<Product>> productById(QString id) = 0;
  // The department's open-price product for sale, or none.
  virtual QCoro::Task<std::optional<Product>> departmentItem(QString departmentId) = 0;
  // One page of the products the query finds, best first: code hits, then
  // names that begin with the first word, then products whose words each
  // begin a word, then the rest; by name within each.
  virtual QCoro::Task<QList<Product>> searchProducts(ProductQuery query, int limit, int offset = 0) = 0;

  // The active departments, by sort and then name.
  [[nodiscard]] virtual std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>> onList,
                                                                         CatalogueErrorListener onError = {}) = 0;
  // The tax rates not yet ended, highest rate first.
  [[nodiscard]] virtual std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                                      CatalogueErrorListener onError = {}) = 0;
  // The id of the rate with this code that is in force now, or none.
  virtual QCoro::Task<std::optional<QString>> taxRateIdByCode(QString code) = 0;
  // Told whenever products may read differently: a product table changed or
  // a scheduled price started. Every watch shares one underlying stream; a
  // failure of the database's change notices reaches `onError`, and the
  // watch goes on.
  [[nodiscard]] virtual std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()> onChange,
                                                                            CatalogueErrorListener onError = {}) = 0;
  // The promotions of this shop, whether or not they run today; the basket
  // keeps the running ones.
  [[nodiscard]] virtual std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                                        CatalogueErrorListener onError = {}) = 0;

  // --- Changes made on the till ---
  // Each change and its journal row are written together or not at all; a
  // refused change throws CatalogueException with the words staff see. The
  // journal names `staffId` when given, else `actorId`, and names `actorId`
  // as approver when it differs from a given `staffId`.

  // The product with its follow-category flags, or none when it cannot be
  // edited here (missing, deleted, a kit, a department key product, a product
  // the system keeps, or one sharing its stock with another).
  virtual QCoro::Task<std::optional<EditableProduct>> productForEdit(QString productId) = 0;
  // `actorId` is whose authority makes the change (the editor, or the
  // manager who approved it); `staffId` is the signed-in member of staff.
  virtual QCoro::Task<void> editProduct(ProductEdit edit, QString actorId, std::optional<QString> staffId) = 0;
  // A product keyed on the till, or the shop's own version of a shared one.
  virtual QCoro::Task<void> saveProduct(ProductDraft draft, QString actorId) = 0;
  // Every live product that holds a PLU.
  virtual QCoro::Task<QList<PluHolder>> pluHolders() = 0;
  // A price keyed at the till, kept for the rest of the shop day.
  virtual QCoro::Task<void> rememberDayPrice(QString productId, std::int64_t pricePence, QString enteredBy) = 0;
  // Journals a product added through the cloud.
  virtual QCoro::Task<void> logQuickAdd(QString productId, QString actorId, std::optional<QString> staffId,
                                        std::int64_t pricePence) = 0;
};

// What a scanned or keyed code found, and the code finally looked up (the
// code without its add-on when only that found the product).
struct ScannedProduct {
  QString code{};
  std::optional<Product> product{};
  // Units one scan of the code sells, where findForSale read it alongside.
  std::optional<std::int64_t> pack{};

  bool operator==(const ScannedProduct&) const = default;
};

// Looks the code up as given, then without its add-on. A switched-off product
// keyed with its add-on stays switched off rather than being replaced by the
// product of the bare barcode.
QCoro::Task<ScannedProduct> findScanned(CatalogueRepository& catalogue, QString code);
// The same through findForSale, with the code's pack size read alongside.
QCoro::Task<ScannedProduct> findScannedForSale(CatalogueRepository& catalogue, QString code);

// The demo catalogue over the container's demo store; start-up puts the
// database's in its place.
std::shared_ptr<CatalogueRepository> demoCatalogueRepository(ProviderContainer& container);

inline const Provider<CatalogueRepository> catalogueRepositoryProvider{"catalogueRepositoryProvider",
                                                                       demoCatalogueRepository};
