// ShellExecuteW with the "runas" verb brings up the elevation prompt and
// starts the program as administrator; it answers a value above 32 when the
// program started.
#include "features/support/updates/elevated_start.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

bool startElevatedHidden(const std::wstring& file, const std::wstring& parameters) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"runas", file.c_str(), parameters.c_str(), nullptr, SW_HIDE);
  return reinterpret_cast<std::intptr_t>(result) > 32;
}
