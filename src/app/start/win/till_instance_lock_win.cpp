// The single-till lock on Windows: a mutex named in the local namespace of
// the user's log-on, so each signed-in user has one till. A mutex left behind
// by a till that ended without letting go counts as free.
#include "app/start/till_instance_lock.h"

#include <windows.h>

namespace {

constexpr wchar_t kMutexName[] = L"Local\\VantrelTillApp";

class MutexInstanceLock final : public TillInstanceLock {
 public:
  ~MutexInstanceLock() override {
    if (!_handle) return;
    if (_owned) ReleaseMutex(_handle);
    CloseHandle(_handle);
  }

  Claim claim() override {
    if (!_handle) {
      _handle = CreateMutexW(nullptr, TRUE, kMutexName);
      if (!_handle) return Claim::unavailable;
      _owned = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    return _owned ? Claim::owned : Claim::heldElsewhere;
  }

  bool waitFor(int milliseconds) override {
    if (!_handle) return false;
    if (_owned) return true;
    const DWORD result = WaitForSingleObject(_handle, static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
    _owned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return _owned;
  }

 private:
  HANDLE _handle = nullptr;
  bool _owned = false;
};

}  // namespace

std::unique_ptr<TillInstanceLock> makeTillInstanceLock(const std::string&) {
  return std::make_unique<MutexInstanceLock>();
}
