#include "features/customer_display/presentation/display_link.h"

#include <QUrlQuery>

#include <stdexcept>

#include "keelson/errors.h"

void CurrentDisplayMessage::set(DisplayMessage message) {
  _value = std::move(message);
  emit changed();
}

QString switchValue(const QStringList& arguments, const QString& prefix) {
  for (const QString& argument : arguments) {
    if (argument.startsWith(prefix)) return argument.mid(argument.lastIndexOf(QLatin1Char('=')) + 1);
  }
  return {};
}

QString readLinkKey(QIODevice& input) {
  return QString::fromLatin1(input.readLine(256)).trimmed();
}

std::optional<QUrl> displayLinkAddress(const QString& port, const QString& key) {
  bool number = false;
  const int value = port.toInt(&number);
  if (!number || value < 1 || value > 65535) return std::nullopt;
  // The key goes into the address as it is, so only plain letters and
  // digits may make it.
  if (key.isEmpty()) return std::nullopt;
  for (const QChar c : key) {
    if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
          (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
      return std::nullopt;
  }
  QUrl address(QStringLiteral("ws://127.0.0.1:%1/").arg(value));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("k"), key);
  address.setQuery(query);
  return address;
}

DisplayLink::DisplayLink(CurrentDisplayMessage& current, QObject* parent) : QObject(parent), _current(current) {
  connect(&_socket, &QWebSocket::connected, this, [this] { _opened = true; });
  connect(&_socket, &QWebSocket::textMessageReceived, this, &DisplayLink::received);
  connect(&_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this](QAbstractSocket::SocketError) {
            failed(_socket.errorString());
            // A refused connection gives no disconnected signal of its own.
            if (_socket.state() == QAbstractSocket::UnconnectedState) end();
          });
  connect(&_socket, &QWebSocket::disconnected, this, &DisplayLink::end);
}

void DisplayLink::open(const std::optional<QUrl>& address) {
  if (!address) {
    failed(QStringLiteral("no port or key to reach the till"));
    QMetaObject::invokeMethod(this, &DisplayLink::end, Qt::QueuedConnection);
    return;
  }
  _socket.open(*address);
}

void DisplayLink::failed(const QString& why) {
  // One failure, one report: a refused key also ends the socket with an
  // error of its own.
  if (_failed) return;
  _failed = true;
  reportError(why, std::nullopt, QStringLiteral("customer display link"));
}

void DisplayLink::received(const QString& text) {
  std::optional<DisplayMessage> message = decodeDisplayMessage(text);
  // A malformed message is skipped: the screen keeps the one before.
  if (message) _current.set(std::move(*message));
}

void DisplayLink::end() {
  if (_ended) return;
  _ended = true;
  if (!_opened) {
    emit ended(End::neverOpened);
    return;
  }
  // Only a close by the till is a normal end; a link that drops without one
  // lost the till.
  const bool closed = !_failed && _socket.closeCode() == QWebSocketProtocol::CloseCodeNormal;
  if (!closed) failed(QStringLiteral("the link to the till was lost (") + QString::number(_socket.closeCode()) + ")");
  emit ended(closed ? End::closed : End::lost);
}
