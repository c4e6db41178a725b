// The database worker thread.
#include "core/db/sync/db_worker.h"

#include <chrono>

DbWorker::DbWorker() : _thread([this] { loop(); }) {}

DbWorker::~DbWorker() { stop(); }

bool DbWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) return false;
    _jobs.push_back(std::move(job));
    _queued.fetch_add(1, std::memory_order_release);
  }
  _wake.notify_one();
  return true;
}

void DbWorker::stop() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_one();
  if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void DbWorker::loop() {
  for (;;) {
    // A transaction's statements come one after another a few microseconds
    // apart: stay awake briefly for the next one rather than sleep and be
    // woken again.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < spinUntil) {
      std::this_thread::yield();
    }
    std::function<void()> job;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_jobs.empty()) return;
      job = std::move(_jobs.front());
      _jobs.pop_front();
      _queued.fetch_sub(1, std::memory_order_relaxed);
    }
    job();
  }
}
