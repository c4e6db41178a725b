// The customer display end to end: a live till on a PC with a second monitor
// starts its customer display there, a process of its own fed over the
// loopback link, and the test looks at both screens through their drivers.
// Between sales the display shows the shop's running deal; a milk and a loaf
// on the shop's 2-for deal show on it as they are scanned, with their savings
// and the total; paid with a £5 note, it thanks the customer with the
// receipt's QR code. The display killed is reported by the till.
#include <QFile>
#include <QTest>

#include <csignal>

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

    // The display process killed from outside: the till says so.
    QVERIFY(!pc.output().contains(QStringLiteral("The customer display program ended")));
    const qint64 child = displayProcessOf(pc.process().processId());
    QVERIFY2(child > 0, "the till has no display process");
    QVERIFY(::kill(pid_t(child), SIGKILL) == 0);
    QVERIFY2(
        live::waitUntil([&] { return pc.output().contains(QStringLiteral("The customer display program ended (")); }),
        qPrintable(pc.output()));
    QVERIFY(till.waitForShown(QStringLiteral("key-cash")));
  }

 private:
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
