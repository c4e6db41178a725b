// The monitor the customer display goes on, followed as monitors are plugged
// in and out and as the display's screen setting changes. The monitor list is
// asked for every 3 seconds; where monitors cannot be listed (a headless run)
// there is no list and no monitor.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/customer_display/data/monitor_source.h"
#include "features/hardware/domain/monitor_info.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

inline constexpr Millis kMonitorPollEvery{3000};

class ChosenDisplayMonitor final : public ValueNotifier {
  Q_OBJECT

 public:
  // `chosenScreen` gives the monitor id saved for the display, if any.
  ChosenDisplayMonitor(std::shared_ptr<MonitorSource> source, bool listable,
                       std::function<std::optional<QString>()> chosenScreen, QObject* parent = nullptr);
  ~ChosenDisplayMonitor() override;

  // The monitor picked for the display; none while there is no list.
  [[nodiscard]] const std::optional<MonitorInfo>& value() const { return _value; }
  // The last list of monitors; none before the first answer or when they cannot be listed.
  [[nodiscard]] const std::optional<QList<MonitorInfo>>& listed() const { return _listed; }
  [[nodiscard]] bool listable() const { return _listable; }

 public slots:
  // The display's screen setting may have changed: picks again from the last list.
  void recheck();

 private:
  QCoro::Task<> poll();

  std::shared_ptr<MonitorSource> _source;
  bool _listable;
  std::function<std::optional<QString>()> _chosenScreen;
  SeamTimer _timer;
  std::optional<QList<MonitorInfo>> _listed;
  std::optional<MonitorInfo> _value;
  bool _polling = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Whether the display would go on a different monitor: one of another id,
// size or kind. A monitor only renamed or moved is the same one.
[[nodiscard]] bool sameDisplayMonitor(const std::optional<MonitorInfo>& a, const std::optional<MonitorInfo>& b);
