// The Menu's cash tiles on the running demo till: each opens the cash
// movement dialog, staff key the movement on its screen, and the movement
// lands in the shop's records with the amount keyed.
#include <QJSValue>
#include <QQuickItem>
#include <QTest>

#include "features/sale_screen/session/till_actions.h"
#include "support/running_till.h"

namespace {

void keyOnPad(RunningTill& till, const QString& keys) {
  QQuickItem* pad = till.find("cash-keypad");
  QVERIFY(pad);
  QJSValue action = pad->property("keyAction").value<QJSValue>();
  for (const QChar key : keys) action.call({QJSValue(QString(key))});
  till.ui->settle();
}

}  // namespace

class TestCashMovesRoad : public QObject {
  Q_OBJECT

 private slots:
  void eachCashTileRecordsItsMovement_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("type");
    QTest::newRow("paid in") << "paid-in" << int(CashMovementType::paidIn);
    QTest::newRow("paid out") << "paid-out" << int(CashMovementType::paidOut);
    QTest::newRow("safe drop") << "safe-drop" << int(CashMovementType::safeDrop);
    QTest::newRow("float top-up") << "float-top-up" << int(CashMovementType::floatTopUp);
  }
  void eachCashTileRecordsItsMovement() {
    QFETCH(QString, tile);
    QFETCH(int, type);
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    const qsizetype before = till.shop->cashMovements.size();
    SaleScreenParts* parts = till.parts();
    QCoro::connect(parts->actions()->doors().runMenuAction(tile), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return till.find("cash-keypad") != nullptr; }));
    till.ui->settle();

    if (CashMovementType(type) == CashMovementType::safeDrop) {
      keyOnPad(till, "42");
      QVERIFY(till.ui->find("cash-next"));
      till.ui->click("cash-next");
    }
    const QList<CashReason>& reasons =
        CashMovementType(type) == CashMovementType::paidOut ? till.shop->paidOutReasons : till.shop->paidInReasons;
    if (CashMovementType(type) == CashMovementType::paidIn || CashMovementType(type) == CashMovementType::paidOut) {
      const QString chip = QStringLiteral("cash-reason-r:") + reasons.first().id;
      if (QQuickItem* found = till.ui->find(chip); found && found->isVisible()) till.ui->click(chip);
    }
    keyOnPad(till, "1500");
    QVERIFY(till.pumpUntil([&] {
      QQuickItem* save = till.ui->find("save-cash-movement");
      return save && save->property("acts").toBool();
    }));
    till.ui->click("save-cash-movement");
    if (CashMovementType(type) == CashMovementType::safeDrop) {
      QVERIFY(till.pumpUntil([&] { return till.ui->find("count-check-yes") != nullptr; }));
      till.ui->settle();
      till.ui->click("count-check-yes");
    }
    QVERIFY(till.pumpUntil([&] { return till.shop->cashMovements.size() == before + 1; }));
    const DemoCashMovement kept = till.shop->cashMovements.last();
    QCOMPARE(kept.type, CashMovementType(type));
    QCOMPARE(kept.amountPence, 1500);
    QCOMPARE(kept.staffId, demoStaff().at(0).id);
    if (CashMovementType(type) == CashMovementType::safeDrop) QCOMPARE(kept.reference, std::optional<QString>("42"));
    QVERIFY(
        till.pumpUntil([&] { return till.find("cash-keypad") == nullptr || !till.find("cash-keypad")->isVisible(); }));
  }
};

QTEST_MAIN(TestCashMovesRoad)
#include "tst_cash_moves_road.moc"
