// The customer display driver against real processes: it starts a stand-in
// for the display (which writes down what it receives), feeds it over the
// loopback link, restarts and stops it, and refuses requests that are not the
// display's.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/hardware/hardware_exception.h"
#include "features/customer_display/data/process_customer_display.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Each test builds its own ProcessCustomerDisplay, opens it on a monitor and judges it mainly by
// the logs its child processes write: the arguments on the first line, then the key, the link's
// state and the texts received. The driver object lives in the test's own thread, so the QTRY
// waits matter twice: they turn the event loop and they poll the logs again. init() empties the
// shared log folder and hooks an error listener that fills _reports, and cleanup() unhooks it.
// Port and key are read out of the log, so a test waits for linked() before it uses a Child.
constexpr int kProcessWait = 20000;

const MonitorInfo kSecondScreen{.id = "HDMI-1", .width = 1920, .height = 1080, .name = "HDMI-1", .x = 1920, .y = 0};

struct Report {
  QString where;
  QString text;
};

// One stand-in display as its log shows it.
struct Child {
  // Taken from the log's file name. It has to be a real process: with 0, kill() in alive() would
  // address the test's own process group and succeed.
  qint64 pid = 0;
  QString path;

  // Reads the file afresh on each call, so a Child taken early still follows its log as it grows,
  // and the waits can poll it. A file that cannot be opened gives no lines.
  [[nodiscard]] QStringList lines() const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  [[nodiscard]] QStringList texts() const { return lines().filter(QRegularExpression(QStringLiteral("^text "))); }
  [[nodiscard]] bool connected() const { return lines().contains(QStringLiteral("connected")); }
  // `name` includes the equals sign: with "--port=5000" on the first line, "--port=" gives "5000".
  // An argument that is not there gives an empty string.
  [[nodiscard]] QString argument(const QString& name) const {
    const QStringList all = lines().value(0).split(QLatin1Char(' '));
    for (const QString& argument : all)
      if (argument.startsWith(name)) return argument.mid(name.size());
    return {};
  }
  // The key as the display read it from its standard input.
  [[nodiscard]] QString key() const {
    const QStringList found = lines().filter(QRegularExpression(QStringLiteral("^key ")));
    return found.isEmpty() ? QString() : found.first().mid(4);
  }
  // Signal 0 delivers nothing and only asks whether the process exists. An ended child still
  // counts until its parent has reaped it, so waiting for !alive() also waits for the driver to
  // collect it.
  [[nodiscard]] bool alive() const { return ::kill(static_cast<pid_t>(pid), 0) == 0; }
  // What any program on the PC may read of the running display.
  [[nodiscard]] QByteArray proc(const char* what) const {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// The key goes into the address as it stands, so a caller whose key may hold reserved characters
// has to percent-encode it first.
QByteArray upgradeWithKey(const QByteArray& key) {
  return "GET /?k=" + key +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

}  // namespace

class TestProcessCustomerDisplay : public QObject {
  Q_OBJECT

 private:
  // One folder serves all the tests of the class, so init() has to empty it or the counts of
  // children would carry over.
  QTemporaryDir _logs;
  QList<Report> _reports;

  [[nodiscard]] QList<Child> children() const {
    QList<Child> found;
    // QDir::Time alone puts the newest first, and Reversed turns that round. The order goes by
    // when a log was last written, not by process number.
    const QFileInfoList files =
        QDir(_logs.path()).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files) found << Child{file.baseName().toLongLong(), file.filePath()};
    return found;
  }

  // True once `count` stand-ins have started and the newest has linked up.
  [[nodiscard]] bool linked(qsizetype count) const {
    const QList<Child> found = children();
    // The count must match exactly, so one start too many fails as well. It has to be at least 1,
    // as last() needs an entry.
    return found.size() == count && found.last().connected();
  }

  [[nodiscard]] QStringList reportsAt(const QString& step) const {
    QStringList texts;
    for (const Report& report : _reports)
      if (report.where == QStringLiteral("customer display · ") + step) texts << report.text;
    return texts;
  }

  // A raw request to the link's port, and the whole answer once the driver has closed it.
  [[nodiscard]] QByteArray answerTo(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    QByteArray answer;
    // Gathers the answer piece by piece while the wait below turns the event loop, which the
    // driver needs too in order to reply.
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Written before the connection stands: the socket buffers the bytes and sends them once it is
    // connected.
    socket.write(request);
    // On failure the QTRY macro leaves its function with a bare `return;`, which a function
    // returning QByteArray cannot hold, hence the lambda. After a time-out the test is marked as
    // failed, but the code goes on and returns whatever came.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kProcessWait); }();
    return answer + socket.readAll();
  }

 private slots:
  void init() {
    QVERIFY(_logs.isValid());
    for (const QString& name : QDir(_logs.path()).entryList(QDir::Files)) QFile::remove(_logs.filePath(name));
    // Set before a test opens its display, because a child process gets its environment when it
    // starts.
    qputenv("DISPLAY_LINK_CHILD_LOG", _logs.path().toLocal8Bit());
    _reports.clear();
    // The listener list outlives a single test and this entry captures the test object, so each
    // push here needs its pop in cleanup().
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      _reports << Report{where, errorText(error)};
    });
  }
  // Takes off the last entry, which is the one from init() only as long as a test leaves no
  // listener of its own behind.
  void cleanup() { errorListeners().pop_back(); }

  void theDisplayGetsTheNewestTextOnLinkingThenEverySend() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    display.send(QStringLiteral("first"));
    // Sent with no display open: only the newest text is kept, so "first" must not show up in the
    // log.
    display.send(QStringLiteral("newest"));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    display.send(QStringLiteral("after one"));
    display.send(QStringLiteral("after two"));

    const Child child = children().first();
    // Compares the whole list, so a lost, repeated or reordered text fails, as does an early
    // "first".
    QTRY_COMPARE_WITH_TIMEOUT(child.texts(), QStringList({"text newest", "text after one", "text after two"}),
                              kProcessWait);
    QVERIFY2(child.key().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))), qPrintable(child.key()));
    QVERIFY(child.argument(QStringLiteral("--port=")).toInt() > 0);
    QCOMPARE(child.argument(QStringLiteral("--screen=")), QStringLiteral("HDMI-1"));
    QVERIFY(_reports.isEmpty());
  }

  void anEqualMonitorKeepsTheDisplayAndAnotherRestartsIt() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    display.send(QStringLiteral("state"));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child first = children().first();

    // Only position and name differ here, while id, width and height stay. The driver has to take
    // this for the same monitor.
    MonitorInfo moved = kSecondScreen;
    moved.x = 0.5;
    moved.y = 100;
    moved.name = std::nullopt;
    awaitTask(display.open(moved));
    // Still the first display on the same link.
    display.send(QStringLiteral("ping"));
    QTRY_COMPARE_WITH_TIMEOUT(first.texts(), QStringList({"text state", "text ping"}), kProcessWait);
    QCOMPARE(children().size(), 1);

    // A new size does make it another monitor, even under the same id.
    MonitorInfo smaller = kSecondScreen;
    smaller.width = 1280;
    smaller.height = 1024;
    awaitTask(display.open(smaller));
    QTRY_VERIFY_WITH_TIMEOUT(linked(2), kProcessWait);
    const Child second = children().last();
    QTRY_VERIFY_WITH_TIMEOUT(!first.alive(), kProcessWait);
    // A restart replaces the process but not the listening side, so port and key carry over. Only
    // close() gives up the port, as a later test shows.
    QCOMPARE(second.argument(QStringLiteral("--port=")), first.argument(QStringLiteral("--port=")));
    QCOMPARE(second.key(), first.key());
    QCOMPARE(second.argument(QStringLiteral("--w=")), QStringLiteral("1280"));
    // The new display starts with the newest text, "ping", and not with the "state" its forerunner
    // began with.
    QTRY_COMPARE_WITH_TIMEOUT(second.texts(), QStringList{"text ping"}, kProcessWait);
    // The replaced display ends at the till's hand: that is no news to report.
    QVERIFY(_reports.isEmpty());
  }

  void aDisplayEndedFromOutsideIsReportedAndTheNextOpenStartsAnother() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child first = children().first();
    QVERIFY(display.running());
    // Attached once the display is running, so the count of 1 below is the change to not running
    // alone.
    QSignalSpy runningChanges(&display.runningChanges(), &ValueNotifier::changed);
    // SIGKILL cannot be caught, so the child gets no chance to end in its own way or to write a
    // last line.
    QCOMPARE(::kill(static_cast<pid_t>(first.pid), SIGKILL), 0);

    QTRY_COMPARE_WITH_TIMEOUT(reportsAt(QStringLiteral("exited")).size(), 1, kProcessWait);
    QVERIFY(!display.running());
    QCOMPARE(runningChanges.count(), 1);
    // The number is left open, sign included, because a killed process has no exit code of its own
    // choosing.
    QVERIFY2(reportsAt(QStringLiteral("exited"))
                 .first()
                 .contains(QRegularExpression(QStringLiteral("^The customer display program ended \\(-?\\d+\\)\\.$"))),
             qPrintable(reportsAt(QStringLiteral("exited")).first()));

    // Nothing runs now, so the same monitor starts the display again.
    display.send(QStringLiteral("while gone"));
    awaitTask(display.open(kSecondScreen));
    QVERIFY(display.running());
    QTRY_VERIFY_WITH_TIMEOUT(linked(2), kProcessWait);
    QTRY_COMPARE_WITH_TIMEOUT(children().last().texts(), QStringList{"text while gone"}, kProcessWait);
    // Still the one report from the kill: starting again adds none.
    QCOMPARE(_reports.size(), 1);
  }

  void afterCloseANewOpenListensOnANewPortWithTheSameKey() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    display.send(QStringLiteral("before"));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child first = children().first();
    QTRY_COMPARE_WITH_TIMEOUT(first.texts(), QStringList{"text before"}, kProcessWait);

    awaitTask(display.close());
    QTRY_VERIFY_WITH_TIMEOUT(!first.alive(), kProcessWait);
    // Sent between close() and open(): it replaces "before" as the text held for the next display.
    display.send(QStringLiteral("after"));

    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(2), kProcessWait);
    const Child second = children().last();
    QTRY_COMPARE_WITH_TIMEOUT(second.texts(), QStringList{"text after"}, kProcessWait);
    QVERIFY(second.argument(QStringLiteral("--port=")) != first.argument(QStringLiteral("--port=")));
    // The key stays with the driver object across close(), while the port is chosen anew.
    QCOMPARE(second.key(), first.key());
    QCOMPARE(first.texts(), QStringList{"text before"});
    // Closing is the till's own doing.
    QVERIFY(_reports.isEmpty());
  }

  void aRequestThatIsNotTheDisplaysIsRefused_data() {
    QTest::addColumn<QByteArray>("request");
    // KEY is a placeholder that the test swaps for the running display's key. The match is
    // case-sensitive, so the "Sec-WebSocket-Key" header in other rows is left alone.
    QTest::newRow("right key, no upgrade") << QByteArray("GET /?k=KEY HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QTest::newRow("upgrade, wrong key") << QByteArray(
        "GET /?k=000000000000 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTest::newRow("upgrade, no key") << QByteArray(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The blank line that ends a head never comes, so the driver has to refuse on what it has so
    // far instead of waiting for the rest.
    QTest::newRow("endless head") << QByteArray("GET /?k=KEY HTTP/1.1\r\nX: ") + QByteArray(9000, 'a');
  }
  void aRequestThatIsNotTheDisplaysIsRefused() {
    QFETCH(QByteArray, request);
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child child = children().first();
    const auto port = static_cast<quint16>(child.argument(QStringLiteral("--port=")).toUInt());
    request.replace("KEY", child.key().toLatin1());

    const QByteArray answer = answerTo(port, request);
    QVERIFY2(answer.startsWith("HTTP/1.1 403"), answer.constData());
    // Together with the zero length this shows that the refusal is a bare head: nothing follows
    // the blank line.
    QVERIFY(answer.endsWith("\r\n\r\n"));
    QVERIFY(answer.contains("Content-Length: 0\r\n"));

    // The display's own link goes on.
    display.send(QStringLiteral("still here"));
    QTRY_COMPARE_WITH_TIMEOUT(child.texts(), QStringList{"text still here"}, kProcessWait);
    QVERIFY(_reports.isEmpty());
  }

  void aNewerLinkClosesTheOlderOne() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    display.send(QStringLiteral("state"));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child child = children().first();

    // The test links up itself with the right key, taken from the child's log, and is sent the
    // current text straight away.
    QWebSocket newer;
    QStringList received;
    connect(&newer, &QWebSocket::textMessageReceived, &newer, [&](const QString& text) { received << text; });
    newer.open(QUrl(QStringLiteral("ws://127.0.0.1:") + child.argument(QStringLiteral("--port=")) +
                    QStringLiteral("/?k=") + child.key()));
    QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{"state"}, kProcessWait);

    // Only one link listens to the sale: the older is closed, and its display
    // ends itself.
    QTRY_VERIFY_WITH_TIMEOUT(child.lines().contains(QStringLiteral("closed")), kProcessWait);
    // Unlike a restart or close(), this end is the child's own doing, so it is reported, with the
    // exit code 0 of an orderly finish.
    QTRY_COMPARE_WITH_TIMEOUT(reportsAt(QStringLiteral("exited")),
                              QStringList{"The customer display program ended (0)."}, kProcessWait);
    QCOMPARE(child.texts(), QStringList{"text state"});
  }

  // Another program on the PC reads what it can of the running display, its
  // command line and its environment, and tries each word as the key: none
  // is, and the display keeps the sale to itself.
  void anotherProgramFindsNoKeyToTheDisplay() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    display.send(QStringLiteral("the sale"));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child child = children().first();
    const QByteArray key = child.key().toLatin1();
    QCOMPARE(key.size(), 64);
    const QByteArray commandLine = child.proc("cmdline");
    QVERIFY(commandLine.contains("--customer-display"));
    QVERIFY2(!commandLine.contains(key), commandLine.constData());
    QVERIFY(!child.proc("environ").contains(key));

    const auto port = static_cast<quint16>(child.argument(QStringLiteral("--port=")).toUInt());
    // Linux separates the arguments in cmdline with zero bytes and ends the last with one too,
    // which leaves an empty word to skip.
    for (const QByteArray& word : commandLine.split('\0')) {
      if (word.isEmpty()) continue;
      // "--port=5000" is tried whole and as "5000". Without an equals sign lastIndexOf() gives -1,
      // so mid(0) yields the same word again.
      for (const QByteArray& guess : {word, word.mid(word.lastIndexOf('=') + 1)}) {
        const QByteArray answer = answerTo(port, upgradeWithKey(QUrl::toPercentEncoding(QString::fromLatin1(guess))));
        QVERIFY2(answer.startsWith("HTTP/1.1 403"), guess.constData());
      }
    }
    display.send(QStringLiteral("still only the display's"));
    QTRY_COMPARE_WITH_TIMEOUT(child.texts(), QStringList({"text the sale", "text still only the display's"}),
                              kProcessWait);
    // A guess that had been accepted would have closed the display's link, as a newer link does.
    QVERIFY(!child.lines().contains(QStringLiteral("closed")));
    QVERIFY(_reports.isEmpty());
  }

  // Connections that never ask: only a few are held at once, the oldest
  // giving way, and every one is dropped after the time-out, while the
  // display's own link goes on.
  void requestsThatNeverAskAreCappedAndTimedOut() {
    ProcessCustomerDisplay display(QStringLiteral(DISPLAY_LINK_CHILD_PATH));
    awaitTask(display.open(kSecondScreen));
    QTRY_VERIFY_WITH_TIMEOUT(linked(1), kProcessWait);
    const Child child = children().first();
    const auto port = static_cast<quint16>(child.argument(QStringLiteral("--port=")).toUInt());
    // The request time-outs follow this clock, so silent connections expire only when the test
    // advances it, however slow the machine is.
    FakeClock clock;

    // Three times the limit: with a limit of 4, 12 connect, the first 8 are dropped and the last 4
    // stay.
    constexpr int kSilent = 3 * ProcessCustomerDisplay::kMostWaitingRequests;
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < kSilent; ++i) {
      silent.push_back(std::make_unique<QTcpSocket>());
      silent.back()->connectToHost(QHostAddress::LocalHost, port);
      QVERIFY(silent.back()->waitForConnected(kProcessWait));
    }
    const auto dropped = [&silent] {
      return std::count_if(silent.begin(), silent.end(), [](const std::unique_ptr<QTcpSocket>& socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
      });
    };
    // The newest wait; the older ones were cut off as they came.
    QTRY_COMPARE_WITH_TIMEOUT(dropped(), kSilent - ProcessCustomerDisplay::kMostWaitingRequests, kProcessWait);
    QCOMPARE(display.waitingRequests(), ProcessCustomerDisplay::kMostWaitingRequests);
    for (int i = kSilent - ProcessCustomerDisplay::kMostWaitingRequests; i < kSilent; ++i)
      QCOMPARE(silent[static_cast<std::size_t>(i)]->state(), QAbstractSocket::ConnectedState);

    // A request that asks is still answered with all the places taken: it
    // pushes out the oldest that never asked.
    QVERIFY(answerTo(port, upgradeWithKey("0000")).startsWith("HTTP/1.1 403"));
    QTRY_COMPARE_WITH_TIMEOUT(dropped(), kSilent - ProcessCustomerDisplay::kMostWaitingRequests + 1, kProcessWait);
    // The asking request took the place of the oldest silent one, was refused and left again, so
    // one place is now free.
    QCOMPARE(display.waitingRequests(), ProcessCustomerDisplay::kMostWaitingRequests - 1);

    // One millisecond short of the limit nobody may be dropped yet; the next step lands exactly on
    // it.
    clock.advance(ProcessCustomerDisplay::kRequestTimeout - 1ms);
    QCOMPARE(display.waitingRequests(), ProcessCustomerDisplay::kMostWaitingRequests - 1);
    clock.advance(1ms);
    QCOMPARE(display.waitingRequests(), 0);
    // The driver has let go already, but the client sockets learn of it only through the event
    // loop, so this is polled.
    QTRY_COMPARE_WITH_TIMEOUT(dropped(), kSilent, kProcessWait);

    display.send(QStringLiteral("still linked"));
    QTRY_COMPARE_WITH_TIMEOUT(child.texts(), QStringList{"text still linked"}, kProcessWait);
    QVERIFY(_reports.isEmpty());
  }

  void aDisplayThatCannotStartFailsTheOpen() {
    // The path lies in the folder init() has just emptied, so there is no such file to start.
    ProcessCustomerDisplay display(_logs.filePath(QStringLiteral("no-such-program")));
    try {
      awaitTask(display.open(kSecondScreen));
      QFAIL("the open succeeded");
    } catch (const HardwareException& problem) {
      QCOMPARE(problem.code(), QStringLiteral("display-start"));
      QCOMPARE(problem.message(), deviceMessage(DeviceProblem::notAnswering, DeviceKind::display));
    }
    // The failure reaches the caller as an exception and the listeners as one report. The total
    // below rules out an "exited" report beside it.
    QCOMPARE(reportsAt(QStringLiteral("start")).size(), 1);
    QCOMPARE(_reports.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestProcessCustomerDisplay)
#include "tst_process_customer_display.moc"
