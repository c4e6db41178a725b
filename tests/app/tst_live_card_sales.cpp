// A card sale on a live till killed once the card machine has approved the
// card: as the machine approves (the till never told), at the approval
// itself (the card taken, the sale not yet recorded), as the sale is
// recorded (the sale on disk, the card's run not yet put away), and once the
// sale is finished. Started again, the till comes back on the sale screen
// with the sale recorded exactly once, paid by that card and charged once:
// the card machine's payment is followed up under the reference the till
// gave it, never taken again.
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <optional>

#include "core/db/client_schema.h"
#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

namespace {

enum class KillAt { approval, recording, finished };

}  // namespace

Q_DECLARE_METATYPE(KillAt)

class TestLiveCardSales : public QObject {
  Q_OBJECT
 private slots:
  void aSaleKilledAfterItsCardWasApprovedIsRecordedOnce_data() {
    QTest::addColumn<KillAt>("killAt");
    QTest::addColumn<int>("afterMs");
    // Killed before the approval reaches the till: only the machine knows.
    QTest::newRow("as the machine approves") << KillAt::approval << -1;
    QTest::newRow("at the approval") << KillAt::approval << 0;
    QTest::newRow("as the sale is recorded") << KillAt::recording << 0;
    QTest::newRow("once the sale is finished") << KillAt::finished << 0;
  }
  void aSaleKilledAfterItsCardWasApprovedIsRecordedOnce() {
    QFETCH(KillAt, killAt);
    QFETCH(int, afterMs);
    LiveCardShop pc(tillfrontPath());
    pc.seedShop();
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-card-sales-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.scan(till, {live::kMilk, live::kBread}, QStringLiteral("£2.55")), qPrintable(pc.diagnosis()));

    // The machine approves the card; the till dies at the chosen point.
    const FakeReply approved = jsonReply(200, envelopeOk(live::approvedCard("P1")));
    pc.card.checks = {approved};
    QTimer watch;
    std::optional<SqlConnection> database;
    if (killAt == KillAt::recording) {
      // Looks at the till's database between its writes: the moment the sale
      // is there, the till goes.
      watch.setInterval(1);
      QObject::connect(&watch, &QTimer::timeout, &pc.process(), [&] {
        if (!database) database.emplace(openTillDatabase(pc.databasePath(), pc.databaseKey()));
        const qint64 sales =
            database
                ->query(QStringLiteral("SELECT count(*) AS n FROM ") + clientSchema().find(u"sales")->storageTable())
                .front()
                .integer(u"n")
                .value_or(0);
        if (sales > 0) {
          watch.stop();
          pc.kill();
        }
      });
    }
    bool answered = false;
    pc.card.onChecked = [&](const FakeReply& answer) {
      if (answered || answer.body != approved.body) return;
      answered = true;
      if (killAt == KillAt::approval && afterMs < 0) pc.kill();
      if (killAt == KillAt::approval && afterMs >= 0) QTimer::singleShot(afterMs, &pc.process(), [&pc] { pc.kill(); });
      if (killAt == KillAt::recording) watch.start();
    };
    QVERIFY(till.click(QStringLiteral("key-card")));
    if (killAt == KillAt::finished) {
      QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sales").empty(); }), qPrintable(pc.diagnosis()));
      QVERIFY(till.waitForGone(QStringLiteral("card-approved")));
      QVERIFY(pc.kill());
    }
    QVERIFY2(live::waitUntil([&] { return pc.process().state() != QProcess::Running; }), qPrintable(pc.diagnosis()));
    database.reset();
    QVERIFY(pc.storedCount(QStringLiteral("sales")) <= 1);

    // Started again: back on the sale screen with the sale recorded, its
    // basket gone, and the till ready for the next customer.
    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY2(pc.restart(again), qPrintable(pc.diagnosis()));
    QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sales").empty(); }), qPrintable(pc.diagnosis()));
    QVERIFY(again.waitForGone(QStringLiteral("card-approved")));
    QVERIFY2(again.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£0.00")),
             qPrintable(pc.diagnosis()));
    again.screenshot(QStringLiteral("live-card-sales-after-restart"));
    QVERIFY(live::waitUntil([&] {
      const Json state = again.syncState();
      return state.value("unsent", -1) == 0 && state.value("rejected", -1) == 0;
    }));

    // The card was started once and never charged again; the sale holds it once.
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
    QCOMPARE(pc.cloud.table("sales").size(), std::size_t(1));
    QCOMPARE(pc.cloud.table("sales").begin()->second.value("total_pence", 0), 255);
    const auto payments = pc.cloud.table("sale_payments");
    QCOMPARE(payments.size(), std::size_t(1));
    QCOMPARE(payments.begin()->second.value("method", std::string()), std::string("card"));
    QCOMPARE(payments.begin()->second.value("provider_ref", std::string()), std::string("P1"));
    QCOMPARE(payments.begin()->second.value("amount_pence", 0), 255);
    QVERIFY(pc.kill());
    QCOMPARE(pc.storedCount(QStringLiteral("sales")), 1);
    QCOMPARE(pc.storedCount(QStringLiteral("sale_payments")), 1);
  }
};

QTEST_GUILESS_MAIN(TestLiveCardSales)
#include "tst_live_card_sales.moc"
