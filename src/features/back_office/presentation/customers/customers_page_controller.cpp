/*
 * Runs the customer list: typing, paging and returning from another page all end in load, which
 * asks the repository with the current query and offset. Each load takes a new number, and an
 * answer is dropped when a later load has begun. The page calls open first, which stores the stack
 * and the key that shown compares later. One signal, pageChanged, refreshes all the properties.
 */
#include "features/back_office/presentation/customers/customers_page_controller.h"

#include <QVariantMap>

#include "keelson/errors.h"
#include "keelson/format/phone.h"

CustomersPageController::CustomersPageController(CustomerPagesServices services, StaffMember acting, QObject* parent)
    : QObject(parent), _services(std::move(services)), _acting(std::move(acting)), _debounce(this) {
  // Single shot and started again by every change, so the load runs once, 250 ms after the last
  // one.
  _debounce.setSingleShot(true);
  _debounce.setInterval(kDebounce);
  connect(&_debounce, &SeamTimer::timeout, this, [this] {
    // A new search starts at its first row, since an offset from the old results may lie past the
    // end of the new ones.
    _offset = 0;
    QCoro::connect(load(), this, [] {});
  });
}

QVariantList CustomersPageController::rows() const {
  QVariantList rows;
  if (!_page) return rows;
  for (const Customer& customer : _page->rows) {
    const CustomerPill pill = customerTypePill(customer);
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("customer-row-") + customer.id},
                        {QStringLiteral("id"), customer.id},
                        {QStringLiteral("name"), customer.name()},
                        {QStringLiteral("phone"), formatPhone(customer.phone).value_or(QString())},
                        {QStringLiteral("pillText"), pill.text},
                        {QStringLiteral("pillKind"), pill.kind}};
  }
  return rows;
}

QString CustomersPageController::emptyText() const {
  return _query.trimmed().isEmpty() ? QStringLiteral("No customers yet.") : QStringLiteral("Nobody found.");
}

void CustomersPageController::open(BackOfficeState* nav, const QString& pageKey) {
  _nav = nav;
  _pageKey = pageKey;
  QCoro::connect(load(), this, [] {});
}

void CustomersPageController::typed(const QString& text) {
  // Text equal to the current query must not restart the timer, or it would send the pager back to
  // the start.
  if (text == _query) return;
  _query = text;
  _debounce.start();
  emit pageChanged();
}

void CustomersPageController::showFrom(int start) {
  _offset = std::max(0, start);
  QCoro::connect(load(), this, [] {});
}

void CustomersPageController::newCustomer() {
  QCoro::connect(addNew(), this, [] {});
}

void CustomersPageController::view(const QString& id) {
  if (!_page) return;
  for (const Customer& customer : _page->rows) {
    if (customer.id != id) continue;
    // The task takes its own copy of the customer, because a load may replace the page's rows
    // while the card is open.
    QCoro::connect(viewNow(customer), this, [] {});
    return;
  }
}

bool CustomersPageController::shown() const { return _nav && !_pageKey.isEmpty() && _nav->topKey() == _pageKey; }

QCoro::Task<> CustomersPageController::load() {
  const int generation = ++_generation;
  const QPointer<CustomersPageController> self(this);
  const std::shared_ptr<CustomerRepository> customers = _services.customers;
  try {
    auto listing = customers->list(_query, _offset);
    CustomerPage page = co_await listing;
    // The self check comes first, as _generation belongs to an object that may be gone.
    if (!self || generation != _generation) co_return;
    _page = std::move(page);
    _error.reset();
  } catch (...) {
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("customers"));
    if (!self || generation != _generation) co_return;
    // The page loaded before stays in place, so its rows remain beside the error until a load
    // succeeds.
    _error = told;
  }
  emit pageChanged();
}

QCoro::Task<> CustomersPageController::addNew() {
  if (!_nav) co_return;
  const QPointer<CustomersPageController> self(this);
  QVariant saved;
  try {
    auto pushing = _nav->push(customerEditRoute(_services, _acting, std::nullopt));
    saved = co_await pushing;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open new customer"));
    co_return;
  }
  // Leaving a new customer unsaved changes nothing in the list.
  if (!self || !saved.isValid() || !self->shown()) co_return;
  co_await self->load();
}

QCoro::Task<> CustomersPageController::viewNow(Customer customer) {
  if (!_nav) co_return;
  const QPointer<CustomersPageController> self(this);
  try {
    auto pushing = _nav->push(customerViewRoute(_services, _acting, customer));
    co_await pushing;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open customer"));
    co_return;
  }
  // The list is read again whatever the card returned, because the customer may have been edited
  // from there.
  if (!self || !self->shown()) co_return;
  co_await self->load();
}
