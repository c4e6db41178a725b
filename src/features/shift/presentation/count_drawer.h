// The till's cash drawer as the count screens use it: open it for cash and
// learn whether it opened.
#pragma once

#include <qcoro/qcorotask.h>

class CountDrawer {
 public:
  virtual ~CountDrawer() = default;
  // False when there is no drawer or it did not open.
  virtual QCoro::Task<bool> openForCash() = 0;
};
