// The one exported entry point of the `app` library: the runner calls it with
// the command line and it runs the till (or the customer display) to the end.
#include "app/app_main.h"

extern "C" __attribute__((visibility("default"))) int tillAppMain(int argc, char** argv) {
  return runApp(argc, argv);
}
