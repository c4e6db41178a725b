// Look-ups built on any catalogue, and the catalogue a container starts with.
#include "features/sale/data/catalogue_repository.h"

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"

QCoro::Task<ScannedProduct> findScanned(CatalogueRepository& catalogue, QString code) {
  std::optional<Product> found = co_await catalogue.findByCode(code);
  if (found) co_return ScannedProduct{code, std::move(found)};
  const QString trimmed = code.trimmed();
  const QString stripped = withoutAddOn(trimmed);
  if (stripped == trimmed) co_return ScannedProduct{code, std::nullopt};
  const std::optional<QString> switchedOff = co_await catalogue.notForSaleName(code);
  if (switchedOff) co_return ScannedProduct{code, std::nullopt};
  std::optional<Product> bare = co_await catalogue.findByCode(stripped);
  co_return ScannedProduct{stripped, std::move(bare)};
}

std::shared_ptr<CatalogueRepository> demoCatalogueRepository(ProviderContainer& container) {
  return std::make_shared<MockCatalogueRepository>(container.read(mockStoreProvider));
}
