// The one seam through which the till reads the PC clock and waits: every
// "now", interval, time-out and back-off goes through the process-wide Clock,
// so tests swap in a fake and drive time instead of sleeping.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

// A UTC instant with microsecond resolution: the form of every time the till handles.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using Micros = std::chrono::microseconds;
using Millis = std::chrono::milliseconds;

class Clock {
public:
  using TimerId = std::uint64_t;

  Clock();
  virtual ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // True while `clock` exists: a timer set on a test's clock that has since
  // gone must not reach back into it.
  [[nodiscard]] static bool isAlive(const Clock* clock);

  // The PC's wall clock (UTC), uncorrected. Only the till time and record ids read it.
  [[nodiscard]] virtual Instant pcNow() const = 0;
  // A clock that never jumps, for measuring spans such as round trips.
  [[nodiscard]] virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

  // Runs `callback` once on the UI thread's event loop after `delay`.
  // The returned id stays valid until the callback has run or was cancelled.
  virtual TimerId schedule(Millis delay, std::function<void()> callback) = 0;
  // Cancels a scheduled callback; an unknown or spent id is ignored.
  virtual void cancel(TimerId id) = 0;
};

// The process-wide clock: the system clock unless a test installed another.
Clock& clockSeam();
// Installs a clock for the rest of the process (or until replaced); nullptr
// restores the system clock. The caller keeps ownership.
void installClock(Clock* replacement);

// A timer on the clock seam, for services that tick: single-shot or repeating.
class SeamTimer : public QObject {
  Q_OBJECT
public:
  explicit SeamTimer(QObject* parent = nullptr);
  ~SeamTimer() override;

  void setInterval(Millis interval) { _interval = interval; }
  [[nodiscard]] Millis interval() const { return _interval; }
  void setSingleShot(bool singleShot) { _singleShot = singleShot; }
  [[nodiscard]] bool isSingleShot() const { return _singleShot; }
  [[nodiscard]] bool isActive() const { return _pending != 0; }

  // (Re)starts the timer: the next timeout comes one interval from now.
  void start();
  void start(Millis interval);
  void stop();

signals:
  void timeout();

private:
  void fire();

  Millis _interval{0};
  bool _singleShot = false;
  Clock::TimerId _pending = 0;
  Clock* _scheduledOn = nullptr;
};

// Awaitable pause on the clock seam: `co_await sleepFor(3s);`.
// The wait is cancelled if the awaiting coroutine is destroyed first.
class SleepAwaiter {
public:
  explicit SleepAwaiter(Millis delay) : _delay(delay) {}
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;
  SleepAwaiter(SleepAwaiter&& other) noexcept : _delay(other._delay) {}
  ~SleepAwaiter();

  bool await_ready() const noexcept { return _delay.count() <= 0; }
  void await_suspend(std::coroutine_handle<> handle);
  void await_resume() noexcept { _id = 0; }

private:
  Millis _delay;
  Clock::TimerId _id = 0;
  Clock* _on = nullptr;
};

inline SleepAwaiter sleepFor(Millis delay) { return SleepAwaiter(delay); }
