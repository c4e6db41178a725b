// The customer display end to end: a live till on a PC with a second monitor
// starts its customer display there, a process of its own fed over the
// loopback link, and the test looks at both screens through their drivers.
// Between sales the display shows the shop's running deal; a milk and a loaf
// on the shop's 2-for deal show on it as they are scanned, with their savings
// and the total; paid with a £5 note, it thanks the customer with the
// receipt's QR code. The display killed is reported by the till, and its
// light says so. Its link's key is nowhere another program can read, and
// connections to its port that never ask leave the till's own files working.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;
using live::kWaitMs;

class TestCustomerDisplayRoad : public QObject {
  Q_OBJECT
 private slots:
  void aSaleOnTheTillShowsOnTheCustomersScreen() {
    LiveCardShop pc(tillfrontPath());
    pc.screens = {{QStringLiteral("TILL-1"), QSize(1440, 900)}, {QStringLiteral("TILL-2"), QSize(1280, 800)}};
    // The shop's 2-for deal, running since long before the test.
    pc.putTwoForTwo(Json{{"starts_at", "2020-01-01T00:00:00.000Z"}});
    // The backend says where customers find their receipts.
    pc.backend.on("POST", QStringLiteral("/tills/heartbeat"))
        .reply(200, envelopeOk({{"receiptBaseUrl", "https://receipts.example/r"}}));
    pc.seedShop();
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("customer-display-road-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));

    // The display went onto the second monitor when the till started.
    TillDriver display(pc.displayDriverName());
    QVERIFY2(live::waitUntil([&] { return display.connect(); }), qPrintable(pc.output()));
    QVERIFY2(display.waitForShown(QStringLiteral("display-idle")), qPrintable(pc.output()));
    // The shop's running deal is the slide between sales.
    QVERIFY2(display.waitForProperty(QStringLiteral("deal-figure"), "text", QStringLiteral("£2")),
             qPrintable(display.values("text").join(QStringLiteral(" | "))));
    display.screenshot(QStringLiteral("customer-display-road-idle"));

    // Scanned one after the other, the two show with the deal's saving.
    QVERIFY(pc.scan(till, {live::kMilk}, QStringLiteral("£1.35")));
    QVERIFY2(display.waitForShown(QStringLiteral("display-sale")), qPrintable(pc.output()));
    QVERIFY(display.waitForProperty(QStringLiteral("display-total"), "text", QStringLiteral("£1.35")));
    QVERIFY(pc.scan(till, {live::kBread}, QStringLiteral("£2.00")));
    QVERIFY(display.waitForProperty(QStringLiteral("display-total"), "text", QStringLiteral("£2.00")));
    QVERIFY(display.waitForProperty(QStringLiteral("display-saved"), "text", QStringLiteral("£0.55")));
    const QStringList words = display.values("text");
    // Each line's share of the deal shows as its saving.
    for (const QString& expected :
         {QStringLiteral("Semi-skimmed milk"), QStringLiteral("£1.35"), QStringLiteral("Wholemeal loaf"),
          QStringLiteral("£1.20"), QStringLiteral("Saving"), QStringLiteral("You saved")}) {
      QVERIFY2(words.contains(expected), qPrintable(expected + " not in: " + words.join(QStringLiteral(" | "))));
    }
    display.screenshot(QStringLiteral("customer-display-road-sale"));

    // Paid with a £5 note once the till knows the receipts' address: the
    // change on the till, the thanks and the receipt's QR code on the
    // customer's screen.
    QVERIFY(live::waitUntil([&] { return !pc.backend.requestsTo(QStringLiteral("/tills/heartbeat")).isEmpty(); }));
    QVERIFY(till.click(QStringLiteral("key-note-500")));
    QVERIFY(till.click(QStringLiteral("key-cash")));
    QVERIFY2(till.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£3.00")),
             qPrintable(pc.output()));
    QVERIFY2(display.waitForShown(QStringLiteral("display-thanks")), qPrintable(pc.output()));
    QVERIFY(display.waitForShown(QStringLiteral("display-thanks-qr")));
    display.screenshot(QStringLiteral("customer-display-road-thanks"));

    // The display process killed from outside: the till says so, and its
    // light no longer shows it working.
    QVERIFY(!pc.output().contains(QStringLiteral("The customer display program ended")));
    QVERIFY(till.waitForProperty(QStringLiteral("status-display"), "spoken", QStringLiteral("Active")));
    const qint64 child = displayProcessOf(pc.process().processId());
    QVERIFY2(child > 0, "the till has no display process");
    QVERIFY(::kill(pid_t(child), SIGKILL) == 0);
    QVERIFY2(
        live::waitUntil([&] { return pc.output().contains(QStringLiteral("The customer display program ended (")); }),
        qPrintable(pc.output()));
    QVERIFY(till.waitForShown(QStringLiteral("key-cash")));
    QVERIFY2(till.waitForProperty(QStringLiteral("status-display"), "spoken", QStringLiteral("Not answering")),
             qPrintable(pc.output()));
    till.screenshot(QStringLiteral("customer-display-road-display-gone"));
  }

  // Another program on the PC finds the display's port on its command line
  // but no key there, and fills the port with connections that never ask:
  // under a tight limit of open files the till still takes a card and keeps
  // its open sale.
  void connectionsThatNeverAskLeaveTheTillsOwnFilesWorking() {
    LiveCardShop pc(tillfrontPath());
    pc.screens = {{QStringLiteral("TILL-1"), QSize(1440, 900)}, {QStringLiteral("TILL-2"), QSize(1280, 800)}};
    pc.seedShop();
    rlimit ours{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &ours), 0);
    {
      // The till, and its display after it, start under the tight limit;
      // the test keeps room for its burst.
      rlimit tight = ours;
      tight.rlim_cur = kTillOpenFiles;
      QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
      pc.start();
      rlimit roomy = ours;
      roomy.rlim_cur = std::max<rlim_t>(ours.rlim_cur, std::min<rlim_t>(ours.rlim_max, 4 * kBurst));
      QCOMPARE(::setrlimit(RLIMIT_NOFILE, &roomy), 0);
    }
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &ours); });
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("customer-display-road-burst-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    TillDriver display(pc.displayDriverName());
    QVERIFY2(live::waitUntil([&] { return display.connect(); }), qPrintable(pc.output()));
    QVERIFY(till.waitForProperty(QStringLiteral("status-display"), "spoken", QStringLiteral("Active")));

    const qint64 child = displayProcessOf(pc.process().processId());
    QVERIFY2(child > 0, "the till has no display process");
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(child));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    QVERIFY(arguments.contains("--customer-display"));
    quint16 port = 0;
    for (const QByteArray& argument : arguments) {
      QVERIFY2(!argument.startsWith("--key="), argument.constData());
      if (argument.startsWith("--port=")) port = static_cast<quint16>(argument.mid(7).toUInt());
    }
    QVERIFY(port > 0);

    const int before = openFilesOf(pc.process().processId());
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < kBurst; ++i) {
      silent.push_back(std::make_unique<QTcpSocket>());
      silent.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    const auto dropped = [&silent] {
      return std::count_if(silent.begin(), silent.end(), [](const std::unique_ptr<QTcpSocket>& socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
      });
    };
    // The till takes in more of them than its limit would hold at once (as
    // fast as the system hands them over), and keeps only a few.
    QVERIFY2(live::waitUntil([&] { return dropped() >= kTaken; }), qPrintable(QString::number(dropped())));
    const int during = openFilesOf(pc.process().processId());
    qInfo("%d of the burst dropped; the till holds %d open files, %d before", int(dropped()), during, before);
    QVERIFY2(during < before + 40, qPrintable(QStringLiteral("%1 open files, %2 before").arg(during).arg(before)));

    // The open sale is kept and a card is taken, with the burst still held.
    QVERIFY2(pc.scan(till, {live::kMilk}, QStringLiteral("£1.35")), qPrintable(pc.diagnosis()));
    pc.card.checks = {jsonReply(200, envelopeOk(live::approvedCard("P1")))};
    QVERIFY(till.click(QStringLiteral("key-card")));
    QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sales").empty(); }), qPrintable(pc.diagnosis()));
    QVERIFY2(till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£0.00")),
             qPrintable(pc.diagnosis()));
    QCOMPARE(pc.cloud.table("sale_payments").begin()->second.value("provider_ref", std::string()),
             std::string("P1"));
    QVERIFY2(!pc.output().contains(QStringLiteral("Too many open files")), qPrintable(pc.output()));
    QVERIFY(openFilesOf(pc.process().processId()) < before + 40);
    // And the display still shows the till's sale.
    QVERIFY2(display.waitForShown(QStringLiteral("display-thanks")), qPrintable(pc.output()));
  }

 private:
  // Tight, but room for the till and its display with a good margin.
  static constexpr rlim_t kTillOpenFiles = 256;
  static constexpr int kBurst = 1000;
  static constexpr int kTaken = 400;

  static int openFilesOf(qint64 process) {
    const QDir files(QStringLiteral("/proc/%1/fd").arg(process));
    return static_cast<int>(
        files.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size());
  }

  // The till's one child process, its customer display.
  static qint64 displayProcessOf(qint64 till) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(till));
    if (!children.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> pids = children.readAll().simplified().split(' ');
    return pids.size() == 1 ? pids.first().toLongLong() : 0;
  }
};

QTEST_GUILESS_MAIN(TestCustomerDisplayRoad)
#include "tst_customer_display_road.moc"
