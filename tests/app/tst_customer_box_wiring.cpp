// The demo till's customer box as it runs: a regular found by their phone
// number is put on the sale and shown as a chip, a new customer is added from
// it, a colleague confirms a staff purchase with their PIN, a member code
// typed into it puts the member on the sale, and keys typed into the box stay
// there, never read as scans by the sale screen.
#include <QQuickItem>
#include <QTest>

#include "features/auth/data/mock_staff_repository.h"
#include "support/running_till.h"

class TestCustomerBoxWiring : public QObject {
  Q_OBJECT
 private slots:
  void aRegularFoundByPhoneIsPutOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    QVERIFY(shown(till.find("customer-box")));
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("07700 900456"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-result-demo-customer-2")); }));
    till.ui->saveScreen(QStringLiteral("till-customer-found"));

    till.ui->click(QStringLiteral("customer-result-demo-customer-2"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-chip")); }));
    QCOMPARE(till.basket()->basket()->customer->id, QStringLiteral("demo-customer-2"));
    QCOMPARE(till.find("customer-name")->property("text").toString(), QStringLiteral("Tom"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
    till.ui->saveScreen(QStringLiteral("till-customer-chip"));
  }

  void aNewCustomerIsAddedAndPutOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("07700 900999"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("create-customer")); }));
    till.ui->click(QStringLiteral("create-customer"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-nickname")); }));
    till.ui->finishAnimations();
    // The number typed in the box is already in the form.
    QCOMPARE(till.find("customer-phone")->property("text").toString(), QStringLiteral("07700 900999"));
    till.ui->click(QStringLiteral("customer-nickname"));
    till.ui->type(QStringLiteral("Ravi"));
    till.ui->saveScreen(QStringLiteral("till-new-customer"));
    till.ui->click(QStringLiteral("save-customer"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-chip")); }));
    QCOMPARE(till.basket()->basket()->customer->phone, std::optional<QString>(QStringLiteral("+447700900999")));
    QCOMPARE(till.find("customer-name")->property("text").toString(), QStringLiteral("Ravi"));
    QVERIFY(!shown(till.find("customer-nickname")));
  }

  void aColleagueBuysAfterTypingTheirPin() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("1004"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-result-demo-staff-cashier-2")); }));
    till.ui->click(QStringLiteral("staff-result-demo-staff-cashier-2"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-buyer-keypad")); }));
    till.ui->finishAnimations();
    till.ui->settle();
    till.ui->type(MockStaffRepository::kDemoPin);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-chip")); }));
    QCOMPARE(till.basket()->basket()->staffBuyer->id, QStringLiteral("demo-staff-cashier-2"));
    QCOMPARE(till.find("staff-name")->property("text").toString(), QStringLiteral("Tom Fletcher"));
    till.ui->saveScreen(QStringLiteral("till-staff-buyer"));
  }

  void aMemberCodeTypedInTheBoxPutsTheMemberOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("PRK1.gold.a.b"));
    till.ui->key(Qt::Key_Return);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("member-chip")); }));
    QCOMPARE(till.basket()->basket()->member->nickname, QStringLiteral("Priya"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
    till.ui->saveScreen(QStringLiteral("till-member-typed"));
  }

  void aMemberCodeScannedPutsTheMemberInTheCustomerBox() {
    RunningTill till;
    QVERIFY(till.show());
    till.burst(QStringLiteral("PRK1.silver.a.b"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("member-chip")); }));
    QCOMPARE(till.find("member-name")->property("text").toString(), QStringLiteral("Tom"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
  }

  void keysInTheCustomerBoxAreNotScans() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->settle();
    QCOMPARE(till.screen()->focusDescription(), QStringLiteral("customer box"));

    till.burst(QStringLiteral("5012345000046"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("no-customer-found")); }));
    // Nothing was sold or searched for on the product side, and the box kept the focus.
    QVERIFY(till.basket()->basket()->liveLines().empty());
    QCOMPARE(till.screen()->searchText(), QString());
    QCOMPARE(till.find("customer-search-field")->property("text").toString(), QStringLiteral("5012345000046"));
    QVERIFY(till.find("customer-search-field")->hasActiveFocus());
    till.ui->saveScreen(QStringLiteral("till-customer-keys"));

    // Escape lets go of the typed text; the screen did not take the focus back.
    till.ui->key(Qt::Key_Escape);
    till.ui->settle();
    QCOMPARE(till.find("customer-search-field")->property("text").toString(), QString());
    QVERIFY(till.basket()->basket()->liveLines().empty());
  }
};

QTEST_MAIN(TestCustomerBoxWiring)
#include "tst_customer_box_wiring.moc"
