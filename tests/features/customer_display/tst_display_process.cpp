// The display process end to end: the built program started with
// "--customer-display" on an offscreen PC with two monitors, against a
// WebSocket server of the test standing in for the till. It goes on the
// customer's monitor, shows the screen for each message, ends with 0 when the
// till closes the link, and with a failure when no till answers.
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

#include "app/start/customer_display_start.h"
#include "display_messages.h"
#include "support/test_paths.h"

using namespace display_fixtures;

namespace {

const QString kKey = QStringLiteral("0a1b2c3d4e5f");

// A PC with the till's monitor (the primary one: the offscreen platform makes
// the first name in order the primary) and two more to its right.
QString writeMonitors(const QTemporaryDir& home) {
  const QString path = home.filePath(QStringLiteral("monitors.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(R"({"screens": [
    {"name": "DISPLAY1", "x": 0, "y": 0, "width": 1280, "height": 800},
    {"name": "DISPLAY2", "x": 1280, "y": 0, "width": 1920, "height": 1080},
    {"name": "DISPLAY3", "x": 3200, "y": 0, "width": 1366, "height": 768}
  ]})");
  return path;
}

class DisplayProcess {
 public:
  DisplayProcess(const QTemporaryDir& home, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + writeMonitors(home));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
    process.start(tillfrontPath(), QStringList{QStringLiteral("--customer-display")} + arguments);
  }
  ~DisplayProcess() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  [[nodiscard]] bool ended() const { return process.state() == QProcess::NotRunning; }

  QProcess process;
  QByteArray output;
};

}  // namespace

class TestDisplayProcess : public QObject {
  Q_OBJECT
 private slots:
  void showsEachMessageOnTheCustomersMonitorAndEndsWithTheLink() {
    QTemporaryDir home;
    QWebSocketServer till(QStringLiteral("till"), QWebSocketServer::NonSecureMode);
    QVERIFY(till.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connected(&till, &QWebSocketServer::newConnection);
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(till.serverPort()), "--key=" + kKey,
                                  QStringLiteral("--screen=Display3"), "--x=3200.0", "--y=0.0", "--w=1366", "--h=768"});
    QVERIFY(connected.wait(60000));
    std::unique_ptr<QWebSocket> link(till.nextPendingConnection());
    QCOMPARE(QUrlQuery(link->requestUrl()).queryItemValue(QStringLiteral("k")), kKey);
    QCOMPARE(link->requestUrl().path(), QStringLiteral("/"));

    QTRY_VERIFY_WITH_TIMEOUT(display.output.contains("customer display window shown"), 60000);
    QVERIFY2(display.output.contains("Vantrel Customer display on DISPLAY3 at 3200,0 1366x768"),
             display.output.constData());

    const auto send = [&](DisplayPhase phase) {
      const DisplayMessage shown = message(phase);
      link->sendTextMessage(encodeDisplayMessage(shown.snapshot, shown.data));
    };
    send(DisplayPhase::sale);
    QTRY_VERIFY_WITH_TIMEOUT(display.output.contains("customer display screen: display-sale"), 30000);
    // A text that is no message is passed over; the next one still shows.
    link->sendTextMessage(QStringLiteral("{\"phase\": \"later\"}"));
    send(DisplayPhase::thanks);
    QTRY_VERIFY_WITH_TIMEOUT(display.output.contains("customer display screen: display-thanks"), 30000);

    link->close();
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(display.process.exitCode(), 0);
  }

  void endsWithAFailureWhenNoTillAnswers() {
    QTemporaryDir home;
    // A port nothing listens on: taken, then given back.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 port = taken.serverPort();
    taken.close();
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(port), "--key=" + kKey});
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
    QVERIFY2(display.output.contains("customer display link"), display.output.constData());
  }

  void endsWithAFailureWhenTheTillTurnsItsKeyAway() {
    QTemporaryDir home;
    // A till that answers every request as it answers a wrong key.
    QTcpServer till;
    QVERIFY(till.listen(QHostAddress::LocalHost, 0));
    connect(&till, &QTcpServer::newConnection, &till, [&till] {
      QTcpSocket* socket = till.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->readAll();
        socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
      });
    });
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(till.serverPort()), "--key=" + kKey});
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
  }

  void withoutAPortItEndsWithAFailure() {
    QTemporaryDir home;
    DisplayProcess display(home, {"--key=" + kKey});
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
  }
};

QTEST_MAIN(TestDisplayProcess)
#include "tst_display_process.moc"
