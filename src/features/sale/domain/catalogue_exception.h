// The one error of catalogue writes and look-ups that staff see: its message
// is shown unchanged ("This till isn’t enrolled").
#pragma once

#include "keelson/errors.h"

class CatalogueException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};
