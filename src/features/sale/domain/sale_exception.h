// A sale operation refused for a reason staff can act on (a refund of a
// voided sale, more refunded than is left): its message is shown to staff
// unchanged and is not reported as a fault.
#pragma once

#include "keelson/errors.h"

class SaleException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};
