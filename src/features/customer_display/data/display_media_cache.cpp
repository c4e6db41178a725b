/*
 * Fetches slide pictures and videos into one folder and answers the screens from it. keepMedia
 * takes the addresses one at a time, fetchInto downloads each into a part file and renames it when
 * whole, and pruneMedia then clears old files that are no longer wanted. Lookups go through hooks
 * that initMediaCacheAt installs, so it must run first; until then the folder is unset and lookups
 * find nothing. File names come from the address's hash, so fetching, pruning and lookup agree on
 * a name without an index. The process-wide state also remembers which addresses are being fetched
 * and which must not be retried yet.
 */
#include "features/customer_display/data/display_media_cache.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/data/display_media_hooks.h"
#include "keelson/errors.h"
#include "keelson/platform/app_folders.h"

namespace {

const QString kMediaPhrase = QStringLiteral("customer display media");

// Decoding allocates at most this many megabytes whatever a header claims.
constexpr int kDecodeLimitMb = 256;

// An unset folder means the cache is not set up, and the operations test for that first.
struct MediaCacheState {
  std::optional<QString> folder;
  MediaCacheOptions options;
  // Picture bytes by address, oldest first.
  std::vector<std::pair<QString, QByteArray>> memory;
  // Addresses with a fetch running. A second keepMedia skips them and pruning spares their files.
  QSet<QString> busy;
  // Addresses not to fetch again before the given moment of the steady clock;
  // none for not again while the process runs.
  std::map<QString, std::optional<std::chrono::steady_clock::time_point>> refused;
};

MediaCacheState& state() {
  static MediaCacheState cache;
  return cache;
}

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

QString finalPath(const QString& folder, const QString& address) {
  return QDir(folder).filePath(mediaFileNameFor(address));
}

// Tells whether an address must still be left alone. An entry without a moment refuses for good;
// one whose moment has come is erased here, so the address is free again.
bool isRefused(const QString& address) {
  auto& refused = state().refused;
  const auto found = refused.find(address);
  if (found == refused.end()) return false;
  if (!found->second) return true;
  if (clockSeam().steadyNow() < *found->second) return true;
  refused.erase(found);
  return false;
}

// The moment is on the steady clock, like the one isRefused compares it with, so the two must
// change together. With the default 15 minutes, a failure at minute 0 blocks the address until
// minute 15.
void refuseForAWhile(const QString& address) {
  state().refused[address] = clockSeam().steadyNow() + state().options.retryAfterFailure;
}

void refuseForGood(const QString& address) { state().refused[address] = std::nullopt; }

// How one fetch ended.
enum class Outcome { stored, dropped, quietFailure, reportedFailure, tooBig };

// What one download has gathered so far. The reply's signal handlers and the coroutine share it
// through a shared pointer, because the reply is deleted later than the coroutine ends and its
// handlers still hold the state.
struct Fetch {
  bool video = false;
  qint64 cap = 0;
  QString partPath;
  QFile part;
  QByteArray body;
  qint64 received = 0;
  int status = 0;
  bool tooBig = false;
  bool timedOut = false;
  QString writeError;
};

// Takes what has arrived of the body: a picture into memory, a video onto
// disk, any other answer than 200 nowhere. Past the cap the fetch is cut off
// at once.
void takeBody(Fetch& fetch, QNetworkReply* reply) {
  fetch.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray chunk = reply->readAll();
  // The chunk has already been read, so the body of an error page, or what follows a failed write,
  // is thrown away rather than stored.
  if (fetch.status != 200 || !fetch.writeError.isEmpty()) return;
  fetch.received += chunk.size();
  // Counts bytes that really arrived, whatever length the server announced. A body of exactly the
  // cap passes: with the 12 MiB picture cap, 12582912 bytes are kept and one more ends the fetch.
  if (fetch.received > fetch.cap) {
    // Set before the abort, because abort emits the finished signal and the waiting coroutine then
    // reads this flag to tell why the fetch ended. The other abort calls keep the same order.
    fetch.tooBig = true;
    reply->abort();
    return;
  }
  if (!fetch.video) {
    fetch.body += chunk;
    return;
  }
  // The part file is opened at the first chunk of a 200 answer, so other answers leave nothing new
  // on disk. Truncating discards what an interrupted earlier fetch left under the same name.
  if (!fetch.part.isOpen()) {
    fetch.part.setFileName(fetch.partPath);
    if (!fetch.part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      fetch.writeError = fetch.part.errorString();
      reply->abort();
      return;
    }
  }
  if (fetch.part.write(chunk) != chunk.size()) {
    fetch.writeError = fetch.part.errorString();
    reply->abort();
  }
}

bool isNetworkError(QNetworkReply::NetworkError error) {
  // Qt numbers the connection-level errors (refused, closed, host not found,
  // time-outs, TLS and other socket failures) below 100.
  return error > QNetworkReply::NoError && error < 100;
}

// Throws unless the file opens, takes each byte and flushes, so a full disk is noticed before the
// file is renamed.
void writeWhole(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    fail(QStringLiteral("could not write a media file: %1").arg(file.errorString()));
  }
}

void moveIntoPlace(const QString& partPath, const QString& path) {
  // QFile::rename does not overwrite an existing file, so the old one has to go first.
  QFile::remove(path);
  if (!QFile::rename(partPath, path)) fail(QStringLiteral("could not rename a media file into place"));
}

// Downloads one address and says how it ended. Expected failures come back as an outcome, with the
// part file removed; keepMedia decides from the outcome when the address may be asked again.
QCoro::Task<Outcome> fetchInto(QString address, QString folder, MediaCacheOptions options) {
  const QUrl url(address);
  auto fetch = std::make_shared<Fetch>();
  fetch->video = videoExtension(address).has_value();
  fetch->cap = fetch->video ? options.maxVideoBytes : options.maxPictureBytes;
  const QString path = finalPath(folder, address);
  fetch->partPath = path + QStringLiteral(".part");

  // A client of its own, closed with its connections as soon as this fetch
  // ends. Both go at the next turn of the event loop: this coroutine resumes
  // inside the reply's own finished signal.
  const auto later = [](QObject* object) { object->deleteLater(); };
  std::unique_ptr<QNetworkAccessManager, decltype(later)> manager(new QNetworkAccessManager(), later);
  QNetworkRequest request(url);
  // With httpsOnly a redirect may not lead from https down to http. Otherwise redirects must stay
  // on the same origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, options.httpsOnly
                                                                     ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                     : QNetworkRequest::SameOriginRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = manager->get(request);
  // One timer serves both limits: it starts with the connect limit, and once the request is sent
  // each sign of progress restarts it with the quiet limit. As a child of the reply it is deleted
  // with it.
  auto* timer = new SeamTimer(reply);
  timer->setSingleShot(true);
  QObject::connect(timer, &SeamTimer::timeout, reply, [fetch, reply] {
    fetch->timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::requestSent, timer, [timer, options] { timer->start(options.quietLimit); });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [fetch, reply, timer, options] {
    timer->start(options.quietLimit);
    // A missing length header reads as 0 and passes; the count in takeBody then enforces the cap.
    // An announced length over the cap ends the fetch before the body is downloaded.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    fetch->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (fetch->status == 200 && announced > fetch->cap) {
      fetch->tooBig = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [fetch, reply, timer, options] {
    timer->start(options.quietLimit);
    takeBody(*fetch, reply);
  });
  timer->start(options.connectLimit);
  co_await reply;
  timer->stop();
  // Takes whatever arrived after the last readyRead. A fetch that was cut off is skipped, since
  // its reason is already recorded and its body is not wanted.
  if (!fetch->tooBig && !fetch->timedOut && fetch->writeError.isEmpty() && reply->isOpen()) takeBody(*fetch, reply);
  const QNetworkReply::NetworkError error = reply->error();
  // Closed before the part file is removed or renamed: this writes out buffered data, and Windows
  // does not let an open file be moved.
  if (fetch->part.isOpen()) fetch->part.close();
  reply->deleteLater();
  manager->clearConnectionCache();
  manager.reset();

  const auto dropPart = [&] { QFile::remove(fetch->partPath); };
  // Our own reasons are checked before Qt's error. An abort also shows up as a cancelled
  // operation, numbered below 100, and would otherwise pass for a quiet network failure.
  if (fetch->tooBig) {
    dropPart();
    reportError(fetch->video ? QStringLiteral("video too big") : QStringLiteral("picture too big"), std::nullopt,
                kMediaPhrase);
    co_return Outcome::tooBig;
  }
  if (fetch->timedOut) {
    dropPart();
    co_return Outcome::quietFailure;
  }
  if (!fetch->writeError.isEmpty()) {
    dropPart();
    reportError(QStringLiteral("could not write a media file: %1").arg(fetch->writeError), std::nullopt, kMediaPhrase);
    co_return Outcome::reportedFailure;
  }
  // Tested before the error, because Qt also sets an error for answers such as 404. This way a
  // missing file is dropped without a report, while status 0 means that no HTTP answer came.
  if (fetch->status > 0 && fetch->status != 200) {
    dropPart();
    co_return Outcome::dropped;
  }
  if (error != QNetworkReply::NoError) {
    dropPart();
    if (isNetworkError(error)) co_return Outcome::quietFailure;
    // Qt's own error text names the address, which may carry a signed
    // storage link; the error's number is enough to tell what went wrong.
    reportError(QStringLiteral("the download failed (network error %1)").arg(int(error)), std::nullopt, kMediaPhrase);
    co_return Outcome::reportedFailure;
  }
  try {
    if (fetch->video) {
      // An empty body never opened the file; it still becomes an (empty) file,
      // which the display treats as missing.
      if (!QFileInfo::exists(fetch->partPath)) writeWhole(fetch->partPath, {});
    } else {
      writeWhole(fetch->partPath, fetch->body);
    }
    moveIntoPlace(fetch->partPath, path);
  } catch (...) {
    dropPart();
    reportError(std::current_exception(), std::nullopt, kMediaPhrase);
    co_return Outcome::reportedFailure;
  }
  co_return Outcome::stored;
}

bool isHttps(const QString& address) {
  const QUrl url(address);
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

// Judges a picture by its header alone, so nothing is decoded here. The limit is set on the
// caller's reader and so also holds for a read that follows.
bool headerFits(QImageReader& reader) {
  reader.setAllocationLimit(kDecodeLimitMb);
  if (!reader.canRead()) return false;
  const QSize size = reader.size();
  // A format that cannot tell its size before decoding is left to the
  // allocation limit.
  if (!size.isValid()) return true;
  // The product is taken in 64 bits because two large int sides could overflow. 8192 by 8192 is
  // 67108864 pixels and just fits; 8193 by 8192 does not.
  return size.width() > 0 && size.height() > 0 &&
         qint64(size.width()) * qint64(size.height()) <= kMaxDisplayPicturePixels;
}

}  // namespace

QImage decodeDisplayPicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!headerFits(reader)) return {};
  // Turns the picture as its metadata asks, so a photo taken sideways is shown upright.
  reader.setAutoTransform(true);
  return reader.read();
}

bool isDisplayPicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return headerFits(reader);
}

QString mediaFileName(const QString& address) {
  quint64 hash = 0xcbf29ce484222325ULL;
  for (const QChar unit : address) {
    hash ^= unit.unicode();
    hash *= 0x100000001b3ULL;
  }
  // Padded with zeros to 16 digits, so names have one length even when the hash begins with zeros.
  return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

std::optional<QString> videoExtension(const QString& address) {
  const QUrl url(address);
  if (!url.isValid()) return std::nullopt;
  // Only the path counts, so a query cannot hide or fake the extension: "/clips/a.MP4?size=2"
  // gives "mp4". A dot in a folder name does no harm, as "/v1.2/clip" yields "2/clip", which is
  // not in the list.
  const QString path = url.path().toLower();
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::nullopt;
  const QString extension = path.mid(dot + 1);
  static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                  QStringLiteral("webm")};
  if (!videos.contains(extension)) return std::nullopt;
  return extension;
}

QString mediaFileNameFor(const QString& address) {
  const std::optional<QString> extension = videoExtension(address);
  return extension ? mediaFileName(address) + QLatin1Char('.') + *extension : mediaFileName(address);
}

QCoro::Task<> initMediaCache() {
  try {
    auto setUp = initMediaCacheAt(QDir(appSupportDir()).filePath(kMediaCacheFolder));
    co_await setUp;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, kMediaPhrase);
  }
}

QCoro::Task<> initMediaCacheAt(QString path, MediaCacheOptions options) {
  // The folder is made before any state changes, so a failure here leaves the earlier set-up and
  // hooks as they were.
  if (!QDir().mkpath(path)) fail(QStringLiteral("could not create the media folder"));
  MediaCacheState& cache = state();
  cache.folder = QDir(path).absolutePath();
  cache.options = options;
  cache.memory.clear();
  DisplayHooks& hooks = displayHooks();
  hooks.displayPictureSource = [](const QString& address) { return cachedPicture(address); };
  hooks.displayVideoReady = [](const QString& address) { return videoReady(address); };
  hooks.displayVideoFile = [](const QString& address) { return videoFile(address); };
  co_return;
}

void resetMediaCache() {
  state() = MediaCacheState{};
  DisplayHooks& hooks = displayHooks();
  hooks.displayPictureSource = nullptr;
  hooks.displayVideoReady = nullptr;
  hooks.displayVideoFile = nullptr;
}

std::optional<QString> mediaCacheFolder() { return state().folder; }

// Calls may overlap, since each fetch gives control back to the event loop. The busy set keeps two
// calls from writing the same part file.
QCoro::Task<> keepMedia(QStringList addresses) {
  if (!state().folder) co_return;
  addresses.removeDuplicates();
  for (const QString& address : std::as_const(addresses)) {
    // The cache may be reset while a fetch runs (tests do); stop then.
    if (!state().folder) co_return;
    // Folder and options are copied, so a reset during the fetch cannot change them under it.
    const QString folder = *state().folder;
    const MediaCacheOptions options = state().options;
    if (!address.startsWith(QLatin1String("http"))) continue;
    // Neither case is a failure: the address is passed over now and looked at again in a later
    // call.
    if (state().busy.contains(address) || isRefused(address)) continue;
    if (QFileInfo::exists(finalPath(folder, address))) continue;
    if (options.httpsOnly && !isHttps(address)) {
      refuseForGood(address);
      reportError(QStringLiteral("a slide's media address is not https; it is not fetched"), std::nullopt,
                  kMediaPhrase);
      continue;
    }
    state().busy.insert(address);
    // Stands if fetchInto throws, so an unexpected error also makes the address wait before the
    // next try.
    Outcome outcome = Outcome::reportedFailure;
    try {
      auto fetching = fetchInto(address, folder, options);
      outcome = co_await fetching;
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, kMediaPhrase);
    }
    state().busy.remove(address);
    if (outcome == Outcome::tooBig) {
      refuseForGood(address);
    } else if (outcome != Outcome::stored) {
      refuseForAWhile(address);
    }
  }
  pruneMedia(addresses);
}

void pruneMedia(const QStringList& wanted) {
  const MediaCacheState& cache = state();
  if (!cache.folder) return;
  try {
    QSet<QString> keep;
    for (const QString& address : wanted) keep.insert(mediaFileNameFor(address));
    // A file being fetched for another call is spared even when this call's addresses do not
    // include it.
    for (const QString& address : cache.busy) keep.insert(mediaFileNameFor(address));
    const auto now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clockSeam().pcNow().time_since_epoch()).count());
    // File times follow the PC's clock, so the limit is taken from that clock and not from the
    // steady one.
    const QDateTime cutOff = now.addSecs(-86400);
    QDir dir(*cache.folder);
    if (!dir.exists()) fail(QStringLiteral("the media folder is missing"));
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
      QString name = entry.fileName();
      // A part file is judged by the name it would get, so one belonging to a wanted address
      // stays.
      if (name.endsWith(QLatin1String(".part"))) name.chop(5);
      if (keep.contains(name)) continue;
      if (entry.lastModified() > cutOff) continue;
      if (!QFile::remove(entry.absoluteFilePath())) fail(QStringLiteral("could not delete %1").arg(entry.fileName()));
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("customer display media cleanup"));
  }
}

// Looks in memory first, then in the folder. Only bytes that pass isDisplayPicture are held, and a
// miss is not remembered, so a picture is found as soon as its file is in place.
std::optional<QByteArray> cachedPicture(const QString& address) {
  MediaCacheState& cache = state();
  if (!cache.folder) return std::nullopt;
  try {
    for (const auto& [held, bytes] : cache.memory) {
      if (held == address) return bytes;
    }
    QFile file(finalPath(*cache.folder, address));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (!isDisplayPicture(bytes)) return std::nullopt;
    // The list is in order of loading and a hit does not move an entry. When 41 pictures are held,
    // loading another pushes out the one loaded first.
    if (int(cache.memory.size()) >= kPicturesInMemory) cache.memory.erase(cache.memory.begin());
    cache.memory.emplace_back(address, bytes);
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QString> videoFile(const QString& address) {
  const MediaCacheState& cache = state();
  if (!cache.folder || !videoExtension(address)) return std::nullopt;
  const QFileInfo file(finalPath(*cache.folder, address));
  // An empty file counts as missing, so the player is never given a video without content.
  if (!file.isFile() || file.size() <= 0) return std::nullopt;
  return file.absoluteFilePath();
}

bool videoReady(const QString& address) { return videoFile(address).has_value(); }

QCoro::Task<> DisplayMediaCache::keep(QStringList addresses) {
  auto keeping = keepMedia(std::move(addresses));
  co_await keeping;
}
