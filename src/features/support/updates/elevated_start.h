// The system's elevated start of a program, hidden; Windows only. Written
// against the C++ standard library alone so that the Windows side needs no Qt.
#pragma once

#include <string>

// True when the system started `file` with `parameters` (the user accepted
// the elevation prompt); false when it did not.
bool startElevatedHidden(const std::wstring& file, const std::wstring& parameters);
