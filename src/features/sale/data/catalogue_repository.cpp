// Look-ups built on any catalogue, and the catalogue a container starts with.
#include "features/sale/data/catalogue_repository.h"

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"

// The code handed back is the one last looked up, even when it found nothing, so a caller can use
// it for further reads such as the pack size.
QCoro::Task<ScannedProduct> findScanned(CatalogueRepository& catalogue, QString code) {
  std::optional<Product> found = co_await catalogue.findByCode(code);
  if (found) co_return ScannedProduct{code, std::move(found)};
  const QString trimmed = code.trimmed();
  const QString stripped = withoutAddOn(trimmed);
  // Compared with the trimmed code, as against the raw one mere spaces around a code would pass
  // for an add-on.
  if (stripped == trimmed) co_return ScannedProduct{code, std::nullopt};
  const std::optional<QString> switchedOff = co_await catalogue.notForSaleName(code);
  if (switchedOff) co_return ScannedProduct{code, std::nullopt};
  std::optional<Product> bare = co_await catalogue.findByCode(stripped);
  co_return ScannedProduct{stripped, std::move(bare)};
}

// Serves a catalogue that does not override it. The pack is left as none rather than 1, so that a
// pack size nobody read cannot be taken for a pack of one.
QCoro::Task<std::optional<CatalogueRepository::CodeProduct>> CatalogueRepository::findForSale(QString code) {
  std::optional<Product> found = co_await findByCode(code);
  if (!found) co_return std::nullopt;
  co_return CodeProduct{std::move(*found), std::nullopt};
}

QCoro::Task<ScannedProduct> findScannedForSale(CatalogueRepository& catalogue, QString code) {
  std::optional<CatalogueRepository::CodeProduct> found = co_await catalogue.findForSale(code);
  if (found) co_return ScannedProduct{code, std::move(found->product), found->pack};
  const QString trimmed = code.trimmed();
  const QString stripped = withoutAddOn(trimmed);
  if (stripped == trimmed) co_return ScannedProduct{code, std::nullopt};
  const std::optional<QString> switchedOff = co_await catalogue.notForSaleName(code);
  if (switchedOff) co_return ScannedProduct{code, std::nullopt};
  std::optional<CatalogueRepository::CodeProduct> bare = co_await catalogue.findForSale(stripped);
  if (!bare) co_return ScannedProduct{stripped, std::nullopt};
  // The pack belongs to the stripped code, the one that found the product, and not to the code as
  // scanned.
  co_return ScannedProduct{stripped, std::move(bare->product), bare->pack};
}

std::shared_ptr<CatalogueRepository> demoCatalogueRepository(ProviderContainer& container) {
  return std::make_shared<MockCatalogueRepository>(container.read(mockStoreProvider));
}
