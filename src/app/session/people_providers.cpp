/*
 * Gives the session its people repository: in memory by default, or over the backend, with the
 * shop worked out through a callback.
 */
#include "app/session/people_providers.h"

#include "app/session/session_providers.h"
#include "features/back_office/data/api_people_repository.h"
#include "features/back_office/data/mock_people_repository.h"

const Provider<PeopleRepository> peopleRepositoryProvider{
    "peopleRepositoryProvider",
    [](ProviderContainer&) -> std::shared_ptr<PeopleRepository> { return std::make_shared<MockPeopleRepository>(); }};

std::shared_ptr<PeopleRepository> apiPeopleRepository(ProviderContainer& container, ApiClient& api, TillStore& tills) {
  std::shared_ptr<TillIdentityHolder> identity = container.read(tillIdentityProvider);
  return std::make_shared<ApiPeopleRepository>(api, tills, [identity]() -> std::optional<QString> {
    const std::optional<TillIdentity> till = identity->value();
    // No identity and an empty site id both give none, so an empty shop id is never passed on.
    if (!till || till->site.id.isEmpty()) return std::nullopt;
    return till->site.id;
  });
}
