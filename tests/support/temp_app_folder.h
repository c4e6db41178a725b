// A fresh application-support folder for one test, removed afterwards.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TempAppFolder {
public:
  TempAppFolder();
  ~TempAppFolder();
  TempAppFolder(const TempAppFolder&) = delete;
  TempAppFolder& operator=(const TempAppFolder&) = delete;

  [[nodiscard]] QString path() const { return _dir.path(); }
  [[nodiscard]] QString file(const QString& name) const { return _dir.filePath(name); }

private:
  QTemporaryDir _dir;
};
