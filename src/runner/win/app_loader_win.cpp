// Loading the application library on Windows: "app.dll" in the data folder
// beside the program, its exported entry point called with the arguments.
#include "runner/app_loader.h"

#include <windows.h>

#include <vector>

namespace {

using EntryPoint = int (*)(int, char**);

std::wstring wideOf(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::string programDir(const char*) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return ".";
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  std::wstring path(name.begin(), name.end());
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::string(".") : utf8Of(path.substr(0, separator));
}

int runAppLibrary(const std::string& dataDir, int argc, char** argv, std::string& error) {
  const std::string library = dataDir + "\\app.dll";
  // The library's own dependencies are looked for in its folder too.
  HMODULE handle = LoadLibraryExW(wideOf(library).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!handle) {
    error = "cannot load " + library + ": error " + std::to_string(GetLastError());
    return 1;
  }
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(handle, "tillAppMain")));
  if (!entry) {
    error = library + " has no entry point";
    FreeLibrary(handle);
    return 1;
  }
  return entry(argc, argv);
}
