// The demo shop's catalogue, read from the in-memory demo store: the same
// look-ups as the till's database with the demo data, one demo reduction,
// a fixed set of tax rates, and live reads that follow every change of the
// store.
#pragma once

#include <memory>

#include "features/sale/data/catalogue_repository.h"

class MockStore;

class MockCatalogueRepository final : public CatalogueRepository {
 public:
  explicit MockCatalogueRepository(std::shared_ptr<MockStore> store);

  QCoro::Task<std::optional<Product>> findByCode(QString code) override;
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override;
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override;
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override;
  QCoro::Task<std::int64_t> reductionLeftMilli(QString reductionId) override;
  QCoro::Task<std::int64_t> packSize(QString code) override;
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

  // The demo's four rates: standard, reduced, zero and exempt.
  static const QList<TaxRate>& taxRates();

 private:
  // The first product with the code as a PLU, a barcode, an extra barcode or
  // a PLU spelling, among those for sale (or those not for sale).
  [[nodiscard]] std::optional<Product> matchCode(const QString& code, bool forSale) const;

  std::shared_ptr<MockStore> _store;
};
