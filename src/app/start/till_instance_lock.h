// The lock that keeps one till per PC and user: a named mutex of the user's
// log-on on Windows, a locked file in the till's app folder elsewhere. Either
// way the system lets go of it when the process ends, however it ends.
// Written against the platform and the standard library only.
#pragma once

#include <memory>
#include <string>

class TillInstanceLock {
 public:
  enum class Claim {
    owned,          // this process is the till
    heldElsewhere,  // another process holds it
    unavailable,    // no lock could be made: the till runs without one
  };

  virtual ~TillInstanceLock() = default;  // lets go of the lock when held
  // Tries once, without waiting.
  virtual Claim claim() = 0;
  // After `heldElsewhere`: waits up to `milliseconds` for the holder to let
  // go or to end; true when the lock is now this process's.
  virtual bool waitFor(int milliseconds) = 0;
};

// The lock of the till whose app folder is `folder` (the Windows mutex is
// per log-on and ignores it).
std::unique_ptr<TillInstanceLock> makeTillInstanceLock(const std::string& folder);
