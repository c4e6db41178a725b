/*
 * A second start and the running till exchange one line each way over a local socket. Both ends
 * need the same name, which tillRaiseServerName derives from the app folder. TillRaiseServer
 * answers from the event loop and then emits raiseRequested, while RunningTillLink blocks until it
 * has the answer or a wait fails.
 */
#include "app/start/till_raise_link.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise");
const QByteArray kRaised = QByteArrayLiteral("raised");
// A request is one short line; anything longer is not a till asking.
constexpr qint64 kMaxLine = 64;

}  // namespace

QString tillRaiseServerName(const QString& appFolder) {
  const QByteArray digest = QCryptographicHash::hash(appFolder.toUtf8(), QCryptographicHash::Sha1).toHex();
  // Sixteen of the digest's 40 hex digits keep the name at 29 characters however long the folder's
  // path is.
  return QStringLiteral("vantrel-till-") + QString::fromLatin1(digest.left(16));
}

TillRaiseServer::TillRaiseServer(QObject* parent) : QObject(parent) {
  _server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&_server, &QLocalServer::newConnection, this, &TillRaiseServer::answer);
}

bool TillRaiseServer::listen(const QString& name) {
  QLocalServer::removeServer(name);
  return _server.listen(name);
}

void TillRaiseServer::answer() {
  while (QLocalSocket* socket = _server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        // An unfinished line is left for the next readyRead: 64 bytes without a newline still
        // wait, 65 drop the connection.
        if (socket->bytesAvailable() > kMaxLine) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxLine).trimmed();
      if (line != kRaise) {
        socket->abort();
        return;
      }
      socket->write(kRaised + '\n');
      socket->disconnectFromServer();  // after the answer has gone
      emit raiseRequested();
    });
  }
}

RunningTillLink::RunningTillLink(QString name, int timeoutMs) : _name(std::move(name)), _timeoutMs(timeoutMs) {}

bool RunningTillLink::bringToFront() {
  // This runs before the second start has an event loop, so it waits on the
  // socket directly.
  QLocalSocket socket;
  socket.connectToServer(_name);
  // The limit holds for each wait by itself, so the whole call can take longer than _timeoutMs.
  if (!socket.waitForConnected(_timeoutMs)) return false;
  socket.write(kRaise + '\n');
  if (!socket.waitForBytesWritten(_timeoutMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(_timeoutMs)) return false;
  }
  return socket.readLine(kMaxLine).trimmed() == kRaised;
}
