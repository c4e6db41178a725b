/*
 * Supplies the empty path for builds outside Windows.
 */
#include "features/support/platform/service_control_path.h"

#ifndef _WIN32

std::wstring serviceControlPath() { return {}; }

#endif
