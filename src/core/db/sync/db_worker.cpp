// The database worker thread.
#include "db_worker.h"

DbWorker::DbWorker() : _thread([this] { loop(); }) {}

DbWorker::~DbWorker() { stop(); }

bool DbWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) return false;
    _jobs.push_back(std::move(job));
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
    std::function<void()> job;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_jobs.empty()) return;
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    job();
  }
}
