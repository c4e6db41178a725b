// The customer display's media cache against a real loopback web server:
// files fetched under their hash names and renamed into place, each address
// fetched once, the size caps, answers and failures that store nothing,
// addresses that are refused and remembered, pruning by age, the busy set that
// keeps a running fetch's ".part" file, and the picture lookup's memory.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <map>

#include "features/customer_display/data/display_media_cache.h"
#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/data/display_media_hooks.h"
#include "keelson/errors.h"
#include "keelson/platform/app_folders.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Runs the cache through its public calls and judges it by three things: the requests the server
// recorded, the files left in a temporary folder and the errors reported. A typical test sets the
// server's answers, points the cache at the folder with initMediaCacheAt, awaits keepMedia on some
// addresses and then looks at the results. The cache is state shared by the whole process, so it
// must be set up before use and is reset after each test. Tests about waiting or age also install
// a fake clock before the cache starts, and move it by hand.
QByteArray png(int width, int height, int shade = 0) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(shade);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The CRC-32 that PNG chunks use, worked out bit by bit with the low bit first: it starts from all
// ones and is inverted at the end.
quint32 crc32Of(const QByteArray& bytes) {
  quint32 crc = 0xffffffffU;
  for (const char byte : bytes) {
    crc ^= quint8(byte);
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied just when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// A valid PNG header (with its checksum) that claims a picture far larger
// than anything the display decodes.
QByteArray pngClaiming(quint32 width, quint32 height) {
  // Starts from a real one-pixel picture, so everything but the claimed size stays well formed.
  QByteArray bytes = png(1, 1);
  auto putBigEndian = [&bytes](int at, quint32 value) {
    // Writes the highest byte first, as PNG stores numbers: 100000 is 0x000186a0 and becomes 00 01
    // 86 a0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
  };
  putBigEndian(16, width);
  putBigEndian(20, height);
  // Must come after both sizes are written, since the checksum covers them. It runs over the 4
  // bytes of the chunk type at 12 and the 13 bytes of header data after it, 17 in all, and is
  // stored right behind them at 29.
  putBigEndian(29, crc32Of(bytes.mid(12, 17)));
  return bytes;
}

// Media by path. A path it does not know gets 404; an answer can be held
// (never sent), sent without a length and ended by closing, or sent in part
// and held until the test finishes it.
class MediaServer final : public LoopbackHttpServer {
 public:
  // How to answer one path. The fields are tried in a fixed order: hold wins over announceLength,
  // and a missing length wins over sendFirst, so a part-sent answer must keep announceLength true.
  struct Answer {
    int status = 200;
    QByteArray body;
    bool hold = false;
    bool announceLength = true;
    // Number of body bytes to send at first. A negative value sends the body whole; zero would
    // send the head alone and then wait.
    qsizetype sendFirst = -1;
  };

  MediaServer() : LoopbackHttpServer("MediaServer") {}

  std::map<QByteArray, Answer> answers;
  // Request targets in order of arrival, noted before the answer is looked up, so unknown and held
  // paths are counted too.
  QList<QByteArray> asked;

  // The path must start with a slash, because it is put directly behind the port.
  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

  // Sends the rest of a part-sent answer.
  void finish(const QByteArray& path) {
    // Does nothing if the path was never part-sent or its socket is gone. The rest is cut from the
    // current answer, so the answer must not change in between, and since the entry stays, this is
    // meant to be called once per request.
    const auto found = _parted.find(path);
    if (found == _parted.end() || !found->second) return;
    found->second->write(answers[path].body.mid(answers[path].sendFirst));
  }

 protected:
  void handle(Connection& connection, const RawHttpRequest& request) override {
    asked << request.target;
    const auto found = answers.find(request.target);
    if (found == answers.end()) {
      writeReply(connection.socket, 404, {}, "no such file");
      return;
    }
    const Answer& answer = found->second;
    if (answer.hold) {
      connection.held = true;
      return;
    }
    if (!answer.announceLength) {
      // With no Content-Length, closing the connection is what marks the end of the body.
      // disconnectFromHost still sends the bytes waiting in the socket before it closes.
      writeHead(connection.socket, answer.status, {{"Connection", "close"}});
      connection.socket->write(answer.body);
      connection.socket->disconnectFromHost();
      return;
    }
    if (answer.sendFirst >= 0) {
      // Announces the full size but sends only the first part, so the fetcher knows that more is
      // due and keeps waiting.
      writeHead(connection.socket, answer.status, {{"Content-Length", QByteArray::number(answer.body.size())}});
      connection.socket->write(answer.body.left(answer.sendFirst));
      connection.held = true;
      _parted[request.target] = connection.socket;
      return;
    }
    writeReply(connection.socket, answer.status, {}, answer.body);
  }

 private:
  // Sockets waiting for finish(), by path. They are not owned here, and the guarded pointer turns
  // null when the socket is deleted.
  std::map<QByteArray, QPointer<QTcpSocket>> _parted;
};

// Every report made while it lives, as "phrase: error".
class Reports {
 public:
  // The listener holds a pointer to this object, which is why copying is ruled out below.
  Reports() {
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      lines << where + QStringLiteral(": ") + errorText(error);
    });
  }
  // Removes whichever listener is last, so these objects must end in the reverse order of their
  // making, as local variables do.
  ~Reports() { errorListeners().pop_back(); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;
  QStringList lines;
};

// Fake clocks start from the real time because the system stamps new files with it; an invented
// start would make fresh files look very old or not yet written.
Instant realNow() { return std::chrono::time_point_cast<Micros>(std::chrono::system_clock::now()); }

// Gives plain files only, sorted by name, so expected lists are sorted before comparing, and a
// leftover ".part" file would show up.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// The test server speaks plain http, so the https rule is switched off here. The caps default to
// the real ones, and the size tests pass small ones instead.
MediaCacheOptions overLoopback(qint64 pictureCap = kMaxPictureBytes, qint64 videoCap = kMaxVideoBytes) {
  MediaCacheOptions options;
  options.httpsOnly = false;
  options.maxPictureBytes = pictureCap;
  options.maxVideoBytes = videoCap;
  return options;
}

// A failed QVERIFY marks the test as failed but returns only from this helper, so the calling test
// runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// The time can be set only on an open file, and ReadWrite opens it without cutting its contents.
void setWritten(const QString& path, const QDateTime& when) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

class TestDisplayMediaCache : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each test and each table row, also after a failure, so one test's
  // folder, hooks and remembered refusals do not reach the next.
  void cleanup() { resetMediaCache(); }

  void fileNamesAreHashesWithTheVideoExtension_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("extension");
    QTest::newRow("picture") << "https://media.example/a/photo.jpg"
                             << "";
    // The extension is handed back in lower case, so CLIP.MP4 is stored with ".mp4".
    QTest::newRow("video in capitals") << "https://media.example/a/CLIP.MP4"
                                       << "mp4";
    QTest::newRow("webm with a fragment") << "https://media.example/v.webm#start"
                                          << "webm";
    QTest::newRow("mov") << "https://media.example/v.mov?size=2"
                         << "mov";
    QTest::newRow("m4v") << "https://media.example/v.m4v"
                         << "m4v";
    // Only the path of the address counts: an extension in the query does not make a video, just
    // as the fragment and query in the rows above do not hide one.
    QTest::newRow("extension only in the query") << "https://media.example/picture?as=.mp4"
                                                 << "";
    QTest::newRow("video word inside a longer extension") << "https://media.example/v.mp4x"
                                                          << "";
    QTest::newRow("no extension") << "https://media.example/v"
                                  << "";
    // An address that cannot be parsed has no extension but still gets a hash, because the hash is
    // taken from the text itself.
    QTest::newRow("not an address") << "http://[broken/v.mp4"
                                    << "";
  }
  void fileNamesAreHashesWithTheVideoExtension() {
    QFETCH(QString, address);
    QFETCH(QString, extension);
    const QString hash = mediaFileName(address);
    QCOMPARE(hash.size(), 16);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(hash).hasMatch());
    QCOMPARE(videoExtension(address).value_or(QString()), extension);
    QCOMPARE(mediaFileNameFor(address), extension.isEmpty() ? hash : hash + QLatin1Char('.') + extension);
  }

  // Files are found again by this name alone, so a change to the hash would orphan what is already
  // on disk. The fixed values pin it down.
  void theHashIsFnv1aOverUtf16Units() {
    QCOMPARE(mediaFileName(QString()), QStringLiteral("cbf29ce484222325"));
    // One step of the hash: the unit 0x61 is mixed in by exclusive or first and the multiplication
    // follows. The other order would give a different value.
    QCOMPARE(mediaFileName(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
    // A character outside Latin-1 is one 16-bit unit, not its UTF-8 bytes.
    QVERIFY(mediaFileName(QStringLiteral("£")) != mediaFileName(QString::fromLatin1("\xc2\xa3")));
  }

  void beforeSetUpNothingIsFetchedOrFound() {
    MediaServer server;
    server.answers["/a.png"] = {.body = png(4, 4)};
    // The server has the picture ready, so an empty request list shows that the fetch was never
    // tried.
    awaitTask(keepMedia({server.url("/a.png")}));
    QVERIFY(server.asked.isEmpty());
    QVERIFY(!cachedPicture(server.url("/a.png")));
    QVERIFY(!videoReady(server.url("/v.mp4")));
    QVERIFY(!displayHooks().displayPictureSource);
    QVERIFY(!displayHooks().displayVideoReady);
  }

  void aFolderThatCannotBeMadeLeavesTheCacheUnset() {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("blocker")), "a file, not a folder");
    // A plain file sits where the parent folder should be, so no folder can be made beneath it.
    setAppSupportDir(dir.filePath(QStringLiteral("blocker")));
    Reports reports;
    awaitTask(initMediaCache());
    // Put back before the checks, because a failing check returns at once and would leave the bad
    // folder set for later tests.
    setAppSupportDir({});
    QVERIFY(!mediaCacheFolder());
    QVERIFY(!displayHooks().displayPictureSource);
    QCOMPARE(reports.lines.size(), 1);
    QVERIFY(reports.lines.front().startsWith(QStringLiteral("customer display media: ")));
  }

  void mediaIsFetchedOnceAndRenamedIntoPlace() {
    MediaServer server;
    const QByteArray picture = png(30, 20);
    const QByteArray video(5000, 'v');
    server.answers["/a.png"] = {.body = picture};
    server.answers["/clip.MP4"] = {.body = video};
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QString pictureAddress = server.url("/a.png");
    const QString videoAddress = server.url("/clip.MP4");

    Reports reports;
    // The picture is listed twice but asked for once, and the requests reach the server in the
    // order of the list.
    awaitTask(keepMedia({pictureAddress, videoAddress, pictureAddress}));
    QCOMPARE(server.asked, (QList<QByteArray>{"/a.png", "/clip.MP4"}));
    QStringList expected{mediaFileName(pictureAddress), mediaFileName(videoAddress) + QStringLiteral(".mp4")};
    expected.sort();
    QCOMPARE(filesIn(dir.path()), expected);
    QVERIFY(reports.lines.isEmpty());

    QCOMPARE(cachedPicture(pictureAddress), std::optional<QByteArray>(picture));
    // Setting up the cache also fills the display's hooks, which must give the same answers as the
    // direct calls.
    QVERIFY(displayHooks().displayPictureSource);
    QCOMPARE(displayHooks().displayPictureSource(pictureAddress), std::optional<QByteArray>(picture));
    QVERIFY(videoReady(videoAddress));
    QVERIFY(displayHooks().displayVideoReady(videoAddress));
    QCOMPARE(videoFile(videoAddress),
             std::optional<QString>(QDir(dir.path()).filePath(mediaFileNameFor(videoAddress))));
    // Taking the value is fine here because the comparison above has already ended the test if
    // there was none.
    QFile played(*videoFile(videoAddress));
    QVERIFY(played.open(QIODevice::ReadOnly));
    QCOMPARE(played.readAll(), video);

    // Files already there are not fetched again.
    awaitTask(keepMedia({pictureAddress, videoAddress}));
    QCOMPARE(server.asked.size(), 2);
  }

  void anEmptyVideoFileIsNotReady() {
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QString address = QStringLiteral("https://media.example/empty.mp4");
    // The name is right but the file has no bytes, so being present is not enough for a video to
    // count as ready.
    writeFile(QDir(dir.path()).filePath(mediaFileNameFor(address)), {});
    QVERIFY(!videoReady(address));
    QVERIFY(!videoFile(address));
    // A picture address is never a video, even when its file exists.
    const QString picture = QStringLiteral("https://media.example/p.png");
    writeFile(QDir(dir.path()).filePath(mediaFileNameFor(picture)), png(2, 2));
    QVERIFY(!videoReady(picture));
  }

  void oversizeMediaIsRefusedReportedAndRemembered_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<QString>("reported");
    QTest::newRow("picture announced too big") << QByteArray("/big.png") << true << "picture too big";
    // Without an announced length, the excess can be noticed only while the bytes are coming in.
    QTest::newRow("picture growing too big") << QByteArray("/big.png") << false << "picture too big";
    QTest::newRow("video announced too big") << QByteArray("/big.mp4") << true << "video too big";
    QTest::newRow("video growing too big") << QByteArray("/big.mp4") << false << "video too big";
  }
  void oversizeMediaIsRefusedReportedAndRemembered() {
    QFETCH(QByteArray, path);
    QFETCH(bool, announceLength);
    QFETCH(QString, reported);
    MediaServer server;
    // 2049 bytes is one more than the cap of 2048 set below.
    server.answers[path] = {.body = QByteArray(2049, 'x'), .announceLength = announceLength};
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback(2048, 2048)));
    const QString address = server.url(path.constData());
    Reports reports;
    awaitTask(keepMedia({address}));
    // The folder must be empty, so a download broken off at the cap leaves no ".part" file either.
    QVERIFY(filesIn(dir.path()).isEmpty());
    QCOMPARE(reports.lines, QStringList{QStringLiteral("customer display media: ") + reported});

    // The next re-read of the display data asks again: not fetched, not reported.
    awaitTask(keepMedia({address}));
    QCOMPARE(server.asked.size(), 1);
    QCOMPARE(reports.lines.size(), 1);
  }

  void mediaOfExactlyTheCapIsKept() {
    MediaServer server;
    // Exactly 2048 bytes against a cap of 2048: the limit itself is allowed. With no length
    // announced, it is the running count that has to get this right.
    server.answers["/v.mp4"] = {.body = QByteArray(2048, 'x'), .announceLength = false};
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback(2048, 2048)));
    awaitTask(keepMedia({server.url("/v.mp4")}));
    QVERIFY(videoReady(server.url("/v.mp4")));
  }

  void failedFetchesStoreNothingReportNothingAndWait() {
    FakeClock clock(realNow());
    MediaServer server;
    server.answers["/gone.png"] = {.status = 500, .body = "broken"};
    server.answers["/stalled.mp4"] = {.body = QByteArray(100, 'v'), .sendFirst = 40};
    server.answers["/silent.png"] = {.status = 200, .body = {}, .hold = true};
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    quint16 closedPort = 0;
    {
      // Borrows a port from a server that ends with this block, so nothing is listening there when
      // the address is tried.
      MediaServer gone;
      closedPort = gone.port();
    }
    const QStringList addresses{server.url("/missing.png"), server.url("/gone.png"),
                                QStringLiteral("http://127.0.0.1:%1/unreachable.png").arg(closedPort)};
    Reports reports;
    awaitTask(keepMedia(addresses));
    // The third address reaches no server, so only two requests are recorded.
    QCOMPARE(server.asked, (QList<QByteArray>{"/missing.png", "/gone.png"}));

    // A download that stops sending, and an answer that never begins, end
    // after 30 quiet seconds.
    auto stalled = keepMedia({server.url("/stalled.mp4"), server.url("/silent.png")});
    // Waits until the download has begun before moving the clock; otherwise the time could pass
    // before the fetch starts to measure its silence.
    QTRY_VERIFY(QFileInfo::exists(QDir(dir.path()).filePath(mediaFileNameFor(server.url("/stalled.mp4")) + ".part")));
    clock.advance(31s);
    // The fourth request, for the silent picture, comes only after the stalled video has been
    // given up, as fetches in one call run one after another. It needs its own 31 seconds, counted
    // from here.
    QTRY_COMPARE(server.asked.size(), 4);
    clock.advance(31s);
    awaitTask(stalled);
    QVERIFY(filesIn(dir.path()).isEmpty());
    QVERIFY2(reports.lines.isEmpty(), qPrintable(reports.lines.join('\n')));

    // Not asked again at once, but again once the wait is over.
    awaitTask(keepMedia(addresses));
    // About a minute of fake time has passed since the first failures, which is still within the
    // wait, so the count stays at four.
    QCOMPARE(server.asked.size(), 4);
    server.answers["/missing.png"] = {.body = png(2, 2)};
    clock.advance(std::chrono::minutes(16));
    awaitTask(keepMedia(addresses));
    QVERIFY(cachedPicture(server.url("/missing.png")));
  }

  void onlyHttpsAddressesAreFetched() {
    MediaServer server;
    server.answers["/a.png"] = {.body = png(2, 2)};
    QTemporaryDir dir;
    // Uses the default options, under which the loopback server's http address is refused.
    awaitTask(initMediaCacheAt(dir.path()));
    const QString plain = server.url("/a.png");
    Reports reports;
    awaitTask(keepMedia({plain, QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://media.example/a.png"),
                         QStringLiteral("/tmp/a.png")}));
    QVERIFY(server.asked.isEmpty());
    QVERIFY(filesIn(dir.path()).isEmpty());
    // The plain http address is reported once, not at every re-read.
    QCOMPARE(reports.lines.size(), 1);
    QVERIFY(reports.lines.front().startsWith(QStringLiteral("customer display media: ")));
    awaitTask(keepMedia({plain}));
    QCOMPARE(reports.lines.size(), 1);
  }

  void pruningRemovesUnwantedFilesADayOld() {
    FakeClock clock(realNow());
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QDir folder(dir.path());
    // Taken from the fake clock, so that the ages are measured from the same moment the pruning
    // uses. Cutting to milliseconds can only make a file slightly older, so the 24-hour file never
    // falls short of a day.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.pcNow().time_since_epoch()).count());
    const QString wanted = QStringLiteral("https://media.example/wanted.png");
    const QString notFetchable = QStringLiteral("file:///shop/own.mp4");
    const auto place = [&](const QString& name, std::chrono::seconds age) {
      // The time must be set after the writing, since writing stamps the file with the present.
      writeFile(folder.filePath(name), "bytes");
      setWritten(folder.filePath(name), now.addSecs(-age.count()));
    };
    place(mediaFileNameFor(wanted), 48h);
    place(mediaFileNameFor(wanted) + ".part", 48h);
    // An address the cache would not fetch still protects its file as long as it is in the wanted
    // list.
    place(mediaFileNameFor(notFetchable), 48h);
    place(QStringLiteral("23-hours"), 23h);
    // The limit is inclusive: at exactly 24 hours an unwanted file goes, while at 23 it stays.
    place(QStringLiteral("24-hours"), 24h);
    place(QStringLiteral("old.part"), 25h);
    // Pruning deals with files and must leave folders alone.
    QDir().mkpath(folder.filePath(QStringLiteral("a-folder")));

    pruneMedia({wanted, notFetchable});
    QStringList expected{mediaFileNameFor(wanted), mediaFileNameFor(wanted) + ".part", mediaFileNameFor(notFetchable),
                         QStringLiteral("23-hours")};
    expected.sort();
    QCOMPARE(filesIn(dir.path()), expected);
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("a-folder"))).isDir());
  }

  void aRunningFetchIsSkippedAndItsPartFileKept() {
    FakeClock clock(realNow());
    MediaServer server;
    server.answers["/long.mp4"] = {.body = QByteArray(1000, 'v'), .sendFirst = 100};
    server.answers["/b.png"] = {.body = png(2, 2)};
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QString video = server.url("/long.mp4");
    const QString part = QDir(dir.path()).filePath(mediaFileNameFor(video) + ".part");

    auto first = keepMedia({video});
    QTRY_VERIFY(QFileInfo::exists(part));
    // Three days old is well past the limit, so age alone would have the part file removed.
    setWritten(part, QDateTime::currentDateTime().addDays(-3));
    // A second keep while the first still fetches: the video is not asked
    // again, and its prune (which does not want the video) keeps the part file.
    awaitTask(keepMedia({video, server.url("/b.png")}));
    // The video is missing from this list, so only the running fetch protects its part file. The
    // picture was stored by the call before, so it brings no new request.
    awaitTask(keepMedia({server.url("/b.png")}));
    QCOMPARE(server.asked, (QList<QByteArray>{"/long.mp4", "/b.png"}));
    QVERIFY(QFileInfo::exists(part));

    // Sends the 900 bytes still owed of the 1000, which lets the first call end and rename the
    // file.
    server.finish("/long.mp4");
    awaitTask(first);
    QVERIFY(videoReady(video));
    QVERIFY(!QFileInfo::exists(part));
  }

  void theLookupHoldsAtMost41Pictures() {
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QDir folder(dir.path());
    const auto address = [](int n) { return QStringLiteral("https://media.example/p%1.png").arg(n); };
    // One file more than the memory holds, looked up in order, so that the last lookup pushes out
    // the first picture.
    for (int n = 1; n <= 42; ++n) writeFile(folder.filePath(mediaFileNameFor(address(n))), png(2, 2, 10));
    for (int n = 1; n <= 42; ++n) QVERIFY(cachedPicture(address(n)));

    // A held picture is never read again; the first one was dropped from
    // memory by the 42nd, so its file is read afresh.
    const QByteArray changed = png(3, 3, 200);
    // Both files now differ from what was read, so the answer tells whether it came from memory or
    // from disk.
    writeFile(folder.filePath(mediaFileNameFor(address(1))), changed);
    writeFile(folder.filePath(mediaFileNameFor(address(2))), changed);
    // The second picture must be checked first: reading the first one again fills the memory anew
    // and would push out the oldest, which is the second.
    QCOMPARE(cachedPicture(address(2)), std::optional<QByteArray>(png(2, 2, 10)));
    QCOMPARE(cachedPicture(address(1)), std::optional<QByteArray>(changed));
    QVERIFY(QFileInfo::exists(folder.filePath(mediaFileNameFor(address(1)))));
  }

  void aFileThatIsNoUsablePictureIsNotHandedOut() {
    QTemporaryDir dir;
    awaitTask(initMediaCacheAt(dir.path(), overLoopback()));
    const QString huge = QStringLiteral("https://media.example/huge.png");
    const QString text = QStringLiteral("https://media.example/text.png");
    // The header claims ten thousand million pixels, while the data behind it belongs to a single
    // one, so the claimed size has to be enough for a refusal.
    writeFile(QDir(dir.path()).filePath(mediaFileNameFor(huge)), pngClaiming(100000, 100000));
    writeFile(QDir(dir.path()).filePath(mediaFileNameFor(text)), "<html>not a picture</html>");
    QVERIFY(!cachedPicture(huge));
    QVERIFY(!cachedPicture(text));
    QVERIFY(decodeDisplayPicture(pngClaiming(100000, 100000)).isNull());
    // The counterpart to the refusal: an ordinary picture passes the same function with its size
    // unchanged.
    QCOMPARE(decodeDisplayPicture(png(5, 3)).size(), QSize(5, 3));
  }
};

// Runs with a core application and no GUI, which is enough for QImage and for the event loop the
// sockets need.
QTEST_GUILESS_MAIN(TestDisplayMediaCache)
#include "tst_display_media_cache.moc"
