// The customer display's test: a plain window filling the monitor chosen for
// the customer, reading "Customer display" for a few seconds, so staff can see
// the till reaches that screen.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/hardware/domain/monitor_info.h"
#include "keelson/platform/clock.h"

inline constexpr Millis kDisplayTestFor{5000};

// Opens the test on the monitor and closes it after `kDisplayTestFor` on the
// clock seam. Fails when there is no monitor, or it is no longer plugged in.
QCoro::Task<> showDisplayTest(std::optional<MonitorInfo> monitor);
