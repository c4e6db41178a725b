/*
 * Narrows the PC's monitors to those the customer display may use, picks one of them and sums up
 * the result for the diagnostics card. Picking and counting both go through the same filter, so
 * the primary monitor cannot come back by its id or as the fallback.
 */
#include "features/hardware/domain/monitor_info.h"

#include <algorithm>

QString MonitorInfo::size() const { return QString::number(width) + QStringLiteral(" × ") + QString::number(height); }

QString MonitorInfo::toString() const {
  return QStringLiteral("Monitor(") + id + QLatin1Char(' ') + size() + (primary ? QStringLiteral(" main") : QString()) +
         QLatin1Char(')');
}

// Hashes the same four fields that equality compares. Adding the name or position here would give
// equal monitors different hashes and break hashed lookups.
size_t qHash(const MonitorInfo& monitor, size_t seed) noexcept {
  return qHashMulti(seed, monitor.id, monitor.width, monitor.height, monitor.primary);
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
  // Reached without a choice, and also when the chosen id is unplugged or belongs to the primary
  // monitor.
  if (others.isEmpty()) return std::nullopt;
  return others.first();
}

QString screenChoiceLabel(int indexAmongOthers, const MonitorInfo& monitor) {
  return QStringLiteral("Screen ") + QString::number(indexAmongOthers + 2) + QStringLiteral(" · ") + monitor.size();
}

DisplayMonitors displayMonitorsOf(const std::optional<QList<MonitorInfo>>& listed,
                                  const std::optional<QString>& chosenScreen) {
  DisplayMonitors found;
  // Without a list the defaults stand and no problem is reported, even with a screen set up. An
  // empty list goes on and can report one.
  if (!listed) return found;
  found.listAvailable = true;
  found.others = static_cast<int>(otherMonitors(*listed).size());
  // This may be the fallback monitor, so unplugging the chosen screen raises no problem while
  // another non-primary one is connected.
  if (const auto chosen = pickDisplayMonitor(*listed, chosenScreen)) found.chosenSize = chosen->size();
  // A screen was set up for the customer and none is plugged in now.
  found.problem = !found.chosenSize && chosenScreen.has_value();
  return found;
}
