// The download stream of the sync service, read off a socket of its own so
// that the till takes bytes from the network only as fast as the client core
// takes lines: the socket's buffer is small and read only when the next line
// is wanted, so while the core (or the database behind it) is behind, the
// socket stops reading and TCP's window holds the service back. A network
// reply would read on into memory whatever its buffer was set to.
//
// The answer is read as HTTP/1.1: chunked, of a given length, or up to the
// close. TLS goes through the process's default configuration (the trusted
// roots), and the connection through the application's proxy, as every
// other request of the till.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>

class QSslSocket;

// A line of the stream longer than the till takes. Its text is for support:
// what was refused, how large it was and what still works.
class SyncLineTooLong : public std::runtime_error {
 public:
  SyncLineTooLong(qint64 size, const QString& bucket, const QString& table);
  // The line's length in bytes (at least this many when the stream ended in it).
  [[nodiscard]] qint64 size() const { return _size; }
  // Where the line came from, read off its start; empty when it did not say.
  [[nodiscard]] const QString& bucket() const { return _bucket; }
  [[nodiscard]] const QString& table() const { return _table; }

 private:
  qint64 _size;
  QString _bucket;
  QString _table;
};

class SyncStreamReader final : public QObject {
  Q_OBJECT
 public:
  // The longest line taken.
  static constexpr qsizetype kMaxLine = 16 << 20;
  // What the socket reads from the network ahead of the lines taken.
  static constexpr qint64 kSocketBuffer = 256 * 1024;

  using Headers = QList<std::pair<QByteArray, QByteArray>>;

  explicit SyncStreamReader(QObject* parent = nullptr);
  ~SyncStreamReader() override;

  // Connects and sends `body` by POST to the http or https address.
  void post(const QUrl& url, const Headers& headers, const QByteArray& body);
  // Closes the connection at once; nothing more is signalled.
  void abort();

  // The answer's status, once its head is read.
  [[nodiscard]] std::optional<int> status() const { return _status; }
  // The next whole line of a 200 answer, without its line end, read off the
  // socket only as far as it takes; none while no whole line is there yet.
  // Once the body has come whole, bytes after its last newline come as one
  // last line; a body cut off in the middle of a line gives no part of it.
  // Throws SyncLineTooLong for a line over kMaxLine, once its end is read.
  std::optional<QByteArray> nextLine();
  // The answer is over: whole, refused or cut off. Lines read before may
  // still wait (see `hasUnread`).
  [[nodiscard]] bool isFinished() const { return _finished; }
  // The body came whole (its last chunk, its given length, or the close of
  // an answer that gave neither).
  [[nodiscard]] bool isComplete() const { return _state == State::done; }
  // Whether bytes wait that `nextLine` could still make lines of.
  [[nodiscard]] bool hasUnread() const;
  // Bytes held in memory by the reader: the socket's buffer, bytes not yet
  // decoded, and the line being gathered.
  [[nodiscard]] qint64 bufferedBytes() const;

 Q_SIGNALS:
  // The head of the answer was read (`status` is set).
  void headReceived();
  // More bytes may make lines.
  void readyRead();
  // The answer is over (see `isFinished`).
  void finished();

 private:
  enum class State { head, chunkSize, chunkData, chunkEnd, trailer, length, untilClose, done };

  void onReadable();
  void onClosed();
  void finish();
  void dropSocket();
  // The body came whole.
  void endWhole();
  // The answer ends here, not whole.
  void cutOff();
  bool readHead();
  // Moves at most one read's worth of body bytes into the line; false when
  // nothing more can be had now.
  bool pullBody();
  // Appends bytes from the socket to the undecoded ones; false when none came.
  bool fill();
  // The undecoded bytes up to the next CRLF (taken with it), or none yet.
  std::optional<QByteArray> takeFramingLine();
  QByteArray takeLine(qsizetype end);
  [[nodiscard]] bool bodyEnded() const;

  QPointer<QSslSocket> _socket;
  QByteArray _request;
  State _state = State::head;
  std::optional<int> _status;
  // Bytes read from the socket and not yet decoded, from `_inAt` on.
  QByteArray _in;
  qsizetype _inAt = 0;
  qint64 _remaining = 0;
  // Body bytes that do not yet make a whole line; searched from `_scanned`.
  QByteArray _line;
  qsizetype _scanned = 0;
  // A line over the limit is read on to its end without being kept.
  bool _skipping = false;
  qint64 _skipped = 0;
  QByteArray _skippedStart;
  bool _closed = false;
  bool _finished = false;
  bool _aborted = false;
};
