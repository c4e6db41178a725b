#include "features/hardware/domain/monitor_info.h"

#include <algorithm>

QString sizeLabel(const MonitorInfo& monitor) {
  return QString::number(monitor.width) + QStringLiteral(" × ") + QString::number(monitor.height);
}

QList<MonitorInfo> otherMonitors(const QList<MonitorInfo>& monitors) {
  QList<MonitorInfo> others;
  std::copy_if(monitors.cbegin(), monitors.cend(), std::back_inserter(others),
               [](const MonitorInfo& monitor) { return !monitor.primary; });
  return others;
}

std::optional<MonitorInfo> pickDisplayMonitor(const QList<MonitorInfo>& monitors,
                                              const std::optional<QString>& chosen) {
  const QList<MonitorInfo> others = otherMonitors(monitors);
  if (chosen) {
    const auto found =
        std::find_if(others.cbegin(), others.cend(), [&](const MonitorInfo& monitor) { return monitor.id == *chosen; });
    if (found != others.cend()) return *found;
  }
  if (others.isEmpty()) return std::nullopt;
  return others.first();
}

QString screenChoiceLabel(int indexAmongOthers, const MonitorInfo& monitor) {
  return QStringLiteral("Screen ") + QString::number(indexAmongOthers + 2) + QStringLiteral(" · ") + sizeLabel(monitor);
}
