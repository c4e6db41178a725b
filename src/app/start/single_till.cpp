#include "app/start/single_till.h"

SingleTillOutcome claimSingleTill(TillInstanceLock& lock, RunningTill& running, int waitMs) {
  switch (lock.claim()) {
    case TillInstanceLock::Claim::owned:
    case TillInstanceLock::Claim::unavailable:
      return SingleTillOutcome::runTill;
    case TillInstanceLock::Claim::heldElsewhere:
      break;
  }
  if (running.bringToFront()) return SingleTillOutcome::leave;
  if (lock.waitFor(waitMs)) return SingleTillOutcome::runTill;
  // Whether or not the holder's window has come by now, this start ends.
  running.bringToFront();
  return SingleTillOutcome::leave;
}
