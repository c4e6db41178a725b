// The customer display as the till drives it: a second process of this
// program on the monitor that faces the customer, fed the whole state of the
// sale as one text at a time. Opening starts (or restarts) that process for a
// monitor; sending keeps the newest text and writes it to the display when it
// is connected, so a display that connects late is brought up to date.
#pragma once

#include <QString>

#include <qcorotask.h>

#include "features/hardware/domain/monitor_info.h"
#include "keelson/platform/value_notifier.h"

class CustomerDisplay {
 public:
  virtual ~CustomerDisplay() = default;

  // Starts the display process on `monitor`, or keeps the one running for an
  // equal monitor. Throws the display's not-answering device problem when
  // it cannot be started.
  virtual QCoro::Task<> open(MonitorInfo monitor) = 0;
  // Remembers `text` as the display's whole state and sends it when connected.
  virtual void send(const QString& text) = 0;
  // Stops the display process and stops listening for it.
  virtual QCoro::Task<> close() = 0;

  // Whether the display process runs now: from an open that started it
  // until it ends, by itself or at the till's hand. The status light follows
  // it, so a display that died does not go on showing as working.
  [[nodiscard]] virtual bool running() const = 0;
  // Tells its listeners each time `running` changes.
  [[nodiscard]] virtual ValueNotifier& runningChanges() = 0;
};
