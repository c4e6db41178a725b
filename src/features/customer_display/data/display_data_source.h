// The shop's display data as a live read: each value a complete new read of
// the display settings and slides for the till's shop.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

#include "keelson/customer_display/till_display_settings.h"

class DisplayDataSource {
 public:
  virtual ~DisplayDataSource() = default;
  // Gives every read to `onData` and every failed read to `onError` (the
  // watch goes on) until the returned watch is destroyed.
  [[nodiscard]] virtual std::unique_ptr<QObject> watch(std::function<void(const DisplayData&)> onData,
                                                       std::function<void(const std::exception_ptr&)> onError) = 0;
};
