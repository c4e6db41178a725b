// Errors of the customer and loyalty stores: a customer change staff can mend
// (its message shown unchanged), and a loyalty code the scheme refused.
#pragma once

#include <exception>

#include "keelson/errors.h"

class CustomerException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

// The loyalty scheme refused a scanned code; the sale screen words it itself.
class PrkCodeRefused : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "loyalty code refused"; }
};
