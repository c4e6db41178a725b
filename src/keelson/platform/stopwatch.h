// A stopwatch on the clock seam's steady clock, for timing look-ups and
// downloads in whole milliseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

class Stopwatch {
 public:
  // Starts from zero.
  void start() {
    _started = clockSeam().steadyNow();
    _kept = Micros(0);
  }
  // Keeps the time so far; a stopped watch reads the same from then on.
  void stop() {
    if (!_started) return;
    _kept += std::chrono::duration_cast<Micros>(clockSeam().steadyNow() - *_started);
    _started.reset();
  }
  [[nodiscard]] bool isRunning() const { return _started.has_value(); }
  [[nodiscard]] std::int64_t elapsedMs() const {
    Micros total = _kept;
    if (_started) total += std::chrono::duration_cast<Micros>(clockSeam().steadyNow() - *_started);
    return std::chrono::duration_cast<Millis>(total).count();
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> _started;
  Micros _kept{0};
};
