// The module folder on Windows: the module that holds this function's address.
#include "core/db/sync/sync_core_module.h"

#include <windows.h>

#include <vector>

const char* syncCoreFileName() { return "powersync_x64.dll"; }

// Asks Windows which module holds this function's own code, so it gives the folder of a DLL when
// the code is built into one. The address alone is enough, and UNCHANGED_REFCOUNT means there is
// no handle to release.
std::string codeModuleFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&codeModuleFolder), &module)) {
    return {};
  }
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut short, so the buffer doubles, 260
    // to 520, and the call is repeated.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  std::wstring folder(name.begin(), name.end());
  const auto separator = folder.find_last_of(L"\\/");
  folder = separator == std::wstring::npos ? std::wstring(L".") : folder.substr(0, separator);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}
