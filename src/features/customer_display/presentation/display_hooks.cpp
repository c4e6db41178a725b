/*
 * Hands every caller the same hooks object, made on first use.
 */
#include "features/customer_display/presentation/display_hooks.h"

DisplayHooks& displayHooks() {
  static DisplayHooks hooks;
  return hooks;
}
