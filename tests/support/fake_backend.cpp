#include "support/fake_backend.h"

#include "support/http_request_reader.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

namespace {

const QString kBasePath = QStringLiteral("/api/v1");

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

nlohmann::ordered_json envelopeOk(nlohmann::ordered_json data) {
  nlohmann::ordered_json body;
  body["success"] = true;
  body["data"] = std::move(data);
  return body;
}

nlohmann::ordered_json envelopeError(const QString& code, const QString& message,
                                     std::optional<nlohmann::ordered_json> details, std::optional<QString> requestId) {
  nlohmann::ordered_json error;
  error["code"] = code.toStdString();
  error["message"] = message.toStdString();
  if (details) error["details"] = *details;
  nlohmann::ordered_json body;
  body["success"] = false;
  body["error"] = std::move(error);
  if (requestId) body["meta"] = {{"requestId", requestId->toStdString()}};
  return body;
}

std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

nlohmann::ordered_json FakeRequest::json() const {
  return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

FakeRoute& FakeRoute::reply(int status, const nlohmann::ordered_json& body, FakeHeaders headers) {
  headers.prepend({"Content-Type", "application/json"});
  return replyRaw(status, QByteArray::fromStdString(body.dump()), std::move(headers));
}

FakeRoute& FakeRoute::replyRaw(int status, QByteArray body, FakeHeaders headers) {
  _mode = Mode::answer;
  _handler = [reply = FakeReply{status, std::move(headers), std::move(body)}](const FakeRequest&) { return reply; };
  return *this;
}

FakeRoute& FakeRoute::handle(std::function<FakeReply(const FakeRequest&)> handler) {
  _mode = Mode::answer;
  _handler = std::move(handler);
  return *this;
}

FakeRoute& FakeRoute::delay(Millis delay) {
  _delay = delay;
  return *this;
}

FakeRoute& FakeRoute::hang() {
  _mode = Mode::hang;
  return *this;
}

FakeRoute& FakeRoute::closeConnection() {
  _mode = Mode::close;
  return *this;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent), _server(new QTcpServer(this)) {
  if (!_server->listen(QHostAddress::LocalHost, 0)) qFatal("fake backend: cannot listen on loopback");
  connect(_server, &QTcpServer::newConnection, this, &FakeBackend::accept);
}

FakeBackend::~FakeBackend() {
  // Aborting emits disconnected, which would edit the map being walked.
  const auto connections = std::exchange(_connections, {});
  for (const auto& [socket, connection] : connections) {
    if (!connection.socket) continue;
    connection.socket->disconnect(this);
    connection.socket->abort();
  }
}

FakeRoute& FakeBackend::on(const QByteArray& method, const QString& path) {
  auto& route = _routes[{method.toUpper(), path}];
  if (!route) route = std::make_unique<FakeRoute>();
  return *route;
}

QString FakeBackend::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(_server->serverPort()).arg(kBasePath);
}

quint16 FakeBackend::port() const { return _server->serverPort(); }

void FakeBackend::accept() {
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    socket->setParent(this);
    _connections[socket].socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      auto it = _connections.find(socket);
      if (it == _connections.end()) return;
      it->second.buffer += socket->readAll();
      serve(it->second);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      _connections.erase(socket);
      socket->deleteLater();
    });
  }
}

void FakeBackend::serve(Connection& connection) {
  while (!connection.busy && connection.socket) {
    std::optional<RawHttpRequest> raw = takeHttpRequest(connection.buffer);
    if (!raw) return;
    FakeRequest request;
    request.method = raw->method;
    request.headers = raw->headers;
    request.body = raw->body;
    const QByteArray target = raw->target;
    const qsizetype mark = target.indexOf('?');
    QString path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    if (path.startsWith(kBasePath + QLatin1Char('/'))) path = path.mid(kBasePath.size());
    request.path = path;
    if (mark >= 0) request.query = QUrlQuery(QString::fromLatin1(target.mid(mark + 1)));
    _requests.append(request);

    const auto found = _routes.find({request.method.toUpper(), request.path});
    if (found == _routes.end()) {
      FakeRoute missing;
      missing.reply(404, envelopeError(QStringLiteral("not_found"), QStringLiteral("No such route")));
      answer(connection.socket, missing._handler(request));
      continue;
    }
    const FakeRoute& route = *found->second;
    if (route._mode == FakeRoute::Mode::hang) {
      connection.busy = true;
      return;
    }
    if (route._mode == FakeRoute::Mode::close) {
      connection.busy = true;
      connection.socket->disconnectFromHost();
      return;
    }
    const FakeReply reply = route._handler ? route._handler(request) : FakeReply{};
    if (route._delay.count() <= 0) {
      answer(connection.socket, reply);
      continue;
    }
    connection.busy = true;
    clockSeam().schedule(route._delay, [self = QPointer<FakeBackend>(this), socket = connection.socket, reply] {
      if (!self || !socket) return;
      self->answer(socket, reply);
      auto it = self->_connections.find(socket.data());
      if (it == self->_connections.end()) return;
      it->second.busy = false;
      self->serve(it->second);
    });
    return;
  }
}

void FakeBackend::answer(QTcpSocket* socket, const FakeReply& reply) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
  out += reply.body;
  socket->write(out);
}
