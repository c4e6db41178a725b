// Reading the sync service's download stream line by line off its own socket.
#include "core/db/sync/sync_stream_reader.h"

#include <QRegularExpression>
#include <QSslSocket>

#include <algorithm>

namespace {

// What one read takes off the socket.
constexpr qint64 kReadChunk = 64 * 1024;
// The longest head of an answer, and the longest line of its chunk framing.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxFramingLine = 4096;
// The start of a refused line kept to say where it came from.
constexpr qsizetype kKeptStart = 64 * 1024;
// A line taken from a buffer grown past this leaves the buffer behind
// instead of keeping it at its peak.
constexpr qsizetype kLargeLine = 1 << 20;

// Counts in units of 1024 * 1024 with one decimal, so `kMaxLine` (16 << 20) reads "16.0 MB".
QString megabytes(qint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString sizeOf(qint64 size, const QString& bucket, const QString& table) {
  QString what = QStringLiteral("a row of %1").arg(megabytes(size));
  if (!table.isEmpty()) what += QStringLiteral(" for the table “%1”").arg(table);
  if (!bucket.isEmpty()) what += QStringLiteral(" in the bucket “%1”").arg(bucket);
  return what;
}

// The first value of a text field near the start of a line, as far as it is
// there ("bucket" of a data line, "object_type" of its first operation).
QString fieldNear(const QByteArray& start, const char* name) {
  // A text search, not a JSON parse, because the kept start is usually cut in the middle of its
  // object. Only values of 1 to 200 characters without quotes or backslashes match; with no match
  // the name stays empty and `sizeOf` leaves that part out.
  const QRegularExpression field(QStringLiteral("\"%1\"\\s*:\\s*\"([^\"\\\\]{1,200})\"").arg(QLatin1String(name)));
  const QRegularExpressionMatch match = field.match(QString::fromUtf8(start));
  return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

SyncLineTooLong::SyncLineTooLong(qint64 size, const QString& bucket, const QString& table)
    : std::runtime_error(QStringLiteral("The sync has stopped on a row too large for this till: %1, over the "
                                        "limit of %2. The rest of the till works; for the sync to go on, the row "
                                        "must be made smaller in the cloud.")
                             .arg(sizeOf(size, bucket, table), megabytes(SyncStreamReader::kMaxLine))
                             .toStdString()),
      _size(size),
      _bucket(bucket),
      _table(table) {}

SyncStreamReader::SyncStreamReader(QObject* parent) : QObject(parent) {}

SyncStreamReader::~SyncStreamReader() { abort(); }

// One reader serves one answer: nothing here resets the state, the buffers or the flags, so
// another request needs a new reader. The request is built whole and waits in `_request` until the
// connection is up.
void SyncStreamReader::post(const QUrl& url, const Headers& headers, const QByteArray& body) {
  const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  // An IPv6 address needs brackets in the Host line, or its colons would run into the port: ::1
  // with port 8080 becomes [::1]:8080.
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() >= 0) host += ':' + QByteArray::number(port);

  _request = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : headers) _request += name + ": " + value + "\r\n";
  // `Connection: close` has the service close after this one answer, which is what ends a body
  // that gives neither chunks nor a length.
  _request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

  _socket = new QSslSocket(this);
  // The back-pressure: past this the socket leaves the bytes to the kernel,
  // whose window then stops the service.
  _socket->setReadBufferSize(kSocketBuffer);
  QObject::connect(_socket, &QSslSocket::readyRead, this, &SyncStreamReader::onReadable);
  QObject::connect(_socket, &QSslSocket::disconnected, this, &SyncStreamReader::onClosed);
  // A connection that was never made reports an error but no `disconnected`. When both signals
  // come for one close, `_closed` makes the second do nothing.
  QObject::connect(_socket, &QSslSocket::errorOccurred, this, [this] { onClosed(); });
  const auto send = [this] {
    // The exchange empties `_request`, so the body is not held in memory for as long as the stream
    // runs.
    if (_socket) _socket->write(std::exchange(_request, {}));
  };
  // Over TLS the request waits for `encrypted`, the end of the handshake; a plain connection has
  // none, so `connected` is enough.
  if (tls) {
    QObject::connect(_socket, &QSslSocket::encrypted, this, send);
    _socket->connectToHostEncrypted(url.host(), port);
  } else {
    QObject::connect(_socket, &QSslSocket::connected, this, send);
    _socket->connectToHost(url.host(), port);
  }
}

void SyncStreamReader::abort() {
  // Set before the socket goes, and also checked by the call queued in `finish`, so a `finished`
  // already on its way is not emitted.
  _aborted = true;
  dropSocket();
}

void SyncStreamReader::dropSocket() {
  if (!_socket) return;
  // Disconnected first, since aborting a socket can emit `disconnected` at once and would re-enter
  // `onClosed`. Deletion is put off because this may run inside one of the socket's own signals.
  _socket->disconnect(this);
  _socket->abort();
  _socket->deleteLater();
  _socket = nullptr;
}

void SyncStreamReader::endWhole() {
  _state = State::done;
  // Nothing more is read from a whole answer.
  _closed = true;
  dropSocket();
  finish();
}

// `_state` is left where it was, so `isComplete` stays false and `nextLine` holds back a partial
// last line.
void SyncStreamReader::cutOff() {
  _closed = true;
  dropSocket();
  finish();
}

// Only the head is read here. Body bytes stay in the socket until `nextLine` pulls them, which is
// what lets its small buffer fill and hold the service back.
void SyncStreamReader::onReadable() {
  if (_aborted) return;
  if (_state == State::head) {
    if (!readHead()) return;
    Q_EMIT headReceived();
    // A slot of `headReceived` may have called `abort`, and a refused or empty answer is already
    // finished; neither has lines to announce.
    if (_aborted || _finished) return;
  }
  Q_EMIT readyRead();
}

void SyncStreamReader::onClosed() {
  if (_closed || _aborted) return;
  _closed = true;
  // The head may have come with the close.
  if (_state == State::head && _socket && _socket->bytesAvailable() > 0) {
    const bool read = readHead();
    if (read) Q_EMIT headReceived();
    if (_aborted) return;
  }
  // Without a length, the close makes the body whole, but only once no bytes are left to decode.
  // If some are, `pullBody` sets `done` after the last of them; the socket is kept here so that
  // they can still be read.
  if (_state == State::untilClose && _socket && _socket->bytesAvailable() <= 0 && _inAt >= _in.size()) {
    _state = State::done;
  }
  finish();
}

void SyncStreamReader::finish() {
  if (_finished) return;
  _finished = true;
  // Told later: the end is often found inside `nextLine`, in the middle of
  // the reader's caller.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!_aborted) Q_EMIT finished();
      },
      Qt::QueuedConnection);
}

// Used bytes are removed before reading, so `_in` holds only what is undecoded plus one read. This
// shifts offsets: a position found in `_in` earlier is no longer valid after a call.
bool SyncStreamReader::fill() {
  if (!_socket || _socket->bytesAvailable() <= 0) return false;
  if (_inAt > 0) {
    _in.remove(0, _inAt);
    _inAt = 0;
  }
  const QByteArray more = _socket->read(kReadChunk);
  if (more.isEmpty()) return false;
  _in += more;
  return true;
}

bool SyncStreamReader::readHead() {
  for (;;) {
    qsizetype end = _in.indexOf("\r\n\r\n", _inAt);
    while (end < 0) {
      if (_in.size() - _inAt > kMaxHead) {
        cutOff();
        return false;
      }
      if (!fill()) return false;
      end = _in.indexOf("\r\n\r\n", _inAt);
    }
    const QList<QByteArray> lines = _in.mid(_inAt, end - _inAt).split('\n');
    _inAt = end + 4;
    // "HTTP/1.1 200 OK" splits into three parts, of which the second is the status. A missing part
    // reads as empty, fails the number check and cuts the answer off.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/1.") || !ok) {
      cutOff();
      return false;
    }
    // An interim answer is followed by the real one.
    if (status >= 100 && status < 200) continue;
    _status = status;
    bool chunked = false;
    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray& line = lines[i];
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "transfer-encoding") chunked = value.toLower().contains("chunked");
      if (name == "content-length") length = value.toLongLong();
    }
    // The order matters: a refusal ends at its head, and chunked framing wins over a given length,
    // as HTTP/1.1 requires. True is returned for a refusal too, so that `headReceived` still tells
    // its status.
    if (status != 200) {
      // A refusal's body is never read as lines.
      _state = State::done;
      dropSocket();
      finish();
    } else if (chunked) {
      _state = State::chunkSize;
    } else if (length && *length > 0) {
      _remaining = *length;
      _state = State::length;
    } else if (length) {
      endWhole();
    } else {
      _state = State::untilClose;
    }
    return true;
  }
}

std::optional<QByteArray> SyncStreamReader::takeFramingLine() {
  for (;;) {
    const qsizetype end = _in.indexOf("\r\n", _inAt);
    if (end >= 0) {
      QByteArray line = _in.mid(_inAt, end - _inAt);
      _inAt = end + 2;
      return line;
    }
    if (_in.size() - _inAt > kMaxFramingLine) {
      cutOff();
      return std::nullopt;
    }
    if (!fill()) return std::nullopt;
  }
}

bool SyncStreamReader::pullBody() {
  for (;;) {
    switch (_state) {
      case State::head:
      case State::done:
        return false;
      case State::chunkSize: {
        const std::optional<QByteArray> line = takeFramingLine();
        if (!line) return false;
        bool ok = false;
        // The size is hexadecimal and anything after a semicolon is an extension to drop: "1a;x=1"
        // gives 26.
        const qint64 size = line->split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
          // Framing that is not chunked encoding: the answer ends here, cut.
          cutOff();
          return false;
        }
        _remaining = size;
        _state = size == 0 ? State::trailer : State::chunkData;
        break;
      }
      case State::chunkEnd: {
        const std::optional<QByteArray> line = takeFramingLine();
        if (!line) return false;
        _state = State::chunkSize;
        break;
      }
      case State::trailer: {
        const std::optional<QByteArray> line = takeFramingLine();
        if (!line) return false;
        // Trailer fields are read and dropped; only the empty line after them makes the body
        // whole.
        if (line->isEmpty()) {
          endWhole();
          return false;
        }
        break;
      }
      case State::chunkData:
      case State::length:
      case State::untilClose: {
        if (_inAt >= _in.size() && !fill()) {
          if (_state == State::untilClose && _closed) _state = State::done;
          return false;
        }
        qint64 take = _in.size() - _inAt;
        // Bytes past the chunk or length stay in `_in`: with 10 undecoded and 5 remaining, 5 are
        // taken and the other 5 are read as framing.
        if (_state != State::untilClose) take = std::min(take, _remaining);
        _line.append(_in.constData() + _inAt, take);
        _inAt += take;
        if (_state != State::untilClose) {
          _remaining -= take;
          if (_remaining == 0 && _state == State::chunkData) _state = State::chunkEnd;
          if (_remaining == 0 && _state == State::length) endWhole();
        }
        return true;
      }
    }
  }
}

QByteArray SyncStreamReader::takeLine(qsizetype end) {
  QByteArray line;
  // When the newline is the last byte, the buffer itself is handed over without copying the line.
  if (end + 1 >= _line.size()) {
    line = std::exchange(_line, {});
    line.truncate(end);
  } else if (_line.capacity() > kLargeLine) {
    line = _line.left(end);
    _line = _line.mid(end + 1);
  } else {
    line = _line.left(end);
    _line.remove(0, end + 1);
  }
  // The bytes left over have not been searched yet, so the next search must start at their
  // beginning.
  _scanned = 0;
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

std::optional<QByteArray> SyncStreamReader::nextLine() {
  for (;;) {
    // Starting at `_scanned` keeps a long line that arrives in many reads from being searched from
    // its start each time.
    const qsizetype end = _line.indexOf('\n', _scanned);
    if (_skipping) {
      if (end >= 0 || (bodyEnded() && !pullBody())) {
        // With 16,800,000 bytes already dropped and the newline at index 30,000 of the current
        // ones, the size is 16,830,000.
        const qint64 size = _skipped + (end >= 0 ? end : _line.size());
        _line = end >= 0 ? _line.mid(end + 1) : QByteArray();
        _scanned = 0;
        _skipping = false;
        const QByteArray start = std::exchange(_skippedStart, {});
        throw SyncLineTooLong(size, fieldNear(start, "bucket"), fieldNear(start, "object_type"));
      }
      _skipped += _line.size();
      _line = QByteArray();
      _scanned = 0;
      if (!pullBody()) return std::nullopt;
      continue;
    }
    if (end >= 0) return takeLine(end);
    _scanned = _line.size();
    if (_line.size() > kMaxLine) {
      // `_line` is not emptied here: the next turn finds no newline past `_scanned`, adds its
      // whole size to `_skipped` and then drops it.
      _skipping = true;
      _skippedStart = _line.left(kKeptStart);
      _skipped = 0;
      continue;
    }
    if (!pullBody()) break;
  }
  if (_state == State::done && !_line.isEmpty()) {
    // The last line of a whole body, without a newline after it.
    QByteArray line = std::exchange(_line, {});
    _scanned = 0;
    if (line.endsWith('\r')) line.chop(1);
    return line;
  }
  return std::nullopt;
}

bool SyncStreamReader::bodyEnded() const { return _state == State::done || _closed; }

bool SyncStreamReader::hasUnread() const {
  // Also false before the head is read, when `_status` is still unset.
  if (_status != 200) return false;
  if (_socket && _socket->bytesAvailable() > 0) return true;
  return _state == State::done && !_line.isEmpty();
}

qint64 SyncStreamReader::bufferedBytes() const {
  const qint64 socket = _socket ? _socket->bytesAvailable() : 0;
  // Capacities rather than sizes, since a buffer keeps its memory after its bytes are taken; the
  // result can be above zero with nothing left to read.
  return socket + _in.capacity() + _line.capacity() + _skippedStart.capacity();
}
