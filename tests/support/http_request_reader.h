// Reads one HTTP/1.1 request off a loopback fake's connection buffer: the
// shared front of the fake backend and the fake sync service.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

struct RawHttpRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  // The first header of that name (any case), or an empty value.
  [[nodiscard]] QByteArray header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
      if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
  }
};

// Takes one whole request (head and Content-Length body) off the front of
// `buffer`; none, and the buffer untouched, while it is still incomplete.
inline std::optional<RawHttpRequest> takeHttpRequest(QByteArray& buffer) {
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
  RawHttpRequest request;
  request.method = start.value(0);
  request.target = start.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    request.headers.append({name, value});
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  if (buffer.size() < headEnd + 4 + length) return std::nullopt;
  request.body = buffer.mid(headEnd + 4, length);
  buffer.remove(0, headEnd + 4 + length);
  return request;
}
