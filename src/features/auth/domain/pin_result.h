// The answer of a counted PIN check: the person when the PIN is right, the
// tries left when it is wrong, or the end of the person's lock.
#pragma once

#include <variant>

#include "features/auth/domain/staff_member.h"
#include "keelson/platform/clock.h"

struct PinAccepted {
  StaffMember member;
  bool operator==(const PinAccepted&) const = default;
};

// A wrong PIN on the last try locks the person.
struct PinRejected {
  int triesLeft = 0;
  bool operator==(const PinRejected&) const = default;
};

// No PIN of the person is checked until `until`.
struct PinLocked {
  Instant until{};
  bool operator==(const PinLocked&) const = default;
};

using PinResult = std::variant<PinAccepted, PinRejected, PinLocked>;
