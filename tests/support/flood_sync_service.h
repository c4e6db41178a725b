// A sync service that floods its one stream with the data lines of a
// checkpoint that never ends, as fast as the client takes them, keeping no
// more than a little ahead in its own buffer so that what it holds stays
// small. A second connection is refused while the first is open.
//
//   FloodSyncService flood({.opsPerLine = 8, .row = {{"name", "x"}}, .total = 48 << 20});
//   ... connect a client with flood.endpoint() ...
//   QTRY_VERIFY(flood.allSent());
//
// It may live on a thread of its own (a benchmark's): `sent` can be read
// from any thread, and `stop` is called on the service's own.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <atomic>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct FloodLoad {
  // PUT operations per data line.
  int opsPerLine = 100;
  // The data every PUT carries (each under an id of its own).
  nlohmann::json row{};
  // Bytes of lines to send in all (the chunks' framing not counted); none
  // sends until `stop`.
  std::optional<qint64> total{};
};

class FloodSyncService : public QObject {
  Q_OBJECT
 public:
  explicit FloodSyncService(FloodLoad load, QObject* parent = nullptr);

  // "http://127.0.0.1:<port>".
  [[nodiscard]] QUrl endpoint() const;
  // Bytes the kernel took from the service.
  [[nodiscard]] qint64 sent() const { return _sent.load(); }
  [[nodiscard]] bool started() const { return _started; }
  // Every byte of `total` queued and taken by the kernel.
  [[nodiscard]] bool allSent() const;
  // The client has stopped taking bytes: the kernel takes none of what waits.
  bool stalled();
  // Operations queued so far.
  [[nodiscard]] qint64 opsQueued() const { return _ops; }
  // No more lines are queued.
  void stop() { _stopped = true; }

 Q_SIGNALS:
  // Another MiB went out: a moment to sample the process's memory.
  void sentAnotherMiB();

 private:
  static constexpr qint64 kAhead = 1 << 20;

  void start();
  void chunk(const nlohmann::json& line);
  void pump();

  FloodLoad _load;
  std::string _row;
  QTcpServer _server;
  QPointer<QTcpSocket> _socket;
  QByteArray _request;
  bool _started = false;
  bool _stopped = false;
  qint64 _queued = 0;
  std::atomic<qint64> _sent{0};
  qint64 _sampledAt = 0;
  qint64 _ops = 0;
};
