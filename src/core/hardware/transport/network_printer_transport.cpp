#include "core/hardware/transport/network_printer_transport.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/printer/escpos_status.h"

namespace {

// Waits until `done` holds after one of the socket's signals, or until the
// limit passes on the clock seam. The coroutine is always resumed from the
// event loop, never from inside a socket signal, so it may destroy the socket
// straight away. A coroutine destroyed mid-wait takes its timer and signal
// connections with it. (Copies share one wait: the compiler may copy an
// awaiter it is given.)
class SocketWait {
 public:
  SocketWait(QTcpSocket& socket, Millis limit, std::function<bool()> done)
      : _state(std::make_shared<State>(socket, limit, std::move(done))) {}

  bool await_ready() const { return _state->done(); }

  void await_suspend(std::coroutine_handle<> handle) {
    State& state = *_state;
    state.handle = handle;
    const std::weak_ptr<State> weak = _state;
    const auto check = [weak] {
      const auto alive = weak.lock();
      if (alive && alive->done()) alive->finish(weak);
    };
    QTcpSocket* socket = &state.socket;
    state.connections = {
        QObject::connect(socket, &QTcpSocket::connected, socket, check),
        QObject::connect(socket, &QTcpSocket::disconnected, socket, check),
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, check),
        QObject::connect(socket, &QTcpSocket::stateChanged, socket, check),
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, check),
        QObject::connect(socket, &QTcpSocket::readyRead, socket, check),
    };
    state.clock = &clockSeam();
    state.timer = state.clock->schedule(state.limit, [weak] {
      const auto alive = weak.lock();
      if (!alive) return;
      alive->timer = 0;
      alive->finish(weak);
    });
  }

  // True when the wait ended because `done` held; false when the limit passed.
  bool await_resume() {
    _state->stop();
    return _state->done();
  }

 private:
  struct State {
    State(QTcpSocket& socket, Millis limit, std::function<bool()> done)
        : socket(socket), limit(limit), done(std::move(done)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { stop(); }

    void finish(const std::weak_ptr<State>& weak) {
      if (finishing) return;
      finishing = true;
      stopWatching();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [weak] {
            const auto alive = weak.lock();
            if (!alive) return;
            if (auto waiting = std::exchange(alive->handle, {})) waiting.resume();
          },
          Qt::QueuedConnection);
    }
    void stopWatching() {
      for (const auto& connection : connections) QObject::disconnect(connection);
      connections.clear();
      if (timer != 0 && Clock::isAlive(clock)) clock->cancel(timer);
      timer = 0;
    }
    void stop() {
      stopWatching();
      handle = {};
    }

    QTcpSocket& socket;
    Millis limit;
    std::function<bool()> done;
    std::coroutine_handle<> handle;
    std::vector<QMetaObject::Connection> connections;
    Clock* clock = nullptr;
    Clock::TimerId timer = 0;
    bool finishing = false;
  };
  std::shared_ptr<State> _state;
};

// One connection to the printer and the first socket error seen on it.
struct Link {
  std::optional<QString> error;
  std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();

  Link() {
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(), [this] {
      if (!error) error = socket->errorString();
    });
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() {
    // Ends the connection at once, without waiting for anything still queued.
    socket->abort();
  }

  [[nodiscard]] bool connected() const { return socket->state() == QAbstractSocket::ConnectedState; }
};

// Opens the connection; the reason it could not be opened, or none.
QCoro::Task<std::optional<QString>> open(Link& link, const QString& host, int port, Millis limit) {
  link.socket->connectToHost(host, quint16(port));
  const bool settled = co_await SocketWait(*link.socket, limit, [&link] {
    return link.connected() || link.error || link.socket->state() == QAbstractSocket::UnconnectedState;
  });
  if (!settled) co_return QStringLiteral("Connection timed out");
  if (link.error) co_return link.error;
  if (!link.connected()) co_return QStringLiteral("Connection closed");
  co_return std::nullopt;
}

// The printer's one-byte answers in order of arrival.
class Replies {
 public:
  explicit Replies(Link& link) : _link(link) {
    _subscription = QObject::connect(link.socket.get(), &QTcpSocket::readyRead, link.socket.get(), [this] {
      for (const char byte : _link.socket->readAll()) _queue.push_back(quint8(byte));
    });
  }
  Replies(const Replies&) = delete;
  Replies& operator=(const Replies&) = delete;
  ~Replies() { QObject::disconnect(_subscription); }

  // Asks one question and gives its answer, or none when none came in time.
  // Whatever arrived before the question (a late answer to an earlier one)
  // is thrown away first: answers carry no question number, so a stray byte
  // would otherwise be read as this question's answer. Gives none with
  // `broken` set when the connection failed.
  QCoro::Task<std::optional<int>> ask(int question, Millis limit) {
    drain();
    if (!_link.connected() || _link.socket->write(statusQuery(question)) < 0) {
      _broken = true;
      co_return std::nullopt;
    }
    _link.socket->flush();
    if (_queue.empty()) {
      co_await SocketWait(*_link.socket, limit, [this] { return !_queue.empty() || !_link.connected(); });
    }
    if (_queue.empty()) {
      if (!_link.connected()) _broken = true;
      co_return std::nullopt;
    }
    const int answer = _queue.front();
    _queue.pop_front();
    co_return answer;
  }

  [[nodiscard]] bool broken() const { return _broken; }

 private:
  void drain() {
    // Bytes already in the PC's receive buffer but not yet announced count as
    // waiting too; a zero wait only looks, it never blocks. Should the look
    // miss something (Qt does not promise it on Windows), the answer is no
    // worse than without it.
    if (_link.connected()) _link.socket->waitForReadyRead(0);
    _queue.clear();
  }

  Link& _link;
  QMetaObject::Connection _subscription;
  std::deque<int> _queue;
  bool _broken = false;
};

DeviceStatus connectedOnly() {
  DeviceStatus status;
  status.state = DeviceState::unknown;
  status.message = QStringLiteral("Connected");
  return status;
}

}  // namespace

NetworkPrinterTransport::NetworkPrinterTransport(QString host, int port)
    : NetworkPrinterTransport(std::move(host), port, Limits{}) {}

NetworkPrinterTransport::NetworkPrinterTransport(QString host, int port, Limits limits)
    : _host(std::move(host)), _port(port), _limits(limits) {}

QCoro::Task<> NetworkPrinterTransport::send(QByteArray bytes, QString /*jobName*/) {
  const auto failure = [this](const char* code, const QString& error) {
    return deviceProblem(
        DeviceKind::printer, DeviceProblem::notAnswering, QString::fromLatin1(code),
        {.detail = QStringLiteral("%1:%2 %3").arg(_host).arg(_port).arg(error), .state = DeviceState::offline});
  };
  Link link;
  if (const auto refused = co_await open(link, _host, _port, _limits.connect)) {
    throw failure("network-unreachable", *refused);
  }
  if (link.socket->write(bytes) < 0) throw failure("network-unreachable", link.socket->errorString());
  const bool flushed = co_await SocketWait(*link.socket, _limits.flush, [&link] {
    return link.socket->bytesToWrite() == 0 || link.error || !link.connected();
  });
  if (!flushed) throw failure("timeout", QStringLiteral("Writing to the printer timed out"));
  if (link.error) throw failure("network-unreachable", *link.error);
  if (!link.connected()) throw failure("network-unreachable", QStringLiteral("Connection closed"));
  link.socket->disconnectFromHost();
  const bool closed = co_await SocketWait(*link.socket, _limits.flush, [&link] {
    return link.socket->state() == QAbstractSocket::UnconnectedState || link.error;
  });
  if (!closed) throw failure("timeout", QStringLiteral("Closing the connection timed out"));
  if (link.error) throw failure("network-unreachable", *link.error);
}

QCoro::Task<DeviceStatus> NetworkPrinterTransport::status(PrinterProfile profile) {
  Link link;
  if (co_await open(link, _host, _port, _limits.connect)) {
    co_return deviceProblemStatus(DeviceProblem::notAnswering, DeviceState::offline);
  }
  if (!profile.statusReadBack) co_return connectedOnly();
  Replies replies(link);
  const auto printerStatus = co_await replies.ask(kPrinterStatusQuestion, _limits.answer);
  if (!printerStatus) co_return connectedOnly();
  const auto offlineCause = co_await replies.ask(kOfflineCauseQuestion, _limits.answer);
  const auto paperSensor = co_await replies.ask(kPaperSensorQuestion, _limits.answer);
  if (replies.broken()) co_return connectedOnly();
  co_return decodeStatus(offlineCause, paperSensor, printerStatus);
}
