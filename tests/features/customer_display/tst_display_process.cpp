// The display process end to end: the built program started with
// "--customer-display" on an offscreen PC with two monitors, against a
// WebSocket server of the test standing in for the till. It goes on the
// customer's monitor, shows the screen for each message, ends with 0 when the
// till closes the link, and with a failure, reported once, whenever the link
// could not be made or was lost. The key comes down its standard input.
#include <QFile>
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

const QString kKey = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9");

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
  // `input` is what the till writes down the display's standard input.
  DisplayProcess(const QTemporaryDir& home, const QStringList& arguments, const QString& input = kKey + "\n") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + writeMonitors(home));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
    process.start(tillfrontPath(), QStringList{QStringLiteral("--customer-display")} + arguments);
    process.write(input.toLatin1());
    process.closeWriteChannel();
  }
  ~DisplayProcess() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  [[nodiscard]] bool ended() const { return process.state() == QProcess::NotRunning; }
  // How often the link's failure was reported.
  [[nodiscard]] qsizetype linkReports() const { return output.count("[customer display link]"); }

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
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(till.serverPort()),
                                  QStringLiteral("--screen=Display3"), "--x=3200.0", "--y=0.0", "--w=1366", "--h=768"});
    QVERIFY(connected.wait(60000));
    std::unique_ptr<QWebSocket> link(till.nextPendingConnection());
    QCOMPARE(QUrlQuery(link->requestUrl()).queryItemValue(QStringLiteral("k")), kKey);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(display.process.processId()));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY(!commandLine.readAll().contains(kKey.toLatin1()));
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
    QCOMPARE(display.linkReports(), 0);
  }

  // The till gone without closing the link (killed, crashed): the display
  // ends too, and says the link was lost.
  void aLinkLostAfterItOpenedEndsWithAFailure() {
    QTemporaryDir home;
    QWebSocketServer till(QStringLiteral("till"), QWebSocketServer::NonSecureMode);
    QVERIFY(till.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connected(&till, &QWebSocketServer::newConnection);
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(till.serverPort())});
    QVERIFY(connected.wait(60000));
    std::unique_ptr<QWebSocket> link(till.nextPendingConnection());
    // Linked for sure once it shows what it was sent.
    const DisplayMessage shown = message(DisplayPhase::sale);
    link->sendTextMessage(encodeDisplayMessage(shown.snapshot, shown.data));
    QTRY_VERIFY_WITH_TIMEOUT(display.output.contains("customer display screen: display-sale"), 60000);
    link->abort();
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkLost);
    QCOMPARE(display.linkReports(), 1);
  }

  void endsWithAFailureWhenNoTillAnswers() {
    QTemporaryDir home;
    // A port nothing listens on: taken, then given back.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const quint16 port = taken.serverPort();
    taken.close();
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(port)});
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
    QCOMPARE(display.linkReports(), 1);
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
    DisplayProcess display(home, {QStringLiteral("--port=%1").arg(till.serverPort())});
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
    QVERIFY2(display.linkReports() == 1, display.output.constData());
  }

  void withoutAPortOrAKeyItEndsWithAFailure_data() {
    QTest::addColumn<bool>("port");
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QString>("input");
    QTest::newRow("no port") << false << QStringList{} << kKey + "\n";
    QTest::newRow("nothing on the input") << true << QStringList{} << QString();
    // Where every program on the PC could read it, a key is never taken.
    QTest::newRow("the key on the command line") << true << QStringList{"--key=" + kKey} << QString();
  }
  void withoutAPortOrAKeyItEndsWithAFailure() {
    QFETCH(bool, port);
    QFETCH(QStringList, more);
    QFETCH(QString, input);
    QTemporaryDir home;
    QWebSocketServer till(QStringLiteral("till"), QWebSocketServer::NonSecureMode);
    QVERIFY(till.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connected(&till, &QWebSocketServer::newConnection);
    QStringList arguments = more;
    if (port) arguments << QStringLiteral("--port=%1").arg(till.serverPort());
    DisplayProcess display(home, arguments, input);
    QTRY_VERIFY_WITH_TIMEOUT(display.ended(), 60000);
    QCOMPARE(display.process.exitCode(), kDisplayLinkFailed);
    QCOMPARE(display.linkReports(), 1);
    QCOMPARE(connected.count(), 0);
  }
};

QTEST_MAIN(TestDisplayProcess)
#include "tst_display_process.moc"
