/*
 * Builds the demo's sign-in details from the same constants and staff list that the demo
 * repositories check against, so the printed words keep matching what those accept.
 */
#include "features/auth/data/demo_sign_in.h"

#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"

DemoSignIn demoSignIn() {
  // The owner comes first among the demo staff.
  const StaffMember& owner = demoStaff().first();
  // Only the domain matters to the demo approval, and this address differs from `kDemoOwnerEmail`,
  // so no two-step code is asked for.
  return {.email = QStringLiteral("owner") + MockAuthRepository::kOneShopDomain,
          .password = MockAuthRepository::kDemoPassword,
          .shopName = MockAuthRepository::kOneShopName,
          .staffNumber = owner.staffNumber,
          .staffName = owner.name,
          .pin = MockStaffRepository::kDemoPin};
}

QStringList demoSignInWords(const DemoSignIn& demo) {
  return {QStringLiteral("The demo's made-up accounts:"),
          QStringLiteral("  Approve this PC as a till of %1: email %2, password %3")
              .arg(demo.shopName, demo.email, demo.password),
          QStringLiteral("  Sign in on the till: Staff ID %1 (%2), PIN %3")
              .arg(QString::number(demo.staffNumber), demo.staffName, demo.pin)};
}
