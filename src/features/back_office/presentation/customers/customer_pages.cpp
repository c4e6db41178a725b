/*
 * Builds the routes of the customer pages and holds the phone and pill rules they share. Each
 * route pairs a QML path with a freshly made controller, which gets its own copy of the services
 * and the acting person. The phone functions form a round trip: a stored number is shortened for
 * the box, the typed text is judged, and then it is turned back into the form that is stored. A
 * leading "+" decides in both directions whether the shop's country applies.
 */
#include "features/back_office/presentation/customers/customer_pages.h"

#include "features/back_office/presentation/customers/customer_edit_controller.h"
#include "features/back_office/presentation/customers/customer_view_controller.h"
#include "features/back_office/presentation/customers/customers_page_controller.h"
#include "features/customers/domain/customer_search.h"

namespace {

const QString kPages = QStringLiteral("Vantrel/BackOffice/presentation/customers/");

// Only the ASCII digits 0 to 9 count, so a box holding just spaces, a "+" or digits of another
// script reads as empty.
bool hasDigit(const QString& text) {
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') return true;
  return false;
}

// A box written whole in international form, as a number of another country shows.
bool writtenWhole(const QString& text) { return text.trimmed().startsWith(u'+'); }

}  // namespace

CustomerPill customerTypePill(const Customer& customer) {
  // The order decides: a customer in both groups shows as a colleague.
  if (customer.groups.contains(u"colleague")) return {QStringLiteral("Colleague"), QStringLiteral("blue")};
  if (customer.groups.contains(u"vip")) return {QStringLiteral("VIP"), QStringLiteral("purple")};
  return {QStringLiteral("Member"), QStringLiteral("plain")};
}

QString editablePhone(const std::optional<QString>& stored, const PhoneCountry& country) {
  if (!stored || stored->isEmpty()) return {};
  const QString own = u'+' + country.dialCode;
  // With dial code "44", "+44123" gives "123", while "+33123" does not match and stays whole.
  if (stored->startsWith(own)) return stored->mid(own.size());
  return *stored;
}

bool phoneBoxComplete(const QString& text, const PhoneCountry& country) {
  if (!hasDigit(text)) return true;
  // A number of another country is checked as the international number it
  // is; the shop's own count of digits says nothing about it.
  if (writtenWhole(text)) return normalisePhone(text, QString()).has_value();
  return country.isComplete(text);
}

QString phoneToStore(const QString& text, const PhoneCountry& country) {
  if (!hasDigit(text)) return {};
  // Text that cannot be normalised is kept as typed, only trimmed. A national number that cannot
  // be completed becomes empty instead, the same as a cleared box, so phoneBoxComplete has to pass
  // first.
  if (writtenWhole(text)) return normalisePhone(text, QString()).value_or(text.trimmed());
  return country.fullNumber(text).value_or(QString());
}

BoRoute customersRoute(const CustomerPagesServices& services, const StaffMember& acting) {
  return BoRoute{.path = kPages + QStringLiteral("BoCustomersPage.qml"),
                 .controller = new CustomersPageController(services, acting)};
}

BoRoute customerViewRoute(const CustomerPagesServices& services, const StaffMember& acting, const Customer& customer) {
  return BoRoute{.path = kPages + QStringLiteral("BoCustomerViewPage.qml"),
                 .controller = new CustomerViewController(services, acting, customer)};
}

BoRoute customerEditRoute(const CustomerPagesServices& services, const StaffMember& acting,
                          const std::optional<Customer>& customer) {
  return BoRoute{.path = kPages + QStringLiteral("BoCustomerEditPage.qml"),
                 .controller = new CustomerEditController(services, acting, customer)};
}
