// The module folder on Linux: the dynamic loader knows which file holds an address.
#include "core/db/sync/sync_core_module.h"

#ifndef _WIN32

#include <dlfcn.h>

const char* syncCoreFileName() { return "libpowersync_x64.linux.so"; }

std::string codeModuleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&codeModuleFolder), &info) == 0 || !info.dli_fname) return {};
  const std::string file = info.dli_fname;
  const auto slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

#endif
