// Where the till learns which monitors this PC has, for choosing the one the
// customer display opens on. Code lists monitors only through a
// `MonitorSource`, so tests (which run with one offscreen screen) can give
// their own.
#pragma once

#include <QList>
#include <QString>

#include <qcorotask.h>

#include "features/hardware/domain/monitor_info.h"

class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  // This PC's monitors, in the windowing system's order.
  virtual QCoro::Task<QList<MonitorInfo>> list() = 0;
};

// The monitors the windowing system reports.
class SystemMonitorSource final : public MonitorSource {
 public:
  QCoro::Task<QList<MonitorInfo>> list() override;
};

// This PC's monitors, in the windowing system's order, the till's own screen
// marked primary.
[[nodiscard]] QCoro::Task<QList<MonitorInfo>> listMonitors();

// False in a headless test run of the toolkit (QT_QPA_PLATFORM names the
// offscreen platform), whose one made-up screen says nothing about the PC; a
// till that cannot list its monitors never closes the display for want of one.
[[nodiscard]] bool canListMonitors();
// The same rule for a given value of QT_QPA_PLATFORM.
[[nodiscard]] bool canListMonitorsOn(const QString& platform);
