// Shop customers as the till database holds them: rows of the synced table
// organisation_customers, written through its view so that every add and edit
// goes up to the cloud. Customer numbers come down from the backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/till/till_identity.h"
#include "features/customers/data/customer_repository.h"

class SyncDatabase;
class SqlRow;

class PowerSyncCustomerRepository final : public CustomerRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  PowerSyncCustomerRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity);

  QCoro::Task<QList<Customer>> search(QString text, int limit = kSearchLimit) override;
  QCoro::Task<CustomerPage> list(QString query, int offset) override;
  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<Customer> create(NewCustomer customer, QString staffId) override;
  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<Customer> update(QString id, QString nickname, QString phone, QString staffId, bool vip) override;

  // A row of organisation_customers as a customer.
  static Customer customerFromRow(const SqlRow& row);

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
};
