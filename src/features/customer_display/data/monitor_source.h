// Where the till learns this PC's monitors. Everything that lists monitors for
// the customer display goes through this, so tests and headless runs can put
// their own list in its place.
#pragma once

#include <QList>

#include <qcorotask.h>

#include "features/hardware/domain/monitor_info.h"

class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  // The monitors of this PC, in the system's order.
  virtual QCoro::Task<QList<MonitorInfo>> list() = 0;
};
