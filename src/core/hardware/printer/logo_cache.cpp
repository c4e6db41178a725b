/*
 * Fetches receipt logos from the web, keeps them in memory and on disk, and turns them into
 * one-bit rasters for printing. LogoRaster looks for a finished raster, then asks LogoCache for
 * the picture; on a miss it starts a fetch and returns nothing for now. Downloaded bytes must
 * decode within the limits before LogoCache stores them. DiskLogos and downloadLogo signal trouble
 * by throwing, which LogoCache and LogoRaster turn into a reported error and an empty or false
 * result.
 */
#include "core/hardware/printer/logo_cache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "keelson/errors.h"
#include "keelson/platform/app_folders.h"

namespace {

// Decoding allocates at most this many megabytes whatever a header claims.
constexpr int kDecodeLimitMb = 128;

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// A reader over the bytes with the allocation cap set, and whether its header
// names a size within the pixel cap. Nothing is decoded here.
bool headerFits(QImageReader& reader) {
  reader.setAllocationLimit(kDecodeLimitMb);
  if (!reader.canRead()) {
    return false;
  }
  const QSize size = reader.size();
  // Widened before multiplying: 65536 × 65536 would overflow a 32-bit int and could slip under the
  // cap.
  return size.isValid() && size.width() > 0 && size.height() > 0 &&
         qint64(size.width()) * qint64(size.height()) <= kMaxLogoPixels;
}

// The cheap checks come first: byte count, then the size in the header, and only then the decoding
// that takes memory.
std::optional<QImage> decodeLogo(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMaxLogoBytes) {
    return std::nullopt;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!headerFits(reader)) {
    return std::nullopt;
  }
  // Applies the orientation stored in the picture, so toRaster measures it the way it is meant to
  // be seen.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    return std::nullopt;
  }
  return image;
}

}  // namespace

// A 64-bit FNV-1a hash over the UTF-16 units, padded to 16 hex digits, gives a valid file name
// whatever the address contains. Changing it would orphan the saved files, and the next prune
// would delete them.
QString logoFileName(const QString& address) {
  quint64 hash = 0xcbf29ce484222325ULL;
  for (const QChar unit : address) {
    hash ^= unit.unicode();
    hash *= 0x100000001b3ULL;
  }
  return QStringLiteral("%1.img").arg(hash, 16, 16, QLatin1Char('0'));
}

DiskLogos::DiskLogos(QString folder) : _folder(std::move(folder)) {}

QString DiskLogos::folder() const {
  return _folder.isEmpty() ? QDir(appSupportDir()).filePath(QStringLiteral("receipt-logos")) : _folder;
}

QString DiskLogos::ensureFolder() const {
  const QString path = folder();
  if (!QDir().mkpath(path)) {
    fail(QStringLiteral("could not create the folder %1").arg(path));
  }
  return path;
}

// A missing or empty file means no saved copy, while a folder or file that cannot be opened
// throws.
std::optional<QByteArray> DiskLogos::read(const QString& address) const {
  QFile file(QDir(ensureFolder()).filePath(logoFileName(address)));
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("could not open %1: %2").arg(file.fileName(), file.errorString()));
  }
  QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) {
    return std::nullopt;
  }
  return bytes;
}

// The bytes go to a ".part" file first, so a write cut short never leaves half a picture under the
// final name.
void DiskLogos::write(const QString& address, const QByteArray& bytes) const {
  const QDir dir(ensureFolder());
  const QString finalPath = dir.filePath(logoFileName(address));
  const QString partPath = finalPath + QStringLiteral(".part");
  {
    // The inner scope closes the file before the rename, which Windows refuses for a file that is
    // still open.
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) || part.write(bytes) != bytes.size() || !part.flush()) {
      part.remove();
      fail(QStringLiteral("could not write %1: %2").arg(partPath, part.errorString()));
    }
  }
  // QFile::rename does not overwrite, so an older copy has to go first.
  QFile::remove(finalPath);
  if (!QFile::rename(partPath, finalPath)) {
    QFile::remove(partPath);
    fail(QStringLiteral("could not rename %1").arg(partPath));
  }
}

// Deletes every file in the folder whose name belongs to none of the addresses, leftover ".part"
// files included. The folder must therefore hold nothing but logos.
void DiskLogos::prune(const QSet<QString>& addresses) const {
  QSet<QString> keepNames;
  for (const QString& address : addresses) {
    keepNames.insert(logoFileName(address));
  }
  QDir dir(ensureFolder());
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (!keepNames.contains(name) && !dir.remove(name)) {
      fail(QStringLiteral("could not delete %1").arg(dir.filePath(name)));
    }
  }
}

bool isUsableLogo(const QByteArray& bytes) { return decodeLogo(bytes).has_value(); }

QCoro::Task<QByteArray> downloadLogo(QString address, LogoDownloadOptions options) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty()) fail(QStringLiteral("not a web address"));
  if (scheme != QLatin1String("https") && (options.httpsOnly || scheme != QLatin1String("http"))) {
    fail(QStringLiteral("logos are fetched over https only"));
  }
  // One manager for the UI thread, kept for the life of the process.
  static auto* const manager = new QNetworkAccessManager();
  QNetworkRequest request(url);
  // With httpsOnly a redirect may not step down from https to http; otherwise it must stay on the
  // same origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, options.httpsOnly
                                                                     ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                     : QNetworkRequest::SameOriginRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = manager->get(request);
  // Releases the reply on every way out, including the throws below. deleteLater is used because
  // the reply may still be in the middle of emitting a signal.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply,
                                                                       [](QNetworkReply* r) { r->deleteLater(); });
  // Aborting makes the reply fail the same way in both cases, so these flags keep the real reason.
  struct Stop {
    bool tooBig = false;
    bool timedOut = false;
  };
  auto stop = std::make_shared<Stop>();
  // A body that claims or grows past the cap is cut off at once, before it is
  // all held in memory.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [stop, reply](qint64 received, qint64 total) {
    // The total is -1 when the server names no length, so the bytes received are checked as well.
    if (received > kMaxLogoBytes || total > kMaxLogoBytes) {
      stop->tooBig = true;
      reply->abort();
    }
  });
  auto* timer = new SeamTimer(reply);
  timer->setSingleShot(true);
  QObject::connect(timer, &SeamTimer::timeout, reply, [stop, reply] {
    stop->timedOut = true;
    reply->abort();
  });
  // Limits the whole transfer, not the gap between chunks: progress does not restart it.
  timer->start(options.limit);
  co_await reply;
  timer->stop();
  // The flags are read before the reply's own error, which after an abort would only say that the
  // operation was cancelled.
  if (stop->tooBig) fail(QStringLiteral("larger than %1 bytes").arg(kMaxLogoBytes));
  if (stop->timedOut) fail(QStringLiteral("no answer within %1 s").arg(options.limit.count() / 1000.0));
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError) {
    // The status is 0 when no HTTP answer arrived at all, and then only the network's error text
    // is of use.
    fail(status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
  }
  if (status < 200 || status > 299) fail(QStringLiteral("HTTP %1").arg(status));
  QByteArray body = reply->readAll();
  if (body.size() > kMaxLogoBytes) fail(QStringLiteral("larger than %1 bytes").arg(kMaxLogoBytes));
  co_return body;
}

LogoCache::LogoCache(DiskLogos disk, Download download)
    : _disk(std::move(disk)),
      _download(download ? std::move(download) : Download([](QString address) { return downloadLogo(address); })) {}

LogoCache& LogoCache::shared() {
  static LogoCache cache;
  return cache;
}

// Memory answers first, and a disk hit is copied into it. A miss is not remembered, so the next
// call looks on disk again. A read error is reported and then counts as a miss, which lets
// download fetch the logo anew.
std::optional<QByteArray> LogoCache::saved(const QString& address) {
  if (const auto found = _memory.constFind(address); found != _memory.cend()) {
    return *found;
  }
  try {
    std::optional<QByteArray> bytes = _disk.read(address);
    if (bytes) {
      _memory.insert(address, *bytes);
    }
    return bytes;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo (saved copy)"));
    return std::nullopt;
  }
}

bool LogoCache::store(const QString& address, const QByteArray& bytes) {
  if (!isUsableLogo(bytes)) {
    reportError(QStringLiteral("not a usable picture (%1 bytes)").arg(bytes.size()), std::nullopt,
                QStringLiteral("receipt logo (downloading it)"));
    return false;
  }
  _memory.insert(address, bytes);
  try {
    _disk.write(address, bytes);
  } catch (...) {
    // A failed save still returns true below: the copy in memory serves until the process ends.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo (saving it)"));
  }
  return true;
}

void LogoCache::tidy(const QSet<QString>& addresses) {
  // Without this an empty set would make prune delete every saved logo.
  if (addresses.isEmpty()) {
    return;
  }
  try {
    _disk.prune(addresses);
    // Comes after prune, so if that throws, the copies in memory stay.
    _memory.removeIf([&](const auto& entry) { return !addresses.contains(entry.key()); });
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo (tidying)"));
  }
}

QCoro::Task<bool> LogoCache::fetch(QString address) {
  if (const auto running = _inFlight.constFind(address); running != _inFlight.cend()) {
    // Copied out of the map, because the first caller removes the entry while this one is
    // suspended and the iterator would then dangle.
    QFuture<bool> shared = *running;
    co_await shared;
    // A promise destroyed before it finished leaves a future without a result, and that counts as
    // a failure.
    co_return shared.resultCount() > 0 && shared.result();
  }
  QPromise<bool> promise;
  promise.start();
  // Must be in place before download starts, so that a second call for the same address waits on
  // this one instead of downloading again.
  _inFlight.insert(address, promise.future());
  bool saved = false;
  try {
    auto downloading = download(address);
    saved = co_await downloading;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo (downloading it)"));
  }
  // Removed before finish() wakes the waiters, so one that asks again at once starts a new fetch
  // instead of joining a finished one.
  _inFlight.remove(address);
  promise.addResult(saved);
  promise.finish();
  co_return saved;
}

QCoro::Task<bool> LogoCache::download(QString address) {
  if (saved(address)) co_return true;
  QByteArray bytes;
  try {
    auto downloading = _download(address);
    bytes = co_await downloading;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo (downloading it)"));
    co_return false;
  }
  co_return store(address, bytes);
}

// Works through the addresses one at a time and returns those that have no usable logo. A repeated
// address costs no second download once its logo is saved.
QCoro::Task<QSet<QString>> LogoCache::keep(QStringList addresses) {
  QSet<QString> failed;
  for (const QString& address : addresses) {
    auto fetching = fetch(address);
    if (!co_await fetching) failed.insert(address);
  }
  // Gets the full list, failed addresses included, so a saved file that could not be read this
  // time is not deleted.
  tidy(QSet<QString>(addresses.cbegin(), addresses.cend()));
  co_return failed;
}

std::optional<Raster> toRaster(const QByteArray& bytes, int widthDots) {
  std::optional<QImage> decoded = decodeLogo(bytes);
  if (!decoded || widthDots <= 0) {
    return std::nullopt;
  }
  // The logo may fill 60% of the width and be a third of it high, and is never enlarged. At 576
  // dots the box is 345 × 192, so a 1000 × 1000 picture is scaled by 0.192 to 192 × 192.
  const int maxWidth = std::max(1, int(std::floor(widthDots * 0.6)));
  const int maxHeight = std::max(1, widthDots / 3);
  const double scale = std::min({double(maxWidth) / decoded->width(), double(maxHeight) / decoded->height(), 1.0});
  const int width = std::clamp(int(std::lround(decoded->width() * scale)), 1, maxWidth);
  // The lower bound keeps a very flat picture from rounding to no rows: 2000 × 1 in that box would
  // otherwise get height 0.
  const int height = std::clamp(int(std::lround(decoded->height() * scale)), 1, maxHeight);
  const QImage image = decoded->convertToFormat(QImage::Format_ARGB32)
                           .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);

  Raster raster;
  // Rows are padded to whole bytes: 345 dots take 44 bytes.
  raster.widthBytes = (width + 7) / 8;
  raster.height = height;
  raster.bits = QByteArray(qsizetype(raster.widthBytes) * height, '\0');
  for (int row = 0; row < height; ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    for (int column = 0; column < width; ++column) {
      const QRgb pixel = line[column];
      const double alpha = qAlpha(pixel) / 255.0;
      const double lightness = (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
      // Blends the pixel over white paper, so a transparent one stays blank whatever its colour.
      // Black at 40% opacity gives 0.6 and is not printed.
      if (lightness * alpha + (1.0 - alpha) < 0.5) {
        char& byte = raster.bits[qsizetype(row) * raster.widthBytes + column / 8];
        // The leftmost dot is the highest bit: column 10 sets 0x20 in the row's second byte.
        byte = char(quint8(byte) | (0x80 >> (column % 8)));
      }
    }
  }
  return raster;
}

LogoRaster::LogoRaster(LogoCache& cache) : _cache(cache) {}

LogoRaster& LogoRaster::shared() {
  static LogoRaster raster(LogoCache::shared());
  return raster;
}

std::optional<Raster> LogoRaster::get(const QString& address, int widthDots) {
  // The width is part of the key because the same logo scales differently for each paper width.
  const QString key = QStringLiteral("%1 %2").arg(widthDots).arg(address);
  if (const auto found = _rasters.constFind(key); found != _rasters.cend()) {
    return *found;
  }
  try {
    const std::optional<QByteArray> bytes = _cache.saved(address);
    if (!bytes) {
      // Not waited for: the customer is at the counter now.
      (void)_cache.fetch(address);
      return std::nullopt;
    }
    std::optional<Raster> raster = toRaster(*bytes, widthDots);
    // Only a success is kept, so a picture that gave no raster is tried again on the next call.
    if (raster) {
      _rasters.insert(key, *raster);
    }
    return raster;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("receipt logo"));
    return std::nullopt;
  }
}
