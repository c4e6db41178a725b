// The back office's Users area on a live till: a manager signs in, opens the
// back office from the Menu, adds a person and gives them a new login code.
// The backend saw every call as this till, acting for the manager.
#include <QScopeGuard>
#include <QTest>

#include "support/fake_people_service.h"
#include "support/live_till.h"
#include "support/test_paths.h"

using live::Json;

// Runs one scenario against a till process: the fakes are attached to its backend and the shop is
// seeded before the process starts, then a driver clicks and types by element name while the test
// waits for what the screens show. The call list and the backend's request log are read once the
// clicking is done, so the last checks cover what the till sent on the way. The steps build on
// each other: the person created midway, p-new-1, is the one given a second code.
class TestLiveUsers : public QObject {
  Q_OBJECT
 private slots:
  void aManagerAddsAPersonAndGivesThemALoginCode() {
    LiveTill pc(tillfrontPath());
    FakePeopleService people(pc.backend);
    people.roles = Json::array({
        Json{{"id", "r-manager"}, {"name", "Manager"}, {"kind", "custom"}, {"tier", "manager"}, {"deletedAt", nullptr}},
        Json{{"id", "r-cashier"}, {"name", "Cashier"}, {"kind", "custom"}, {"tier", "cashier"}, {"deletedAt", nullptr}},
    });
    // The manager is set up twice: here as u-staff-9 for the people service, and in seedShop as
    // the synced staff-9 who signs in. Both carry number 1009, and the actor check below expects
    // u-staff-9.
    people.add(Json{{"id", "u-staff-9"},
                    {"name", "Amira Khan"},
                    {"staffNumber", 1009},
                    {"roleId", "r-manager"},
                    {"roleName", "Manager"},
                    {"active", true}});
    seedShop(pc);

    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    // A failed QVERIFY leaves the function at once, so the report hangs on a scope guard that runs
    // on every return. Declared after pc, it runs while pc still exists.
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-users-failed"));
    });
    QVERIFY2(pc.approvePc(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.signIn(till, QStringLiteral("1009"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));

    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-reconcile")));
    QVERIFY(till.click(QStringLiteral("back-office-Users")));
    QVERIFY2(till.waitForShown(QStringLiteral("person-row-u-staff-9")), qPrintable(pc.output().right(3000)));
    QVERIFY(till.click(QStringLiteral("new-person")));
    QVERIFY(till.typeInto(QStringLiteral("person-name"), QStringLiteral("Nia New")));
    QVERIFY(till.click(QStringLiteral("person-role-r-cashier")));
    QVERIFY(till.click(QStringLiteral("save-person")));
    QVERIFY(till.waitForProperty(QStringLiteral("pin-value"), "text", QStringLiteral("604213")));
    QVERIFY(till.waitForProperty(QStringLiteral("pin-staff-id"), "text", QStringLiteral("2001")));
    till.screenshot(QStringLiteral("live-users-first-pin"));
    QVERIFY(till.click(QStringLiteral("pin-done")));

    // Set before the click that asks for it. A value other than 604213 shows that the dialog has
    // the new code and not the first one.
    people.nextPin = QStringLiteral("770155");
    QVERIFY(till.click(QStringLiteral("person-row-p-new-1")));
    QVERIFY(till.click(QStringLiteral("person-new-pin")));
    QVERIFY(till.click(QStringLiteral("close-question-yes")));
    QVERIFY(till.waitForProperty(QStringLiteral("pin-value"), "text", QStringLiteral("770155")));
    QVERIFY(till.click(QStringLiteral("pin-done")));

    const QStringList calls = people.calls();
    QVERIFY2(calls.contains(QStringLiteral("POST /staff")), qPrintable(calls.join(", ")));
    QVERIFY2(calls.contains(QStringLiteral("POST /staff/p-new-1/login-code")), qPrintable(calls.join(", ")));
    for (const FakeRequest& request : pc.backend.requests()) {
      if (!request.path.startsWith(u"/staff") && request.path != u"/roles") continue;
      QCOMPARE(request.header("X-Actor-Id"), std::optional<QByteArray>("u-staff-9"));
      // A missing header becomes an empty array, which fails the prefix check.
      QVERIFY(request.header("Authorization").value_or(QByteArray()).startsWith("Till till-2:"));
    }
    // Order matters here: the first call to /staff is the list, narrowed by siteId, and the second
    // is the creation whose body is compared.
    const QList<FakeRequest> listed = pc.backend.requestsTo(QStringLiteral("/staff"));
    QCOMPARE(listed.first().query.queryItemValue(QStringLiteral("siteId")), QString::fromLatin1(live::kShop));
    // The body is compared as whole text, so an extra, missing or reordered field fails too.
    QCOMPARE(QString::fromStdString(listed.at(1).json().dump()),
             QStringLiteral(R"({"name":"Nia New","roleId":"r-cashier","siteIds":["site-b"]})"));
  }

 private:
  static void seedShop(LiveTill& pc) {
    pc.putStaff(QStringLiteral("staff-9"), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"),
                live::kHash1234);
    pc.sync.put(
        "shop", "tills", live::kTill,
        Json{{"organisation_id", live::kOrganisation}, {"site_id", live::kShop}, {"number", 2}, {"name", "Back till"}});
    pc.sync.put("shop", "organisation_settings", "settings-ws-2", Json{{"organisation_id", live::kOrganisation}});
    pc.sync.put("shop", "site_settings", "settings-site-b", Json{{"site_id", live::kShop}});
    pc.sync.publish();
  }
};

QTEST_MAIN(TestLiveUsers)
#include "tst_live_users.moc"
