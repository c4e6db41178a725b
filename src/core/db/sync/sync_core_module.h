// Where the sync client core is on this platform: its file name and the folder
// of the module that holds the till's code. Plain C++, no Qt, so that the
// Windows variant can be checked with the cross compiler.
#pragma once

#include <string>

// The core library's file name.
const char* syncCoreFileName();
// The folder of the shared library (or program) this code was linked into,
// in UTF-8 without a trailing separator; empty when it cannot be found.
std::string codeModuleFolder();
