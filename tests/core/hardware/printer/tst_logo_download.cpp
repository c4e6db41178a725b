// Downloading receipt logos into the cache from a real loopback web server:
// the body saved under its hashed name, the size cap enforced while the body
// streams, https only, shared fetches, time limits on the clock seam, keeping
// a set of addresses with its tidying, and the download a print starts.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <map>

#include "core/hardware/printer/logo_cache.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Encodes the picture in memory, so the server can hand out a real PNG that a decoder accepts. The
// buffer has to be open for writing before the image is saved into it.
QByteArray blackPng(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A picture padded to an exact size with a trailing chunk-free tail, which
// PNG readers ignore.
QByteArray pngOfSize(qsizetype size) {
  // The tail is the wanted size less the encoded picture's length, so the result is exact only
  // when the size is at least that length. The tests ask for sizes around the cap, far above a 4
  // by 4 picture.
  QByteArray bytes = blackPng(4, 4);
  bytes.append(QByteArray(size - bytes.size(), '\0'));
  return bytes;
}

// Logos by path; a path it does not know gets 404, a held one never an answer.
class LogoServer final : public LoopbackHttpServer {
 public:
  LogoServer() : LoopbackHttpServer("LogoServer") {}

  // Status and body by request target.
  std::map<QByteArray, std::pair<int, QByteArray>> answers;
  // Looked up before the answers, so a path listed in both is held.
  QSet<QByteArray> held;
  // Request targets in order of arrival. Tests count these to tell a download from a logo served
  // out of the cache.
  QList<QByteArray> asked;

  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

 protected:
  void handle(Connection& connection, const RawHttpRequest& request) override {
    // Recorded before the held check, so a test can wait for a held request to arrive.
    asked << request.target;
    if (held.contains(request.target)) {
      // Nothing is written to the socket, which leaves the downloader's own time limit to end the
      // fetch.
      connection.held = true;
      return;
    }
    const auto found = answers.find(request.target);
    if (found == answers.end()) {
      writeReply(connection.socket, 404, {}, "no");
      return;
    }
    // The type is image/png whatever the body holds, so the refusal of an HTML body cannot come
    // from this header.
    writeReply(connection.socket, found->second.first, {{"Content-Type", "image/png"}}, found->second.second);
  }
};

// The loopback server speaks plain http, so https only has to be turned off here. The 15 second
// limit is the one the time limit test steps the fake clock over.
LogoCache::Download loopback() {
  return [](QString address) { return downloadLogo(address, {.limit = 15000ms, .httpsOnly = false}); };
}

// Bare names sorted by name. A leftover partial file shows up here too, so comparing the whole
// list also proves that none remains.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

}  // namespace

class TestLogoDownload : public QObject {
  Q_OBJECT

 private slots:
  void aLogoIsDownloadedOnceAndSaved() {
    LogoServer server;
    const QByteArray logo = blackPng(40, 20);
    server.answers["/logo.png"] = {200, logo};
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    const QString address = server.url("/logo.png");

    // Two fetches asked together share one download.
    auto first = cache.fetch(address);
    // Asked before the first is awaited, so the two overlap. The single request recorded below
    // shows that the second joined the first.
    auto second = cache.fetch(address);
    QVERIFY(awaitTask(first));
    QVERIFY(awaitTask(second));
    QCOMPARE(server.asked, QList<QByteArray>{"/logo.png"});
    QCOMPARE(filesIn(dir.path()), QStringList{logoFileName(address)});
    QCOMPARE(cache.saved(address), std::optional<QByteArray>(logo));

    // Saved now: no further download.
    QVERIFY(awaitTask(cache.fetch(address)));
    // Still the one request from the start: the third fetch was met from the saved file.
    QCOMPARE(server.asked.size(), 1);
  }

  // Each row pairs an answer with a piece of the report it must cause. The server error row
  // carries a good picture, so there the status alone has to refuse it.
  void refusedDownloads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reported");
    QTest::newRow("empty body") << 200 << QByteArray() << "not a usable picture (0 bytes)";
    QTest::newRow("not a picture") << 200 << QByteArray("<html>") << "not a usable picture (6 bytes)";
    // The body begins with a valid PNG, so only its length can get it refused. The report names
    // the cap, 2097152 bytes, not the size received.
    QTest::newRow("one byte over the cap") << 200 << pngOfSize(kMaxLogoBytes + 1) << "larger than 2097152 bytes";
    QTest::newRow("server error") << 500 << blackPng(4, 4) << "HTTP 500";
    QTest::newRow("not found") << 404 << QByteArray("no") << "HTTP 404";
  }
  void refusedDownloads() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reported);
    LogoServer server;
    server.answers["/logo.png"] = {status, body};
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    // A failed download makes fetch answer false instead of throwing; the cause is found only in
    // the error reports.
    QVERIFY(!awaitTask(cache.fetch(server.url("/logo.png"))));
    QVERIFY(filesIn(dir.path()).isEmpty());
    // Guards the next line, since constLast needs a list that is not empty.
    QVERIFY(!recentErrors().isEmpty());
    QVERIFY2(recentErrors().constLast().contains(reported), qPrintable(recentErrors().constLast()));
    QVERIFY(recentErrors().constLast().contains(QStringLiteral("receipt logo (downloading it)")));
  }

  void aPictureOfExactlyTheCapIsKept() {
    LogoServer server;
    // The partner of the row one byte over the cap: together they pin the limit as inclusive.
    server.answers["/big.png"] = {200, pngOfSize(kMaxLogoBytes)};
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    QVERIFY(awaitTask(cache.fetch(server.url("/big.png"))));
  }

  void onlyHttpsAddressesAreFetched_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("plain http") << "http://127.0.0.1:9/logo.png";
    QTest::newRow("a file") << "file:///etc/passwd";
    QTest::newRow("no address") << "logo.png";
    QTest::newRow("empty") << "";
  }
  // downloadLogo is called without options, unlike loopback(), so its defaults are under test.
  // Called directly, it reports a refusal by throwing, and reaching QFAIL means that nothing was
  // thrown.
  void onlyHttpsAddressesAreFetched() {
    QFETCH(QString, address);
    try {
      (void)awaitTask(downloadLogo(address));
      QFAIL("an address that is not https was fetched");
    } catch (const std::exception&) {
    }
  }

  void aServerThatNeverAnswersTimesOutOnTheClock() {
    // Made before the fetch starts, so that the download's time limit is set on this clock and not
    // on real time.
    FakeClock clock;
    LogoServer server;
    server.held.insert("/slow.png");
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    auto fetch = cache.fetch(server.url("/slow.png"));
    // The request must have reached the server before time moves; otherwise the limit could run
    // out on a fetch that had not yet been sent.
    QTRY_COMPARE(server.asked.size(), 1);
    // Exactly the limit given in loopback(), so the test needs no real 15 second wait.
    clock.advance(15s);
    QVERIFY(!awaitTask(fetch));
    QVERIFY(recentErrors().constLast().contains(QStringLiteral("no answer within 15 s")));
  }

  void keepSavesEachAndTidiesTheRest() {
    LogoServer server;
    server.answers["/a.png"] = {200, blackPng(8, 8)};
    server.answers["/b.png"] = {200, blackPng(9, 9)};
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    // Stands for a partial download left behind by an earlier run; keep has to tidy it away.
    QFile stray(QDir(dir.path()).filePath(QStringLiteral("0123456789abcdef.img.part")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Saves a logo that the next set no longer wants, so there is a whole file to tidy as well as
    // a partial one.
    QVERIFY(awaitTask(cache.fetch(server.url("/b.png"))));

    const QStringList wanted{server.url("/a.png"), server.url("/missing.png")};
    const QSet<QString> failed = awaitTask(cache.keep(wanted));
    // Only the addresses that failed come back. The server does not know /missing.png, so it
    // answers 404.
    QCOMPARE(failed, QSet<QString>{server.url("/missing.png")});
    // Both the stray partial file and b.png are gone, although one wanted address failed: a
    // failure does not hold back the tidying.
    QCOMPARE(filesIn(dir.path()), QStringList{logoFileName(server.url("/a.png"))});
    QCOMPARE(cache.saved(server.url("/b.png")), std::nullopt);

    // An empty set downloads nothing and deletes nothing.
    server.asked.clear();
    QVERIFY(awaitTask(cache.keep({})).isEmpty());
    QVERIFY(server.asked.isEmpty());
    QCOMPARE(filesIn(dir.path()).size(), 1);
  }

  void aPrintWithoutTheLogoStartsItsDownload() {
    LogoServer server;
    server.answers["/logo.png"] = {200, blackPng(100, 50)};
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.path()), loopback());
    LogoRaster rasters(cache);
    const QString address = server.url("/logo.png");
    // With nothing saved yet, get answers at once without a raster and leaves the download
    // running, so a print does not wait for the network.
    QCOMPARE(rasters.get(address, 576), std::nullopt);
    QTRY_VERIFY(cache.saved(address).has_value());
    const std::optional<Raster> raster = rasters.get(address, 576);
    QVERIFY(raster);
    QCOMPARE(raster->height, 50);
    // 100 dots need 100 / 8 = 12.5 bytes, rounded up to 13 for each row. The height of 50 shows
    // that a picture narrower than 576 dots is not enlarged.
    QCOMPARE(raster->widthBytes, 13);
    QCOMPARE(server.asked.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestLogoDownload)
#include "tst_logo_download.moc"
