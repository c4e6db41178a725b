// Finds the compiled application code in the "data" folder beside the program
// and hands it the command line.
#pragma once

#include <string>

// Loads the application library from `dataDir` and runs its entry point.
// Returns the entry's exit code, or 1 when the library or its entry is missing
// (with the reason in `error`).
int runAppLibrary(const std::string& dataDir, int argc, char** argv, std::string& error);

// The folder holding the running program.
std::string programDir(const char* argv0);
