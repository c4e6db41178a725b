// Shop customers kept in memory for demos: the same checks and messages as the
// till's store, with matching done on the list itself.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

#include "features/customers/data/customer_repository.h"

class MockCustomerRepository final : public CustomerRepository {
 public:
  // `customers` in the order they were added; phones are read for `countryCode`.
  explicit MockCustomerRepository(QList<Customer> customers = {}, QString countryCode = QStringLiteral("GB"));

  // Matches keep the order of adding; an empty text gives the latest added
  // or edited first.
  QCoro::Task<QList<Customer>> search(QString text, int limit = kSearchLimit) override;
  // Newest first.
  QCoro::Task<CustomerPage> list(QString query, int offset) override;
  QCoro::Task<Customer> create(NewCustomer customer, QString staffId) override;
  QCoro::Task<Customer> update(QString id, QString nickname, QString phone, QString staffId, bool vip) override;

  [[nodiscard]] const QList<Customer>& customers() const { return _customers; }

 private:
  // Marks each customer as changed after every other.
  void _touch(const QString& id) { _changed.insert(id, _changes++); }

  QList<Customer> _customers;
  QString _countryCode;
  QHash<QString, std::int64_t> _changed;  // customer id to when last added or edited, as a count of changes
  std::int64_t _changes = 0;
};

// The demo shop's customers: three regulars with phone numbers of the
// fictional 07700 900 range, one of them a VIP and one a colleague.
QList<Customer> demoShopCustomers();
