// A live till whose disk fills up while a card sale is paid: the card is
// approved, the sale cannot be written, and the till says so and holds the
// sale. Once there is space again (pressing Try again, or after the till was
// stopped and started), the sale is recorded once, paid by that card, and
// the card is never charged again.
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

class TestLiveFullDisk : public QObject {
  Q_OBJECT
 private slots:
  void aSaleThatCouldNotBeWrittenIsKeptUntilThereIsSpace_data() {
    QTest::addColumn<bool>("restarted");
    QTest::newRow("Try again") << false;
    QTest::newRow("started again") << true;
  }
  void aSaleThatCouldNotBeWrittenIsKeptUntilThereIsSpace() {
    QFETCH(bool, restarted);
    LiveCardShop pc(tillfrontPath());
    pc.testDisk = true;
    pc.seedShop();
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-full-disk-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.scan(till, {live::kMilk, live::kBread}, QStringLiteral("£2.55")), qPrintable(pc.diagnosis()));

    // The card goes to the machine; while the customer taps it the disk
    // fills up, and then the machine approves it.
    pc.card.checks = {jsonReply(200, envelopeOk(payment("pending")))};
    QVERIFY(till.click(QStringLiteral("key-card")));
    QVERIFY2(live::waitUntil([&] { return pc.card.checked > 0; }), qPrintable(pc.diagnosis()));
    QVERIFY(till.send(Json{{"do", "disk"}, {"full", true}}).value("ok", false));
    pc.card.checks = {jsonReply(200, envelopeOk(live::approvedCard("P1")))};

    // The till says the sale did not save and holds it.
    QVERIFY2(till.waitForShown(QStringLiteral("sale-not-saved")), qPrintable(pc.diagnosis()));
    QVERIFY(till.waitForProperty(
        QStringLiteral("sale-not-saved-warning"), "text",
        QStringLiteral("The card was charged, but the sale didn’t save. Don’t take payment again.")));
    QVERIFY(
        till.waitForProperty(QStringLiteral("sale-not-saved-instruction"), "text", QStringLiteral("Press Try again.")));
    QVERIFY(till.waitForProperty(QStringLiteral("sale-not-saved-amount"), "amountText", QStringLiteral("£2.55")));
    till.screenshot(QStringLiteral("live-full-disk-sale-not-saved"));
    QVERIFY(pc.cloud.table("sales").empty());

    std::unique_ptr<TillDriver> again;
    TillDriver* now = &till;
    if (restarted) {
      // Stopped while the disk is full; space is made before it starts again.
      QVERIFY(pc.kill());
      QCOMPARE(pc.storedCount(QStringLiteral("sales")), 0);
      pc.start();
      again = std::make_unique<TillDriver>(pc.driverName());
      now = again.get();
      QVERIFY2(pc.restart(*now), qPrintable(pc.diagnosis()));
    } else {
      // The disk has room again; one press saves the sale.
      QVERIFY(till.send(Json{{"do", "disk"}, {"full", false}}).value("ok", false));
      QVERIFY(till.click(QStringLiteral("sale-not-saved-retry")));
    }
    QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sales").empty(); }), qPrintable(pc.diagnosis()));
    QVERIFY(now->waitForGone(QStringLiteral("sale-not-saved")));
    QVERIFY(now->waitForGone(QStringLiteral("card-approved")));
    QVERIFY2(now->waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£0.00")),
             qPrintable(pc.diagnosis()));
    QVERIFY(live::waitUntil([&] {
      const Json state = now->syncState();
      return state.value("unsent", -1) == 0 && state.value("rejected", -1) == 0;
    }));

    // Recorded once, with the card charged once.
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
    QCOMPARE(pc.cloud.table("sales").size(), std::size_t(1));
    QCOMPARE(pc.cloud.table("sales").begin()->second.value("total_pence", 0), 255);
    const auto payments = pc.cloud.table("sale_payments");
    QCOMPARE(payments.size(), std::size_t(1));
    QCOMPARE(payments.begin()->second.value("provider_ref", std::string()), std::string("P1"));
    QCOMPARE(pc.cloud.table("sale_lines").size(), std::size_t(2));
    QVERIFY(pc.kill());
    QCOMPARE(pc.storedCount(QStringLiteral("sales")), 1);
    QCOMPARE(pc.storedCount(QStringLiteral("sale_payments")), 1);
  }
};

QTEST_GUILESS_MAIN(TestLiveFullDisk)
#include "tst_live_full_disk.moc"
