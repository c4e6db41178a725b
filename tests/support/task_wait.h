// Runs a task to its end on a nested event loop and gives its result, or
// throws its failure. QCoro::waitFor alone never returns for a task that fails.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace task_wait_detail {

// A task cannot give an exception_ptr itself (it keeps its own failure in one).
struct Failure {
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<Failure> capture(QCoro::Task<T>& task, std::optional<T>& result) {
  try {
    result.emplace(co_await task);
  } catch (...) {
    co_return Failure{std::current_exception()};
  }
  co_return Failure{};
}

inline QCoro::Task<Failure> captureVoid(QCoro::Task<>& task) {
  try {
    co_await task;
  } catch (...) {
    co_return Failure{std::current_exception()};
  }
  co_return Failure{};
}

}  // namespace task_wait_detail

template <typename T>
T awaitTask(QCoro::Task<T>& task) {
  if constexpr (std::is_void_v<T>) {
    if (auto failure = QCoro::waitFor(task_wait_detail::captureVoid(task)); failure.error) {
      std::rethrow_exception(failure.error);
    }
  } else {
    std::optional<T> result;
    if (auto failure = QCoro::waitFor(task_wait_detail::capture(task, result)); failure.error) {
      std::rethrow_exception(failure.error);
    }
    return std::move(*result);
  }
}

template <typename T>
T awaitTask(QCoro::Task<T>&& task) {
  return awaitTask(task);
}
