// The shared front of the loopback fakes (the backend, the sync service): a
// plain HTTP/1.1 server on a free loopback port that accepts connections,
// reads whole requests off each one in order and writes the replies. A fake
// decides what each request gets by overriding `handle`. Header-only, like
// the request reader, so that a benchmark served by a fake needs nothing more.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <utility>

#include "support/http_request_reader.h"

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The reason phrase of the statuses the fakes answer with.
inline QByteArray httpReasonOf(int status) {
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

class LoopbackHttpServer : public QObject {
 public:
  // `name` goes into the message when no loopback port can be had.
  explicit LoopbackHttpServer(const char* name, QObject* parent = nullptr);
  // Drops every open connection.
  ~LoopbackHttpServer() override;

  [[nodiscard]] quint16 port() const;

 protected:
  struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // Set while the connection's answer is held back, never coming, or a
    // stream: no further request is read off it meanwhile.
    bool held = false;
  };

  // One whole request, read off a connection that is not held.
  virtual void handle(Connection& connection, const RawHttpRequest& request) = 0;

  // Hands on the requests waiting on the connection, as long as it is not
  // held; called again when a hold ends.
  void serve(Connection& connection);
  // The open connection of a socket, or none once it has closed.
  [[nodiscard]] Connection* connectionOf(QTcpSocket* socket);

  // The status line and the headers of an answer.
  static void writeHead(QTcpSocket* socket, int status, const HttpHeaders& headers);
  // A whole answer, its body's length given.
  static void writeReply(QTcpSocket* socket, int status, const HttpHeaders& headers, const QByteArray& body);

 private:
  void accept();

  QTcpServer* _server;
  std::map<QTcpSocket*, Connection> _connections;
};

inline LoopbackHttpServer::LoopbackHttpServer(const char* name, QObject* parent)
    : QObject(parent), _server(new QTcpServer(this)) {
  if (!_server->listen(QHostAddress::LocalHost, 0)) qFatal("%s: cannot listen on loopback", name);
  connect(_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

inline LoopbackHttpServer::~LoopbackHttpServer() {
  // Aborting emits disconnected, which would edit the map being walked.
  const auto connections = std::exchange(_connections, {});
  for (const auto& [socket, connection] : connections) {
    if (!connection.socket) continue;
    connection.socket->disconnect(this);
    connection.socket->abort();
  }
}

inline quint16 LoopbackHttpServer::port() const { return _server->serverPort(); }

inline void LoopbackHttpServer::accept() {
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    socket->setParent(this);
    _connections[socket].socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      Connection* connection = connectionOf(socket);
      if (!connection) return;
      connection->buffer += socket->readAll();
      serve(*connection);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      _connections.erase(socket);
      socket->deleteLater();
    });
  }
}

inline void LoopbackHttpServer::serve(Connection& connection) {
  // Looked up afresh each turn: an answer that closes the socket ends the connection.
  QTcpSocket* const socket = connection.socket;
  for (Connection* open = &connection; open && open->socket && !open->held; open = connectionOf(socket)) {
    const std::optional<RawHttpRequest> request = takeHttpRequest(open->buffer);
    if (!request) return;
    handle(*open, *request);
  }
}

inline LoopbackHttpServer::Connection* LoopbackHttpServer::connectionOf(QTcpSocket* socket) {
  const auto found = _connections.find(socket);
  return found == _connections.end() ? nullptr : &found->second;
}

inline void LoopbackHttpServer::writeHead(QTcpSocket* socket, int status, const HttpHeaders& headers) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonOf(status) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  socket->write(out + "\r\n");
}

inline void LoopbackHttpServer::writeReply(QTcpSocket* socket, int status, const HttpHeaders& headers,
                                           const QByteArray& body) {
  HttpHeaders all = headers;
  all.append({"Content-Length", QByteArray::number(body.size())});
  writeHead(socket, status, all);
  socket->write(body);
}
