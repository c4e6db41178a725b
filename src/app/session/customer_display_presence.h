// Whether a customer display is present: true while a second screen for it
// is attached, and, once one has been seen, for the rest of this run, so a
// screen that goes away shows as a problem rather than vanishing. It follows
// screens being added and removed and the screen chosen for the display, and
// shows a display that would not start on its screen, or whose process has
// ended since, as not answering.
#pragma once

#include <QList>

#include <functional>
#include <optional>

#include "core/hardware/status_lights.h"
#include "features/hardware/domain/monitor_info.h"
#include "keelson/platform/value_notifier.h"

class CustomerDisplayPresence : public ValueNotifier {
  Q_OBJECT

 public:
  // `monitors` lists this PC's monitors now; `chosen` the monitor picked for the display, if any.
  CustomerDisplayPresence(std::function<QList<MonitorInfo>()> monitors, std::function<std::optional<QString>()> chosen,
                          QObject* parent = nullptr);

  [[nodiscard]] bool present() const { return _hasScreen || _seen; }
  // The display's screen is there and its process is not running on it.
  [[nodiscard]] bool notAnswering() const { return _hasScreen && _notAnswering; }
  // The display's status light.
  [[nodiscard]] DeviceLight light() const;

 public slots:
  // The monitors or the choice may have changed: looks again.
  void recheck();
  // Whether the display failed to start on its screen, as its driver reported.
  void setNotAnswering(bool notAnswering);

 private:
  std::function<QList<MonitorInfo>()> _monitors;
  std::function<std::optional<QString>()> _chosen;
  bool _hasScreen = false;
  bool _seen = false;
  bool _notAnswering = false;
};
