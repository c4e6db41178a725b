// tillfront: the till's program. It holds no till logic; it finds the
// application code in the "data" folder beside it and hands over the command
// line, and the application decides whether this process is the till or the
// customer display.
#include <cstdio>
#include <string>

#include "runner/app_loader.h"

int main(int argc, char** argv) {
  std::string error;
  const int code = runAppLibrary(programDir(argv[0]) + "/data", argc, argv, error);
  if (!error.empty()) std::fprintf(stderr, "tillfront: %s\n", error.c_str());
  return code;
}
