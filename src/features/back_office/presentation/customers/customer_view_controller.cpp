/*
 * Shows one customer from a copy held by the controller and replaces that copy when the edit page
 * hands back a saved one. The page calls open first, as edit does nothing without the stack it
 * brings. The properties are computed from the copy, so one customerChanged refreshes them
 * together.
 */
#include "features/back_office/presentation/customers/customer_view_controller.h"

#include <QVariantMap>

#include "keelson/errors.h"
#include "keelson/format/phone.h"

CustomerViewController::CustomerViewController(CustomerPagesServices services, StaffMember acting, Customer customer,
                                               QObject* parent)
    : QObject(parent), _services(std::move(services)), _acting(std::move(acting)), _customer(std::move(customer)) {}

QVariantList CustomerViewController::rows() const {
  return {QVariantMap{{QStringLiteral("label"), QStringLiteral("Nickname")}, {QStringLiteral("value"), name()}},
          QVariantMap{{QStringLiteral("label"), QStringLiteral("Phone")},
                      {QStringLiteral("value"), formatPhone(_customer.phone).value_or(QString())}}};
}

void CustomerViewController::open(BackOfficeState* nav, const QString& pageKey) {
  _nav = nav;
  _pageKey = pageKey;
}

void CustomerViewController::edit() {
  QCoro::connect(editNow(), this, [] {});
}

QCoro::Task<> CustomerViewController::editNow() {
  if (!_nav) co_return;
  // The controller may be destroyed while the edit page is open, so members are touched after the
  // wait only through this pointer.
  const QPointer<CustomerViewController> self(this);
  QVariant saved;
  try {
    auto pushing = _nav->push(customerEditRoute(_services, _acting, _customer));
    saved = co_await pushing;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open customer edit"));
    co_return;
  }
  // A result that holds no Customer leaves the card as it was, and so does a card that is no
  // longer the top page.
  if (!self || !saved.canConvert<Customer>() || !self->_nav || self->_nav->topKey() != self->_pageKey) co_return;
  self->_customer = saved.value<Customer>();
  emit self->customerChanged();
}
