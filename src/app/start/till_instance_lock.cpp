// The single-till lock outside Windows: an advisory lock on a file in the
// till's app folder, which the kernel drops when the holder ends.
#include "app/start/till_instance_lock.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

class FileInstanceLock final : public TillInstanceLock {
 public:
  explicit FileInstanceLock(std::string path) : _path(std::move(path)) {}
  ~FileInstanceLock() override {
    if (_fd >= 0) ::close(_fd);  // closing drops the lock with it
  }

  Claim claim() override {
    if (_fd < 0) _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) return Claim::unavailable;
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) return Claim::owned;
    return errno == EWOULDBLOCK ? Claim::heldElsewhere : Claim::unavailable;
  }

  bool waitFor(int milliseconds) override {
    if (_fd < 0) return false;
    // flock has no time-out of its own; this runs once, before the till has
    // an event loop, so a short poll is all the waiting there is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::string _path;
  int _fd = -1;
};

}  // namespace

std::unique_ptr<TillInstanceLock> makeTillInstanceLock(const std::string& folder) {
  return std::make_unique<FileInstanceLock>(folder + "/till.lock");
}

#endif
