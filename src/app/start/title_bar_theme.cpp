/*
 * Off Windows callers get a no-op and need no platform check.
 */
#include "app/start/title_bar_theme.h"

#ifndef _WIN32

void applyTitleBarTheme(std::uintptr_t) {}

#endif
