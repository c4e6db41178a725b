// The update engine's own HTTP client: the feed as text, and an installer
// streamed straight into a file with progress. It has a connect limit and a
// receive limit that every sign of life restarts, so a slow line can still
// bring a large installer while a dead one is given up.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class QNetworkAccessManager;

// Updates come over https; plain http only from this PC itself (a local feed
// while the till is built and tested).
[[nodiscard]] bool isUpdateAddress(const QUrl& url);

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

  // Both follow redirects only to addresses isUpdateAddress allows.
  // The body of a GET answered with a success status; the receive limit given
  // replaces the client's own for this request. Fails with UpdateException.
  QCoro::Task<QByteArray> get(QUrl url, Millis receiveTimeout);
  // Writes the body of a GET into `path` (created or truncated) as it comes.
  // Fails with UpdateException; what was written stays for the caller to remove.
  QCoro::Task<> download(QUrl url, QString path, Progress onProgress);

 private:
  struct Transfer;
  QCoro::Task<> run(QUrl url, Millis receiveTimeout, std::shared_ptr<Transfer> transfer);

  std::unique_ptr<QNetworkAccessManager> _manager;
};
