// The full path of the system's service control program, so that it is
// never found through the search path, where another program of that name
// could stand; empty where the system has none. Written against the platform
// and the standard library only.
#pragma once

#include <string>

std::wstring serviceControlPath();
