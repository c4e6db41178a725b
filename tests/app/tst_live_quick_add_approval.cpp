// A product found online, added from the sale screen of a live till by a
// cashier who may not add products: the barcode the shop lacks opens the
// product check, the found details fill the form, Save asks for an approval,
// a manager approves with their PIN, and one add reaches the cloud on the
// manager's authority before the product is sold.
#include <QTest>

#include <memory>

#include "support/fake_price_check_service.h"
#include "support/live_till.h"
#include "support/test_paths.h"

using live::Json;

namespace {

const QString kOatMilk = QStringLiteral("5012345678900");
constexpr const char* kCashierId = "staff-7";
constexpr const char* kManagerId = "staff-9";

// What a cashier may do on this shop's tills: everything a cashier may by
// default, but not add products.
const char* const kCashierWithoutQuickAdd =
    R"({"till":true,"tillAdmin":true,"itemDiscount":100,"departmentSale":true,"enterPrice":true,)"
    R"("customersAdd":true,"noSale":true,"holdRecall":true,"quickAdd":false})";

}  // namespace

class TestLiveQuickAddApproval : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _pc = std::make_unique<LiveTill>(tillfrontPath());
    LiveTill& pc = *_pc;
    pc.sync.put("shop", "till_staff", kCashierId,
                Json{{"organisation_id", live::kOrganisation},
                     {"site_id", live::kShop},
                     {"user_id", std::string("u-") + kCashierId},
                     {"name", "Priya Shah"},
                     {"display_name", nullptr},
                     {"username", nullptr},
                     {"staff_number", 1007},
                     {"role", "cashier"},
                     {"role_name", "Till staff"},
                     {"permissions", kCashierWithoutQuickAdd},
                     {"login_code_hash", live::kHash1234},
                     {"active", 1}});
    pc.putStaff(QString::fromLatin1(kManagerId), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"),
                live::kHash1234);
    pc.sync.put("shop", "departments", "dept-dairy",
                Json{{"organisation_id", live::kOrganisation},
                     {"name", "Dairy"},
                     {"parent_id", nullptr},
                     {"vat_rate", 0},
                     {"is_tag", 0},
                     {"active", 1},
                     {"deleted_at", nullptr}});
    pc.putProduct(QStringLiteral("p-milk"), QStringLiteral("Semi-skimmed milk"), QStringLiteral("5012345000046"), 135);
    pc.sync.publish();
  }

  void cleanup() {
    if (QTest::currentTestFailed() && _pc) _pc->reportFailure(QStringLiteral("live-quick-add-approval-failed"));
    _pc.reset();
  }

  void aCashierAddsAProductFoundOnlineOnAManagersApproval() {
    LiveTill& pc = *_pc;
    FakePriceCheckService service{pc.backend, "Till till-2:till-cred-5d41402abc4b"};
    FakePriceCheckService::Barcode& oat = service.code(kOatMilk);
    Json found = FakePriceCheckService::details(QStringLiteral("Oat drink 1l"));
    found["categoryId"] = "dept-dairy";
    oat.product = Json{{"found", false}, {"item", found}, {"suggestedPence", 249}};
    oat.added = Json{{"found", true},
                     {"added", true},
                     {"packQty", 1},
                     {"product",
                      {{"id", "p-oat"},
                       {"name", "Oat drink 1l"},
                       {"departmentId", "dept-dairy"},
                       {"barcode", kOatMilk.toStdString()},
                       {"saleUnit", "each"},
                       {"pricePence", 249}}}};

    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    QVERIFY(pc.approvePc(till));
    QVERIFY2(pc.signIn(till, QStringLiteral("1007"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(till.route() + "\n" + pc.output()));

    // The barcode the shop lacks: the check finds it online and fills the form.
    QVERIFY(till.type(kOatMilk));
    QVERIFY(till.enter());
    QVERIFY2(till.waitForProperty(QStringLiteral("pf-name"), "text", QStringLiteral("Oat drink 1l")),
             qPrintable(pc.diagnosis()));
    QVERIFY(till.waitForProperty(QStringLiteral("pf-price"), "text", QStringLiteral("2.49")));
    till.screenshot(QStringLiteral("live-quick-add-found"));

    // Save: the cashier may not add products, so a manager is asked first.
    QVERIFY(till.click(QStringLiteral("pf-save")));
    QVERIFY2(till.waitForShown(QStringLiteral("approval-why")), qPrintable(pc.diagnosis()));
    till.screenshot(QStringLiteral("live-quick-add-approval"));
    QCOMPARE(service.callsTo(kOatMilk, QStringLiteral("/product")), 1);  // the look-up only
    const bool byName = till.send(Json{{"do", "find"}, {"name", "staff-select"}}).value("visible", false);
    if (byName) {
      QVERIFY(till.click(QStringLiteral("staff-select")));
      QVERIFY(till.click(QStringLiteral("staff-select-u-") + QString::fromLatin1(kManagerId)));
    } else {
      QVERIFY(till.typeInto(QStringLiteral("auth-Staff ID"), QStringLiteral("1009")));
    }
    QVERIFY(till.typeInto(QStringLiteral("auth-PIN"), QStringLiteral("1234")));
    // A PIN that is right approves as it is typed; "Approve" is for one that is not yet checked.
    if (till.send(Json{{"do", "find"}, {"name", "approval-why"}}).value("visible", false))
      till.click(QStringLiteral("keypad-next"));

    // One add, on the manager's authority, and the product is on the sale.
    QVERIFY2(till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£2.49")),
             qPrintable(pc.diagnosis()));
    QVERIFY(till.waitForGone(QStringLiteral("product-check-frame")));
    int posts = 0;
    for (const FakeRequest& request :
         pc.backend.requestsTo(FakePriceCheckService::pathOf(kOatMilk) + QStringLiteral("/product"))) {
      if (request.method != "POST") continue;
      ++posts;
      const Json body = request.json();
      QCOMPARE(QString::fromStdString(body.value("actorId", std::string())), QStringLiteral("u-") + kManagerId);
      QCOMPARE(body.value("pricePence", 0), 249);
    }
    QCOMPARE(posts, 1);
    QCOMPARE(service.refused, 0);
    till.screenshot(QStringLiteral("live-quick-add-sold"));
  }

 private:
  std::unique_ptr<LiveTill> _pc;
};

QTEST_GUILESS_MAIN(TestLiveQuickAddApproval)
#include "tst_live_quick_add_approval.moc"
