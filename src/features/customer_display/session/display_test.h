// The hardware check's test of the customer display: it opens the display on
// a monitor, shows a thank-you screen reading "Customer display" for five
// seconds, then hands the display back to the till's live state.
#pragma once

#include <qcorotask.h>

#include "features/customer_display/data/customer_display.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/platform/clock.h"

inline constexpr Millis kDisplayTestFor{5000};

// Fails with the display's own error when it cannot be opened. `snapshot` and
// `data` are the live state sent once the test screen has had its time.
QCoro::Task<> showDisplayTest(CustomerDisplay& display, MonitorInfo monitor, DisplaySnapshot snapshot,
                              DisplayData data);

// The monitor the test uses when none is chosen for the display: a full HD
// screen that is not the till's own.
[[nodiscard]] MonitorInfo displayTestStandIn();
