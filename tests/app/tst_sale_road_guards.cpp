// What the sale road records and refuses on the running till, through its
// real screen: steps that must leave the right names in the shop's records.
#include <QQuickItem>
#include <QTest>

#include "support/running_till.h"

class TestSaleRoadGuards : public QObject {
  Q_OBJECT
 private slots:
  // Taking a sale back off hold needs nobody's approval: the recall is
  // journalled under who took it, with no approver, and so is the hold that
  // a recall into a sale with lines makes first.
  void aRecallRecordsWhoTookItAndNoApprover() {
    RunningTill till;
    QVERIFY(till.show());
    till.scan(QStringLiteral("5012345000046"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    till.ui->click(QStringLiteral("bar-park"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("hold-reason-hr-money")); }));
    till.ui->click(QStringLiteral("hold-reason-hr-money"));
    till.ui->click(QStringLiteral("confirm-hold"));
    QVERIFY(till.pumpUntil([&] { return till.basket()->empty(); }));
    QCOMPARE(till.shop->heldSales.size(), 1);
    const QString heldId = till.shop->heldSales.first().id;

    // A new sale is open when the held one is recalled: it is held first.
    till.scan(QStringLiteral("5012345000060"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    till.ui->click(QStringLiteral("bar-recall"));
    const QString heldKey = QStringLiteral("parked-") + heldId;
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(heldKey)); }));
    till.ui->finishAnimations();
    till.ui->click(heldKey);
    QVERIFY(till.pumpUntil([&] { return !shown(till.ui->find(heldKey)); }));
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().front()->product.id == "p4"; }));

    const QString cashier = demoStaff().at(2).id;
    QList<TillJournalEntry> recalls;
    QList<TillJournalEntry> holds;
    for (const TillJournalEntry& entry : till.shop->journal) {
      if (entry.event == TillJournalEvent::recall) recalls << entry;
      if (entry.event == TillJournalEvent::hold) holds << entry;
    }
    QCOMPARE(recalls.size(), 1);
    QCOMPARE(recalls[0].heldSaleId, std::optional<QString>(heldId));
    QCOMPARE(recalls[0].staffId, std::optional<QString>(cashier));
    QCOMPARE(recalls[0].approvedBy, std::nullopt);
    QCOMPARE(holds.size(), 2);
    QCOMPARE(holds[1].approvedBy, std::nullopt);
    QCOMPARE(till.shop->heldSales.size(), 1);
    QVERIFY(till.shop->heldSales.first().id != heldId);
  }
};

QTEST_MAIN(TestSaleRoadGuards)
#include "tst_sale_road_guards.moc"
