// The till's customer display driver: it starts the display as a second
// process of this program on the chosen monitor and feeds it the sale over one
// WebSocket on the loopback interface. The link is guarded by a key of this
// run, handed to the display on its standard input, where no other program
// on the PC can read it (a command line can be read by anyone): a request
// without it, or one that is no WebSocket upgrade, is refused with 403 and
// never reaches the display's state. Requests that never finish asking are
// dropped after a few seconds, and only a few may wait at once, so whatever
// connects to the port cannot use up the till's open files. Only the newest
// message is kept, and a display that connects (or reconnects after a
// restart) gets it at once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

#include "features/customer_display/data/customer_display.h"
#include "features/hardware/domain/monitor_info.h"
#include "keelson/platform/clock.h"

class QProcess;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The display process's command line for a monitor: "--customer-display",
// the port of the link, the monitor's name when it has one, and its place and
// size for the record. The key is never among them.
[[nodiscard]] QStringList displayArguments(quint16 port, const MonitorInfo& monitor);

// A new link key: 32 bytes from the system's secure random source, as 64
// lower-case hexadecimal digits.
[[nodiscard]] QString newDisplayLinkKey();

// True when the head of an HTTP request (its request line and headers) asks
// for a WebSocket upgrade and carries `key` as its "k" query parameter. The
// key is compared in constant time.
[[nodiscard]] bool isDisplayLinkRequest(const QByteArray& head, const QString& key);

class ProcessCustomerDisplay final : public QObject, public CustomerDisplay {
  Q_OBJECT

 public:
  // A request that has not asked for its upgrade by then is dropped: the
  // display asks the moment it connects.
  static constexpr Millis kRequestTimeout{5000};
  // At most this many requests wait for their head at once; a newer one
  // pushes out the oldest.
  static constexpr int kMostWaitingRequests = 16;

  // Starts `program` as the display; the till's own executable when empty.
  explicit ProcessCustomerDisplay(QString program = {}, QObject* parent = nullptr);
  ~ProcessCustomerDisplay() override;

  QCoro::Task<> open(MonitorInfo monitor) override;
  void send(const QString& text) override;
  QCoro::Task<> close() override;
  [[nodiscard]] bool running() const override { return _running; }
  [[nodiscard]] ValueNotifier& runningChanges() override { return _runningChanges; }

  // Requests still waiting for their head.
  [[nodiscard]] int waitingRequests() const { return static_cast<int>(_waiting.size()); }

 private:
  [[nodiscard]] const QString& linkKey();
  void listen();
  void subscribe();
  void takeRequests();
  void wait(QTcpSocket* socket);
  void stopWaiting(QTcpSocket* socket);
  void drop(QTcpSocket* socket);
  void examine(QTcpSocket* socket);
  void refuse(QTcpSocket* socket);
  void setRunning(bool running);
  void takeLinks();
  void stopChild();
  void childEnded(QProcess* child, int exitCode);
  [[nodiscard]] QString program() const;

  QString _program;
  QPointer<QTcpServer> _server;
  QPointer<QWebSocketServer> _upgrader;
  QMetaObject::Connection _subscription;
  QPointer<QProcess> _child;
  QPointer<QWebSocket> _link;
  std::optional<MonitorInfo> _monitor;
  std::optional<QString> _lastMessage;
  std::optional<QString> _key;
  // Oldest first.
  std::deque<QPointer<QTcpSocket>> _waiting;
  ValueNotifier _runningChanges;
  bool _running = false;
  bool _closing = false;
};

// The till's one customer display, closed until it is first opened.
[[nodiscard]] std::unique_ptr<CustomerDisplay> createCustomerDisplay();
