// Runs a task to completion in a test and hands back its result, or rethrows
// its failure (QCoro::waitFor alone never returns when the task throws).
#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace wait_task_detail {

template <typename T>
QCoro::Task<> settle(QCoro::Task<T>& task, std::optional<T>& result, std::exception_ptr& failure) {
  try {
    result.emplace(co_await task);
  } catch (...) {
    failure = std::current_exception();
  }
}

inline QCoro::Task<> settle(QCoro::Task<>& task, std::exception_ptr& failure) {
  try {
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
}

}  // namespace wait_task_detail

template <typename T>
T waitTask(QCoro::Task<T>&& task) {
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    QCoro::waitFor(wait_task_detail::settle(task, failure));
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<T> result;
    QCoro::waitFor(wait_task_detail::settle(task, result, failure));
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

template <typename T>
T waitTask(QCoro::Task<T>& task) {
  return waitTask(std::move(task));
}
