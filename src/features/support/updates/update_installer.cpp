/*
 * Picks between two ways of running an installer: a hidden elevated start on Windows, elsewhere a
 * line appended to a record file, each answering whether that worked.
 */
#include "features/support/updates/update_installer.h"

#include <QFile>
#include <QMutexLocker>

#ifdef _WIN32
#include "features/support/updates/elevated_start.h"
#endif

QStringList silentInstallArguments() {
  return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SP-"), QStringLiteral("/SUPPRESSMSGBOXES"),
          QStringLiteral("/NOCANCEL")};
}

bool RecordingInstaller::run(const QString& path, const QStringList& arguments) {
  // Declared before the file, so it is released only after the file has closed; two threads
  // sharing this recorder keep their lines whole.
  const QMutexLocker lock(&_writing);
  QFile record(_recordFile);
  if (!record.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = (path + u'\t' + arguments.join(u' ') + u'\n').toUtf8();
  return record.write(line) == line.size();
}

namespace {

#ifdef _WIN32
class ElevatedInstaller final : public UpdateInstaller {
 public:
  bool run(const QString& path, const QStringList& arguments) override {
    // The arguments are joined by bare spaces, so none may itself hold a space.
    return startElevatedHidden(path.toStdWString(), arguments.join(u' ').toStdWString());
  }
};
#endif

}  // namespace

std::shared_ptr<UpdateInstaller> systemInstaller([[maybe_unused]] const QString& recordFile) {
#ifdef _WIN32
  return std::make_shared<ElevatedInstaller>();
#else
  return std::make_shared<RecordingInstaller>(recordFile);
#endif
}
