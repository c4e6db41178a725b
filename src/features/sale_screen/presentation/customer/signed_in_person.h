// Who is signed in at the till, read at the moment a customer step needs it:
// the person who adds a customer, and whether a staff purchase needs a PIN.
#pragma once

#include <optional>

#include "features/auth/domain/staff_member.h"

class SignedInPerson {
 public:
  virtual ~SignedInPerson() = default;
  // None when nobody is signed in.
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
};
