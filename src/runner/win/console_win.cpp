// The console on Windows: the parent's when it has one, else a new one while
// a debugger is attached, with the standard streams reopened on it.
#include "runner/console.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>

namespace {

void reopen(FILE* stream, int descriptor) {
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), descriptor);
}

}  // namespace

void useParentConsole() {
  if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent()) return;
  if (!AllocConsole()) return;
  reopen(stdout, 1);
  reopen(stderr, 2);
  std::ios::sync_with_stdio();
}
