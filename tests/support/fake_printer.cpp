/*
 * Plays a network printer on a loopback TCP socket. Each accepted connection has its own buffer
 * and scan position, while the log of bytes, the questions and the count of answers left are
 * shared by all connections. Arriving bytes are recorded, scanned for status questions and
 * answered at once or from a clock timer. A connection's entry stays after its socket is gone, so
 * the socket is checked before use.
 */
#include "support/fake_printer.h"

#include <QHostAddress>

FakePrinter::FakePrinter(QObject* parent) : QObject(parent) {
  connect(&_server, &QTcpServer::newConnection, this, &FakePrinter::accept);
  _server.listen(QHostAddress::LocalHost, 0);
}

FakePrinter::~FakePrinter() {
  // Late answers are cancelled on the clock they were scheduled on, and only if that clock still
  // exists.
  if (Clock::isAlive(_timerClock)) {
    for (const auto timer : _timers) _timerClock->cancel(timer);
  }
  for (auto& [socket, connection] : _connections) {
    if (connection.socket) connection.socket->abort();
  }
}

quint16 FakePrinter::unusedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

int FakePrinter::connectionsOpen() const {
  int open = 0;
  for (const auto& [socket, connection] : _connections) {
    if (connection.socket && connection.socket->state() == QAbstractSocket::ConnectedState) ++open;
  }
  return open;
}

// With paper out, question 1 gives 0x12 | 0x08 = 0x1A, question 2 gives 0x32 and any other gives
// 0x72.
quint8 FakePrinter::answerTo(int question) const {
  // Bits 1 and 4 are always set in a real-time status answer.
  constexpr quint8 fixed = 0x12;
  constexpr quint8 offlineBit = 0x08;
  switch (_condition) {
    case Condition::ready:
      return fixed;
    case Condition::paperLow:
      return question == 4 ? fixed | 0x0C : fixed;  // paper near its end
    case Condition::paperOut:
      if (question == 1) return fixed | offlineBit;
      if (question == 2) return fixed | 0x20;  // stopped at paper end
      return fixed | 0x60;                     // paper end sensed
    case Condition::coverOpen:
      if (question == 1) return fixed | offlineBit;
      if (question == 2) return fixed | 0x04;  // cover open
      return fixed;
    case Condition::offline:
      return question == 1 ? fixed | offlineBit : fixed;
  }
  return fixed;
}

void FakePrinter::accept() {
  while (QTcpSocket* socket = _server.nextPendingConnection()) {
    ++_accepted;
    _connections[socket].socket = socket;
    if (_stalled) {
      // A one-byte buffer that is never read: the socket stops taking data
      // from the network and the sender's side fills up.
      socket->setReadBufferSize(1);
      continue;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came in before readyRead was connected may raise no further signal, so they are
    // read here.
    read(socket);
  }
}

void FakePrinter::read(QTcpSocket* socket) {
  auto found = _connections.find(socket);
  if (found == _connections.end()) return;
  Connection& connection = found->second;
  QByteArray chunk = socket->readAll();
  // Only bytes up to the limit count: with a limit of 10 and 7 held, a chunk of 5 is cut to 3.
  // Questions in that last chunk are neither noted nor answered.
  if (_hangUpAfter && connection.bytes.size() + chunk.size() >= *_hangUpAfter) {
    chunk.truncate(*_hangUpAfter - connection.bytes.size());
    connection.bytes.append(chunk);
    _received.append(chunk);
    socket->abort();
    return;
  }
  connection.bytes.append(chunk);
  _received.append(chunk);
  QByteArray& bytes = connection.bytes;
  // The scan needs three bytes, so a question split over two chunks is found once its last byte
  // arrives.
  while (connection.parsed + 2 < bytes.size()) {
    if (bytes[connection.parsed] == 0x10 && bytes[connection.parsed + 1] == 0x04) {
      const int question = quint8(bytes[connection.parsed + 2]);
      connection.parsed += 3;
      _questions.append(question);
      answer(socket, question);
    } else {
      ++connection.parsed;
    }
  }
}

void FakePrinter::answer(QTcpSocket* socket, int question) {
  if (_silent) return;
  if (_answersLeft) {
    if (*_answersLeft == 0) return;
    --*_answersLeft;
  }
  const QByteArray reply(1, char(answerTo(question)));
  // A late answer may run after the socket was deleted, so the lambda holds a QPointer and not the
  // bare pointer.
  const auto write = [socket = QPointer<QTcpSocket>(socket), reply] {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    socket->write(reply);
    // Out at once, so a late answer is already waiting at the other end.
    socket->flush();
  };
  const auto slow = _slow.find(question);
  if (slow == _slow.end()) {
    write();
    return;
  }
  _timerClock = &clockSeam();
  _timers.append(_timerClock->schedule(slow->second, write));
}
