// The Customers area of the back office: a paged, searchable list of the
// shop's customers, a card of one customer, and a form that adds a customer
// or changes one's nickname, phone number and VIP mark. The pages follow each
// other on the back office's own stack.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/auth/domain/staff_member.h"
#include "features/back_office/presentation/back_office_areas.h"
#include "features/back_office/presentation/back_office_state.h"
#include "features/customers/domain/customer.h"
#include "keelson/format/phone.h"

class CustomerRepository;

// What the customer pages work with; shared by every page of one opening.
struct CustomerPagesServices {
  std::shared_ptr<CustomerRepository> customers;
  // Asked before a save unless the acting person may change customers
  // ("editCustomers").
  std::shared_ptr<BackOfficeApproval> approval;
  // The till's country as an ISO code; unknown or empty reads as "GB".
  QString country{};
};

// A customer's type as a pill: its text and its kind by name.
struct CustomerPill {
  QString text{};
  QString kind{};

  bool operator==(const CustomerPill&) const = default;
};
// "Colleague" (blue), else "VIP" (purple), else "Member" (plain).
[[nodiscard]] CustomerPill customerTypePill(const Customer& customer);

// What the phone box of the edit page starts with: a number of the shop's
// country without its "+" and code; a number of another country whole, "+"
// and all; nothing when there is none.
[[nodiscard]] QString editablePhone(const std::optional<QString>& stored, const PhoneCountry& country);
// Whether the phone box may be saved as it is: an empty box, a national number
// of the shop's country with its count of digits, or a number written whole
// with "+" in front that reads as an international one.
[[nodiscard]] bool phoneBoxComplete(const QString& text, const PhoneCountry& country);
// The number a save stores: empty for a box without digits; a number written
// with "+" kept in its own international form, never read as a national one of
// the shop's country; otherwise "+", the shop's code and the national digits.
[[nodiscard]] QString phoneToStore(const QString& text, const PhoneCountry& country);

// The pages, each owning its controller.
[[nodiscard]] BoRoute customersRoute(const CustomerPagesServices& services, const StaffMember& acting);
[[nodiscard]] BoRoute customerViewRoute(const CustomerPagesServices& services, const StaffMember& acting,
                                        const Customer& customer);
// `customer` none adds a new one.
[[nodiscard]] BoRoute customerEditRoute(const CustomerPagesServices& services, const StaffMember& acting,
                                        const std::optional<Customer>& customer);

// The area as the back office opens it.
class CustomerPagesArea final : public CustomersArea {
 public:
  explicit CustomerPagesArea(CustomerPagesServices services) : _services(std::move(services)) {}

  BoRoute customersPage(const StaffMember& acting) override { return customersRoute(_services, acting); }

 private:
  CustomerPagesServices _services;
};
