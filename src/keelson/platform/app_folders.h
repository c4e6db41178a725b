// Where the till keeps its files on this PC: the application-support folder
// holds the database, device-local documents, logs and caches.
#pragma once

#include <QString>

// The application-support folder, created on first use.
QString appSupportDir();
// Points the application-support folder somewhere else for the rest of the
// process (tests use a temporary folder); an empty path restores the default.
void setAppSupportDir(const QString& path);
