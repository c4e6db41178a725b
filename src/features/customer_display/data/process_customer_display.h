// The till's customer display driver: it starts the display as a second
// process of this program on the chosen monitor and feeds it the sale over one
// WebSocket on the loopback interface. The link is guarded by a key of this
// run, passed on the display's command line: a request without it, or one
// that is no WebSocket upgrade, is refused with 403 and never reaches the
// display's state. Only the newest message is kept, and a display that
// connects (or reconnects after a restart) gets it at once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/customer_display/data/customer_display.h"
#include "features/hardware/domain/monitor_info.h"

class QProcess;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The display process's command line for a monitor: "--customer-display",
// the port and key of the link, the monitor's name when it has one, and its
// place and size for the record.
[[nodiscard]] QStringList displayArguments(quint16 port, const QString& key, const MonitorInfo& monitor);

// True when the head of an HTTP request (its request line and headers) asks
// for a WebSocket upgrade and carries `key` as its "k" query parameter. The
// key is compared in constant time.
[[nodiscard]] bool isDisplayLinkRequest(const QByteArray& head, const QString& key);

class ProcessCustomerDisplay final : public QObject, public CustomerDisplay {
  Q_OBJECT

 public:
  // Starts `program` as the display; the till's own executable when empty.
  explicit ProcessCustomerDisplay(QString program = {}, QObject* parent = nullptr);
  ~ProcessCustomerDisplay() override;

  QCoro::Task<> open(MonitorInfo monitor) override;
  void send(const QString& text) override;
  QCoro::Task<> close() override;

 private:
  [[nodiscard]] const QString& linkKey();
  void listen();
  void subscribe();
  void takeRequests();
  void examine(QTcpSocket* socket);
  void refuse(QTcpSocket* socket);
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
  bool _closing = false;
};

// The till's one customer display, closed until it is first opened.
[[nodiscard]] std::unique_ptr<CustomerDisplay> createCustomerDisplay();
