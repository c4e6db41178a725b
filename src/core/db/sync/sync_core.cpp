// Loading the sync client core into a connection.
#include "core/db/sync/sync_core.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_core_module.h"

namespace {

// The core's entry point; SQLite would otherwise guess it from the file name.
constexpr const char* kEntryPoint = "sqlite3_powersync_init";

struct Override {
  std::mutex mutex;
  QString dir;
};

// Set from the main thread, read on database workers; a function's own
// static so that a benchmark's start-up code may set it before main.
Override& overridden() {
  static Override value;
  return value;
}

}  // namespace

QString syncCoreDir() {
  {
    Override& o = overridden();
    std::lock_guard lock(o.mutex);
    if (!o.dir.isEmpty()) return o.dir;
  }
  return QString::fromStdString(codeModuleFolder());
}

void setSyncCoreDir(const QString& path) {
  Override& o = overridden();
  std::lock_guard lock(o.mutex);
  o.dir = path;
}

QString syncCorePath() {
  const QString dir = syncCoreDir();
  if (dir.isEmpty()) return QString();
  return QDir(dir).filePath(QString::fromLatin1(syncCoreFileName()));
}

void loadSyncCore(SqlConnection& connection) {
  sqlite3* db = connection.handle();
  if (!db) throw SyncCoreError("The sync client core cannot be loaded into a closed connection");
  const QString path = syncCorePath();
  if (path.isEmpty()) throw SyncCoreError("The sync client core cannot be found: the app's folder is unknown");
  if (!QFileInfo(path).isFile()) {
    throw SyncCoreError(
        QStringLiteral("The sync client core is missing: %1").arg(QDir::toNativeSeparators(path)).toStdString());
  }

  // Loading is allowed through the C API only (SQL's load_extension() stays
  // refused), and only while the core loads.
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr) != SQLITE_OK) {
    throw SyncCoreError("The sync client core cannot be loaded: this SQLite build refuses extensions");
  }
  char* message = nullptr;
  const int rc = sqlite3_load_extension(db, path.toUtf8().constData(), kEntryPoint, &message);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (rc != SQLITE_OK) {
    const QString reason = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    throw SyncCoreError(QStringLiteral("The sync client core %1 could not be loaded: %2")
                            .arg(QDir::toNativeSeparators(path), reason)
                            .toStdString());
  }
}
