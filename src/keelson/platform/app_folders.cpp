// The application-support folder: the platform's per-user data folder, or a
// folder set by tests.
#include "keelson/platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString overridden;
}

QString appSupportDir() {
  QString path = overridden.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                     : overridden;
  QDir().mkpath(path);
  return path;
}

void setAppSupportDir(const QString& path) { overridden = path; }
