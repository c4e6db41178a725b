/*
 * Passes on the monitors that screenMonitors gives, and tells from Qt's platform name whether they
 * can be listed.
 */
#include "features/customer_display/data/monitor_source.h"

#include "features/hardware/presentation/screen_monitors.h"

QCoro::Task<QList<MonitorInfo>> SystemMonitorSource::list() { return listMonitors(); }

QCoro::Task<QList<MonitorInfo>> listMonitors() { co_return screenMonitors(); }

// With the variable unset the name is empty, which counts as able.
bool canListMonitors() { return canListMonitorsOn(qEnvironmentVariable("QT_QPA_PLATFORM")); }

bool canListMonitorsOn(const QString& platform) {
  // The platform may carry options after a colon ("offscreen:size=…").
  const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
  return name.compare(QStringLiteral("offscreen"), Qt::CaseInsensitive) != 0;
}
