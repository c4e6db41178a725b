// A live till opening with a newer version in its update feed: the update
// screen covers the till while the installer comes down with its progress,
// the installer is proven against the key the test made and handed to the
// installer layer, and the till ends so that the installer can replace it.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "features/support/update_test_keys.h"
#include "support/live_till.h"
#include "support/loopback_http_server.h"
#include "support/test_paths.h"

namespace {

// The feed at /appcast.xml and one installer, whose second half waits until
// the test lets it go.
class HeldUpdateServer final : public LoopbackHttpServer {
 public:
  HeldUpdateServer() : LoopbackHttpServer("update server") {}

  QByteArray feed;
  QByteArray installer;
  QByteArray installerPath = "/files/Vantrel-Setup-1.8.0-215.exe";

  [[nodiscard]] QString address(const QByteArray& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(path);
  }
  // The first half is on its way and the rest waits for sendTheRest.
  [[nodiscard]] bool halfSent() const { return _held != nullptr && _pieces == 4; }

  void sendTheRest() {
    if (!_held) return;
    _held->write(installer.mid(installer.size() / 8 * 4));
    _held = nullptr;
  }

 protected:
  void handle(Connection& connection, const RawHttpRequest& request) override {
    if (request.target == "/appcast.xml") {
      writeReply(connection.socket, 200, {{"Content-Type", "application/xml"}}, feed);
      return;
    }
    if (request.target != installerPath) {
      writeReply(connection.socket, 404, {}, "no such file");
      return;
    }
    writeHead(connection.socket, 200, {{"Content-Length", QByteArray::number(installer.size())}});
    connection.held = true;
    _held = connection.socket;
    // The first half in pieces a little apart, as a real line brings it.
    const qsizetype piece = installer.size() / 8;
    for (int i = 0; i < 4; ++i) {
      QTimer::singleShot(150 * i, _held, [this, i, piece] {
        if (!_held) return;
        _held->write(installer.mid(i * piece, piece));
        ++_pieces;
      });
    }
  }

 private:
  QPointer<QTcpSocket> _held;
  int _pieces = 0;
};

QByteArray randomBytes(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(7);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

}  // namespace

class TestLiveUpdate : public QObject {
  Q_OBJECT
 private slots:
  void aNewerVersionAtOpeningIsDownloadedProvenAndHandedOver() {
    const TestDsaKey key;
    HeldUpdateServer server;
    server.installer = randomBytes(400'000);
    server.feed = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><item><title>1.8.0</title>
<enclosure url="%1" sparkle:version="1.8.0+215" length="%2" sparkle:dsaSignature="%3"/>
</item></channel></rss>)")
                      .arg(server.address(server.installerPath))
                      .arg(server.installer.size())
                      .arg(key.sign(server.installer))
                      .toUtf8();
    qputenv("TILL_TEST_UPDATE_KEY", key.publicKeyText().toLatin1());
    qputenv("TILL_TEST_UPDATE_FEED_URL", server.address("/appcast.xml").toLatin1());

    LiveTill pc(tillfrontPath());
    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    QVERIFY2(till.waitForShown(QStringLiteral("update-screen")), qPrintable(pc.output()));
    QVERIFY(live::waitUntil([&] { return server.halfSent(); }));
    // Some of the first half has been counted (the network layer reports at
    // most ten times a second, so not necessarily all of it).
    QString figure;
    QVERIFY2(live::waitUntil([&] {
               for (const QString& text : till.values("text")) {
                 if (text.endsWith(QLatin1Char('%')) && text != QStringLiteral("0%")) figure = text;
               }
               return !figure.isEmpty();
             }),
             qPrintable(pc.output()));
    QVERIFY2(figure.chopped(1).toInt() > 0 && figure.chopped(1).toInt() <= 50, qPrintable(figure));
    QVERIFY(till.waitForProperty(QStringLiteral("update-title"), "text", QStringLiteral("Updating Vantrel")));
    QVERIFY(till.waitForProperty(QStringLiteral("update-line"), "text", QStringLiteral("Version 1.8.0")));
    QVERIFY(till.screenshot(QStringLiteral("live-update-downloading")));

    server.sendTheRest();
    // Proven, handed to the installer layer, and the till makes way for it.
    QVERIFY2(live::waitUntil([&] { return pc.process().state() == QProcess::NotRunning; }), qPrintable(pc.output()));
    QCOMPARE(pc.process().exitStatus(), QProcess::NormalExit);
    const QString folder = QDir(pc.home()).filePath(QStringLiteral("Vantrel/Vantrel"));
    QFile runs(QDir(folder).filePath(QStringLiteral("installer_runs.txt")));
    QVERIFY2(runs.open(QIODevice::ReadOnly), qPrintable(pc.output()));
    const QString ran = QString::fromUtf8(runs.readAll()).trimmed();
    QCOMPARE(ran.count(QLatin1Char('\n')), 0);
    QVERIFY2(ran.startsWith(QDir(folder).filePath(QStringLiteral("updates/Vantrel-Setup-1.8.0-215.exe\t"))),
             qPrintable(ran));
    QVERIFY(ran.endsWith(QStringLiteral("/VERYSILENT /SP- /SUPPRESSMSGBOXES /NOCANCEL")));
    QFile installed(QDir(folder).filePath(QStringLiteral("updates/Vantrel-Setup-1.8.0-215.exe")));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), server.installer);
  }
};

QTEST_MAIN(TestLiveUpdate)
#include "tst_live_update.moc"
