// Start-up of the application code: decides from the command line what this
// process is, builds the window and runs the event loop.
#pragma once

#include <QStringList>

struct AppOptions {
  bool demo = false;             // in-memory shop, no backend
  bool customerDisplay = false;  // this process is the customer's screen
  bool demoSignIn = false;       // print the demo's accounts and stop
};

// Whether the arguments ask for the customer's screen: one of them is exactly "--customer-display".
bool wantsCustomerDisplay(const QStringList& arguments);
AppOptions parseAppOptions(const QStringList& arguments);

// Runs the application to its end and returns the process's exit code.
int runApp(int argc, char** argv);
