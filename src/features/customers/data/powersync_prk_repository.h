// The loyalty store of a live till: the shop's scheme flag and the members'
// local copies come from the till database, and the scheme itself is asked
// through the backend's loyalty calls with the till's credential, each under
// a short time limit so a slow scheme never holds up a sale.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/till/till_identity.h"
#include "features/customers/data/prk_repository.h"
#include "keelson/platform/clock.h"

class ApiClient;
class SyncDatabase;

class PowerSyncPrkRepository final : public PrkRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;
  // The Authorization value of till calls (TillStore::authorization).
  using AuthorizationReader = std::function<QCoro::Task<std::optional<QString>>()>;

  static constexpr Millis kIdentifyLimit{3000};
  static constexpr Millis kSearchLimit{5000};

  // The API client must outlive the store.
  PowerSyncPrkRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity, ApiClient& api,
                         AuthorizationReader authorization);

  // False without an identity, without the shop's row, or when its flag is not 1.
  QCoro::Task<bool> connected() override;
  // A 400 answer is a refusal (PrkCodeRefused); every other failure, and
  // StepTimedOut after kIdentifyLimit, reaches the caller as it is.
  QCoro::Task<PrkMember> identify(QString code) override;
  // Fails as the call fails, or with StepTimedOut after kSearchLimit.
  QCoro::Task<QList<PrkMember>> search(QString text) override;
  QCoro::Task<std::optional<PrkMember>> held(QString userId) override;

 private:
  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  ApiClient& _api;
  AuthorizationReader _authorization;
};
