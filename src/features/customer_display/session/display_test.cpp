/*
 * Runs the test as one coroutine: open, test message, wait, live message.
 */
#include "features/customer_display/session/display_test.h"

#include "features/customer_display/domain/display_runner_rules.h"

// display is held by reference across both waits, so it must outlive the task.
QCoro::Task<> showDisplayTest(CustomerDisplay& display, MonitorInfo monitor, DisplaySnapshot snapshot,
                              DisplayData data) {
  co_await display.open(std::move(monitor));
  display.send(encodeDisplayMessage(displayTestSnapshot(), displayTestData(data)));
  co_await sleepFor(kDisplayTestFor);
  display.send(encodeDisplayMessage(snapshot, data));
}

MonitorInfo displayTestStandIn() {
  return MonitorInfo{.id = QStringLiteral("tab"), .width = 1920, .height = 1080, .primary = false};
}
