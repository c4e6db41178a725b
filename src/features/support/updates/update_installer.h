// Starting a proven installer. On Windows the installer runs elevated and
// silent; elsewhere the till cannot install itself, so a stand-in records
// what it would have run and says it started, which lets the whole road be
// driven on a development PC.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // Starts the installer at `path` with `arguments`; true when the system
  // started it, false when it did not (for one, elevation was declined).
  // Blocks while the system asks for elevation: call it off the UI thread.
  virtual bool run(const QString& path, const QStringList& arguments) = 0;
};

// The switches of a silent install with no start prompt, message boxes or
// cancel button.
[[nodiscard]] QStringList silentInstallArguments();

// Appends one line per run to a file (the installer's path, a tab, the
// arguments) and reports it started.
class RecordingInstaller final : public UpdateInstaller {
 public:
  explicit RecordingInstaller(QString recordFile) : _recordFile(std::move(recordFile)) {}
  bool run(const QString& path, const QStringList& arguments) override;
  [[nodiscard]] const QString& recordFile() const { return _recordFile; }

 private:
  QString _recordFile;
  QMutex _writing;
};

// The installer of this platform: elevated on Windows, else a recorder
// writing to `recordFile`.
[[nodiscard]] std::shared_ptr<UpdateInstaller> systemInstaller(const QString& recordFile);
