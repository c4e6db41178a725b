// The customer display as the till drives it: a second process of this
// program on the monitor that faces the customer, fed the whole state of the
// sale as one text at a time. Opening starts (or restarts) that process for a
// monitor; sending keeps the newest text and writes it to the display when it
// is connected, so a display that connects late is brought up to date.
#pragma once

#include <QString>

#include <qcorotask.h>

#include "features/hardware/domain/monitor_info.h"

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
};
