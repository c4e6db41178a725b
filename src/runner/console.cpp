#include "runner/console.h"

#ifndef _WIN32

void useParentConsole() {}

#endif
