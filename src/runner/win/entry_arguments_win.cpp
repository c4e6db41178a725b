// The application's arguments on Windows: the process's wide-character
// command line, split by the Windows rules and converted to UTF-8. Text that
// is not valid UTF-16 gives an empty argument in its place.
#include "runner/entry_arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace {

// The longest argument converted; a Windows command line cannot be longer.
constexpr int kMaxArgumentLength = 32767;

std::string utf8Of(const wchar_t* argument) {
  const int length = static_cast<int>(wcsnlen(argument, kMaxArgumentLength));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, length, text.data(), size, nullptr, nullptr) !=
      size) {
    return {};
  }
  return text;
}

}  // namespace

std::vector<std::string> entryArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!split) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(split[i]));
  LocalFree(split);
  return arguments;
}
