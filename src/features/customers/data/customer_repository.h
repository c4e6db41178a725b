// The store of the organisation's shop customers: found from the sale
// screen's search bar and customer dialog, listed page by page in the back
// office, added and edited on the till. The till keeps them in its database;
// demos keep them in memory.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/customers/domain/customer.h"
#include "features/customers/domain/customer_exception.h"
#include "keelson/platform/provider_container.h"

// One page of the back office's customer list and the number of all matches.
struct CustomerPage {
  QList<Customer> rows{};
  std::int64_t total = 0;

  bool operator==(const CustomerPage&) const = default;
};

// Every operation fails with CustomerException for what staff can mend; a
// database error reaches the caller as it is.
class CustomerRepository {
 public:
  static constexpr int kSearchLimit = 30;
  static constexpr int kPageSize = 20;

  virtual ~CustomerRepository() = default;

  // Customers matching a typed phone number, e-mail or customer number; the
  // most recently changed when the text is empty. Nothing for a text not yet
  // enough to search with.
  virtual QCoro::Task<QList<Customer>> search(QString text, int limit = kSearchLimit) = 0;
  // A page of kPageSize customers from `offset`, matched by nickname, phone or number.
  virtual QCoro::Task<CustomerPage> list(QString query, int offset) = 0;
  // The new customer, or the live customer who already has that phone number.
  virtual QCoro::Task<Customer> create(NewCustomer customer, QString staffId) = 0;
  // The customer as saved. `id` is the row's id; "colleague" is never changed here.
  virtual QCoro::Task<Customer> update(QString id, QString nickname, QString phone, QString staffId, bool vip) = 0;
};

// Checks of an add or an edit that every store makes the same way; each
// throws CustomerException with the sentence staff see.
// The nickname trimmed; an empty one is refused.
QString checkedNickname(const QString& nickname);
// The phone of a new customer in E.164 form: none or blank is refused, and so
// is a number that does not read as one for the shop's country.
QString checkedNewPhone(const std::optional<QString>& phone, const QString& countryCode);
// The phone of an edited customer in E.164 form; blank counts as wrong.
QString checkedPhone(const QString& phone, const QString& countryCode);
// "That phone number is already Sam’s." for the customer who has it.
CustomerException phoneTakenBy(const QString& name);
// "That customer is no longer here."
CustomerException customerGone();
// The groups a till edit leaves: "colleague" as stored, "vip" as asked.
QList<QString> editedGroups(const QList<QString>& stored, bool vip);

// The in-memory store with no customers, for phones of "GB"; start-up puts
// the database's in its place.
std::shared_ptr<CustomerRepository> demoCustomerRepository(ProviderContainer& container);

inline const Provider<CustomerRepository> customerRepositoryProvider{"customerRepositoryProvider",
                                                                     demoCustomerRepository};
