// A till of the "shop-1" shop with its credential, the people repository over
// the fake backend as that till, and the fake's staff and roles: the owner,
// a manager, a supervisor and a cashier, with the shop's roles as the
// backend gives them (the owner's own role and a deleted one among them).
#pragma once

#include <optional>

#include "core/till/till_store.h"
#include "features/back_office/data/api_people_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_people_service.h"
#include "support/task_wait.h"

namespace people {

using Json = nlohmann::ordered_json;

inline TillIdentity shopTill() {
  TillIdentity till;
  till.tillId = QStringLiteral("till-1");
  till.tillNumber = 1;
  till.tillName = QStringLiteral("Front");
  till.organisationId = QStringLiteral("org-1");
  till.organisationName = QStringLiteral("Corner Shops");
  till.site.id = QStringLiteral("shop-1");
  till.site.name = QStringLiteral("High Street");
  return till;
}

inline constexpr const char* kAuthorization = "Till till-1:secret-credential";

inline void seed(FakePeopleService& service) {
  service.roles = Json::array({
      Json{{"id", "r-owner"}, {"name", "Owner"}, {"kind", "owner"}, {"tier", "owner"}, {"deletedAt", nullptr}},
      Json{{"id", "r-manager"}, {"name", "Manager"}, {"kind", "custom"}, {"tier", "manager"}, {"deletedAt", nullptr}},
      Json{{"id", "r-super"}, {"name", "Supervisor"}, {"kind", "custom"}, {"tier", "cashier"}, {"deletedAt", nullptr}},
      Json{{"id", "r-cashier"}, {"name", "Cashier"}, {"kind", "custom"}, {"tier", "cashier"}, {"deletedAt", nullptr}},
      Json{{"id", "r-old"}, {"name", "Old role"}, {"tier", "cashier"}, {"deletedAt", "2025-01-02T10:00:00Z"}},
  });
  service.add(Json{{"id", "u-owner"},
                   {"name", "Olive Owner"},
                   {"staffNumber", 1000},
                   {"roleId", "r-owner"},
                   {"roleName", "Owner"},
                   {"role", "owner"},
                   {"active", true}});
  service.add(Json{{"id", "u-manager"},
                   {"name", "Mo Manager"},
                   {"staffNumber", 1010},
                   {"roleId", "r-manager"},
                   {"roleName", "Manager"},
                   {"active", true}});
  service.add(Json{{"id", "u-super"},
                   {"name", "Sue Visor"},
                   {"staffNumber", 1020},
                   {"roleId", "r-super"},
                   {"roleName", "Supervisor"},
                   {"active", true}});
  service.add(Json{{"id", "u-cashier"},
                   {"name", "Cal 10 Cashier"},
                   {"staffNumber", 2002},
                   {"roleId", "r-cashier"},
                   {"roleName", "Cashier"},
                   {"active", true}});
}

// The till, its store and the repository over a backend at `baseUrl`.
struct Till {
  MemoryLocalStore local;
  TillStore store{local};
  ApiClient api;
  std::optional<QString> shop = QStringLiteral("shop-1");
  std::shared_ptr<ApiPeopleRepository> repository;

  explicit Till(const QString& baseUrl, bool enrolled = true)
      : api(baseUrl), repository(std::make_shared<ApiPeopleRepository>(api, store, [this] { return shop; })) {
    if (enrolled) awaitTask(store.save(shopTill(), QStringLiteral("secret-credential")));
  }
};

}  // namespace people
