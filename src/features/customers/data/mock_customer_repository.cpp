/*
 * Keeps customers in one list in the order of adding, beside a count that records when each was
 * last added or edited. Searching with a text reads the list forwards, the back office list reads
 * it backwards, and an empty search sorts by that count. So every add or edit must also call
 * _touch. No method waits on anything, so each runs through in one go.
 */
#include "features/customers/data/mock_customer_repository.h"

#include <algorithm>

#include "features/customers/domain/customer_search.h"
#include "keelson/ids.h"

namespace {
bool phoneHas(const Customer& customer, const QString& digits) {
  return customer.phone && customer.phone->contains(digits);
}
}  // namespace

MockCustomerRepository::MockCustomerRepository(QList<Customer> customers, QString countryCode)
    : _customers(std::move(customers)), _countryCode(std::move(countryCode)) {
  // Gives the starting customers counts too: three of them get 0, 1 and 2, so an empty search
  // lists the third first. Editing the first then gives it 3 and moves it to the top.
  for (const Customer& customer : std::as_const(_customers)) _touch(customer.id);
}

QCoro::Task<QList<Customer>> MockCustomerRepository::search(QString text, int limit) {
  const QString trimmed = text.trimmed();
  QList<Customer> found;
  if (trimmed.isEmpty()) {
    // An edit brings a customer back to the top, as it does on the till.
    found = _customers;
    std::stable_sort(found.begin(), found.end(), [this](const Customer& a, const Customer& b) {
      return _changed.value(a.id) > _changed.value(b.id);
    });
    co_return found.mid(0, limit);
  }
  if (!customerSearchReady(trimmed)) co_return found;

  const QString digits = significantDigits(trimmed);
  // Fewer than three digits are not looked for in phones here, as they would match far too many;
  // list() below accepts even one.
  const bool phoneLike = isPhoneLike(trimmed) && digits.size() >= 3;
  const std::optional<std::int64_t> number = parseCustomerNumber(trimmed);
  const QString lowered = trimmed.toLower();
  for (const Customer& customer : _customers) {
    // Stops at the limit in order of adding, so the customers left out are the latest added.
    if (found.size() >= limit) break;
    bool matches = false;
    if (number) {
      // number is set here, so a customer without a number does not match on it. A text that reads
      // as both a number and a phone may match either way.
      matches = customer.number == number || (phoneLike && phoneHas(customer, digits));
    } else if (phoneLike) {
      matches = phoneHas(customer, digits);
    } else {
      matches = customer.email && customer.email->contains(lowered);
    }
    if (matches) found << customer;
  }
  co_return found;
}

QCoro::Task<CustomerPage> MockCustomerRepository::list(QString query, int offset) {
  const QString trimmed = query.trimmed();
  const QString digits = significantDigits(trimmed);
  const bool byPhone = isPhoneLike(trimmed) && !digits.isEmpty();
  QList<Customer> matches;
  // Walks backwards to put the newest first; an edit does not move a customer here, unlike in the
  // empty search.
  for (auto it = _customers.crbegin(); it != _customers.crend(); ++it) {
    const Customer& customer = *it;
    const bool keep =
        trimmed.isEmpty() || customer.nickname.value_or(QString()).contains(trimmed, Qt::CaseInsensitive) ||
        (byPhone && phoneHas(customer, digits)) || (customer.number && QString::number(*customer.number) == trimmed);
    if (keep) matches << customer;
  }
  CustomerPage page;
  // Counted before the page is cut: 45 matches from offset 40 give a total of 45 and 5 rows.
  page.total = matches.size();
  // QList::mid takes a negative start off the length, so -5 would give at most 15 rows instead of
  // a full page.
  page.rows = matches.mid(std::max(offset, 0), kPageSize);
  co_return page;
}

QCoro::Task<Customer> MockCustomerRepository::create(NewCustomer customer, QString) {
  const QString nickname = checkedNickname(customer.nickname);
  const QString phone = checkedNewPhone(customer.phone, _countryCode);
  // The customer already holding the phone is returned unchanged; the nickname and VIP choice just
  // typed are not applied.
  for (const Customer& existing : _customers)
    if (existing.phone == phone) co_return existing;

  Customer added;
  added.id = newId();
  added.customerId = newId();
  added.nickname = nickname;
  if (customer.vip) added.groups = {QStringLiteral("vip")};
  added.phone = phone;
  _customers << added;
  _touch(added.id);
  co_return added;
}

QCoro::Task<Customer> MockCustomerRepository::update(QString id, QString nickname, QString phone, QString, bool vip) {
  const QString newNickname = checkedNickname(nickname);
  const QString newPhone = checkedPhone(phone, _countryCode);
  const auto stored =
      std::find_if(_customers.begin(), _customers.end(), [&id](const Customer& customer) { return customer.id == id; });
  // Both this refusal and the one below come before the assignment, so a refused edit changes
  // neither the list nor the order.
  if (stored == _customers.end()) throw customerGone();
  for (const Customer& other : _customers)
    if (other.id != id && other.phone == newPhone) throw phoneTakenBy(other.name());

  *stored = stored->copyWith({.nickname = newNickname, .groups = editedGroups(stored->groups, vip), .phone = newPhone});
  _touch(id);
  // A copy: co_return of a reference into the list would move the stored customer out.
  const Customer saved = *stored;
  co_return saved;
}

QList<Customer> demoShopCustomers() {
  const auto customer = [](const char* id, const char* nickname, const char* phone, std::int64_t number,
                           QList<QString> groups) {
    Customer c;
    c.id = QString::fromLatin1(id);
    c.customerId = c.id;
    c.nickname = QString::fromLatin1(nickname);
    c.phone = QString::fromLatin1(phone);
    c.number = number;
    c.groups = std::move(groups);
    return c;
  };
  return {customer("demo-customer-1", "Priya", "+447700900123", 42, {}),
          customer("demo-customer-2", "Tom", "+447700900456", 43, {QStringLiteral("vip")}),
          customer("demo-customer-3", "Hana", "+447700900789", 44, {QStringLiteral("colleague")})};
}
