// One till per PC and user. A second start of the till finds the lock held,
// brings the running till's window to the front and ends with 0. When the
// holder has no window to bring forward yet (it may be starting, or hanging
// on its way out), the second start waits a while for the lock: if the holder
// ends meanwhile, the second becomes the till; if not, it leaves as well.
#pragma once

#include "app/start/till_instance_lock.h"

// The till already running, as a second start sees it.
class RunningTill {
 public:
  virtual ~RunningTill() = default;
  // Asks the running till to restore and raise its window; false when no
  // till window answered.
  virtual bool bringToFront() = 0;
};

inline constexpr int kTillLockWaitMs = 5000;

enum class SingleTillOutcome {
  runTill,  // this process is the till (with the lock, or without one when none can be made)
  leave,    // another till runs: end with exit code 0
};

SingleTillOutcome claimSingleTill(TillInstanceLock& lock, RunningTill& running, int waitMs = kTillLockWaitMs);
