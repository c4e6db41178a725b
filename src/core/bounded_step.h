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

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

// The error reported when a bounded step gives up.
class StepTimedOut : public std::runtime_error {
 public:
  explicit StepTimedOut(Millis limit);
};

namespace bounded_step_detail {

template <typename T>
struct Race {
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  std::coroutine_handle<> waiter;
};

// Waits for the step or the limit, whichever comes first, on the clock seam.
template <typename T>
class FirstOf {
 public:
  FirstOf(std::shared_ptr<Race<T>> race, Millis limit) : _race(std::move(race)), _limit(limit) {}
  FirstOf(const FirstOf&) = delete;
  FirstOf& operator=(const FirstOf&) = delete;
  ~FirstOf() {
    // A caller that abandons the wait must not be resumed later by the step.
    _race->waiter = {};
    if (_timer != 0 && _clock) _clock->cancel(_timer);
  }

  bool await_ready() const noexcept { return _race->done; }
  void await_suspend(std::coroutine_handle<> handle) {
    _race->waiter = handle;
    _clock = &clockSeam();
    _timer = _clock->schedule(_limit, [race = _race] {
      if (auto waiter = std::exchange(race->waiter, {})) waiter.resume();
    });
  }
  void await_resume() noexcept {
    if (_timer != 0 && _clock) _clock->cancel(_timer);
    _timer = 0;
  }

 private:
  std::shared_ptr<Race<T>> _race;
  Millis _limit;
  Clock::TimerId _timer = 0;
  Clock* _clock = nullptr;
};

// Awaits the step on its own, so that a step outliving its limit finishes
// quietly and its late result or failure is dropped.
template <typename T>
QCoro::Task<> runStep(QCoro::Task<T> step, std::shared_ptr<Race<T>> race) {
  try {
    race->result.emplace(co_await std::move(step));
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
  co_await FirstOf<T>(race, limit);
  reportIfSlow(what, limit, clockSeam().steadyNow() - started);
  if (!race->done) {
    reportGaveUp(what, limit);
    co_return fallback;
  }
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->result);
}
