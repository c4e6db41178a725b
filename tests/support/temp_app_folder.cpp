/*
 * Points the app-support folder at a new temporary directory, and unsets it before `_dir` deletes
 * that directory.
 */
#include "support/temp_app_folder.h"

#include "keelson/platform/app_folders.h"

TempAppFolder::TempAppFolder() : _dir(QDir::tempPath() + QStringLiteral("/till-test-XXXXXX")) {
  setAppSupportDir(_dir.path());
}

TempAppFolder::~TempAppFolder() { setAppSupportDir(QString()); }
