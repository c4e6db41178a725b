// The back office's customers on a live till: the manager opens the back
// office from the till menu, goes to Customers, finds a regular by her phone
// number, changes her nickname and marks her VIP; the till keeps the change
// and the cloud receives it through the sync upload. A change saved while the
// backend cannot be reached is the till's at once and goes up later.
#include <QList>
#include <QScopeGuard>

#include <QTest>
#include <memory>

#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

class TestLiveBoCustomers : public QObject {
  Q_OBJECT
 private slots:
  void aManagerFindsEditsAndSavesACustomer() {
    LiveCardShop pc(tillfrontPath());
    seedCustomers(pc);
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-bo-customers-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));

    // The back office from the till menu, then its Customers.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-reconcile")));
    QVERIFY2(till.click(QStringLiteral("back-office-Customers")), qPrintable(pc.output()));
    QVERIFY2(till.waitForShown(QStringLiteral("customer-row-cust-1")), qPrintable(pc.output()));
    QVERIFY(till.waitForShown(QStringLiteral("customer-row-cust-2")));
    till.screenshot(QStringLiteral("live-bo-customers-list"));

    // Found by her phone number, opened, and changed.
    QVERIFY(till.typeInto(QStringLiteral("customers-search"), QStringLiteral("900123")));
    QVERIFY(till.waitForGone(QStringLiteral("customer-row-cust-2")));
    QVERIFY(till.click(QStringLiteral("customer-row-cust-1")));
    QVERIFY(till.waitForProperty(QStringLiteral("record-Phone"), "text", QStringLiteral("+44 7700 900123")));
    QVERIFY(till.click(QStringLiteral("edit-customer")));
    QVERIFY(till.waitForProperty(QStringLiteral("customer-phone"), "text", QStringLiteral("7700900123")));
    QVERIFY(till.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Priya S"), true));
    QVERIFY(till.click(QStringLiteral("customer-vip")));
    QVERIFY(till.waitForShown(QStringLiteral("unsaved-changes")));
    till.screenshot(QStringLiteral("live-bo-customer-edit"));
    QVERIFY(till.click(QStringLiteral("save-customer")));

    // Back on her card, as saved.
    QVERIFY2(till.waitForProperty(QStringLiteral("record-name"), "text", QStringLiteral("Priya S")),
             qPrintable(pc.output()));
    till.screenshot(QStringLiteral("live-bo-customer-saved"));

    // The cloud has the change, made by the manager.
    QVERIFY2(live::waitUntil([&] {
               const auto rows = pc.cloud.table("organisation_customers");
               const auto found = rows.find("cust-1");
               return found != rows.end() && found->second.value("nickname", std::string()) == "Priya S";
             }),
             qPrintable(pc.output()));
    const Json saved = pc.cloud.table("organisation_customers").at("cust-1");
    // The phone went up unchanged, when it went up at all.
    QVERIFY2(!saved.contains("phone_e164") || saved["phone_e164"] == Json("+447700900123"), saved.dump().c_str());
    QVERIFY2(saved.value("groups", std::string()).find("vip") != std::string::npos, saved.dump().c_str());
    // The manager's user id, as the shop's staff list names her.
    QCOMPARE(saved.value("updated_by", std::string()), std::string("u-staff-9"));
    QVERIFY(live::waitUntil([&] {
      const Json state = till.syncState();
      return state.value("unsent", -1) == 0 && state.value("rejected", -1) == 0;
    }));
  }

  // Saved while the till cannot reach the backend, the change is the till's
  // at once and goes up once the backend answers again.
  void aCustomerSavedOfflineGoesUpOnceTheBackendIsBack() {
    LiveCardShop pc(tillfrontPath());
    seedCustomers(pc);
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-bo-customers-offline-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    QVERIFY(live::waitUntil([&] { return till.syncState().value("unsent", -1) == 0; }));
    pc.backend.on("POST", QStringLiteral("/sync/upload")).closeConnection();

    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-reconcile")));
    QVERIFY(till.click(QStringLiteral("back-office-Customers")));
    QVERIFY(till.click(QStringLiteral("customer-row-cust-2")));
    QVERIFY(till.click(QStringLiteral("edit-customer")));
    QVERIFY(till.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Tommy"), true));
    QVERIFY(till.click(QStringLiteral("save-customer")));
    QVERIFY2(till.waitForProperty(QStringLiteral("record-name"), "text", QStringLiteral("Tommy")),
             qPrintable(pc.output()));
    QVERIFY(live::waitUntil([&] { return till.syncState().value("unsent", 0) > 0; }));

    // The backend answers again: the change goes up and nothing waits.
    // Shared with the route, which may still answer while the test ends.
    const auto ops = std::make_shared<QList<Json>>();
    pc.backend.on("POST", QStringLiteral("/sync/upload")).handle([ops](const FakeRequest& request) {
      for (const Json& op : request.json().value("ops", Json::array())) *ops << op;
      return FakeReply{
          200,
          {{"Content-Type", "application/json"}},
          QByteArray::fromStdString(envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}).dump())};
    });
    QVERIFY2(live::waitUntil([&] {
               for (const Json& op : *ops) {
                 if (op.value("table", std::string()) == "organisation_customers" &&
                     op.value("id", std::string()) == "cust-2" &&
                     op.value("data", Json::object()).value("nickname", std::string()) == "Tommy")
                   return true;
               }
               return false;
             }),
             qPrintable(pc.output()));
    QVERIFY(live::waitUntil([&] { return till.syncState().value("unsent", -1) == 0; }));
  }

 private:
  // Two regulars of the shop, as the sync service brings them, then the shop.
  static void seedCustomers(LiveCardShop& pc) {
    pc.sync.put(QStringLiteral("shop"), QStringLiteral("organisation_customers"), QStringLiteral("cust-1"),
                Json{{"organisation_id", live::kOrganisation},
                     {"customer_id", "cust-1"},
                     {"nickname", "Priya"},
                     {"phone_e164", "+447700900123"},
                     {"customer_number", 42},
                     {"groups", "[]"},
                     {"updated_at", "2026-12-01T09:00:00Z"}});
    pc.sync.put(QStringLiteral("shop"), QStringLiteral("organisation_customers"), QStringLiteral("cust-2"),
                Json{{"organisation_id", live::kOrganisation},
                     {"customer_id", "cust-2"},
                     {"nickname", "Tom"},
                     {"phone_e164", "+447700900456"},
                     {"customer_number", 43},
                     {"groups", "[]"},
                     {"updated_at", "2026-12-01T09:00:00Z"}});
    pc.seedShop();
  }
};

QTEST_MAIN(TestLiveBoCustomers)
#include "tst_live_bo_customers.moc"
