// The X and Z reports area of a live till: a manager opens the till, sets up
// the network receipt printer and prints an X report from the Menu; in the
// back office the X report is listed, shown as its copy, and printed again
// with "*** COPY ***" on the line after its title.
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include "support/fake_printer.h"
#include "support/live_till.h"
#include "support/test_paths.h"

using live::Json;

namespace {

// The bytes of the print that starts at `from`.
QByteArray printFrom(const QByteArray& received, qsizetype from) { return received.mid(from); }

}  // namespace

class TestLiveBackOfficeSlips : public QObject {
  Q_OBJECT
 private slots:
  void anXReportIsListedAndPrintedAgainAsACopy() {
    LiveTill pc(tillfrontPath());
    FakePrinter printer;
    pc.putStaff(QStringLiteral("staff-9"), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"),
                live::kHash1234);
    pc.sync.put(
        "shop", "tills", live::kTill,
        Json{{"organisation_id", live::kOrganisation}, {"site_id", live::kShop}, {"number", 2}, {"name", "Back till"}});
    pc.sync.put("shop", "organisation_settings", "settings-ws-2", Json{{"organisation_id", live::kOrganisation}});
    // An X report is a read of the open shift, not its end.
    pc.sync.put("shop", "site_settings", "settings-site-b", Json{{"site_id", live::kShop}, {"x_sign_out", 0}});
    pc.sync.publish();

    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-back-office-slips-failed"));
    });
    QVERIFY2(pc.approvePc(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.signIn(till, QStringLiteral("1009"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));

    // The network printer at the fake printer's port.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-hardware")));
    QVERIFY2(till.click(QStringLiteral("hardware-setup-printer")), qPrintable(pc.output()));
    QVERIFY(till.click(QStringLiteral("printer-row-network")));
    QVERIFY(till.typeInto(QStringLiteral("printer-host"), QStringLiteral("127.0.0.1"), true));
    QVERIFY(till.typeInto(QStringLiteral("printer-port-number"), QString::number(printer.port()), true));
    QVERIFY(till.waitForProperty(QStringLiteral("printer-port-number"), "text", QString::number(printer.port())));
    QVERIFY(till.click(QStringLiteral("printer-save")));
    QVERIFY(till.waitForShown(QStringLiteral("hardware-description")));
    QVERIFY(till.click(QStringLiteral("dialog-close")));
    QVERIFY(till.waitForGone(QStringLiteral("hardware-description")));

    // The X report, printed from the Menu.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-x-read")));
    QVERIFY2(live::waitUntil([&] { return printer.received().contains("X REPORT"); }), qPrintable(pc.output()));
    QVERIFY2(live::waitUntil([&] { return printer.received().contains("END OF CHECK"); }), qPrintable(pc.output()));
    QVERIFY(!printer.received().contains("*** COPY ***"));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));

    // In the back office, the X and Z reports area lists it.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-reconcile")));
    QVERIFY2(till.click(QStringLiteral("back-office-X and Z reports")), qPrintable(pc.output()));
    QStringList rows;
    QVERIFY2(live::waitUntil([&] {
               rows = till.values("objectName").filter(QRegularExpression(QStringLiteral("^slip-row-")));
               return !rows.isEmpty();
             }),
             qPrintable(pc.output()));
    QCOMPARE(rows.size(), 1);
    till.screenshot(QStringLiteral("live-back-office-x-reports"));

    // Its page shows the copy; Print sends it to the printer again.
    QVERIFY(till.click(rows.first()));
    QVERIFY(till.waitForShown(QStringLiteral("slip-print")));
    QVERIFY(till.waitForShown(QStringLiteral("slip-sheet")));
    QVERIFY(till.values("text").contains(QStringLiteral("*** COPY ***")));
    till.screenshot(QStringLiteral("live-back-office-x-copy"));
    const qsizetype before = printer.received().size();
    QVERIFY(till.click(QStringLiteral("slip-print")));
    QVERIFY2(live::waitUntil([&] { return printFrom(printer.received(), before).contains("*** COPY ***"); }),
             qPrintable(pc.output()));
    QVERIFY(till.waitForProperty(QStringLiteral("slip-print"), "label", QStringLiteral("Printed")));
    const QByteArray copy = printFrom(printer.received(), before);
    const qsizetype title = copy.indexOf("X REPORT");
    const qsizetype mark = copy.indexOf("*** COPY ***");
    QVERIFY2(title >= 0 && mark > title, copy.constData());
    // Nothing but the end of the title's line and the mark's style between them.
    QCOMPARE(copy.mid(title, mark - title).count('\n'), 1);
    QVERIFY(copy.contains("END OF CHECK"));
  }
};

QTEST_MAIN(TestLiveBackOfficeSlips)
#include "tst_live_back_office_slips.moc"
