// The update engine's own HTTP client: the feed as text, and an installer
// streamed straight into a file with progress. It has a connect limit and a
// receive limit that every sign of life restarts, so a slow line can still
// bring a large installer while a dead one is given up. Every request has a
// size it may not pass: a server that sends more is cut off there, before
// the memory or the disk fill.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class QNetworkAccessManager;

// Updates come over https. A build with the test switches also takes plain
// http from this PC itself (the tests' local feed); a shop's build never does.
[[nodiscard]] bool isUpdateAddress(const QUrl& url);
#ifdef TILL_TEST_SWITCHES
// Plain http to this PC: the tests' local update server.
[[nodiscard]] bool plainHttpToThisPc(const QUrl& url);
#endif

class UpdateHttp {
 public:
  static constexpr Millis kConnectTimeout{15000};
  static constexpr Millis kReceiveTimeout{600000};

  // Told the bytes received so far and the total the server announced (0 when it did not).
  using Progress = std::function<void(qint64 received, qint64 total)>;

  UpdateHttp();
  ~UpdateHttp();
  UpdateHttp(const UpdateHttp&) = delete;
  UpdateHttp& operator=(const UpdateHttp&) = delete;

  // What a GET may not pass.
  struct Limits {
    // Restarted by every sign of life.
    Millis receive = kReceiveTimeout;
    // For the whole request, from its start; none for no limit.
    std::optional<Millis> whole{};
    // The most bytes of body taken; one more and the request is aborted.
    qint64 maxBytes = 0;
  };

  // Both follow redirects only to addresses isUpdateAddress allows, and both
  // abort the request at whichever limit it reaches first.
  // The body of a GET answered with a success status. Fails with UpdateException.
  QCoro::Task<QByteArray> get(QUrl url, Limits limits);
  // Writes the body of a GET into `path` (created or truncated) as it comes.
  // Fails with UpdateException; what was written stays for the caller to remove.
  QCoro::Task<> download(QUrl url, QString path, Limits limits, Progress onProgress);

 private:
  struct Transfer;
  QCoro::Task<> run(QUrl url, Limits limits, std::shared_ptr<Transfer> transfer);

  std::unique_ptr<QNetworkAccessManager> _manager;
};
