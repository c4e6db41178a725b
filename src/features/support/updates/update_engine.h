// The till's contact with the outside for updating itself: reading the
// update feed, bringing an installer down and proving it, starting it, and
// clearing what is left. When to do any of it is the update controller's choice.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

// One version offered by the update feed.
struct FeedItem {
  QString version;
  QString url;
  // The installer's name in the updates folder.
  QString fileName;
  // The installer's size in bytes; 0 when the feed does not say.
  qint64 length = 0;
  QString dsaSignature;

  bool operator==(const FeedItem&) const = default;
};

// An installer on disk that passed the size and signature checks.
struct DownloadedUpdate {
  QString path;
};

// The one failure of updating; its message is for the log, never for staff.
class UpdateException : public std::runtime_error {
 public:
  explicit UpdateException(const QString& message)
      : std::runtime_error(("UpdateException: " + message).toStdString()), _message(message) {}
  [[nodiscard]] const QString& message() const { return _message; }

 private:
  QString _message;
};

class UpdateEngine {
 public:
  // Told the fraction of the installer received so far (normally 0 to 1).
  using Progress = std::function<void(double)>;

  virtual ~UpdateEngine() = default;
  // The feed's newest item, or none. With `within`, the read is given up,
  // its request with it, once that time has passed; the engine has a limit
  // of its own besides.
  virtual QCoro::Task<std::optional<FeedItem>> readFeed(std::optional<Millis> within) = 0;
  // The item's installer when it is already on disk and proven; never downloads.
  virtual QCoro::Task<std::optional<DownloadedUpdate>> downloaded(FeedItem item) = 0;
  // The item's installer, downloaded and proven when needed.
  virtual QCoro::Task<DownloadedUpdate> download(FeedItem item, Progress onProgress) = 0;
  // Starts the installer; true when the system started it.
  virtual QCoro::Task<bool> launch(DownloadedUpdate update) = 0;
  // Deletes everything in the updates folder; never fails.
  virtual QCoro::Task<> tidy() = 0;
  // Whether this engine updates at all: the controller starts, and the update
  // controls show, only when it does.
  [[nodiscard]] virtual bool enabled() const = 0;
};

// The engine of a build that does not update itself (no update key built in,
// and training mode): reads nothing, has nothing, starts nothing.
class NoUpdateEngine final : public UpdateEngine {
 public:
  static inline const QString kOff = QStringLiteral("Updates are off on this build.");

  QCoro::Task<std::optional<FeedItem>> readFeed(std::optional<Millis>) override { co_return std::nullopt; }
  QCoro::Task<std::optional<DownloadedUpdate>> downloaded(FeedItem) override { co_return std::nullopt; }
  QCoro::Task<DownloadedUpdate> download(FeedItem, Progress) override {
    throw UpdateException(kOff);
    const DownloadedUpdate none;
    co_return none;
  }
  QCoro::Task<bool> launch(DownloadedUpdate) override { co_return false; }
  QCoro::Task<> tidy() override { co_return; }
  [[nodiscard]] bool enabled() const override { return false; }
};
