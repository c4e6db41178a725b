// The people repository of the back office's Users pages: the in-memory one
// until start-up puts the backend's in its place on a live till. A training
// container keeps the in-memory one, so practice never reaches the backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "features/back_office/data/people_repository.h"
#include "keelson/platform/provider_container.h"

extern const Provider<PeopleRepository> peopleRepositoryProvider;

class ApiClient;
class TillStore;

// The backend's people repository for the till of this container: its shop
// is the shop of the till identity in force when each call starts.
[[nodiscard]] std::shared_ptr<PeopleRepository> apiPeopleRepository(ProviderContainer& container, ApiClient& api,
                                                                    TillStore& tills);
