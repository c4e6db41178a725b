/*
 * Builds the path of sc.exe from the system folder that Windows reports.
 */
#include "features/support/platform/service_control_path.h"

#include <windows.h>

std::wstring serviceControlPath() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // Zero means the call failed; a length of MAX_PATH or more is the size needed, with no path
  // written.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(system, length) + L"\\sc.exe";
}
