// Where the program's output goes when it is started from a console or under
// a debugger.
#pragma once

// On Windows, a program without a console of its own writes into its
// parent's console, or into a new one while a debugger is attached; elsewhere
// the output already goes where the parent sent it.
void useParentConsole();
