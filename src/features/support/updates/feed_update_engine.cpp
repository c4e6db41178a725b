#include "features/support/updates/feed_update_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

#include "features/support/updates/update_feed.h"
#include "features/support/updates/update_settings.h"
#include "features/support/updates/update_signature.h"
#include "keelson/errors.h"
#include "keelson/platform/app_folders.h"

namespace {

const QString kPhrase = QStringLiteral("app update");

QString markerText(const FeedItem& item, qint64 size) {
  return item.version + u'|' + item.dsaSignature + u'|' + QString::number(size);
}

struct Digest {
  QByteArray sha1;
  QString failure;
};

// Read in chunks so a large installer never sits whole in memory.
Digest digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {{}, QStringLiteral("Could not read the update file: ") + file.errorString()};
  Sha1Stream stream;
  constexpr qint64 kChunk = 1 << 20;
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(kChunk);
    if (chunk.isEmpty()) {
      if (file.error() != QFileDevice::NoError) {
        return {{}, QStringLiteral("Could not read the update file: ") + file.errorString()};
      }
      break;
    }
    stream.add(chunk);
  }
  return {stream.close(), {}};
}

struct Marker {
  QString version;
  QString signature;
  qint64 size = -1;
};

// "version|signature|size"; the signature is Base64 and the size digits, so
// the text splits from the right even if a version held a bar.
std::optional<Marker> readMarker(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString text = QString::fromUtf8(file.read(64 * 1024)).trimmed();
  const qsizetype last = text.lastIndexOf(u'|');
  if (last <= 0) return std::nullopt;
  const qsizetype middle = text.lastIndexOf(u'|', last - 1);
  if (middle < 0) return std::nullopt;
  bool ok = false;
  const qint64 size = text.mid(last + 1).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return Marker{text.left(middle), text.mid(middle + 1, last - middle - 1), size};
}

struct LaunchStep {
  bool started = false;
  QString refusal;
};

// A file that failed its proof goes, and its marker with it: left in place,
// the marker would go on naming it proven, and every later install would
// fail on the same file instead of fetching the update again.
LaunchStep refuseAndClear(const QString& path, QString refusal) {
  bool cleared = true;
  for (const QString& file : {path, path + kCheckedSuffix}) {
    if (QFileInfo::exists(file) && !QFile::remove(file)) cleared = false;
  }
  if (!cleared) refusal += QStringLiteral(" It could not be deleted.");
  return {false, std::move(refusal)};
}

// Everything the till knows about the installer is proven once more right
// before it runs, on the same worker that starts it: what lies in the folder
// now is what was signed.
LaunchStep proveAndRun(const QString& path, const QString& keyText, const QString& ownVersion,
                       const std::shared_ptr<UpdateInstaller>& installer) {
  const std::optional<Marker> marker = readMarker(path + kCheckedSuffix);
  if (!marker) return refuseAndClear(path, QStringLiteral("The update file has no proof beside it."));
  if (!isNewerVersion(marker->version, ownVersion)) {
    return refuseAndClear(
        path, QStringLiteral("The update %1 is not newer than this till's %2.").arg(marker->version, ownVersion));
  }
  const QFileInfo file(path);
  if (!file.isFile() || file.size() != marker->size) {
    return refuseAndClear(path, QStringLiteral("The update file changed after it was checked."));
  }
  // A file that cannot be read now is not known to be bad: it stays.
  const Digest digest = digestOf(path);
  if (!digest.failure.isEmpty()) return {false, digest.failure};
  if (!verifyUpdateSignature(digest.sha1, marker->signature, keyText)) {
    return refuseAndClear(path, QStringLiteral("The update file does not match its signature."));
  }
  return {installer->run(path, silentInstallArguments()), {}};
}

// Only this user may write where installers wait to run as administrator.
// On Windows the folder lies in the user's own profile, which grants that.
void keepPrivate(const QString& folder) {
#ifndef _WIN32
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#else
  Q_UNUSED(folder);
#endif
}

bool isPrivate([[maybe_unused]] const QString& folder) {
#ifndef _WIN32
  const QFileInfo info(folder);
  const auto permissions = info.permissions();
  return info.isDir() && !info.isSymLink() && !(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
#else
  return true;
#endif
}

}  // namespace

FeedUpdateEngine::FeedUpdateEngine(UpdateEngineSettings settings, std::shared_ptr<UpdateInstaller> installer)
    : _settings(std::move(settings)), _installer(std::move(installer)) {}

QString FeedUpdateEngine::installerPath(const FeedItem& item) const {
  // The name is worked out here from the address rather than taken from the
  // item, so that no item, however it was made, names a file outside the folder.
  return QDir(_settings.folder).filePath(installerFileName(item.url, item.version));
}

void FeedUpdateEngine::makeFolder() const {
  if (!QDir().mkpath(_settings.folder)) {
    throw UpdateException(QStringLiteral("Could not make the updates folder."));
  }
  keepPrivate(_settings.folder);
}

QCoro::Task<std::optional<FeedItem>> FeedUpdateEngine::readFeed(std::optional<Millis> within) {
  const QUrl address(_settings.feedAddress);
  if (!isUpdateAddress(address)) throw UpdateException(QStringLiteral("The update feed is not on an https address."));
  const UpdateHttp::Limits limits{.receive = kFeedReceiveTimeout,
                                  .whole = within ? std::min(*within, kFeedWholeTimeout) : kFeedWholeTimeout,
                                  .maxBytes = kFeedMaxBytes};
  const QByteArray body = co_await _http.get(address, limits);
  co_return parseAppcast(QString::fromUtf8(body));
}

QCoro::Task<std::optional<DownloadedUpdate>> FeedUpdateEngine::downloaded(FeedItem item) {
  makeFolder();
  const QString path = installerPath(item);
  const QFileInfo installer(path);
  const QString marker = path + kCheckedSuffix;
  if (!installer.isFile() || !QFileInfo(marker).isFile()) co_return std::nullopt;
  if (item.length > 0 && installer.size() != item.length) co_return std::nullopt;
  QFile file(marker);
  if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  if (QString::fromUtf8(file.read(64 * 1024)).trimmed() != markerText(item, installer.size())) co_return std::nullopt;
  co_return DownloadedUpdate{path};
}

QCoro::Task<DownloadedUpdate> FeedUpdateEngine::download(FeedItem item, Progress onProgress) {
  if (!isNewerVersion(item.version, _settings.ownVersion)) {
    throw UpdateException(
        QStringLiteral("The update %1 is not newer than this till's %2.").arg(item.version, _settings.ownVersion));
  }
  if (!isUpdateAddress(QUrl(item.url))) {
    throw UpdateException(QStringLiteral("The update file is not on an https address."));
  }
  std::optional<DownloadedUpdate> already = co_await downloaded(item);
  if (already) co_return *already;

  const QString path = installerPath(item);
  const QString part = path + kPartSuffix;
  std::exception_ptr failure;
  try {
    DownloadedUpdate proven = co_await fetchAndProve(item, std::move(onProgress), path, part);
    co_return proven;
  } catch (...) {
    failure = std::current_exception();
  }
  if (QFileInfo::exists(part) && !QFile::remove(part)) {
    reportError(QStringLiteral("Could not delete the part file of a failed update download."), std::nullopt, kPhrase);
  }
  std::rethrow_exception(failure);
}

QCoro::Task<DownloadedUpdate> FeedUpdateEngine::fetchAndProve(FeedItem item, Progress onProgress, QString path,
                                                              QString part) {
  if (QFileInfo::exists(part) && !QFile::remove(part)) {
    throw UpdateException(QStringLiteral("Could not delete an earlier part file."));
  }
  const qint64 length = item.length;
  auto progress = [length, onProgress = std::move(onProgress)](qint64 received, qint64 total) {
    const qint64 expected = length > 0 ? length : total;
    if (expected > 0 && onProgress) onProgress(static_cast<double>(received) / static_cast<double>(expected));
  };
  // Reading stops as soon as more has come than the feed said, or than any
  // installer could be when it said nothing.
  const UpdateHttp::Limits limits{.maxBytes = length > 0 ? length : _settings.installerMaxBytes};
  co_await _http.download(QUrl(item.url), part, limits, std::move(progress));

  const qint64 size = QFileInfo(part).size();
  if (item.length > 0 && size != item.length) {
    throw UpdateException(QStringLiteral("The update file is %1 bytes, the feed says %2.").arg(size).arg(item.length));
  }
  const Digest digest = co_await QtConcurrent::run(digestOf, part);
  if (!digest.failure.isEmpty()) throw UpdateException(digest.failure);
  if (!verifyUpdateSignature(digest.sha1, item.dsaSignature, _settings.keyText)) {
    throw UpdateException(QStringLiteral("The update file does not match its signature."));
  }

  if (QFileInfo::exists(path) && !QFile::remove(path)) {
    throw UpdateException(QStringLiteral("Could not replace the earlier update file."));
  }
  QFile::remove(path + kCheckedSuffix);
  if (!QFile::rename(part, path)) throw UpdateException(QStringLiteral("Could not move the update file into place."));
  QSaveFile marker(path + kCheckedSuffix);
  const QByteArray text = markerText(item, size).toUtf8();
  if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.commit()) {
    throw UpdateException(QStringLiteral("Could not write the update file's proof."));
  }
  co_return DownloadedUpdate{path};
}

QCoro::Task<bool> FeedUpdateEngine::launch(DownloadedUpdate update) {
  const QString folder = QFileInfo(update.path).absolutePath();
  const QString own = QDir(_settings.folder).canonicalPath();
  if (own.isEmpty() || QDir(folder).canonicalPath() != own || !isPrivate(folder)) {
    throw UpdateException(QStringLiteral("The update file is not in the till's own updates folder."));
  }
  const LaunchStep step =
      co_await QtConcurrent::run(proveAndRun, update.path, _settings.keyText, _settings.ownVersion, _installer);
  if (!step.refusal.isEmpty()) throw UpdateException(step.refusal);
  co_return step.started;
}

QCoro::Task<> FeedUpdateEngine::tidy() {
  try {
    makeFolder();
    const QFileInfoList files =
        QDir(_settings.folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
      if (!QFile::remove(file.absoluteFilePath())) {
        throw UpdateException(QStringLiteral("Could not delete %1 from the updates folder.").arg(file.fileName()));
      }
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, kPhrase);
  }
  co_return;
}

std::shared_ptr<UpdateEngine> createUpdateEngine() {
  return createUpdateEngine(updateFeedAddress(), builtInUpdateKey());
}

std::shared_ptr<UpdateEngine> createUpdateEngine(const QString& feedAddress, const QString& keyText) {
  if (!hasUpdateKey(keyText)) return std::make_shared<NoUpdateEngine>();
  const QString support = appSupportDir();
  UpdateEngineSettings settings;
  settings.feedAddress = feedAddress;
  settings.keyText = keyText;
  settings.folder = QDir(support).filePath(QStringLiteral("updates"));
  // Outside the updates folder, which is cleared when nothing waits to install.
  return std::make_shared<FeedUpdateEngine>(
      settings, systemInstaller(QDir(support).filePath(QStringLiteral("installer_runs.txt"))));
}
