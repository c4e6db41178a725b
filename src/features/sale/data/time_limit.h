// A time limit on one look-up step that fails rather than falling back: the
// step's result when it comes within the limit, else StepTimedOut. The step
// runs on by itself after the limit and its late outcome is dropped. Quiet:
// callers decide what a time-out means.
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/bounded_step.h"
#include "keelson/api/api_exception.h"

template <typename T>
QCoro::Task<T> withinLimit(QCoro::Task<T> step, Millis limit) {
  using namespace bounded_step_detail;
  auto race = std::make_shared<Race<T>>();
  { auto detached = runStep<T>(std::move(step), race); }
  FirstOf<T> firstOf{race, limit};
  co_await firstOf;
  if (!race->done) throw StepTimedOut(limit);
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->result);
}

// True for a passed time limit and for a backend that could not be reached:
// the quiet failures of a look-up.
inline bool isTimeOutOrOffline(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StepTimedOut&) {
    return true;
  } catch (const ApiException& apiError) {
    return apiError.isNetwork();
  } catch (...) {
    return false;
  }
}
