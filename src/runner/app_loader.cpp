// Loading the application library outside Windows.
#include "runner/app_loader.h"

#ifndef _WIN32

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
using EntryPoint = int (*)(int, char**);
}

std::string programDir(const char* argv0) {
  char resolved[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
  std::string path;
  if (length > 0) {
    path.assign(resolved, static_cast<size_t>(length));
  } else if (argv0 && ::realpath(argv0, resolved)) {
    path = resolved;
  }
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int runAppLibrary(const std::string& dataDir, int argc, char** argv, std::string& error) {
  const std::string library = dataDir + "/libapp.so";
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    error = "cannot load " + library + ": " + (reason ? reason : "unknown error");
    return 1;
  }
  auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, "tillAppMain"));
  if (!entry) {
    error = library + " has no entry point";
    ::dlclose(handle);
    return 1;
  }
  // The library stays loaded until the process ends: Qt's static objects in it
  // run their destructors at exit.
  return entry(argc, argv);
}

#endif
