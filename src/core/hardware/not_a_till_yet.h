// The failure of a call that needs the till's credential on a PC that holds
// none. Background services treat it as a quiet outcome, never as a fault.
#pragma once

#include <exception>

#include "core/db/connector/sync_log.h"
#include "keelson/api/api_exception.h"

class NotATillYet : public StateError {
 public:
  NotATillYet() : StateError("not a till yet") {}
};

// True for the failures background services drop without a word: the
// network is down, or the PC is not a till yet.
inline bool isQuietFailure(const std::exception_ptr& error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.isNetwork();
  } catch (const NotATillYet&) {
    return true;
  } catch (...) {
    return false;
  }
}
