// The monitors of this PC as the customer display sees them, and which one
// the display opens on: the chosen one while it is connected and not the
// till's own screen, else the first other screen.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

struct MonitorInfo {
  // Stable while the monitor stays plugged in; stored as the display's screen.
  QString id;
  // In pixels, whole.
  int width = 0;
  int height = 0;
  // The till's own screen.
  bool primary = false;
  // The windowing system's name of the monitor, which the display window is
  // placed by; none when it gives none.
  std::optional<QString> name{};
  // Top left of the monitor's visible area.
  double x = 0;
  double y = 0;

  // Only what decides where the display opens: a monitor that moves or is
  // renamed is still the same monitor, so the display is not restarted for it.
  friend bool operator==(const MonitorInfo& a, const MonitorInfo& b) {
    return a.id == b.id && a.width == b.width && a.height == b.height && a.primary == b.primary;
  }

  // "1920 × 1080".
  [[nodiscard]] QString size() const;
  // "Monitor(HDMI-1 1920 × 1080 main)".
  [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const MonitorInfo& monitor, size_t seed = 0) noexcept;

// The monitor with the chosen id when it is listed and not primary, else the
// first monitor that is not primary, else none: the till's own screen is never
// given to the customer, even when it is the one chosen.
[[nodiscard]] std::optional<MonitorInfo> pickDisplayMonitor(const QList<MonitorInfo>& monitors,
                                                            const std::optional<QString>& chosen);

// The monitors the customer display may be put on, in the list's order.
[[nodiscard]] QList<MonitorInfo> otherMonitors(const QList<MonitorInfo>& monitors);

// "Screen 2 · 1920 × 1080" for the first of the other monitors: the till's own
// screen is screen 1.
[[nodiscard]] QString screenChoiceLabel(int indexAmongOthers, const MonitorInfo& monitor);

// What the diagnostics dialog's display card knows of the customer display's monitors.
struct DisplayMonitors {
  // False while the monitor list cannot be had (the display opens in a browser tab).
  bool listAvailable = false;
  // "1920 × 1080" of the monitor chosen for the display, when one is chosen.
  std::optional<QString> chosenSize;
  // The display light shows a problem.
  bool problem = false;
  // Monitors other than the primary one.
  int others = 0;
  // The display was started on the chosen monitor and its process is not
  // running now (it would not start, or it ended): the customer sees nothing.
  bool notAnswering = false;
};

// Worked out from this PC's monitors (none while they cannot be had) and the
// screen set up for the customer display, if any.
[[nodiscard]] DisplayMonitors displayMonitorsOf(const std::optional<QList<MonitorInfo>>& listed,
                                                const std::optional<QString>& chosenScreen);
