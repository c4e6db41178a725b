// Keeps the customer display in step with the till: opens it on the chosen
// monitor, closes it when there is none, and sends the whole display message
// again whenever the sale or the display data change. It also asks for the
// slides' pictures and videos to be kept on this PC.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <vector>

#include <qcorotask.h>

#include "features/customer_display/data/customer_display.h"
#include "features/customer_display/data/display_media_keeper.h"
#include "features/customer_display/session/chosen_display_monitor.h"
#include "features/customer_display/session/display_snapshot_notifier.h"
#include "keelson/customer_display/till_display_settings.h"
#include "keelson/platform/value_notifier.h"

class CustomerDisplayRunner final : public QObject {
  Q_OBJECT

 public:
  struct Parts {
    std::shared_ptr<CustomerDisplay> display;
    std::shared_ptr<ChosenDisplayMonitor> monitor;
    std::shared_ptr<DisplaySnapshotNotifier> snapshot;
    std::shared_ptr<ValueNotifierOf<DisplayData>> data;
    std::shared_ptr<DisplayMediaKeeper> media;
  };

  explicit CustomerDisplayRunner(Parts parts, QObject* parent = nullptr);
  ~CustomerDisplayRunner() override;

  // Sends the display the message of the sale and data as they are now.
  void push();

  // The display could not be started on the chosen monitor, or its process
  // has ended since; cleared once it runs again, or when it is closed for
  // want of a monitor.
  [[nodiscard]] bool notAnswering() const { return _notAnswering; }

 signals:
  void answeringChanged();

 private:
  // Starts over for the monitor chosen now.
  void follow();
  void dataChanged();
  QCoro::Task<> openOn(MonitorInfo monitor);
  QCoro::Task<> closeDisplay();
  void displayRunningChanged();
  void setNotAnswering(bool notAnswering);

  Parts _parts;
  std::optional<MonitorInfo> _following;
  std::vector<QMetaObject::Connection> _listening;
  bool _notAnswering = false;
  // Opens of the runner's own under way: they decide the answer themselves,
  // and the display they replace stops on the way.
  int _opening = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
