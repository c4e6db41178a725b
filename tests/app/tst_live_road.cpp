// A live till end to end in its own process: tillfront started against the
// fake backend and the fake sync service on loopback, in an empty app
// folder. The test drives its screens as staff would: the owner approves
// the PC (e-mail, two-step code, shop, till), a member of the shop's staff,
// who came down from the sync service, signs in with their PIN, and the till
// reaches the float count. Killed there and started again, it resumes the
// member's session without asking again.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include "support/live_till.h"
#include "support/test_paths.h"

using live::Json;
using live::kWaitMs;

class TestLiveRoad : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Each test is a PC of its own.
    _pc = std::make_unique<LiveTill>(tillfrontPath());
    // The shop's staff come down with the shop's data, and a product to sell.
    _pc->putStaff(QStringLiteral("staff-7"), 1007, QStringLiteral("Priya Shah"), QStringLiteral("cashier"),
                  live::kHash1234);
    _pc->putProduct(QStringLiteral("p-milk"), QStringLiteral("Semi-skimmed milk"), QStringLiteral("5012345000046"),
                    135);
    _pc->sync.publish();
  }

  void theOwnerApprovesThePcAMemberSignsInAndARestartResumes() {
    LiveTill& pc = *_pc;
    pc.start();
    TillDriver driver(pc.driverName());
    QVERIFY(driver.connect());

    // The owner approves this PC as a till of the shop.
    QVERIFY(pc.approvePc(driver));
    const QList<FakeRequest> enrols = pc.backend.requestsTo(QStringLiteral("/tills/enrol"));
    // The first asked which till; the second took the one chosen.
    QCOMPARE(enrols.size(), 2);
    QVERIFY(enrols.last().json()["tillId"] == Json("till-2"));

    // A member the sync service brought signs in with their Staff ID and
    // PIN, once the shop's data is down.
    QVERIFY2(pc.signIn(driver, QStringLiteral("1007"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(!pc.sync.streamRequests().isEmpty());

    // Killed on the float count, as a power cut would; started again, the
    // till resumes the member's session (and then sells, below).
    QVERIFY(pc.kill());
    const qsizetype beatsBefore = pc.backend.requestsTo(QStringLiteral("/tills/heartbeat")).size();
    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY(again.connect());
    QVERIFY2(again.waitForRoute(QStringLiteral("/open-till")), qPrintable(again.route() + "\n" + pc.output()));
    // The time of the first download was kept, and is reported from then on.
    QTRY_VERIFY_WITH_TIMEOUT(pc.backend.requestsTo(QStringLiteral("/tills/heartbeat")).size() > beatsBefore, kWaitMs);
    QVERIFY(pc.backend.requestsTo(QStringLiteral("/tills/heartbeat")).last().json().contains("firstSyncSeconds"));

    // The float counted, the till opens; a pint of milk scanned and paid
    // with a £5 note.
    QVERIFY(again.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(again.click(QStringLiteral("open-till-card")));
    QVERIFY(again.click(QStringLiteral("open-till")));
    QVERIFY2(again.waitForRoute(QStringLiteral("/sale")), qPrintable(again.route() + "\n" + pc.output()));
    // The till's layout is the classic counter: its own note and cash keys
    // take the payment on the sale screen.
    QVERIFY(again.waitForShown(QStringLiteral("key-cash")));
    QVERIFY(again.type(QStringLiteral("5012345000046")));
    QVERIFY(again.enter());
    QVERIFY2(again.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£1.35")),
             qPrintable(pc.output()));
    QVERIFY(again.click(QStringLiteral("key-note-500")));
    QVERIFY(again.click(QStringLiteral("key-cash")));
    QVERIFY2(again.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£3.65")),
             qPrintable(pc.output()));
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/tills/enrol")).size(), 2);
  }

  void aDamagedDatabaseShowsTheErrorScreenAndTryAgainRecovers() {
    LiveTill& pc = *_pc;
    pc.start();
    TillDriver driver(pc.driverName());
    QVERIFY(driver.connect());
    QVERIFY(driver.waitForRoute(QStringLiteral("/login")));
    const QString database = pc.databasePath();
    QVERIFY(!database.isEmpty());
    QVERIFY(pc.kill());

    // A till folder the PC cannot use: a file stands where it should be.
    const QString folder = QFileInfo(database).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY(again.connect());
    QVERIFY(again.waitForShown(QStringLiteral("startup-error")));
    QVERIFY(!again.send(Json{{"do", "route"}}).value("running", true));

    QVERIFY(QFile::remove(folder));
    QVERIFY(again.click(QStringLiteral("startup-retry")));
    QVERIFY2(again.waitForRoute(QStringLiteral("/login")), qPrintable(pc.output()));
  }

  void cleanup() { _pc.reset(); }

 private:
  std::unique_ptr<LiveTill> _pc;
};

QTEST_GUILESS_MAIN(TestLiveRoad)
#include "tst_live_road.moc"
