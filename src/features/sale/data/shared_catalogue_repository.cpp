// The shared catalogue a container starts with.
#include "features/sale/data/shared_catalogue_repository.h"

#include "features/sale/data/mock_shared_catalogue_repository.h"

std::shared_ptr<SharedCatalogueRepository> demoSharedCatalogueRepository(ProviderContainer&) {
  return std::make_shared<MockSharedCatalogueRepository>();
}
