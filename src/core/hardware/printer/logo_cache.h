// Receipt logos kept on this PC: the picture bytes of each logo address in
// memory and in the "receipt-logos" folder, and the one-bit printer raster made
// from a saved picture. Printing reads saved copies only, so a receipt never
// waits on the network.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/printer/raster.h"
#include "keelson/platform/clock.h"

// The file name of a logo address: its 64-bit FNV-1a hash over the UTF-16 code
// units, as 16 lower-case hexadecimal digits, then ".img". Nothing of the
// address itself reaches the name, so the file always stays inside its folder.
[[nodiscard]] QString logoFileName(const QString& address);

// Pictures larger than this are refused before they are decoded.
inline constexpr qsizetype kMaxLogoBytes = 2 * 1024 * 1024;
// The largest picture, in pixels, that is ever decoded; the size is read from
// the picture's header first, so a small file that claims a huge picture is
// refused without allocating it.
inline constexpr qint64 kMaxLogoPixels = 4096LL * 4096LL;

// The "receipt-logos" folder inside the application-support folder. Every
// operation creates the folder when it is missing; errors throw.
class DiskLogos {
 public:
  // The folder; empty means "receipt-logos" in the application-support folder.
  explicit DiskLogos(QString folder = {});

  [[nodiscard]] QString folder() const;
  // The saved bytes, or none when there is no file or it is empty.
  [[nodiscard]] std::optional<QByteArray> read(const QString& address) const;
  // Writes under a ".part" name and then renames, so a reader never sees half
  // a picture under the final name.
  void write(const QString& address, const QByteArray& bytes) const;
  // Deletes every file in the folder that is not the file of one of these
  // addresses (".part" leftovers included).
  void prune(const QSet<QString>& addresses) const;

 private:
  [[nodiscard]] QString ensureFolder() const;
  QString _folder;
};

// True when the bytes are a picture the till will decode: within the byte cap,
// a known format, and within the pixel cap by its header.
[[nodiscard]] bool isUsableLogo(const QByteArray& bytes);

struct LogoDownloadOptions {
  // The whole download, on the clock seam.
  Millis limit{15000};
  // Plain http is for loopback tests only; the till fetches over https.
  bool httpsOnly = true;
};

// The body of a GET of the address. Fails for an address that is not https
// (redirects included), an HTTP error, no answer within the limit, or a body
// over kMaxLogoBytes, which is cut off as soon as it passes the cap.
[[nodiscard]] QCoro::Task<QByteArray> downloadLogo(QString address, LogoDownloadOptions options = {});

// The picture bytes of each logo address, in memory and on disk.
class LogoCache {
 public:
  // Given an address, its bytes; fails when they cannot be had.
  using Download = std::function<QCoro::Task<QByteArray>(QString address)>;

  // Without a download routine, `downloadLogo` with its defaults.
  explicit LogoCache(DiskLogos disk = DiskLogos(), Download download = {});

  // The one cache of the process.
  static LogoCache& shared();

  // The saved bytes of the address, from memory or else from disk; none when
  // not saved or when the saved copy cannot be read (reported). Never throws.
  [[nodiscard]] std::optional<QByteArray> saved(const QString& address);
  // Keeps downloaded bytes for the address: false (reported) when they are not
  // a usable picture. A failure to write the file is reported and still counts
  // as saved, as the bytes are in memory. Never throws.
  bool store(const QString& address, const QByteArray& bytes);
  // Deletes saved logos not among the addresses; an empty set tidies nothing
  // away. Errors are reported. Never throws.
  void tidy(const QSet<QString>& addresses);

  // True when the logo is saved, already or by downloading it now; false
  // (reported) when it could not be got. Fetches of one address asked while
  // one runs share it, so an address is never downloaded twice at once.
  // Never throws.
  QCoro::Task<bool> fetch(QString address);
  // Makes sure each address is saved, in turn; then, when the list is not
  // empty, tidies every other logo away. Gives the addresses that could not
  // be saved. An empty list tidies nothing away.
  QCoro::Task<QSet<QString>> keep(QStringList addresses);

 private:
  QCoro::Task<bool> download(QString address);

  DiskLogos _disk;
  Download _download;
  QHash<QString, QByteArray> _memory;
  QHash<QString, QFuture<bool>> _inFlight;
};

// The raster of picture bytes for paper W dots wide: at most floor(W × 0.6)
// dots wide and W div 3 high, never enlarged, nearest-neighbour, upright by the
// picture's EXIF orientation, laid over white and set where darker than half.
// None when the bytes are not a usable picture.
[[nodiscard]] std::optional<Raster> toRaster(const QByteArray& bytes, int widthDots);

// Rasters of saved logos, made once per address and width for the life of the
// process.
class LogoRaster {
 public:
  explicit LogoRaster(LogoCache& cache);

  static LogoRaster& shared();

  // The raster of the address's saved logo at the width, or none when the logo
  // is not saved or not a picture. A logo not saved yet starts downloading, so
  // this print goes without it and a later one has it. Never throws.
  [[nodiscard]] std::optional<Raster> get(const QString& address, int widthDots);

 private:
  LogoCache& _cache;
  QHash<QString, Raster> _rasters;
};
