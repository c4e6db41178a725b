// The arguments the runner hands to the application code: every argument
// after the program name, in order, as UTF-8. An argument that is not valid
// text is handed over as an empty string in its place, so the application
// never sees broken text and the others keep their positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// From the process's own command line (on Windows its wide-character command
// line, split by the Windows rules; elsewhere `argv`).
std::vector<std::string> entryArguments(int argc, char** argv);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isUtf8(std::string_view text);
