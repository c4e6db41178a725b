// The failure of a call that needs the till's credential on a PC that holds
// none. Background services treat it as a quiet outcome, never as a fault.
#pragma once

#include "core/db/sync_log.h"

class NotATillYet : public StateError {
 public:
  NotATillYet() : StateError("not a till yet") {}
};
