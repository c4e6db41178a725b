// The people repository over the backend's staff and roles calls, as this
// till, with the acting member of staff in "X-Actor-Id". Without a till
// identity, shop or credential nothing is sent.
#pragma once

#include <functional>
#include <optional>

#include "features/back_office/data/people_repository.h"

class ApiClient;
class TillStore;

class ApiPeopleRepository final : public PeopleRepository {
 public:
  // The id of the till's shop, or none without a till identity.
  using ShopId = std::function<std::optional<QString>()>;

  // The client and the till store must outlive the repository and its calls.
  ApiPeopleRepository(ApiClient& api, TillStore& tills, ShopId shopId);

  QCoro::Task<QList<Person>> list(QString actorId) override;
  QCoro::Task<QList<PersonRole>> roles(QString actorId) override;
  QCoro::Task<NewPerson> create(QString actorId, QString name, QString roleId) override;
  QCoro::Task<> update(QString personId, QString actorId, QString name, std::optional<QString> roleId) override;
  QCoro::Task<> makeInactive(QString personId, QString actorId) override;
  QCoro::Task<QString> newPin(QString personId, QString actorId) override;

 private:
  [[nodiscard]] QString shop() const;
  QCoro::Task<QString> authorization();

  ApiClient& _api;
  TillStore& _tills;
  ShopId _shopId;
};

// "/staff/" and the person's id, percent-encoded so that no id can reach
// another path or carry a query.
[[nodiscard]] QString staffPath(const QString& personId);
