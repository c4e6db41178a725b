// Runs a step that may hang (a cloud check, a slow query) with a time limit:
// the caller gets the step's result, or its fallback once the limit passes,
// and steps that gave up or were merely slow are reported.
#pragma once

#include <QString>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

// The error reported when a bounded step gives up.
class StepTimedOut : public std::runtime_error {
 public:
  explicit StepTimedOut(Millis limit);
};

namespace bounded_step_detail {

// What a step gave: its value (nothing for a step without one) or its failure.
template <typename T>
struct Race {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Value> result;
  std::exception_ptr error;
  bool done = false;
  std::coroutine_handle<> waiter;
};

// Waits for the step or the limit, whichever comes first, on the clock seam.
// A coroutine destroyed mid-wait takes its timer and its place as the step's
// waiter with it, so neither can resume a frame that is gone. (Copies share
// one wait: the compiler may copy an awaiter it is given by reference.)
template <typename T>
class FirstOf {
 public:
  FirstOf(std::shared_ptr<Race<T>> race, Millis limit) : _wait(std::make_shared<Wait>(std::move(race), limit)) {}

  bool await_ready() const noexcept { return _wait->race->done; }
  void await_suspend(std::coroutine_handle<> handle) {
    _wait->handle = handle;
    _wait->race->waiter = handle;
    _wait->clock = &clockSeam();
    _wait->timer = _wait->clock->schedule(_wait->limit, [wait = std::weak_ptr<Wait>(_wait)] {
      const auto alive = wait.lock();
      if (!alive) return;
      alive->timer = 0;
      if (auto waiter = std::exchange(alive->race->waiter, {})) waiter.resume();
    });
  }
  void await_resume() noexcept { _wait->stop(); }

 private:
  struct Wait {
    Wait(std::shared_ptr<Race<T>> race, Millis limit) : race(std::move(race)), limit(limit) {}
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    ~Wait() { stop(); }
    void stop() {
      if (timer != 0 && Clock::isAlive(clock)) clock->cancel(timer);
      timer = 0;
      if (handle && race->waiter == handle) race->waiter = {};
      handle = {};
    }

    std::shared_ptr<Race<T>> race;
    Millis limit;
    std::coroutine_handle<> handle;
    Clock* clock = nullptr;
    Clock::TimerId timer = 0;
  };
  std::shared_ptr<Wait> _wait;
};

// Awaits the step on its own, so that a step outliving its limit finishes
// quietly and its late result or failure is dropped.
template <typename T>
QCoro::Task<> runStep(QCoro::Task<T> step, std::shared_ptr<Race<T>> race) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(step);
      race->result.emplace();
    } else {
      race->result.emplace(co_await std::move(step));
    }
  } catch (...) {
    race->error = std::current_exception();
  }
  race->done = true;
  if (auto waiter = std::exchange(race->waiter, {})) waiter.resume();
}

void reportGaveUp(const QString& what, Millis limit);
void reportIfSlow(const QString& what, Millis limit, std::chrono::steady_clock::duration passed);

}  // namespace bounded_step_detail

// Gives the step's result when it finishes within `limit`, or `fallback` when
// the limit passes first (the step keeps running; its outcome is ignored). A
// step that fails within the limit fails the call with the same error.
template <typename T>
QCoro::Task<T> boundedStep(QString what, QCoro::Task<T> step, std::type_identity_t<T> fallback, Millis limit) {
  using namespace bounded_step_detail;
  const auto started = clockSeam().steadyNow();
  auto race = std::make_shared<Race<T>>();
  {
    // Dropping the task lets the step run on by itself.
    auto detached = runStep<T>(std::move(step), race);
  }
  FirstOf<T> firstOf(race, limit);
  co_await firstOf;
  reportIfSlow(what, limit, clockSeam().steadyNow() - started);
  if (!race->done) {
    reportGaveUp(what, limit);
    co_return fallback;
  }
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->result);
}

// The step's result when it finishes within `limit`, else StepTimedOut. For
// steps where a time-out is the caller's to judge, so nothing is reported;
// the step runs on by itself and its late outcome is dropped. A step without
// a value works the same way.
template <typename T>
QCoro::Task<T> withinLimit(QCoro::Task<T> step, Millis limit) {
  using namespace bounded_step_detail;
  auto race = std::make_shared<Race<T>>();
  { auto detached = runStep<T>(std::move(step), race); }
  FirstOf<T> firstOf(race, limit);
  co_await firstOf;
  if (!race->done) throw StepTimedOut(limit);
  if (race->error) std::rethrow_exception(race->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*race->result);
}
