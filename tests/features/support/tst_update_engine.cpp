// The engine against a loopback feed and download server: an update found,
// streamed into the updates folder with progress, proven by size and by a
// signature of the test's own key, and handed to the installer only after it
// was proven again; and every way an installer is refused.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <vector>

#include "features/support/updates/feed_update_engine.h"
#include "features/support/updates/update_feed.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "update_test_keys.h"

namespace {

using namespace std::chrono_literals;

// Serves the feed at /appcast.xml and installers under /files/.
class FakeUpdateServer final : public LoopbackHttpServer {
 public:
  // The tests fill this in by position, as in {bytes.left(3000), true, bytes.size(), true}, so the
  // order of the fields matters. handle() looks at `endless` first, then at `announceInstead`,
  // then at `announceLength`; a flag further down that order has no say once an earlier one has
  // matched.
  struct File {
    QByteArray bytes;
    // Sent without a length, the end of the body is the end of the connection.
    bool announceLength = true;
    // Announces this many bytes but sends only what `bytes` holds, then hangs up.
    qint64 announceInstead = -1;
    // With announceInstead: keeps the connection open instead, sending nothing more.
    bool stall = false;
    // Sent on and on, with no length unless announceInstead gives one, until
    // the client hangs up or the server has sent its own most.
    bool endless = false;
  };

  // What an endless body did: how much went out, and whether the client
  // hung up before the server stopped.
  struct Stream {
    // Counts bytes handed to the socket, not bytes the client has read, so it may run ahead of the
    // client by what is still in flight.
    qint64 sent = 0;
    bool cutOffByClient = false;
    bool ended = false;
  };
  // The server's own end of an endless body; the client should stop long before.
  static constexpr qint64 kEndlessMost = qint64(64) << 20;

  FakeUpdateServer() : LoopbackHttpServer("update server") {}

  QByteArray feed;
  // Used by the plain feed reply alone; a trickled or endless feed goes out with 200.
  int feedStatus = 200;
  // The request is noted in `requests` but gets no answer at all, not even a head.
  bool holdFeed = false;
  // The feed's head goes out and then only what the test trickles.
  bool trickleFeed = false;
  // Has an effect only while neither holdFeed nor trickleFeed is set, as handle() asks for those
  // first.
  bool endlessFeed = false;
  // One record for the whole server, reset as each endless body starts, so a test can follow a
  // single such body at a time.
  Stream stream;
  // Null until a trickled request has come in, and null again once its socket is destroyed, so a
  // test waits for it and checks it before each write.
  QPointer<QTcpSocket> trickling;
  // Whether the client has closed the held or trickled feed request.
  bool feedClosed = false;
  // Keyed by the target as it stands in the request, still percent-encoded:
  // "/files/Vantrel%20Setup%201.8.exe", not the name with blanks.
  std::map<QByteArray, File> files;
  // Paths answered with a redirect to the address given.
  std::map<QByteArray, QByteArray> redirects;
  // Given for any other path under /files/.
  std::optional<File> anyFile;
  // Filled before the answer is chosen, so redirected, held and 404 requests are in it too. Tests
  // wait on its size to know that a request has arrived before they move the clock.
  QList<QByteArray> requests;

  // The path goes in last on purpose. A later arg() would read parts of it as place markers: "%20"
  // in the installer's name, or the "%2" of "..%2F..%2Fevil.exe".
  [[nodiscard]] QString address(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  // Counts requests rather than files sent: a redirected download under /files/ counts once for
  // each address asked.
  [[nodiscard]] qsizetype fileRequests() const {
    return std::count_if(requests.begin(), requests.end(), [](const QByteArray& r) { return r.startsWith("/files/"); });
  }

 protected:
  void handle(Connection& connection, const RawHttpRequest& request) override {
    requests.append(request.target);
    QTcpSocket* socket = connection.socket;
    // Redirects come before the feed and the files, so a path entered in both maps is redirected.
    if (const auto redirect = redirects.find(request.target); redirect != redirects.end()) {
      writeReply(socket, 302, {{"Location", redirect->second}}, {});
      return;
    }
    if (request.target == "/appcast.xml") {
      if (holdFeed || trickleFeed) {
        connection.held = true;
        // Connected before anything is written, so that a client hanging up at once is still
        // noticed.
        watchClose(socket);
        if (trickleFeed) {
          writeHead(socket, 200, {{"Content-Type", "application/xml"}, {"Connection", "close"}});
          trickling = socket;
        }
        return;
      }
      if (endlessFeed) {
        // Without a length in the head the client can't refuse the feed up front; it has to count
        // what it reads.
        writeHead(socket, 200, {{"Content-Type", "application/xml"}, {"Connection", "close"}});
        sendEndless(connection);
        return;
      }
      writeReply(socket, feedStatus, {{"Content-Type", "application/xml"}}, feed);
      return;
    }
    std::optional<File> file;
    // An exact entry wins over anyFile, which only fills in for paths under /files/ that have
    // none.
    if (const auto found = files.find(request.target); found != files.end()) file = found->second;
    if (!file && request.target.startsWith("/files/")) file = anyFile;
    if (!file) {
      writeReply(socket, 404, {}, "no such file");
      return;
    }
    // Asked before announceInstead, because an endless body may carry an announced length as well
    // and would otherwise be sent as a short one.
    if (file->endless) {
      HttpHeaders head{{"Connection", "close"}};
      if (file->announceInstead >= 0) head.append({"Content-Length", QByteArray::number(file->announceInstead)});
      writeHead(socket, 200, head);
      sendEndless(connection);
      return;
    }
    if (file->announceInstead >= 0) {
      writeHead(socket, 200, {{"Content-Length", QByteArray::number(file->announceInstead)}});
      socket->write(file->bytes);
      if (file->stall) {
        connection.held = true;
      } else {
        // disconnectFromHost() first lets the waiting bytes go out. With 3000 bytes held and 10000
        // announced, the client gets the 3000 and then the end of the connection.
        socket->disconnectFromHost();
      }
      return;
    }
    if (file->announceLength) {
      writeReply(socket, 200, {{"Content-Type", "application/octet-stream"}}, file->bytes);
      return;
    }
    writeHead(socket, 200, {{"Connection", "close"}});
    socket->write(file->bytes);
    socket->disconnectFromHost();
  }

 private:
  // Fires whichever side closes, and nothing sets feedClosed back, so it speaks for the first
  // closed feed request of this server.
  void watchClose(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, this, [this] { feedClosed = true; });
  }

  // Keeps a few chunks in flight and adds one as each goes out.
  void sendEndless(Connection& connection) {
    // The body is sent by later socket signals, after handle() has returned, so the connection has
    // to outlive the call.
    connection.held = true;
    QTcpSocket* socket = connection.socket;
    stream = {};
    const QByteArray chunk(64 * 1024, 'x');
    auto more = [this, socket, chunk] {
      // Refills to four chunks, 256 KiB, waiting in the socket. Writing the whole 64 MiB at once
      // would say nothing about when the client stopped reading.
      while (!stream.ended && socket->bytesToWrite() < 4 * chunk.size()) {
        if (stream.sent >= kEndlessMost) {
          // Set before the hang-up: the disconnected handler below takes a close with `ended`
          // still false for the client's doing.
          stream.ended = true;
          socket->disconnectFromHost();
          return;
        }
        socket->write(chunk);
        stream.sent += chunk.size();
      }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, more);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
      if (!stream.ended) stream.cutOffByClient = true;
      stream.ended = true;
    });
    // The first chunks must be written by hand, since bytesWritten comes only after a write.
    more();
  }
};

// Stands in for the system's installer start: records each run.
class FakeInstaller final : public UpdateInstaller {
 public:
  // The bytes are read at the moment of the run, so a test can tell what would have been started
  // even if the file is replaced or removed later.
  struct Run {
    QString path;
    QStringList arguments;
    QByteArray bytes;
  };
  // What run() gives back. The run is recorded either way, so false stands for a start that was
  // tried and failed.
  bool answer = true;

  // The lock lets the engine call this from another thread than the one reading runs(). A file
  // that can't be opened is still recorded, with empty bytes.
  bool run(const QString& path, const QStringList& arguments) override {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QMutexLocker lock(&_mutex);
    _runs.push_back({path, arguments, file.readAll()});
    return answer;
  }
  // Hands out a copy made under the lock, so the caller may look through it while another run is
  // being added.
  [[nodiscard]] std::vector<Run> runs() {
    const QMutexLocker lock(&_mutex);
    return _runs;
  }

 private:
  QMutex _mutex;
  std::vector<Run> _runs;
};

// Gives the same bytes for the same size and seed, so a test can make them again to compare. From
// 'a' the bytes run a, h, o, v, f and so on, within 'a' to 'w', and repeat after 23. Seeds such as
// 'k' pass 127, where a signed char turns negative; the bytes still differ from those of 'a'.
QByteArray installerBytes(int size, char seed = 'a') {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + (i * 7) % 23);
  return bytes;
}

// A missing file and an empty one look alike here, so only a comparison with non-empty bytes shows
// that the file exists.
QByteArray fileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A failed QVERIFY returns from this helper only; the calling test is marked as failed but runs
// on. The file is closed as the helper returns, so the engine finds the full bytes on disk.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Waits for the task, drops its result and gives back the message of an UpdateException. Other
// exceptions pass through to the test. The placeholder for success makes an unexpected success
// show up in a QCOMPARE as a plain text difference.
template <typename T>
QString failureOf(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const UpdateException& error) {
    return error.message();
  }
  return QStringLiteral("(no failure)");
}

}  // namespace

// Each test slot builds its own Rig, so server, folder and installer start fresh and the slots can
// run in any order; only the two keys are shared. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestUpdateEngine : public QObject {
  Q_OBJECT

  // One key for the whole run: making DSA parameters takes a moment.
  TestDsaKey _key;
  // Makes signatures that are well formed and fit the bytes, but not the key the engine was given.
  TestDsaKey _otherKey;

  // Members are destroyed from the last to the first, so the engine goes before the installer, the
  // server and the folder it works with. Keep the engine at the end.
  struct Rig {
    TempAppFolder app;
    FakeUpdateServer server;
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    std::unique_ptr<FeedUpdateEngine> engine;
    QString folder() const { return app.file(QStringLiteral("updates")); }
  };

  // The server has to exist before the settings are filled in, as its port is part of the feed
  // address. Versions in the tests are measured against 1.7.0+211: 1.7.5 and 1.8.0 count as newer,
  // 1.6.0+300 does not.
  std::unique_ptr<Rig> rig(const QString& key) {
    auto made = std::make_unique<Rig>();
    UpdateEngineSettings settings;
    settings.feedAddress = made->server.address(QStringLiteral("/appcast.xml"));
    settings.keyText = key;
    settings.folder = made->folder();
    settings.ownVersion = QStringLiteral("1.7.0+211");
    made->engine = std::make_unique<FeedUpdateEngine>(settings, made->installer);
    return made;
  }
  // Uses the key that serve() signs with, so a served item passes its proof unless the test spoils
  // something.
  std::unique_ptr<Rig> rig() { return rig(_key.publicKeyText()); }

  // An item of `version` whose installer the server holds under `path`.
  FeedItem serve(Rig& rig, const QByteArray& bytes, const QString& version = QStringLiteral("1.8.0+215"),
                 const QString& path = QStringLiteral("/files/Vantrel%20Setup%201.8.exe"), bool announce = true) {
    // Replaces whatever the path held, and the fields not named go back to their defaults. A test
    // that wants a broken or endless body must therefore set it after calling serve().
    rig.server.files[path.toUtf8()] = {bytes, announce};
    return FeedItem{version, rig.server.address(path), installerFileName(rig.server.address(path), version),
                    bytes.size(), _key.sign(bytes)};
  }

 private slots:
  void aSignedUpdateIsFoundDownloadedProvenAndHandedOver() {
    auto r = rig();
    const QByteArray bytes = installerBytes(3 * 1024 * 1024);
    const FeedItem served = serve(*r, bytes);
    // The tag is broken over two lines, so the reader has to accept a line end between attributes.
    // The "%20" in the url survives the later arg() calls because they fill the lowest markers
    // first: %2, then %3 and %4 together.
    r->server.feed = QStringLiteral(
                         "<rss><channel><item><enclosure url=\"%1\" length=\"%2\" sparkle:version=\"%3\"\n"
                         "                                      sparkle:dsaSignature=\"%4\" "
                         "type=\"application/octet-stream\"/></item></channel></rss>")
                         .arg(served.url)
                         .arg(served.length)
                         .arg(served.version, served.dsaSignature)
                         .toUtf8();

    const std::optional<FeedItem> item = awaitTask(r->engine->readFeed(std::nullopt));
    QVERIFY(item);
    // Compares the whole item, so the file name the engine works out from the url must match the
    // one from serve() as well.
    QCOMPARE(*item, served);
    QCOMPARE(item->fileName, QStringLiteral("Vantrel Setup 1.8.exe"));
    // Nothing has been fetched yet, so the item must not pass as downloaded.
    QVERIFY(!awaitTask(r->engine->downloaded(*item)));

    std::vector<double> progress;
    const DownloadedUpdate update =
        awaitTask(r->engine->download(*item, [&progress](double fraction) { progress.push_back(fraction); }));
    const QString path = QDir(r->folder()).filePath(QStringLiteral("Vantrel Setup 1.8.exe"));
    QCOMPARE(update.path, path);
    QCOMPARE(fileText(path), bytes);
    // The marker is version, signature and size joined by bars; the size here is 3145728.
    // downloaded() and launch() rely on this file, so a change of its format also breaks the
    // markers that other tests write by hand.
    QCOMPARE(fileText(path + QStringLiteral(".checked")),
             (item->version + u'|' + item->dsaSignature + u'|' + QString::number(bytes.size())).toUtf8());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    QVERIFY(!progress.empty());
    // Equal neighbours are allowed; only a step backwards fails.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.back(), 1.0);

    // Proven once, it is on disk: asking again fetches nothing.
    QCOMPARE(awaitTask(r->engine->downloaded(*item))->path, path);
    // Taken after the download, so the comparison below shows that no further request went out,
    // however many the first one needed.
    const qsizetype fetched = r->server.fileRequests();
    QCOMPARE(awaitTask(r->engine->download(*item, {})).path, path);
    QCOMPARE(r->server.fileRequests(), fetched);

    QVERIFY(awaitTask(r->engine->launch(update)));
    const auto runs = r->installer->runs();
    QCOMPARE(runs.size(), std::size_t(1));
    QCOMPARE(runs.front().path, path);
    // The list is compared in order, so moving a switch fails the test as much as dropping one.
    QCOMPARE(runs.front().arguments, QStringList({QStringLiteral("/VERYSILENT"), QStringLiteral("/SP-"),
                                                  QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NOCANCEL")}));
    QCOMPARE(runs.front().bytes, bytes);

    // A start that fails comes back as false; the exceptions are kept for files the engine refuses
    // to run.
    r->installer->answer = false;
    QVERIFY2(!awaitTask(r->engine->launch(update)), "an installer the system did not start");
  }

  // Compiled out on Windows, since it rests on the owner, group and other permission bits. tidy()
  // is called first because it creates the folder.
  void theUpdatesFolderIsTheTillUsersOwn() {
#ifndef _WIN32
    auto r = rig();
    awaitTask(r->engine->tidy());
    const auto permissions = QFileInfo(r->folder()).permissions();
    // Reading by the group is not looked at; writing by group or others and reading by others must
    // be off.
    QVERIFY(!(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther)));

    const DownloadedUpdate update = awaitTask(r->engine->download(serve(*r, installerBytes(5000)), {}));
    // Opened to others only after the download has been proven, so the folder's permissions are
    // the one thing left for launch() to object to.
    QFile::setPermissions(r->folder(), permissions | QFileDevice::WriteOther);
    QCOMPARE(failureOf(r->engine->launch(update)),
             QStringLiteral("The update file is not in the till's own updates folder."));
    QVERIFY(r->installer->runs().empty());
#endif
  }

  void anItemOfUnknownSizeFollowsTheAnnouncedTotal() {
    auto r = rig();
    const QByteArray bytes = installerBytes(2 * 1024 * 1024);
    FeedItem item = serve(*r, bytes);
    // Zero stands for a size the feed did not give. The fractions must then be worked out from the
    // 2097152 bytes the server announces.
    item.length = 0;
    std::vector<double> progress;
    awaitTask(r->engine->download(item, [&progress](double fraction) { progress.push_back(fraction); }));
    QVERIFY(!progress.empty());
    QCOMPARE(progress.back(), 1.0);
    // The same item, still with length 0, must be recognised, so a missing size in the feed may
    // not count as a mismatch with the marker.
    QVERIFY(awaitTask(r->engine->downloaded(item)));

    // Without a length from either side there is no progress, and no size check.
    auto quiet = rig();
    // The last argument leaves the length out of the reply, so the client learns the size only
    // when the connection ends.
    FeedItem unannounced = serve(*quiet, bytes, QStringLiteral("1.8.0+215"), QStringLiteral("/files/a.exe"), false);
    unannounced.length = 0;
    progress.clear();
    awaitTask(quiet->engine->download(unannounced, [&progress](double fraction) { progress.push_back(fraction); }));
    QVERIFY(progress.empty());
    QCOMPARE(fileText(awaitTask(quiet->engine->downloaded(unannounced))->path), bytes);
  }

  void aFileThatFailsItsProofIsRefusedAndLeavesNothing_data() {
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("message");
    QTest::newRow("signed by another key") << "other key"
                                           << "The update file does not match its signature.";
    QTest::newRow("a signature of another file") << "other file"
                                                 << "The update file does not match its signature.";
    QTest::newRow("one byte short") << "short"
                                    << "The update file is 9999 bytes, the feed says 10000.";
    // The empty message means that any failure will do, as the wording for a lost connection is
    // not pinned down here.
    QTest::newRow("broken off") << "broken off"
                                << "";
    QTest::newRow("not found") << "missing"
                               << "The update server answered 404.";
  }
  void aFileThatFailsItsProofIsRefusedAndLeavesNothing() {
    QFETCH(QString, breakage);
    QFETCH(QString, message);
    auto r = rig();
    // An earlier proven installer of the same name stays as it was.
    const QByteArray earlier = installerBytes(4000, 'k');
    // 1.7.5 is newer than the till's own version, so this first download goes through. Sharing
    // /files/setup.exe with the later item gives both the same place on disk.
    const FeedItem proven = serve(*r, earlier, QStringLiteral("1.7.5"), QStringLiteral("/files/setup.exe"));
    const QString path = awaitTask(r->engine->download(proven, {})).path;
    const QByteArray earlierMarker = fileText(path + QStringLiteral(".checked"));

    const QByteArray bytes = installerBytes(10000);
    FeedItem item = serve(*r, bytes, QStringLiteral("1.8.0"), QStringLiteral("/files/setup.exe"));
    if (breakage == QLatin1String("other key")) item.dsaSignature = _otherKey.sign(bytes);
    // A valid signature of the bytes already lying at the target path: it would pass if the engine
    // checked the old file instead of the new one.
    if (breakage == QLatin1String("other file")) item.dsaSignature = _key.sign(earlier);
    if (breakage == QLatin1String("short")) r->server.files["/files/setup.exe"].bytes.chop(1);
    if (breakage == QLatin1String("broken off")) {
      // The head promises 10000 bytes, 3000 follow, and the server hangs up.
      r->server.files["/files/setup.exe"] = {bytes.left(3000), true, bytes.size()};
    }
    if (breakage == QLatin1String("missing")) r->server.files.clear();

    const QString failure = failureOf(r->engine->download(item, {}));
    if (message.isEmpty()) {
      QVERIFY2(failure != QLatin1String("(no failure)"), qPrintable(failure));
    } else {
      QCOMPARE(failure, message);
    }
    // The failed download may leave neither its partial file nor a trace on the earlier one. The
    // marker still names 1.7.5, so the new item does not count as downloaded.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    QCOMPARE(fileText(path), earlier);
    QCOMPARE(fileText(path + QStringLiteral(".checked")), earlierMarker);
    QVERIFY(!awaitTask(r->engine->downloaded(item)));
  }

  // A slow line may take its time, but a download that stops coming ends.
  void aDownloadThatStopsComingIsGivenUp() {
    // Declared before the rig so that it is in place when the engine starts its first limit, and
    // still there when the engine is destroyed.
    FakeClock clock;
    auto r = rig();
    const QByteArray bytes = installerBytes(10000);
    const FeedItem item = serve(*r, bytes);
    r->server.files["/files/Vantrel%20Setup%201.8.exe"] = {bytes.left(3000), true, bytes.size(), true};
    const QString part = r->engine->installerPath(item) + QStringLiteral(".part");
    QCoro::Task<DownloadedUpdate> download = r->engine->download(item, {});
    // The clock may move only once the 3000 bytes are on disk; otherwise the limit could run out
    // at an earlier stage, such as connecting.
    QTRY_COMPARE(QFileInfo(part).size(), qint64(3000));
    // 599 seconds of silence are still allowed; two more make 601 and pass the limit of 600.
    clock.advance(599s);
    QVERIFY(!download.isReady());
    clock.advance(2s);
    QCOMPARE(failureOf(std::move(download)), QStringLiteral("No answer from the update server within 600 seconds."));
    QVERIFY(!QFileInfo::exists(part));
  }

  // What lies in the folder is proven again right before it runs; a file
  // that fails goes with its marker, so the update is fetched again rather
  // than refused on the same file for good.
  void anInstallerChangedAfterItsProofIsNotRunAndIsCleared_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");
    // Planted over the proven file, of the same size: the copied marker still
    // names it, so only the launch's own proof finds it out.
    QTest::newRow("planted, same size") << "planted"
                                        << "The update file does not match its signature.";
    QTest::newRow("grown") << "grown"
                           << "The update file changed after it was checked.";
    QTest::newRow("marker gone") << "no marker"
                                 << "The update file has no proof beside it.";
  }
  void anInstallerChangedAfterItsProofIsNotRunAndIsCleared() {
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    auto r = rig();
    const QByteArray bytes = installerBytes(6000);
    const FeedItem item = serve(*r, bytes);
    const DownloadedUpdate update = awaitTask(r->engine->download(item, {}));
    const QString marker = update.path + QStringLiteral(".checked");

    if (change == QLatin1String("planted")) {
      QByteArray planted = bytes;
      // Flips one bit of one byte, which keeps the size at 6000 and leaves the marker in
      // agreement.
      planted[100] = static_cast<char>(planted[100] ^ 1);
      writeFile(update.path, planted);
      // downloaded() goes by the marker and does not prove the signature anew, so it still accepts
      // this file.
      QVERIFY(awaitTask(r->engine->downloaded(item)));
    }
    // 6001 bytes against the 6000 in the marker.
    if (change == QLatin1String("grown")) writeFile(update.path, bytes + "x");
    if (change == QLatin1String("no marker")) QFile::remove(marker);

    QCOMPARE(failureOf(r->engine->launch(update)), refusal);
    QVERIFY(r->installer->runs().empty());
    // File and marker go together, whichever of the two was wrong; one left behind would stand in
    // the way of the next download.
    QVERIFY(!QFileInfo::exists(update.path));
    QVERIFY(!QFileInfo::exists(marker));

    // The next install fetches the signed file again and runs it.
    QVERIFY(!awaitTask(r->engine->downloaded(item)));
    const DownloadedUpdate again = awaitTask(r->engine->download(item, {}));
    // One request for the first download and one for the repeat.
    QCOMPARE(r->server.fileRequests(), 2);
    QVERIFY(awaitTask(r->engine->launch(again)));
    QCOMPARE(r->installer->runs().size(), std::size_t(1));
    QCOMPARE(r->installer->runs().front().bytes, bytes);
  }

  void anInstallerOutsideTheFolderIsNeitherRunNorTouched() {
    auto r = rig();
    const QByteArray bytes = installerBytes(6000);
    awaitTask(r->engine->download(serve(*r, bytes), {}));
    const QString outside = r->app.file(QStringLiteral("elsewhere.exe"));
    // The bytes are those of a correctly signed installer, so the place alone is the reason for
    // the refusal. Unlike a failing file inside the folder, this one must not be deleted.
    writeFile(outside, bytes);
    QCOMPARE(failureOf(r->engine->launch(DownloadedUpdate{outside})),
             QStringLiteral("The update file is not in the till's own updates folder."));
    QVERIFY(r->installer->runs().empty());
    QCOMPARE(fileText(outside), bytes);
  }

  // A server that sends more than it should is cut off as soon as it passes
  // what the feed said, or the most any installer could be when it said
  // nothing, and not only told off once it has filled the disk.
  void aDownloadIsCutOffOnceItPassesItsSize_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<qint64>("most");
    // `most` is the limit expected in the message: the feed's length where it gives one, otherwise
    // the installerMaxBytes set in the test.
    QTest::newRow("past the feed's length") << qint64(300'000) << false << qint64(300'000);
    QTest::newRow("announced past the feed's length") << qint64(300'000) << true << qint64(300'000);
    QTest::newRow("no length in the feed") << qint64(0) << false << qint64(1'000'000);
    QTest::newRow("no length, announced past the most") << qint64(0) << true << qint64(1'000'000);
  }
  void aDownloadIsCutOffOnceItPassesItsSize() {
    QFETCH(qint64, length);
    QFETCH(bool, announced);
    QFETCH(qint64, most);
    auto r = rig();
    // Copied from the rig's engine to keep the server's address and the folder. The maximum is
    // lowered to 1000000 bytes so that it is reached long before the server stops by itself at 64
    // MiB.
    UpdateEngineSettings settings = r->engine->settings();
    settings.installerMaxBytes = 1'000'000;
    r->engine = std::make_unique<FeedUpdateEngine>(settings, r->installer);
    FeedItem item = serve(*r, installerBytes(1000));
    item.length = length;
    FakeUpdateServer::File endless;
    endless.endless = true;
    // Announces 67108864 bytes, above both limits, so the engine could refuse at the head; without
    // it the engine has to count as it reads.
    if (announced) endless.announceInstead = FakeUpdateServer::kEndlessMost;
    r->server.files["/files/Vantrel%20Setup%201.8.exe"] = endless;

    QCOMPARE(failureOf(r->engine->download(item, {})),
             QStringLiteral("The update file is larger than %1 bytes.").arg(most));
    // The client's failure can be known before the server's socket sees the close, hence the wait.
    QTRY_VERIFY(r->server.stream.ended);
    QVERIFY2(r->server.stream.cutOffByClient, "the whole endless body was read");
    QVERIFY(!QFileInfo::exists(r->engine->installerPath(item) + QStringLiteral(".part")));
  }

  void aFeedIsCutOffOnceItPassesItsSize() {
    auto r = rig();
    r->server.endlessFeed = true;
    // Proves something only while kFeedMaxBytes is well below the server's own 64 MiB; otherwise
    // the server would end the body first.
    QCOMPARE(
        failureOf(r->engine->readFeed(std::nullopt)),
        QStringLiteral("The update server's answer is larger than %1 bytes.").arg(FeedUpdateEngine::kFeedMaxBytes));
    QTRY_VERIFY(r->server.stream.ended);
    QVERIFY2(r->server.stream.cutOffByClient, "the whole endless feed was read");
  }

  // Each trickle restarts the receive limit, but not the feed's whole limit;
  // and a read given less time gives up its request at that time.
  void aTricklingFeedEndsAtItsWholeLimit() {
    FakeClock clock;
    auto r = rig();
    r->server.trickleFeed = true;
    QCoro::Task<std::optional<FeedItem>> read = r->engine->readFeed(std::nullopt);
    QTRY_VERIFY(r->server.trickling);
    // Eleven steps of 5 seconds bring the clock to 55, short of the 60 for the whole feed, though
    // far past the 20 allowed between two pieces.
    for (int step = 0; step < 11; ++step) {
      QVERIFY(r->server.trickling);
      r->server.trickling->write("<rss>  ");
      // The client has it once its receive limit starts again (unless the
      // whole limit comes sooner).
      const Micros receiveAgain = std::min<Micros>(20s, 60s - step * 5s);
      // Up to step 8 the next limit due is 20 seconds off; step 9 expects 15 and step 10 expects
      // 10, as the whole limit is then nearer. Moving the clock before the bytes were read would
      // leave the receive limit running from an earlier piece.
      QTRY_VERIFY(clock.nextDueIn() == receiveAgain);
      clock.advance(5s);
    }
    if (read.isReady()) QFAIL(qPrintable(failureOf(std::move(read))));
    // 55 and 6 make 61 seconds, just past the whole limit.
    clock.advance(6s);
    QCOMPARE(failureOf(std::move(read)),
             QStringLiteral("The update server did not finish its answer within 60 seconds."));
    QTRY_VERIFY(r->server.feedClosed);

    auto held = rig();
    held->server.holdFeed = true;
    // The given 5 seconds take the place of the usual 60, and the message must name them.
    QCoro::Task<std::optional<FeedItem>> opening = held->engine->readFeed(5s);
    QTRY_COMPARE(held->server.requests.size(), qsizetype(1));
    clock.advance(4900ms);
    QVERIFY(!opening.isReady());
    // Lands on 5 seconds exactly: the read has to end at its limit, not at some later tick.
    clock.advance(100ms);
    QCOMPARE(failureOf(std::move(opening)),
             QStringLiteral("The update server did not finish its answer within 5 seconds."));
    QTRY_VERIFY2(held->server.feedClosed, "the request goes on after the read gave up");
  }

  void aVersionNotNewerIsNeverInstalled() {
    auto r = rig();
    const QByteArray bytes = installerBytes(3000);
    // The same version, and a lower one with a higher build: 300 after the plus must not outweigh
    // 1.6.0 against 1.7.0.
    for (const QString& version : {QStringLiteral("1.7.0+211"), QStringLiteral("1.6.0+300")}) {
      const FeedItem item = serve(*r, bytes, version);
      QCOMPARE(failureOf(r->engine->download(item, {})),
               QStringLiteral("The update %1 is not newer than this till's 1.7.0+211.").arg(version));
    }
    // The version is checked before any request, so nothing was fetched.
    QCOMPARE(r->server.fileRequests(), 0);

    // Even an old installer with a good signature and proof in the folder.
    const FeedItem old = serve(*r, bytes, QStringLiteral("1.7.0+200"));
    const QString path = r->engine->installerPath(old);
    QDir().mkpath(r->folder());
    // Put there by hand, file and marker, because download() would refuse this version.
    writeFile(path, bytes);
    writeFile(path + QStringLiteral(".checked"),
              (old.version + u'|' + old.dsaSignature + u'|' + QString::number(bytes.size())).toUtf8());
    // downloaded() does not compare versions with the till's own; launch() has to. It is given
    // just the path, so the 1.7.0+200 in its message comes from the marker.
    QVERIFY(awaitTask(r->engine->downloaded(old)));
    QCOMPARE(failureOf(r->engine->launch(DownloadedUpdate{path})),
             QStringLiteral("The update 1.7.0+200 is not newer than this till's 1.7.0+211."));
    QVERIFY(r->installer->runs().empty());
  }

  void aHostileFileNameStaysInTheFolder() {
    auto r = rig();
    const QByteArray bytes = installerBytes(3000);
    // Answers whatever form of the odd path the client ends up asking for, so the test doesn't
    // hang on how "%2F" is sent.
    r->server.anyFile = FakeUpdateServer::File{bytes};
    const QString url = r->server.address(QStringLiteral("/files/..%2F..%2Fevil.exe"));
    const FeedItem item{QStringLiteral("1.8.0+215"), url, QStringLiteral("../../evil.exe"), bytes.size(),
                        _key.sign(bytes)};
    const DownloadedUpdate update = awaitTask(r->engine->download(item, {}));
    // The name is not trimmed to "evil.exe" but replaced by one made from the version, with the
    // plus of 1.8.0+215 turned into a dash.
    QCOMPARE(update.path, QDir(r->folder()).filePath(QStringLiteral("Vantrel-Setup-1.8.0-215.exe")));
    // One level above the updates folder, then two, which is where "../../evil.exe" would lead.
    QVERIFY(!QFileInfo::exists(r->app.file(QStringLiteral("evil.exe"))));
    QVERIFY(!QFileInfo::exists(QDir(r->app.path()).filePath(QStringLiteral("../evil.exe"))));
  }

  void onlyHttpsOrThisPcIsAsked_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("http elsewhere") << "http://updates.example.com/appcast.xml" << false;
    QTest::newRow("ftp") << "ftp://updates.example.com/appcast.xml" << false;
    QTest::newRow("a file") << "file:///tmp/appcast.xml" << false;
    QTest::newRow("no address") << "" << false;
    // Nothing listens on port 1: the request is made and fails at once.
    QTest::newRow("https") << "https://127.0.0.1:1/appcast.xml" << true;
  }
  void onlyHttpsOrThisPcIsAsked() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    auto r = rig();
    UpdateEngineSettings settings = r->engine->settings();
    settings.feedAddress = address;
    FeedUpdateEngine engine(settings, r->installer);
    const QString failure = failureOf(engine.readFeed(std::nullopt));
    if (allowed) {
      // Only the start is compared, as the rest of the message depends on the network error.
      QVERIFY2(failure.startsWith(QLatin1String("The update server could not be reached")), qPrintable(failure));
    } else {
      QCOMPARE(failure, QStringLiteral("The update feed is not on an https address."));
    }

    const QByteArray bytes = installerBytes(100);
    const FeedItem item{QStringLiteral("1.8.0"), address, QStringLiteral("a.exe"), bytes.size(), _key.sign(bytes)};
    if (!allowed) {
      // Asked of the rig's own engine, whose feed address is allowed, so the refusal comes from
      // the item's address alone.
      QCOMPARE(failureOf(r->engine->download(item, {})), QStringLiteral("The update file is not on an https address."));
    }
  }

  void aRedirectIsFollowedOnlyToAnAddressThatCouldStart() {
    auto r = rig();
    const QByteArray bytes = installerBytes(2000);
    FeedItem item = serve(*r, bytes, QStringLiteral("1.8.0"), QStringLiteral("/files/moved.exe"));
    r->server.redirects["/files/setup.exe"] = r->server.address(QStringLiteral("/files/moved.exe")).toUtf8();
    // The item now points at an address the server only redirects; the bytes wait at moved.exe.
    item.url = r->server.address(QStringLiteral("/files/setup.exe"));
    QCOMPARE(fileText(awaitTask(r->engine->download(item, {})).path), bytes);

    r->server.redirects["/files/setup.exe"] = "http://updates.example.com/files/moved.exe";
    FeedItem elsewhere = item;
    // Under 1.8.0 the file is already proven on disk and no request would be made; the new version
    // forces one, which meets the changed redirect.
    elsewhere.version = QStringLiteral("1.8.1");
    QCOMPARE(failureOf(r->engine->download(elsewhere, {})),
             QStringLiteral("The update server sent the request to an address that is not https."));
  }

  void aFeedThatFailsOrDoesNotAnswerFailsTheRead() {
    FakeClock clock;
    auto r = rig();
    r->server.feedStatus = 503;
    QCOMPARE(failureOf(r->engine->readFeed(std::nullopt)), QStringLiteral("The update server answered 503."));

    r->server.feedStatus = 200;
    r->server.feed = "<rss><channel></channel></rss>";
    // A well-formed feed without an item is no failure: the read succeeds and gives nothing.
    QVERIFY(!awaitTask(r->engine->readFeed(std::nullopt)));

    r->server.holdFeed = true;
    // Two reads have been answered already, so the test waits for one more than this rather than
    // for a fixed number.
    const qsizetype asked = r->server.requests.size();
    QCoro::Task<std::optional<FeedItem>> read = r->engine->readFeed(std::nullopt);
    QTRY_COMPARE(r->server.requests.size(), asked + 1);
    // Whether the client has yet noticed that its request went out decides
    // which limit ends the wait; either way the read fails in time.
    clock.advance(14s);
    QVERIFY(!read.isReady());
    // 14 seconds were short of both limits; 21 are past the 15 for connecting and the 20 for an
    // answer.
    clock.advance(7s);
    const QString failure = failureOf(std::move(read));
    QVERIFY2(failure == QLatin1String("No answer from the update server within 20 seconds.") ||
                 failure == QLatin1String("No connection to the update server within 15 seconds."),
             qPrintable(failure));
  }

  void onlyAMarkerThatNamesTheItemProvesTheFile_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("proven");
    // VERSION, SIGNATURE and SIZE are filled in from the served item when the test runs. Each
    // refused row with a marker changes just one of the three.
    QTest::newRow("the item itself") << "VERSION|SIGNATURE|SIZE" << true;
    QTest::newRow("with a line end") << "VERSION|SIGNATURE|SIZE\n" << true;
    QTest::newRow("another version") << "1.8.1|SIGNATURE|SIZE" << false;
    QTest::newRow("another signature") << "VERSION|MCwCFA==|SIZE" << false;
    QTest::newRow("another size") << "VERSION|SIGNATURE|1" << false;
    QTest::newRow("no marker") << "" << false;
  }
  void onlyAMarkerThatNamesTheItemProvesTheFile() {
    QFETCH(QString, marker);
    QFETCH(bool, proven);
    auto r = rig();
    const QByteArray bytes = installerBytes(2000);
    const FeedItem item = serve(*r, bytes);
    const QString path = r->engine->installerPath(item);
    QDir().mkpath(r->folder());
    writeFile(path, bytes);
    // For the row without a marker none is written, so the installer lies there alone.
    if (!marker.isEmpty()) {
      marker.replace(QLatin1String("VERSION"), item.version)
          .replace(QLatin1String("SIGNATURE"), item.dsaSignature)
          .replace(QLatin1String("SIZE"), QString::number(bytes.size()));
      writeFile(path + QStringLiteral(".checked"), marker.toUtf8());
    }
    QCOMPARE(awaitTask(r->engine->downloaded(item)).has_value(), proven);
    if (!proven) {
      // A file without a matching proof is neither trusted nor an obstacle: it is fetched once
      // more and gets a proper marker.
      awaitTask(r->engine->download(item, {}));
      QCOMPARE(r->server.fileRequests(), 1);
      QVERIFY(awaitTask(r->engine->downloaded(item)));
    }
  }

  void aNewerVersionOfTheSameNameReplacesTheFirst() {
    auto r = rig();
    const QByteArray first = installerBytes(2000, 'a');
    const QByteArray second = installerBytes(2500, 'q');
    const FeedItem one = serve(*r, first, QStringLiteral("1.8.0"), QStringLiteral("/files/setup.exe"));
    awaitTask(r->engine->download(one, {}));
    const FeedItem two = serve(*r, second, QStringLiteral("1.8.1"), QStringLiteral("/files/setup.exe"));
    const QString path = awaitTask(r->engine->download(two, {})).path;
    QCOMPARE(fileText(path), second);
    // The one marker beside the file now names 1.8.1, so the older item no longer counts as
    // downloaded although it has the same file name.
    QVERIFY(!awaitTask(r->engine->downloaded(one)));
    QVERIFY(awaitTask(r->engine->downloaded(two)));
  }

  // A till without a key never updates; with one, it reads the feed it was
  // given into the updates folder of its application-support folder, and
  // records on this platform what it would have run.
  void theTillsEngineFollowsItsKey() {
    auto r = rig();
    const QString feed = r->server.address(QStringLiteral("/appcast.xml"));
    // A key that can't be used still gives an engine, one that is switched off, so callers ask
    // enabled() and needn't test for null.
    QVERIFY(!createUpdateEngine(feed, QString())->enabled());
    QVERIFY(!createUpdateEngine(feed, QStringLiteral("short"))->enabled());

    const std::shared_ptr<UpdateEngine> engine = createUpdateEngine(feed, _key.publicKeyText());
    QVERIFY(engine->enabled());
    const QByteArray bytes = installerBytes(1500);
    const FeedItem item = serve(*r, bytes);
    // A bare enclosure without the rss tags around it is enough for the reader.
    r->server.feed =
        QStringLiteral("<enclosure url=\"%1\" length=\"%2\" sparkle:version=\"%3\" sparkle:dsaSignature=\"%4\"/>")
            .arg(item.url)
            .arg(item.length)
            .arg(item.version, item.dsaSignature)
            .toUtf8();
    const std::optional<FeedItem> read = awaitTask(engine->readFeed(std::nullopt));
    QVERIFY(read);
    const DownloadedUpdate update = awaitTask(engine->download(*read, {}));
    // This engine was never told a folder, so the match shows that it found the updates folder of
    // the rig's application folder by itself.
    QCOMPARE(update.path, QDir(r->folder()).filePath(item.fileName));
#ifndef _WIN32
    QVERIFY(awaitTask(engine->launch(update)));
    // One line for the run: the path, a tab, then the switches parted by blanks.
    QCOMPARE(fileText(r->app.file(QStringLiteral("installer_runs.txt"))),
             (update.path + QStringLiteral("\t/VERYSILENT /SP- /SUPPRESSMSGBOXES /NOCANCEL\n")).toUtf8());
#endif
  }

  void tidyingEmptiesTheFolder() {
    auto r = rig();
    awaitTask(r->engine->tidy());
    // tidy() also creates the folder when there is none yet.
    QVERIFY(QFileInfo(r->folder()).isDir());
    QVERIFY(QDir(r->folder()).isEmpty());

    awaitTask(r->engine->download(serve(*r, installerBytes(1000)), {}));
    writeFile(QDir(r->folder()).filePath(QStringLiteral("stale.exe.part")), "x");
    // A subfolder marks the limit of tidying: files go, whether proven, marker or partial, but
    // directories stay.
    QDir(r->folder()).mkdir(QStringLiteral("kept"));
    awaitTask(r->engine->tidy());
    // Hidden entries are listed too, so a leftover dot file would fail the comparison.
    QCOMPARE(QDir(r->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("kept")});
  }
};

// Runs the slots under a QCoreApplication, which gives the sockets their event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateEngine)
#include "tst_update_engine.moc"
