// The sync service's client core: the SQLite extension that keeps the synced
// tables, the upload queue and the bucket state. Every connection of the sync
// client loads it from the app's own folder (the folder holding the library
// with the till's code), through the C API only: SQL can never load a library.
#pragma once

#include <QString>

#include <stdexcept>

class SqlConnection;

// The core is missing or could not be loaded. The database cannot be used
// without it, so this reaches whoever opens the database.
class SyncCoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder the core is loaded from: the folder of the library (or program)
// that holds the till's code, unless set otherwise.
QString syncCoreDir();
// Loads the core from another folder for the rest of the process (tests and
// benchmarks point at the build's app folder); an empty path restores the default.
void setSyncCoreDir(const QString& path);
// The core's full file name in `syncCoreDir()`.
QString syncCorePath();

// Loads the core into a connection that has not yet read its file, so before
// its key is given. Throws SyncCoreError when the core is missing or fails to
// load; loading is allowed only for the length of this call.
void loadSyncCore(SqlConnection& connection);
