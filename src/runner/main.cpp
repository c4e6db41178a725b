// tillfront: the till's program. It holds no till logic; it finds the
// application code in the "data" folder beside it and hands over the command
// line, and the application decides whether this process is the till or the
// customer display.
#include <cstdio>
#include <string>
#include <vector>

#include "runner/app_loader.h"
#include "runner/console.h"
#include "runner/entry_arguments.h"

int main(int argc, char** argv) {
  useParentConsole();
  std::vector<std::string> arguments = entryArguments(argc, argv);
  std::vector<char*> entry;
  entry.reserve(arguments.size() + 2);
  entry.push_back(argv[0]);
  for (std::string& argument : arguments) entry.push_back(argument.data());
  entry.push_back(nullptr);
  std::string error;
  const int code =
      runAppLibrary(programDir(argv[0]) + "/data", static_cast<int>(entry.size() - 1), entry.data(), error);
  if (!error.empty()) std::fprintf(stderr, "tillfront: %s\n", error.c_str());
  return code;
}
