#include "features/customer_display/data/process_customer_display.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/hardware/hardware_exception.h"
#include "keelson/errors.h"
#include "keelson/platform/signal_wait.h"

namespace {

// A request head longer than this is no display asking for its link.
constexpr qsizetype kLongestRequestHead = 8 * 1024;

const QByteArray kForbidden =
    QByteArrayLiteral("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

void report(const std::exception_ptr& error, const QString& step) {
  reportError(error, currentStack(), QStringLiteral("customer display · ") + step);
}

void report(const QString& error, const QString& step) {
  reportError(error, std::nullopt, QStringLiteral("customer display · ") + step);
}

// Shortest decimal form that reads back as the same number, always with a
// decimal point: 1920 is "1920.0", 0.5 is "0.5".
QString decimal(double value) {
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

// Compares every byte of the expected key whatever the given text, so the
// time taken says nothing about how much of a guess was right.
bool sameKey(const QByteArray& given, const QByteArray& expected) {
  unsigned difference = static_cast<unsigned>(given.size() ^ expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    const char mine = i < given.size() ? given.at(i) : '\0';
    difference |= static_cast<unsigned char>(mine ^ expected.at(i));
  }
  return difference == 0;
}

// True when the comma-separated header value holds `token`, in any case.
bool holdsToken(const QByteArray& value, const QByteArray& token) {
  const QList<QByteArray> parts = value.split(',');
  return std::any_of(parts.cbegin(), parts.cend(),
                     [&](const QByteArray& part) { return part.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

}  // namespace

QStringList displayArguments(quint16 port, const MonitorInfo& monitor) {
  QStringList arguments{QStringLiteral("--customer-display"), QStringLiteral("--port=") + QString::number(port)};
  if (monitor.name && !monitor.name->isEmpty()) arguments << QStringLiteral("--screen=") + *monitor.name;
  arguments << QStringLiteral("--x=") + decimal(monitor.x) << QStringLiteral("--y=") + decimal(monitor.y)
            << QStringLiteral("--w=") + QString::number(monitor.width)
            << QStringLiteral("--h=") + QString::number(monitor.height);
  return arguments;
}

bool isDisplayLinkRequest(const QByteArray& head, const QString& key) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return false;
  const QList<QByteArray> request = lines.first().trimmed().split(' ');
  if (request.size() != 3 || request.at(0) != "GET" || !request.at(2).startsWith("HTTP/1.1")) return false;

  bool upgrade = false;
  bool connectionUpgrade = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "upgrade") upgrade = upgrade || holdsToken(value, "websocket");
    if (name == "connection") connectionUpgrade = connectionUpgrade || holdsToken(value, "upgrade");
  }

  const QByteArray& target = request.at(1);
  const qsizetype question = target.indexOf('?');
  const QString query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
  const QUrlQuery items(query);
  const bool keyed = items.hasQueryItem(QStringLiteral("k")) &&
                     sameKey(items.queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded).toUtf8(), key.toUtf8());
  return keyed && upgrade && connectionUpgrade;
}

ProcessCustomerDisplay::ProcessCustomerDisplay(QString program, QObject* parent)
    : QObject(parent), _program(std::move(program)) {}

ProcessCustomerDisplay::~ProcessCustomerDisplay() {
  // Nothing that ends with the driver is reported; the processes it started
  // go with it.
  _closing = true;
  for (QProcess* child : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    child->disconnect(this);
    child->kill();
    child->waitForFinished(1000);
  }
  if (_link) _link->disconnect(this);
}

QString newDisplayLinkKey() {
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(sizeof(words))).toHex());
}

const QString& ProcessCustomerDisplay::linkKey() {
  if (!_key) _key = newDisplayLinkKey();
  return *_key;
}

QString ProcessCustomerDisplay::program() const {
  return _program.isEmpty() ? QCoreApplication::applicationFilePath() : _program;
}

QCoro::Task<> ProcessCustomerDisplay::open(MonitorInfo monitor) {
  if (_monitor && *_monitor == monitor && _child) co_return;
  _closing = false;
  stopChild();

  QProcess* child = nullptr;
  try {
    listen();
    subscribe();
    child = new QProcess(this);
    child->setProgram(program());
    child->setArguments(displayArguments(_server->serverPort(), monitor));
    // The display's own log lines go where the till's go, and nothing builds
    // up in a pipe nobody reads.
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(child, &QProcess::finished, this,
            [this, child](int exitCode, QProcess::ExitStatus) { childEnded(child, exitCode); });
    _child = child;
    _monitor = monitor;
    child->start();
    // The key goes down the display's standard input, one line, and the
    // pipe is closed behind it: no other program can read it there, and the
    // display's read ends at once.
    child->write(linkKey().toLatin1() + '\n');
    child->closeWriteChannel();
  } catch (...) {
    report(std::current_exception(), QStringLiteral("start"));
    if (child && _child == child) {
      _child = nullptr;
      _monitor.reset();
    }
    if (child) child->deleteLater();
    throw deviceProblem(DeviceKind::display, DeviceProblem::notAnswering, QStringLiteral("display-start"));
  }

  const QPointer<QProcess> starting(child);
  while (starting && starting->state() == QProcess::Starting) co_await nextSignal(child, &QProcess::stateChanged);
  if (starting && _child == child && starting->state() == QProcess::Running) setRunning(true);
  if (!starting || starting->error() != QProcess::FailedToStart || _child != child) co_return;

  // The program could not be started at all: no exit will follow.
  _child = nullptr;
  _monitor.reset();
  report(QStringLiteral("The customer display program could not be started: ") + child->errorString(),
         QStringLiteral("start"));
  child->deleteLater();
  throw deviceProblem(DeviceKind::display, DeviceProblem::notAnswering, QStringLiteral("display-start"));
}

void ProcessCustomerDisplay::listen() {
  if (_server) return;
  auto* server = new QTcpServer(this);
  // Only this PC may reach the display's link.
  if (!server->listen(QHostAddress::LocalHost, 0)) {
    const QString why = server->errorString();
    delete server;
    throw std::runtime_error(("the customer display link could not listen: " + why).toStdString());
  }
  _server = server;
  _upgrader = new QWebSocketServer(QStringLiteral("customer display"), QWebSocketServer::NonSecureMode, this);
  connect(_upgrader, &QWebSocketServer::newConnection, this, &ProcessCustomerDisplay::takeLinks);
  connect(_upgrader, &QWebSocketServer::serverError, this,
          [this] { report(_upgrader ? _upgrader->errorString() : QString(), QStringLiteral("accept")); });
  connect(server, &QTcpServer::acceptError, this,
          [server] { report(server->errorString(), QStringLiteral("socket")); });
}

void ProcessCustomerDisplay::subscribe() {
  if (_subscription) return;
  _subscription = connect(_server, &QTcpServer::newConnection, this, &ProcessCustomerDisplay::takeRequests);
}

void ProcessCustomerDisplay::takeRequests() {
  if (!_server) return;
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    wait(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { examine(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      stopWaiting(socket);
      socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) examine(socket);
  }
}

void ProcessCustomerDisplay::wait(QTcpSocket* socket) {
  // Each waiting request holds one of the till's open files, which the
  // till's own documents need too: the oldest gives way to a newer one.
  while (static_cast<int>(_waiting.size()) >= kMostWaitingRequests) {
    const QPointer<QTcpSocket> oldest = _waiting.front();
    _waiting.pop_front();
    if (oldest) drop(oldest);
  }
  _waiting.push_back(socket);
  auto* timeout = new SeamTimer(socket);
  timeout->setSingleShot(true);
  connect(timeout, &SeamTimer::timeout, this, [this, socket] { drop(socket); });
  timeout->start(kRequestTimeout);
}

void ProcessCustomerDisplay::stopWaiting(QTcpSocket* socket) {
  std::erase_if(_waiting, [socket](const QPointer<QTcpSocket>& waiting) { return !waiting || waiting == socket; });
  for (SeamTimer* timeout : socket->findChildren<SeamTimer*>(Qt::FindDirectChildrenOnly)) timeout->stop();
}

void ProcessCustomerDisplay::drop(QTcpSocket* socket) {
  stopWaiting(socket);
  socket->disconnect(this);
  // Closed at once, without a word: nothing is owed to a request that
  // never asked.
  socket->abort();
  socket->deleteLater();
}

void ProcessCustomerDisplay::examine(QTcpSocket* socket) {
  try {
    // Peeked, not read: an accepted request is handed on whole for the upgrade.
    const QByteArray head = socket->peek(kLongestRequestHead + 4);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head.size() > kLongestRequestHead) refuse(socket);
      return;
    }
    stopWaiting(socket);
    socket->disconnect(this);
    if (!isDisplayLinkRequest(head.left(end), linkKey()) || !_upgrader) {
      refuse(socket);
      return;
    }
    // The link outlives the request; it is not cut off with the server.
    socket->setParent(this);
    _upgrader->handleConnection(socket);
  } catch (...) {
    report(std::current_exception(), QStringLiteral("accept"));
  }
}

void ProcessCustomerDisplay::refuse(QTcpSocket* socket) {
  stopWaiting(socket);
  socket->disconnect(this);
  socket->readAll();
  socket->write(kForbidden);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  socket->disconnectFromHost();
}

void ProcessCustomerDisplay::takeLinks() {
  while (_upgrader && _upgrader->hasPendingConnections()) {
    QWebSocket* link = _upgrader->nextPendingConnection();
    if (!link) return;
    try {
      link->setParent(this);
      // One display at a time: a newer link replaces the older one, which is
      // closed so that nothing else goes on listening to the sale.
      QPointer<QWebSocket> older = _link;
      _link = link;
      if (older) older->close();
      connect(link, &QWebSocket::disconnected, this, [this, link] {
        if (_link == link) _link = nullptr;
        link->deleteLater();
      });
      if (_lastMessage) link->sendTextMessage(*_lastMessage);
    } catch (...) {
      report(std::current_exception(), QStringLiteral("accept"));
    }
  }
}

void ProcessCustomerDisplay::send(const QString& text) {
  _lastMessage = text;
  if (!_link) return;
  try {
    _link->sendTextMessage(text);
  } catch (...) {
    report(std::current_exception(), QStringLiteral("send"));
  }
}

void ProcessCustomerDisplay::stopChild() {
  QPointer<QProcess> child = _child;
  _child = nullptr;
  if (QPointer<QWebSocket> link = _link) {
    _link = nullptr;
    link->close();
  }
  if (child) child->kill();
  setRunning(false);
}

void ProcessCustomerDisplay::setRunning(bool running) {
  if (_running == running) return;
  _running = running;
  emit _runningChanges.changed();
}

void ProcessCustomerDisplay::childEnded(QProcess* child, int exitCode) {
  child->deleteLater();
  // A child replaced or stopped by the till ends quietly.
  if (_child != child) return;
  _child = nullptr;
  if (QPointer<QWebSocket> link = _link) {
    _link = nullptr;
    link->close();
  }
  setRunning(false);
  if (!_closing)
    report(QStringLiteral("The customer display program ended (") + QString::number(exitCode) + QStringLiteral(")."),
           QStringLiteral("exited"));
}

QCoro::Task<> ProcessCustomerDisplay::close() {
  _closing = true;
  _monitor.reset();
  stopChild();
  QObject::disconnect(_subscription);
  _subscription = {};
  if (QPointer<QWebSocketServer> upgrader = _upgrader) {
    _upgrader = nullptr;
    upgrader->close();
    upgrader->deleteLater();
  }
  if (QPointer<QTcpServer> server = _server) {
    _server = nullptr;
    server->close();
    // Requests still waiting for their head are cut off with the server.
    _waiting.clear();
    for (QTcpSocket* socket : server->findChildren<QTcpSocket*>()) socket->abort();
    server->deleteLater();
  }
  co_return;
}

std::unique_ptr<CustomerDisplay> createCustomerDisplay() { return std::make_unique<ProcessCustomerDisplay>(); }
