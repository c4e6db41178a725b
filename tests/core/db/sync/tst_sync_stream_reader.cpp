// The download stream's reader against a loopback server that answers with
// bytes a test scripts: the framings of an HTTP answer and the lines made of
// them, a body cut off, a refusal, and a reader that is not asked for lines
// holding the server back instead of reading on into memory.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/db/sync/sync_stream_reader.h"

namespace {

// Answers the first request with the scripted pieces, each written on its
// own, then closes the connection if asked to.
class ScriptedServer : public QObject {
 public:
  ScriptedServer(QList<QByteArray> pieces, bool close) : _pieces(std::move(pieces)), _close(close) {
    if (!_server.listen(QHostAddress::LocalHost, 0)) qFatal("scripted server: cannot listen on loopback");
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
      _socket = _server.nextPendingConnection();
      QObject::connect(_socket, &QTcpSocket::readyRead, this, [this] {
        request += _socket->readAll();
        if (_answered || !request.contains("\r\n\r\n")) return;
        _answered = true;
        for (const QByteArray& piece : _pieces) {
          _socket->write(piece);
          _socket->flush();
        }
        if (_close) _socket->disconnectFromHost();
      });
    });
  }

  [[nodiscard]] QUrl url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/sync/stream").arg(_server.serverPort()));
  }
  [[nodiscard]] QTcpSocket* socket() const { return _socket; }

  QByteArray request;

 private:
  QTcpServer _server;
  QPointer<QTcpSocket> _socket;
  QList<QByteArray> _pieces;
  bool _close;
  bool _answered = false;
};

QByteArray chunk(const QByteArray& bytes) { return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n"; }

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Every line the reader gives until its answer is over.
QList<QByteArray> readAll(SyncStreamReader& reader) {
  QList<QByteArray> lines;
  const auto drain = [&] {
    while (const std::optional<QByteArray> line = reader.nextLine()) lines << *line;
  };
  QObject::connect(&reader, &SyncStreamReader::readyRead, &reader, drain);
  QObject::connect(&reader, &SyncStreamReader::finished, &reader, drain);
  if (!QTest::qWaitFor([&] { return reader.isFinished() && !reader.hasUnread(); }, 30000)) return {"(never finished)"};
  drain();
  return lines;
}

}  // namespace

class TestSyncStreamReader : public QObject {
  Q_OBJECT
 private slots:
  void framings_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("complete");

    const QList<QByteArray> abc{"a", "bb", "ccc"};
    QTest::newRow("chunked, lines across chunks")
        << QList<QByteArray>{kChunkedHead, chunk("a\nb"), chunk("b\nccc"), chunk("\n"), "0\r\n\r\n"} << false << abc
        << true;
    QTest::newRow("chunked, last line without a newline")
        << QList<QByteArray>{kChunkedHead, chunk("a\nbb\n"), chunk("ccc"), "0\r\n\r\n"} << false << abc << true;
    QTest::newRow("chunk framing split between writes")
        << QList<QByteArray>{kChunkedHead,        "5\r", "\na\nbb\n", "\r\n4;ext=1\r\nccc\n\r", "\n0\r\n",
                             "Trailer: x\r\n\r\n"}
        << false << abc << true;
    QTest::newRow("given length, last line without a newline")
        << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\na\nbb\r\nccc"} << false << abc << true;
    QTest::newRow("up to the close, last line without a newline")
        << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\na\nbb\n", "ccc"} << true << abc << true;
    QTest::newRow("interim answer first")
        << QList<QByteArray>{"HTTP/1.1 100 Continue\r\n\r\n", kChunkedHead, chunk("a\nbb\nccc\n"), "0\r\n\r\n"} << false
        << abc << true;
    QTest::newRow("cut in the middle of a line")
        << QList<QByteArray>{kChunkedHead, chunk("a\nbb\ncc")} << true << QList<QByteArray>{"a", "bb"} << false;
    QTest::newRow("cut in the middle of a chunk")
        << QList<QByteArray>{kChunkedHead, "20\r\na\nbb\n"} << true << QList<QByteArray>{"a", "bb"} << false;
    QTest::newRow("framing that is not chunked")
        << QList<QByteArray>{kChunkedHead, chunk("a\n"), "zz\r\nbb\n\r\n"} << false << QList<QByteArray>{"a"} << false;
  }

  void framings() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, close);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, complete);
    ScriptedServer server(pieces, close);
    SyncStreamReader reader;
    reader.post(server.url(), {{"Authorization", "Token t1"}}, "{}");
    QCOMPARE(readAll(reader), lines);
    QCOMPARE(reader.status(), std::optional<int>(200));
    QCOMPARE(reader.isComplete(), complete);
    QVERIFY(server.request.startsWith("POST /sync/stream HTTP/1.1\r\n"));
    QVERIFY(server.request.contains("\r\nAuthorization: Token t1\r\n"));
    QVERIFY(server.request.endsWith("\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"));
  }

  // A refusal's body is not lines.
  void refusalGivesItsStatusAndNoLines() {
    const QByteArray body = R"({"error": {"code": "PSYNC_S2101"}})"
                            "\n";
    ScriptedServer server(
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body}, false);
    SyncStreamReader reader;
    reader.post(server.url(), {}, "{}");
    QCOMPARE(readAll(reader), QList<QByteArray>());
    QCOMPARE(reader.status(), std::optional<int>(401));
  }

  // Not asked for lines, the reader takes no more than its socket's buffer:
  // the server's sending stops at the kernel's windows. Asked again, every
  // line comes, in order.
  void unreadStreamHoldsTheServerBack() {
    const QByteArray line = QByteArray(1000, 'x') + '\n';
    ScriptedServer server({kChunkedHead}, false);
    SyncStreamReader reader;
    reader.post(server.url(), {}, "{}");
    QTRY_VERIFY(server.socket() && reader.status());

    constexpr int kLines = 64 * 1024;  // 64 MB
    int written = 0;
    qint64 ahead = 0;
    const auto pump = [&] {
      while (written < kLines && server.socket()->bytesToWrite() < (1 << 20)) {
        server.socket()->write(chunk(line));
        ++written;
      }
      if (written == kLines && server.socket()->bytesToWrite() == 0 && ahead == 0) {
        server.socket()->write("0\r\n\r\n");
        ahead = 1;
      }
    };
    QObject::connect(server.socket(), &QTcpSocket::bytesWritten, &server, pump);
    pump();
    QTRY_VERIFY_WITH_TIMEOUT(server.socket()->bytesToWrite() > 0 && !server.socket()->flush(), 60000);
    QVERIFY2(reader.bufferedBytes() <= SyncStreamReader::kSocketBuffer * 2,
             qPrintable(QString::number(reader.bufferedBytes())));
    QVERIFY2(written < kLines / 2, qPrintable(QString::number(written)));

    int read = 0;
    bool intact = true;
    const auto drain = [&] {
      while (const std::optional<QByteArray> got = reader.nextLine()) {
        intact = intact && got->size() == 1000;
        ++read;
      }
    };
    QObject::connect(&reader, &SyncStreamReader::readyRead, &reader, drain);
    drain();
    QTRY_COMPARE_WITH_TIMEOUT(read, kLines, 120000);
    QVERIFY(intact);
    QTRY_VERIFY(reader.isComplete());
  }
};

QTEST_GUILESS_MAIN(TestSyncStreamReader)
#include "tst_sync_stream_reader.moc"
