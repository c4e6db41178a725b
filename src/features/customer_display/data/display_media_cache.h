// Copies of the slides' pictures and videos in one folder on this PC, so the
// customer display shows pictures without waiting for the network and plays
// videos at all (videos only ever play from here). The till fetches what the
// current slides need and removes what they no longer need; the display
// process reads the same folder. Files are written under a ".part" name and
// renamed when whole, so the reading process never sees half a file.
//
// Each process that sets the cache up has its own state: the folder, the
// pictures held in memory and the addresses being fetched. Everything runs on
// the process's event loop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

// The folder name under the application-support folder.
inline const QString kMediaCacheFolder = QStringLiteral("customer_display_media");

// Bodies over these are never stored.
inline constexpr qint64 kMaxPictureBytes = 12LL * 1024 * 1024;
inline constexpr qint64 kMaxVideoBytes = 60LL * 1024 * 1024;
// At most this many pictures are held in memory by the picture lookup.
inline constexpr int kPicturesInMemory = 41;

struct MediaCacheOptions {
  // Pictures and videos come over https only; plain http is for loopback tests.
  bool httpsOnly = true;
  qint64 maxPictureBytes = kMaxPictureBytes;
  qint64 maxVideoBytes = kMaxVideoBytes;
  // No connection within this ends the fetch.
  Millis connectLimit{10000};
  // No answer, or no further data, within this ends the fetch.
  Millis quietLimit{30000};
  // An address whose fetch failed is not asked again for this long, so a
  // missing or broken file is not fetched at every re-read of the display
  // data. An address over the size cap, or not https, is not asked again at
  // all while the process runs.
  Millis retryAfterFailure{std::chrono::minutes(15)};
};

// Sets the cache up in "customer_display_media" under the application-support
// folder. A failure is reported ("customer display media") and the cache stays
// unset, so every operation below does nothing or finds nothing.
QCoro::Task<> initMediaCache();
// Sets the cache up in `path` (made with any missing parents), installs the
// display screens' hooks and empties the pictures held in memory. Throws when
// the folder cannot be made.
QCoro::Task<> initMediaCacheAt(QString path, MediaCacheOptions options = {});
// Unsets the cache of this process and removes the hooks; for tests.
void resetMediaCache();

// The cache folder, or none before the cache is set up.
[[nodiscard]] std::optional<QString> mediaCacheFolder();

// Fetches every address that has no file yet (one after another, an address
// given twice only once), then prunes with all of them as the wanted ones.
QCoro::Task<> keepMedia(QStringList addresses);
// Removes files that none of the wanted addresses names and that were last
// written a day ago or earlier. Errors stop the pruning and are reported
// ("customer display media cleanup").
void pruneMedia(const QStringList& wanted);

// The picture's bytes from memory or from its file; none when not cached, or
// when the file is no picture the display would decode. Never throws.
[[nodiscard]] std::optional<QByteArray> cachedPicture(const QString& address);
// Whether the address's video file is cached and ready.
[[nodiscard]] bool videoReady(const QString& address);
// The path of the address's cached video: only for a video address whose file
// exists and is not empty.
[[nodiscard]] std::optional<QString> videoFile(const QString& address);

// The address's hash: 64-bit FNV-1a over its UTF-16 code units, as 16
// lower-case hexadecimal digits. Nothing of the address itself reaches a file
// name, so every file stays inside the folder.
[[nodiscard]] QString mediaFileName(const QString& address);
// The hash, and for a video "." and its extension.
[[nodiscard]] QString mediaFileNameFor(const QString& address);
// "mp4", "m4v", "mov" or "webm" when the address's path (not its query) ends
// in that extension in any letter case; none otherwise.
[[nodiscard]] std::optional<QString> videoExtension(const QString& address);

// What the till's display runner hands the slides' addresses to.
class DisplayMediaCache {
 public:
  virtual ~DisplayMediaCache() = default;
  // `keepMedia` of the addresses.
  virtual QCoro::Task<> keep(QStringList addresses);
};
