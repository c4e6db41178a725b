// The shared catalogue a container starts with.
#include "shared_catalogue_repository.h"

#include "mock_shared_catalogue_repository.h"

std::shared_ptr<SharedCatalogueRepository> demoSharedCatalogueRepository(ProviderContainer&) {
  return std::make_shared<MockSharedCatalogueRepository>();
}
