// A clock for tests: time stands still until the test moves it, and moving it
// runs every timer that falls due, in order, on the calling thread.
#pragma once

#include <map>
#include <utility>

#include "keelson/platform/clock.h"

class FakeClock final : public Clock {
public:
  // Installs itself as the process-wide clock for its lifetime.
  explicit FakeClock(Instant start = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) +
                                     std::chrono::hours(12));
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  Instant pcNow() const override { return _pcNow; }
  std::chrono::steady_clock::time_point steadyNow() const override { return _steady; }
  TimerId schedule(Millis delay, std::function<void()> callback) override;
  void cancel(TimerId id) override;

  // Moves time forward by `span`, running each timer that falls due at its own
  // moment (timers that those callbacks schedule inside the span run too).
  void advance(Micros span);
  // Runs every timer due now (a zero-delay schedule) without moving time.
  void runDue() { advance(Micros(0)); }
  // Sets the PC's wall clock alone, as when someone puts the PC clock back;
  // timers and the steady clock are unaffected.
  void setPcNow(Instant now) { _pcNow = now; }
  void shiftPcClock(Micros by) { _pcNow += by; }

  [[nodiscard]] std::size_t pendingTimers() const { return _timers.size(); }
  // Time until the next timer falls due, or -1 µs when none is waiting.
  [[nodiscard]] Micros nextDueIn() const;

private:
  struct Entry {
    TimerId id;
    std::function<void()> callback;
  };
  Instant _pcNow;
  std::chrono::steady_clock::time_point _steady{};
  // Keyed by (due time, id) so timers due at the same moment run in the order set.
  std::map<std::pair<std::chrono::steady_clock::time_point, TimerId>, std::function<void()>> _timers;
  TimerId _lastId = 0;
};
