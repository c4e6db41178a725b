// A card refund on a live till killed after the card side approved it: a
// sale paid by card is refunded to the card through the backend, and the
// till is killed at a point after the backend's approval (before the leg is
// on disk, or after). Started again, the refund is finished through the
// screens where it was not stored: the card's money is stored once, never
// asked of the backend again once kept and never under a new reference, and
// the sale has nothing more to give back.
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "core/db/client_schema.h"
#include "support/fake_card_service.h"
#include "support/fake_cloud.h"
#include "support/live_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");
const QString kBread = QStringLiteral("5012345000053");

Json approved(const char* providerRef, const char* last4) {
  return {{"status", "approved"}, {"provider", "teya"}, {"providerRef", providerRef},
          {"cardType", "Visa"},   {"cardLast4", last4}, {"authCode", "A1"}};
}

struct RefundAsked {
  std::string refundOf;
  std::string reference;
  qint64 pence = 0;
};

}  // namespace

class TestLiveCardRefunds : public QObject {
  Q_OBJECT
 private slots:
  // Milliseconds after the backend answered the card refund.
  void aKilledRefundIsFinishedWithoutPayingTheCardTwice_data() {
    QTest::addColumn<int>("killAfterMs");
    QTest::newRow("at the answer") << 0;
    QTest::newRow("just after it") << 2;
    QTest::newRow("once it is stored") << 400;
  }
  void aKilledRefundIsFinishedWithoutPayingTheCardTwice() {
    QFETCH(int, killAfterMs);
    LiveTill pc(QStringLiteral(TILLFRONT_PATH));
    Cloud cloud(pc.backend, pc.sync);
    FakeCardService card(pc.backend);
    pc.backend.on("GET", QStringLiteral("/card-payments/terminal"))
        .reply(200, envelopeOk({{"linked", true}, {"tid", "T-1"}, {"status", "Available"}}));
    QList<RefundAsked> asked;
    bool killed = false;
    pc.backend.on("POST", QStringLiteral("/card-payments/refunds")).handle([&](const FakeRequest& request) {
      const Json body = request.json();
      asked << RefundAsked{body.value("refundOf", std::string()), body.value("reference", std::string()),
                           body.value("amountPence", qint64(0))};
      if (!killed) {
        killed = true;
        QTimer::singleShot(killAfterMs, &pc.process(), [&pc] { pc.kill(); });
      }
      return jsonReply(200, envelopeOk(approved("R1", "1111")));
    });
    seedShop(pc);

    pc.start();
    TillDriver till(pc.driverName());
    QVERIFY(till.connect());
    const auto onFailure = qScopeGuard([&] {
      if (!QTest::currentTestFailed()) return;
      if (pc.process().state() == QProcess::Running) {
        TillDriver shot(pc.driverName());
        if (shot.connect()) shot.screenshot(QStringLiteral("live-card-refunds-failed"));
      }
      qWarning().noquote() << pc.output().right(4000);
    });
    QVERIFY2(pc.approvePc(till), qPrintable(pc.diagnosis()));
    QVERIFY2(pc.signIn(till, QStringLiteral("1009"), QStringLiteral("1234")), qPrintable(pc.diagnosis()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));
    QVERIFY(till.waitForShown(QStringLiteral("key-card")));
    QVERIFY(till.waitForSync());

    // A milk and a loaf, £2.55 on the card.
    for (const QString& code : {kMilk, kBread}) {
      QVERIFY(till.type(code));
      QVERIFY(till.enter());
    }
    QVERIFY2(till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£2.55")),
             qPrintable(pc.output()));
    card.checks = {jsonReply(200, envelopeOk(approved("P1", "1111")))};
    QVERIFY(till.click(QStringLiteral("key-card")));
    QVERIFY2(live::waitUntil([&] { return !cloud.table("sales").empty(); }), qPrintable(pc.output()));
    QVERIFY(till.waitForGone(QStringLiteral("card-approved")));
    const auto [saleId, sale] = *cloud.table("sales").begin();
    QCOMPARE(sale.value("total_pence", 0), 255);
    const QString receipt = QString::fromStdString(sale.value("receipt_number", std::string()));

    // Refunded whole to the card; the till dies after the card's answer.
    refundWhole(till, receipt, QString::fromStdString(saleId), cloud);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(live::waitUntil([&] { return pc.process().state() != QProcess::Running; }), qPrintable(pc.output()));
    const Stored before = stored(pc);
    QVERIFY(before.unrecordedLegs <= 1 && before.refunds <= 1);

    // Started again, the refund is finished from the receipt unless it was
    // stored before the till died.
    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY(again.connect());
    QVERIFY2(again.waitForRoute(QStringLiteral("/sale")), qPrintable(again.route() + "\n" + pc.output()));
    const qsizetype askedBefore = asked.size();
    if (before.refunds == 0) {
      refundWhole(again, receipt, QString::fromStdString(saleId), cloud);
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(live::waitUntil([&] { return !cloud.table("sale_returns").empty(); }), qPrintable(pc.output()));

    // The card was asked under one reference only, however often; once the
    // till had kept its leg it was never asked again.
    QSet<std::string> references;
    for (const RefundAsked& one : asked) {
      QCOMPARE(one.refundOf, std::string("P1"));
      QCOMPARE(one.pence, qint64(255));
      references.insert(one.reference);
    }
    QCOMPARE(references.size(), 1);
    if (before.unrecordedLegs > 0 || before.refunds > 0) QCOMPARE(asked.size(), askedBefore);
    QVERIFY(pc.kill());
    const Stored after = stored(pc);
    QCOMPARE(after.unrecordedLegs, 0);
    QCOMPARE(after.refunds, 1);
    qint64 toCard = 0;
    for (const auto& [id, payment] : cloud.table("sale_return_payments")) {
      QCOMPARE(payment.value("method", std::string()), std::string("card"));
      QCOMPARE(payment.value("provider_ref", std::string()), std::string("P1"));
      toCard += payment.value("amount_pence", qint64(0));
    }
    QCOMPARE(toCard, qint64(255));
    QCOMPARE(cloud.table("sale_returns").size(), std::size_t(1));
  }

 private:
  // What the till's database holds, read while the till is down: the card
  // legs given back that no stored refund holds, and the refunds.
  struct Stored {
    qint64 unrecordedLegs = -1;
    qint64 refunds = -1;
  };
  static Stored stored(LiveTill& pc) {
    SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
    const auto count = [&db](const QString& sql) { return db.query(sql).front().integer(u"n").value_or(-1); };
    return Stored{
        count(QStringLiteral("SELECT count(*) AS n FROM ") + clientSchema().find(u"card_legs_given")->storageTable() +
              QStringLiteral(" WHERE json_extract(data, '$.return_id') IS NULL")),
        count(QStringLiteral("SELECT count(*) AS n FROM ") + clientSchema().find(u"sale_returns")->storageTable())};
  }

  // Through the refund window: the sale by its receipt number, every line
  // back with a reason, confirmed.
  static void refundWhole(TillDriver& till, const QString& receipt, const QString& saleId, const Cloud& cloud) {
    QVERIFY(till.click(QStringLiteral("key-refund")));
    QVERIFY(till.typeInto(QStringLiteral("refund-search"), receipt));
    QVERIFY(till.enter());
    QVERIFY(till.click(QStringLiteral("refund-sale-") + saleId));
    for (const auto& [lineId, line] : cloud.table("sale_lines")) {
      const QString key = QString::fromStdString(lineId);
      QVERIFY(till.click(QStringLiteral("refund-line-") + key + QStringLiteral("-more")));
      QVERIFY(till.typeInto(QStringLiteral("refund-reason-typed-") + key, QStringLiteral("Not wanted")));
    }
    // The shop refunds Teya cards through the backend: the money goes back
    // to the card, or is back on it already.
    bool toGo = false;
    QVERIFY(live::waitUntil([&] {
      toGo = till.send(Json{{"do", "find"}, {"name", "refund-to-card"}}).value("visible", false);
      return toGo || till.send(Json{{"do", "find"}, {"name", "refund-card-given"}}).value("visible", false);
    }));
    QVERIFY(till.click(QStringLiteral("confirm-refund")));
    // Money still to go back is sent from the card refund window; money back
    // on the card already is not asked for again.
    if (toGo) QVERIFY(till.click(QStringLiteral("linked-refund-send")));
  }

  static void seedShop(LiveTill& pc) {
    pc.putStaff(QStringLiteral("staff-9"), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"),
                live::kHash1234);
    pc.putProduct(QStringLiteral("p-milk"), QStringLiteral("Semi-skimmed milk"), kMilk, 135);
    pc.putProduct(QStringLiteral("p-bread"), QStringLiteral("Wholemeal loaf"), kBread, 120);
    pc.sync.put("shop", "tills", live::kTill,
                Json{{"organisation_id", live::kOrganisation},
                     {"site_id", live::kShop},
                     {"number", 2},
                     {"name", "Back till"},
                     {"card_terminal_id", "teya:m1"}});
    pc.sync.put("shop", "organisation_settings", "settings-ws-2", Json{{"organisation_id", live::kOrganisation}});
    pc.sync.put("shop", "site_settings", "settings-site-b", Json{{"site_id", live::kShop}, {"refund_teya", 1}});
    pc.sync.publish();
  }
};

QTEST_GUILESS_MAIN(TestLiveCardRefunds)
#include "tst_live_card_refunds.moc"
