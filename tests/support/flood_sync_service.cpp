/*
 * Serves one loopback client a chunked HTTP response that is never terminated. Once the request's
 * blank line has arrived, a checkpoint line goes out and data lines follow. From then on each
 * bytesWritten signal tops up the socket's buffer, so the client's reading sets the pace.
 */
#include "support/flood_sync_service.h"

#include <QHostAddress>

#include <utility>

using Json = nlohmann::json;

// The row is serialised once and reused by every operation; `_load` must stay declared before
// `_row`, which reads it here.
FloodSyncService::FloodSyncService(FloodLoad load, QObject* parent)
    : QObject(parent), _load(std::move(load)), _row(_load.row.dump()) {
  if (!_server.listen(QHostAddress::LocalHost, 0)) qFatal("flood sync service: cannot listen on loopback");
  QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
    QTcpSocket* socket = _server.nextPendingConnection();
    if (_socket) {
      socket->abort();
      return;
    }
    _socket = socket;
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
      _request += _socket->readAll();
      // The request may arrive in pieces, so it is gathered until its headers end; `_started`
      // keeps later bytes from sending a second response head.
      if (!_started && _request.contains("\r\n\r\n")) start();
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
      _sent += bytes;
      if (_sent - _sampledAt >= (1 << 20)) {
        // Counting restarts from the actual total, so one large write gives one signal: after 2.5
        // MiB at once, the next comes at 3.5 MiB.
        _sampledAt = _sent;
        Q_EMIT sentAnotherMiB();
      }
      pump();
    });
  });
}

QUrl FloodSyncService::endpoint() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()));
}

bool FloodSyncService::allSent() const {
  return _load.total && _queued >= *_load.total && _socket && _socket->bytesToWrite() == 0;
}

// The flush itself tries to write, so asking can move bytes along.
bool FloodSyncService::stalled() { return _socket && _socket->bytesToWrite() > 0 && !_socket->flush(); }

void FloodSyncService::start() {
  _started = true;
  _socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n");
  const Json bucket = {{"bucket", "shop"}, {"checksum", 0}, {"priority", 3}};
  chunk(Json{{"checkpoint", {{"last_op_id", "999999999999"}, {"buckets", Json::array({bucket})}}}});
  pump();
}

void FloodSyncService::chunk(const Json& line) {
  const QByteArray payload = QByteArray::fromStdString(line.dump()) + '\n';
  // Chunk sizes are hexadecimal and include the newline: 26 bytes are announced as "1a".
  _socket->write(QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n");
  _queued += payload.size();
}

void FloodSyncService::pump() {
  // Limits are checked before a whole line is added, so both can be overshot by up to one line.
  while (_socket && !_stopped && (!_load.total || _queued < *_load.total) && _socket->bytesToWrite() < kAhead) {
    Json ops = Json::array();
    // With 8 operations per line, the first line runs from after 0 to next_after 8, the second
    // from 8 to 16.
    const qint64 after = _ops;
    for (int i = 0; i < _load.opsPerLine; ++i) {
      const std::string id = std::to_string(++_ops);
      ops.push_back({{"op_id", id},
                     {"op", "PUT"},
                     {"object_type", "products"},
                     {"object_id", "p" + id},
                     {"checksum", 1},
                     {"data", _row}});
    }
    chunk(Json{{"data",
                {{"bucket", "shop"},
                 {"data", ops},
                 {"has_more", true},
                 {"after", std::to_string(after)},
                 {"next_after", std::to_string(_ops)}}}});
  }
}
