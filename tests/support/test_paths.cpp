/*
 * Finds the build and source folders at run time, letting an environment variable win over a
 * search on disk. The source search reads the build folder's cache, so it may have to resolve the
 * build folder first. Each answer is worked out on first use and kept for the rest of the process.
 */
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fromEnvironment(const char* name) {
  // A variable set to nothing counts as unset, so callers only test for empty.
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

QString buildWithCache() {
  QDir dir(QCoreApplication::applicationDirPath());
  // From /b/tests this tries /b/tests, /b, then /; `cdUp` fails at the root and ends the loop.
  do {
    if (dir.exists(QStringLiteral("CMakeCache.txt"))) return dir.absolutePath();
  } while (dir.cdUp());
  qFatal("no build folder above %s: run the test through ctest", qPrintable(QCoreApplication::applicationDirPath()));
  return {};
}

QString sourceFromCache(const QString& build) {
  QFile cache(QDir(build).filePath(QStringLiteral("CMakeCache.txt")));
  if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
      const QByteArray line = cache.readLine().trimmed();
      // The line was trimmed, so no newline ends up in the path.
      if (line.startsWith(key)) return QDir::cleanPath(QString::fromUtf8(line.mid(key.size())));
    }
  }
  qFatal("the build's cache in %s names no source folder", qPrintable(build));
  return {};
}

}  // namespace

QString testBuildDir() {
  static const QString dir = [] {
    const QString given = fromEnvironment("TILL_BUILD_DIR");
    return given.isEmpty() ? buildWithCache() : given;
  }();
  return dir;
}

QString testSourceDir() {
  static const QString dir = [] {
    const QString given = fromEnvironment("TILL_SOURCE_DIR");
    return given.isEmpty() ? sourceFromCache(testBuildDir()) : given;
  }();
  return dir;
}

QString testSourcePath(const QString& relative) { return QDir(testSourceDir()).filePath(relative); }

QString tillfrontPath() { return QDir(testBuildDir()).filePath(QStringLiteral("tillfront")); }
