// A till database in a temporary folder with the customer store over it, for
// a till of shop "s1" in organisation "o1" (country GB). Rows put in with
// `keepCustomer` go straight into the stored copy, as sync writes them, so
// only the store's own writes reach the upload queue.
#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

#include "core/db/till_db_fixture.h"
#include "core/till/till_identity.h"
#include "features/customers/data/powersync_customer_repository.h"

inline TillIdentity customerTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  identity.site.name = QStringLiteral("Corner Shop");
  return identity;
}

class CustomerDbFixture : public TillDbFixture {
 public:
  CustomerDbFixture() : customers(db, [this] { return identity; }) {}

  // One live customer; `extra` adds or replaces columns.
  void keepCustomer(const QString& id, const QJsonObject& extra = {}) const {
    QJsonObject row{{"organisation_id", "o1"}, {"customer_id", "c-" + id}, {"updated_at", "2025-03-01T10:00:00.000Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    keep(QStringLiteral("organisation_customers"), id, row);
  }

  [[nodiscard]] qint64 customerRows() const { return count("SELECT count(*) FROM organisation_customers"); }
  [[nodiscard]] qint64 queued() const { return awaitTask(db->uploadQueueCount()); }

  std::optional<TillIdentity> identity = customerTill();
  PowerSyncCustomerRepository customers;
};

inline QStringList idsOf(const QList<Customer>& customers) {
  QStringList ids;
  for (const auto& customer : customers) ids << customer.id;
  return ids;
}
