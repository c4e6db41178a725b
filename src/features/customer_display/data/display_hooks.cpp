/*
 * Holds the process's one hooks object, built at first call.
 */
#include "features/customer_display/data/display_hooks.h"

DisplayHooks& displayHooks() {
  static DisplayHooks hooks;
  return hooks;
}
