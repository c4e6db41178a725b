// Shop customers kept in memory for demos: the same checks and messages as the
// till's store, with matching done on the list itself.
#pragma once

#include <QList>
#include <QString>

#include "features/customers/data/customer_repository.h"

class MockCustomerRepository final : public CustomerRepository {
 public:
  // `customers` in the order they were added; phones are read for `countryCode`.
  explicit MockCustomerRepository(QList<Customer> customers = {}, QString countryCode = QStringLiteral("GB"));

  // Matches keep the order of adding; an empty text gives the newest first.
  QCoro::Task<QList<Customer>> search(QString text, int limit = kSearchLimit) override;
  // Newest first.
  QCoro::Task<CustomerPage> list(QString query, int offset) override;
  QCoro::Task<Customer> create(NewCustomer customer, QString staffId) override;
  QCoro::Task<Customer> update(QString id, QString nickname, QString phone, QString staffId, bool vip) override;

  [[nodiscard]] const QList<Customer>& customers() const { return _customers; }

 private:
  QList<Customer> _customers;
  QString _countryCode;
};

// The demo shop's customers: three regulars with phone numbers of the
// fictional 07700 900 range, one of them a VIP and one a colleague.
QList<Customer> demoShopCustomers();
