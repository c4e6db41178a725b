// A request from outside to end the till (the session ending, a service
// manager) closes its windows the same way staff closing them would, so the
// till shuts down cleanly instead of being cut off.
#pragma once

void closeWindowsOnTermination();
