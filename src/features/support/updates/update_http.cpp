/*
 * Fetches an address over HTTP into memory or into a file, within limits on size, connecting,
 * silence and total time. get and download each prepare a Transfer and hand it to run, which sends
 * the request and waits for the reply to finish. Signal handlers and timers do not throw: they
 * note the reason in the shared Transfer and abort the reply, which wakes run. run then closes the
 * file and turns the first matching reason into an UpdateException.
 */
#include "features/support/updates/update_http.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include "features/support/updates/update_engine.h"

#ifdef TILL_TEST_SWITCHES
bool plainHttpToThisPc(const QUrl& url) {
  if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress host(url.host());
  return !host.isNull() && host.isLoopback();
}
#endif

bool isUpdateAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
#ifdef TILL_TEST_SWITCHES
  if (scheme == QLatin1String("http")) return plainHttpToThisPc(url);
#endif
  return false;
}

// Shared by run and the reply's handlers, whose copies keep it alive until the reply is deleted,
// which can be after run has ended.
struct UpdateHttp::Transfer {
  // Where the body goes: into `file` when it is open, else into `body`.
  QFile file;
  QByteArray body;
  Progress onProgress;
  // The reason for an abort of our own; once set, take keeps no more data.
  QString failure;
  // Said when the body passes its size; it names the size.
  QString tooLarge;
  qint64 maxBytes = 0;
  qint64 received = 0;
  bool timedOut = false;
  bool wholeTimedOut = false;
  // Set at the first sign of life, a finished TLS handshake included; it chooses between the two
  // timeout messages.
  bool sent = false;

  void overrun(QNetworkReply* reply) {
    // Noted before the abort, because aborting finishes the reply and can resume run at once.
    failure = tooLarge.arg(maxBytes);
    reply->abort();
  }

  void take(QNetworkReply* reply) {
    if (!failure.isEmpty()) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    // Nothing past the limit is kept, not even the chunk that passed it.
    if (chunk.size() > maxBytes - received) {
      // With a limit of 1000 and 900 received, a chunk of 100 is kept and one of 101 ends here.
      // Comparing with the remainder avoids a sum that could overflow.
      overrun(reply);
      return;
    }
    received += chunk.size();
    if (!file.isOpen()) {
      body += chunk;
      return;
    }
    if (file.write(chunk) != chunk.size()) {
      failure = QStringLiteral("Could not write the update file: ") + file.errorString();
      reply->abort();
    }
  }
};

UpdateHttp::UpdateHttp() : _manager(std::make_unique<QNetworkAccessManager>()) {}

UpdateHttp::~UpdateHttp() = default;

QCoro::Task<QByteArray> UpdateHttp::get(QUrl url, Limits limits) {
  auto transfer = std::make_shared<Transfer>();
  transfer->tooLarge = QStringLiteral("The update server's answer is larger than %1 bytes.");
  co_await run(std::move(url), limits, transfer);
  co_return transfer->body;
}

// The file is opened, and emptied, before any request goes out, so an unwritable path fails
// without network traffic. A transfer that fails later leaves the bytes written so far at the
// path.
QCoro::Task<> UpdateHttp::download(QUrl url, QString path, Limits limits, Progress onProgress) {
  auto transfer = std::make_shared<Transfer>();
  transfer->tooLarge = QStringLiteral("The update file is larger than %1 bytes.");
  transfer->file.setFileName(path);
  // Unbuffered: each chunk goes to disk as it comes, not held back in memory.
  if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    throw UpdateException(QStringLiteral("Could not write the update file: ") + transfer->file.errorString());
  }
  transfer->onProgress = std::move(onProgress);
  co_await run(std::move(url), limits, transfer);
}

QCoro::Task<> UpdateHttp::run(QUrl url, Limits limits, std::shared_ptr<Transfer> transfer) {
  transfer->maxBytes = limits.maxBytes;
  const Millis receiveTimeout = limits.receive;
  QNetworkRequest request(url);
  // A redirect may move the request only where it could have started.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = _manager->get(request);
  // Under this policy Qt holds each redirect until redirectAllowed is emitted.
  QObject::connect(reply, &QNetworkReply::redirected, reply, [transfer, reply](const QUrl& target) {
    if (isUpdateAddress(target)) {
      emit reply->redirectAllowed();
      return;
    }
    transfer->failure = QStringLiteral("The update server sent the request to an address that is not https.");
    reply->abort();
  });
  // Covers every way out, throws included. Deletion is deferred because run may be resumed from
  // inside the reply's own finished signal; the timers, as its children, go with it.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply,
                                                                       [](QNetworkReply* r) { r->deleteLater(); });

  auto* connectTimer = new SeamTimer(reply);
  auto* receiveTimer = new SeamTimer(reply);
  connectTimer->setSingleShot(true);
  receiveTimer->setSingleShot(true);
  // Each event restarts the receive timer, so that limit measures silence, not the whole transfer.
  // A finished reply must not start it again.
  auto onActivity = [transfer, connectTimer, receiveTimer, reply, receiveTimeout] {
    if (reply->isFinished()) return;
    transfer->sent = true;
    connectTimer->stop();
    receiveTimer->start(receiveTimeout);
  };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::encrypted, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply, onActivity] {
    onActivity();
    // A body announced larger than the limit is refused before it comes.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool announced = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    // Error pages are left out so that their status can be reported. A missing or understated
    // length is still caught by take, which counts the real bytes.
    if (transfer->failure.isEmpty() && status >= 200 && status < 300 && announced && length > transfer->maxBytes) {
      transfer->overrun(reply);
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, onActivity] {
    onActivity();
    transfer->take(reply);
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [transfer, reply, onActivity](qint64 received, qint64) {
                     onActivity();
                     // Progress of an error page is no progress of the installer.
                     const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     if (!transfer->onProgress || status < 200 || status >= 300) return;
                     // The total the server announced; Qt's own total becomes
                     // the bytes received once a body of unknown length ends.
                     bool announced = false;
                     const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
                     transfer->onProgress(received, announced && total > 0 ? total : 0);
                   });
  const auto timeOut = [transfer, reply] {
    transfer->timedOut = true;
    reply->abort();
  };
  QObject::connect(connectTimer, &SeamTimer::timeout, reply, timeOut);
  QObject::connect(receiveTimer, &SeamTimer::timeout, reply, timeOut);
  connectTimer->start(kConnectTimeout);
  // However the server trickles, the request ends at this limit.
  auto* wholeTimer = new SeamTimer(reply);
  wholeTimer->setSingleShot(true);
  QObject::connect(wholeTimer, &SeamTimer::timeout, reply, [transfer, reply] {
    transfer->wholeTimedOut = true;
    reply->abort();
  });
  // Without this limit, a server that keeps sending a little is bounded only by the size limit.
  if (limits.whole) wholeTimer->start(*limits.whole);

  co_await reply;
  connectTimer->stop();
  receiveTimer->stop();
  wholeTimer->stop();
  // Collects bytes that no readyRead has delivered yet; an aborted reply is already closed and has
  // nothing to read.
  if (reply->isOpen()) transfer->take(reply);
  if (transfer->file.isOpen()) {
    if (!transfer->file.flush() && transfer->failure.isEmpty()) {
      transfer->failure = QStringLiteral("Could not write the update file: ") + transfer->file.errorString();
    }
    // Closed here, not left to the destructor, since the handlers may still hold the Transfer when
    // the caller goes on to use the file.
    transfer->file.close();
  }

  // Our own reasons come first: an abort also leaves a cancelled error on the reply, which would
  // otherwise be reported as a network failure.
  if (!transfer->failure.isEmpty()) throw UpdateException(transfer->failure);
  if (transfer->wholeTimedOut) {
    // whole has a value here, because its timer is started only when it does.
    throw UpdateException(QStringLiteral("The update server did not finish its answer within %1 seconds.")
                              .arg(limits.whole->count() / 1000));
  }
  if (transfer->timedOut) {
    throw UpdateException(
        transfer->sent
            ? QStringLiteral("No answer from the update server within %1 seconds.").arg(receiveTimeout.count() / 1000)
            : QStringLiteral("No connection to the update server within %1 seconds.")
                  .arg(kConnectTimeout.count() / 1000));
  }
  const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusValue.isValid() ? statusValue.toInt() : 0;
  // Tested before the reply's error, since Qt also sets one for answers such as 404 and the status
  // says more. 0 means that no HTTP answer came.
  if (status != 0 && (status < 200 || status >= 300)) {
    throw UpdateException(QStringLiteral("The update server answered %1.").arg(status));
  }
  // Qt's own text names the whole address; its error number is enough here.
  if (reply->error() != QNetworkReply::NoError || status == 0) {
    throw UpdateException(
        QStringLiteral("The update server could not be reached (network error %1).").arg(int(reply->error())));
  }
}
