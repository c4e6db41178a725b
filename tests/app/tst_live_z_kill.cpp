// A shop-wide Z on a live till killed while it saves: the backend closes the
// other till's shift, and the till is killed a moment after that answer,
// somewhere in building, storing or printing the Z. Started again, the day is
// either closed whole or not begun; a Z not begun is run again from where
// the till stopped, and the day ends with one Z under one number.
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "core/db/client_schema.h"
#include "support/fake_cloud.h"
#include "support/fake_shift_service.h"
#include "support/live_till.h"
#include "support/test_paths.h"

namespace {

// What the till's database holds, read while the till is down.
struct Stored {
  qint64 closedShifts = -1;
  qint64 zReports = -1;
  qint64 zNumbered = -1;  // closed shifts that carry Z number 1
  qint64 otherNumbers = -1;
  qint64 coveringFront = -1;  // Z reports whose shifts include the other till's
  bool answerKept = false;    // the cloud's answer to the shop-wide close is on the till
  QString reports;            // the Z reports as stored, for a failure's message
};

// The Z reports are kept for upload only: those still queued on the till
// and those the cloud took.
Stored stored(LiveTill& pc, const Cloud& cloud) {
  SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
  const auto count = [&db](const QString& sql) { return db.query(sql).front().integer(u"n").value_or(-1); };
  const QString shifts = clientSchema().find(u"shifts")->storageTable();
  // A report the cloud has taken may still be queued when the till dies:
  // each report counts once, by its id.
  QMap<std::string, bool> zCovers;  // report id → whether it covers the other till's shift
  QString shown;
  for (const SqlRow& row : db.query(QStringLiteral("SELECT data FROM ps_crud WHERE data LIKE '%shift_reports%'"))) {
    const Json entry = Json::parse(row.text(u"data").value_or(QString()).toStdString());
    const Json report = entry.value("data", Json::object());
    if (entry.value("type", std::string()) != "shift_reports" || report.value("kind", std::string()) != "z") continue;
    zCovers[entry.value("id", std::string())] = report.dump().find("shift-front") != std::string::npos;
    shown += QString::fromStdString(entry.dump()) + u'\n';
  }
  for (const auto& [id, report] : cloud.table("shift_reports")) {
    if (report.value("kind", std::string()) != "z") continue;
    zCovers[id] = report.value("shift_ids", Json()).dump().find("shift-front") != std::string::npos;
    shown += QString::fromStdString(report.dump()) + u'\n';
  }
  const qint64 zReports = zCovers.size();
  const qint64 coveringFront = std::count(zCovers.cbegin(), zCovers.cend(), true);
  const QString journal = clientSchema().find(u"shift_journal")->storageTable();
  const bool kept = count(QStringLiteral("SELECT count(*) AS n FROM ") + journal +
                          QStringLiteral(" WHERE json_extract(data, '$.details') IS NOT NULL")) > 0;
  return Stored{
      count(QStringLiteral("SELECT count(*) AS n FROM ") + shifts +
            QStringLiteral(" WHERE json_extract(data, '$.closed_at') IS NOT NULL")),
      zReports,
      count(QStringLiteral("SELECT count(*) AS n FROM ") + shifts +
            QStringLiteral(
                " WHERE json_extract(data, '$.closed_at') IS NOT NULL AND json_extract(data, '$.z_number') = 1")),
      count(QStringLiteral("SELECT count(*) AS n FROM ") + shifts +
            QStringLiteral(
                " WHERE json_extract(data, '$.z_number') IS NOT NULL AND json_extract(data, '$.z_number') <> 1")),
      coveringFront,
      kept,
      shown};
}

// From the checks, counts this till's drawer at £60.00 and ends the day.
void countAndClose(TillDriver& till) {
  QVERIFY(till.click(QStringLiteral("checks-next")));
  QVERIFY(till.typeInto(QStringLiteral("close-denom-2000"), QStringLiteral("6000")));
  QVERIFY(till.click(QStringLiteral("close-done-counting")));
  QVERIFY(till.click(QStringLiteral("count-correct")));
  QVERIFY(till.click(QStringLiteral("close-question-yes")));
}

}  // namespace

class TestLiveZKill : public QObject {
  Q_OBJECT
 private slots:
  // Milliseconds after the backend answered the shop-wide close.
  void aZKilledWhileSavingIsWholeOrNotBegun_data() {
    QTest::addColumn<int>("killAfterMs");
    QTest::newRow("at the answer") << 0;
    QTest::newRow("while the report is built") << 15;
    QTest::newRow("around the save") << 120;
    QTest::newRow("once it is stored") << 800;
  }
  void aZKilledWhileSavingIsWholeOrNotBegun() {
    QFETCH(int, killAfterMs);
    LiveTill pc(tillfrontPath());
    Cloud cloud(pc.backend, pc.sync);
    FakeShiftService service(pc.backend);
    service.addTill(QStringLiteral("till-1"), 1, QStringLiteral("shift-front"), 4'000)["xCount"] = {
        {"countedPence", 4'000}, {"at", "2025-03-09T17:00:00.000Z"}};
    bool killed = false;
    pc.backend.on("POST", QStringLiteral("/tills/me/store-z")).handle([&](const FakeRequest& request) {
      ++service.closeCalls;
      const bool first = !service.closedShifts.contains(QStringLiteral("shift-front"));
      if (first) service.closedShifts << QStringLiteral("shift-front");
      if (!killed) {
        killed = true;
        QTimer::singleShot(killAfterMs, &pc.process(), [&pc] { pc.kill(); });
      }
      Q_UNUSED(request);
      const Json closed = first ? Json::array({"shift-front"}) : Json::array();
      const Json skipped = first ? Json::array() : Json::array({"shift-front"});
      return FakeShiftService::json(200, envelopeOk(Json{{"closed", closed}, {"skipped", skipped}}));
    });
    seedShop(pc);

    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    const auto onFailure = qScopeGuard([&] {
      if (!QTest::currentTestFailed()) return;
      if (pc.process().state() == QProcess::Running) {
        TillDriver shot(pc.driverName());
        if (shot.connect()) shot.screenshot(QStringLiteral("live-z-kill-failed"));
      }
      qWarning().noquote() << pc.output().right(4000);
    });
    QVERIFY2(pc.approvePc(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.signIn(till, QStringLiteral("1009"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));
    QVERIFY(till.waitForSync());

    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-z-read")));
    QVERIFY2(till.waitForShown(QStringLiteral("checks-next")), qPrintable(pc.output()));
    countAndClose(till);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(live::waitUntil([&] { return pc.process().state() != QProcess::Running; }), qPrintable(pc.output()));

    // Whole or not begun: a closed shift has its one Z, an open one has none.
    const Stored before = stored(pc, cloud);
    QVERIFY2(before.closedShifts == before.zReports,
             qPrintable(QStringLiteral("%1 closed, %2 Z reports").arg(before.closedShifts).arg(before.zReports)));
    QVERIFY(before.zReports <= 1);
    QCOMPARE(before.zNumbered, before.zReports);
    QCOMPARE(before.otherNumbers, 0);
    // A Z stored before the kill covers the other till the cloud closed.
    QVERIFY2(before.coveringFront == before.zReports, qPrintable(before.reports));
    // Keeping the cloud's answer is the till's first step after it, so only a
    // kill at the answer itself can come before it.
    if (killAfterMs >= 120) QVERIFY(before.answerKept || before.zReports == 1);

    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY(again.connect());
    if (before.zReports == 0) {
      // The Z the till had started comes back at once, and is run again.
      QVERIFY2(again.waitForShown(QStringLiteral("checks-next")), qPrintable(again.route() + "\n" + pc.output()));
      countAndClose(again);
      if (QTest::currentTestFailed()) return;
    }
    // The day is closed: the till is locked, or waits for the next float.
    const auto dayClosed = [&again] {
      const QString route = again.route();
      return route == u"/login" || route == u"/open-till";
    };
    QVERIFY2(live::waitUntil(dayClosed), qPrintable(again.route() + "\n" + pc.output()));
    QVERIFY(pc.kill());
    const Stored after = stored(pc, cloud);
    QCOMPARE(after.closedShifts, 1);
    QCOMPARE(after.zReports, 1);
    QCOMPARE(after.zNumbered, 1);
    QCOMPARE(after.otherNumbers, 0);
    QCOMPARE(service.closedShifts, QStringList{"shift-front"});
    // The Z run again goes on from the answer the till kept, so the cloud is
    // not asked again and the other till's cash is in the Z. Only a till
    // killed before it heard the answer asks again, and is told the other
    // till was skipped.
    const bool heard = before.zReports == 1 || before.answerKept;
    QCOMPARE(after.coveringFront, heard ? 1 : 0);
    QCOMPARE(service.closeCalls, heard ? 1 : 2);
  }

 private:
  static void seedShop(LiveTill& pc) {
    pc.putStaff(QStringLiteral("staff-9"), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"),
                live::kHash1234);
    pc.sync.put(
        "shop", "tills", live::kTill,
        Json{{"organisation_id", live::kOrganisation}, {"site_id", live::kShop}, {"number", 2}, {"name", "Back till"}});
    pc.sync.put("shop", "organisation_settings", "settings-ws-2", Json{{"organisation_id", live::kOrganisation}});
    pc.sync.put("shop", "site_settings", "settings-site-b",
                Json{{"site_id", live::kShop}, {"x_sign_out", 0}, {"z_print", 1}});
    pc.sync.publish();
  }
};

QTEST_MAIN(TestLiveZKill)
#include "tst_live_z_kill.moc"
