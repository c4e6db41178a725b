// The database worker: one thread that runs every SQLite call made on one
// connection of a sync-client database (its writer or its reader) in the
// order the calls were made, and the awaitable that hands a call to it and
// resumes the caller on its own thread's event loop.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class DbWorker {
 public:
  DbWorker();
  ~DbWorker();
  DbWorker(const DbWorker&) = delete;
  DbWorker& operator=(const DbWorker&) = delete;

  // Queues a job; false once the worker has stopped (the job is dropped).
  bool post(std::function<void()> job);
  // Runs the jobs already queued, then ends the thread. Safe to repeat.
  void stop();

 private:
  void loop();

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _jobs;
  std::atomic<int> _queued{0};
  bool _stopping = false;
  std::thread _thread;
};

// Thrown by calls made after the database was closed.
class DatabaseClosedError : public std::runtime_error {
 public:
  DatabaseClosedError() : std::runtime_error("the database is closed") {}
};

// `co_await WorkerCall<R>(worker, resumeOn, job)`: runs `job` on the worker
// and resumes the awaiting coroutine through `resumeOn`'s event loop with the
// job's result or its exception.
template <typename R>
class WorkerCall {
 public:
  WorkerCall(DbWorker& worker, QObject* resumeOn, std::function<R()> job)
      : _worker(worker), _resumeOn(resumeOn), _job(std::move(job)), _slot(std::make_shared<Slot>()) {}

  bool await_ready() const noexcept { return false; }

  bool await_suspend(std::coroutine_handle<> handle) {
    auto slot = _slot;
    QObject* resumeOn = _resumeOn;
    const bool queued = _worker.post([slot, resumeOn, handle, job = std::move(_job)] {
      try {
        slot->value.emplace(job());
      } catch (...) {
        slot->error = std::current_exception();
      }
      QMetaObject::invokeMethod(
          resumeOn, [handle] { handle.resume(); }, Qt::QueuedConnection);
    });
    if (!queued) slot->error = std::make_exception_ptr(DatabaseClosedError());
    return queued;
  }

  R await_resume() {
    if (_slot->error) std::rethrow_exception(_slot->error);
    return std::move(*_slot->value);
  }

 private:
  struct Slot {
    std::optional<R> value;
    std::exception_ptr error;
  };
  DbWorker& _worker;
  QObject* _resumeOn;
  std::function<R()> _job;
  std::shared_ptr<Slot> _slot;
};
