// The catalogue as the till database holds it: every product comes from one
// product query that settles, for this shop at this moment, which price
// wins, the cost, whether the product belongs to the shop, its age rules,
// limits, stock and kit parts; look-ups add their own conditions to it.
// Departments, tax rates and promotions are watched queries, and product
// changes come from the database's change notices and from scheduled prices
// as they start.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/till/till_identity.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/platform/clock.h"

class ProductChangeStream;
class ProductSearchIndex;
class SyncDatabase;

class PowerSyncCatalogueRepository final : public CatalogueRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;
  using NowReader = std::function<Instant()>;

  // `now` is the till's clock (tillNow when not given).
  PowerSyncCatalogueRepository(std::shared_ptr<SyncDatabase> db, std::shared_ptr<ProductSearchIndex> searchIndex,
                               IdentityReader identity, NowReader now = {});
  ~PowerSyncCatalogueRepository() override;

  QCoro::Task<std::optional<Product>> findByCode(QString code) override;
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override;
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override;
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override;
  QCoro::Task<std::int64_t> reductionLeftMilli(QString reductionId) override;
  QCoro::Task<std::int64_t> packSize(QString code) override;
  QCoro::Task<std::optional<CodeProduct>> findForSale(QString code) override;
  QCoro::Task<std::optional<Product>> productById(QString id) override;
  QCoro::Task<std::optional<Product>> departmentItem(QString departmentId) override;
  QCoro::Task<QList<Product>> searchProducts(ProductQuery query, int limit, int offset = 0) override;

  std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>> onList,
                                                   CatalogueErrorListener onError = {}) override;
  std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                CatalogueErrorListener onError = {}) override;
  QCoro::Task<std::optional<QString>> taxRateIdByCode(QString code) override;
  std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()> onChange,
                                                      CatalogueErrorListener onError = {}) override;
  std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                  CatalogueErrorListener onError = {}) override;

  QCoro::Task<std::optional<EditableProduct>> productForEdit(QString productId) override;
  QCoro::Task<void> editProduct(ProductEdit edit, QString actorId, std::optional<QString> staffId) override;
  QCoro::Task<void> saveProduct(ProductDraft draft, QString actorId) override;
  QCoro::Task<QList<PluHolder>> pluHolders() override;
  QCoro::Task<void> rememberDayPrice(QString productId, std::int64_t pricePence, QString enteredBy) override;
  QCoro::Task<void> logQuickAdd(QString productId, QString actorId, std::optional<QString> staffId,
                                std::int64_t pricePence) override;

  // The product query up to its WHERE: conditions follow, on the aliases p
  // (the product), b (its brand), d (its department) and sp (its shop row).
  // Its parameters are clockArgs(), then the conditions' own.
  static QString productSql();
  // The same with a "scan_pack" column after the product's: the pack size of
  // the code given as the parameter after clockArgs().
  static QString productWithPackSql();
  // The in-shop test as a condition of the product query.
  static QString inShopSql();
  // Now as UTC ISO-8601 text, and this till's shop id or none.
  [[nodiscard]] QVariantList clockArgs() const;
  // The conditions of a product that is switched on and not deleted, with
  // an optional table alias and its point ("p.").
  static QString liveSql(const QString& prefix = {});
  // The product tables under every name a change of them is announced by.
  static QStringList productTableNames();

 private:
  QCoro::Task<std::vector<Product>> readProducts(QString conditions, QVariantList params);
  QCoro::Task<std::optional<Product>> firstProduct(QString conditions, QVariantList params);
  // One search, through the search index or by pattern on the products.
  QCoro::Task<QList<Product>> find(ProductQuery query, int limit, int offset, bool withIndex);
  // One page of product ids under the conditions, read as products.
  QCoro::Task<QList<Product>> page(QStringList conditions, QVariantList params, int limit, int offset, QString order,
                                   QString join, QVariantList orderParams);
  // One page through the search index, chosen on the facts it keeps beside
  // the words: the code hits and the rows holding every word, by rank (code
  // hits first, then `nameRank`, the rest of an SQL CASE over the index row
  // r), then name.
  QCoro::Task<QList<Product>> indexPage(ProductQuery query, QString text, QList<QList<QString>> words,
                                        QList<QString> spellings, QString nameRank, QVariantList nameParams, int limit,
                                        int offset);
  // The products of `ids` in the order of the ids; an id whose product is
  // gone by then is skipped.
  QCoro::Task<QList<Product>> productsInOrder(QStringList ids);
  // The retry allowing one typing slip per word, each word with its forms.
  QCoro::Task<QList<Product>> nearly(ProductQuery query, QList<QList<QString>> words, int limit);
  [[nodiscard]] std::optional<QString> siteId() const;
  [[nodiscard]] Instant now() const;

  std::shared_ptr<SyncDatabase> _db;
  std::shared_ptr<ProductSearchIndex> _searchIndex;
  IdentityReader _identity;
  NowReader _now;
  std::weak_ptr<ProductChangeStream> _changes;
};
