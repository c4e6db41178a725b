// Cashback in the open sale: the charge line added once and only where the
// shop's settings allow it, cashback that must stand alone as its own sale,
// and cashback taken off once the shopping it went with is gone, so it never
// leaks into the next sale.
#include <QtTest>

#include "core/db/till_db_fixture.h"
#include "open_sale_fixture.h"
#include "support/fake_clock.h"

namespace {

// Member order matters: sale is built from world, so world must be declared before it, and
// destruction then runs in the opposite order.
struct Cashback {
  FakeClock clock;
  OpenSaleWorld world;
  OpenSale sale{world};

  // The department is put in the shop even when the flag is false; just the setting that points to
  // it is left out. That case therefore tests a missing setting, not a missing department.
  explicit Cashback(std::int64_t chargePence = 50, bool department = true, QString vatCode = "exempt") {
    Department fees;
    fees.id = QStringLiteral("fees");
    fees.name = QStringLiteral("Fees");
    fees.active = true;
    world.shop->departments.insert(fees.id, fees);
    TillSettings settings;
    settings.cashbackChargePence = chargePence;
    if (department) settings.cashbackChargeDepartmentId = fees.id;
    settings.cashbackChargeVatCode = vatCode;
    sale.context.settings = settings;
  }
  [[nodiscard]] int chargeLines() const {
    int count = 0;
    // isCashbackCharge gives a bool, which adds 1 for a match and 0 otherwise. Counting lines,
    // rather than checking that one exists, is what exposes a charge added twice.
    for (const BasketLinePtr& line : sale.basket()->liveLines()) count += sale.basket()->isCashbackCharge(line->id);
    return count;
  }
};

}  // namespace

class TstOpenSaleCashback : public QObject {
  Q_OBJECT

 private slots:
  // The answer tells whether cashback may go ahead, not whether a line was added. A charge of 0
  // with shopping answers true with 0 lines, while the same charge standing alone answers false.
  void askingForTheCharge_data() {
    QTest::addColumn<qint64>("charge");
    QTest::addColumn<bool>("department");
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<bool>("shopping");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("lines");
    QTest::newRow("charge with shopping") << qint64(50) << true << true << true << true << 1;
    QTest::newRow("no charge, with shopping") << qint64(0) << true << true << true << true << 0;
    QTest::newRow("no charge, standing alone") << qint64(0) << true << false << false << false << 0;
    QTest::newRow("no charge department") << qint64(50) << false << true << true << false << 0;
    QTest::newRow("alone while shopping is there") << qint64(50) << true << false << true << false << 0;
    QTest::newRow("alone") << qint64(50) << true << false << false << true << 1;
  }
  void askingForTheCharge() {
    QFETCH(qint64, charge);
    QFETCH(bool, department);
    QFETCH(bool, withSale);
    QFETCH(bool, shopping);
    QFETCH(bool, answer);
    QFETCH(int, lines);
    Cashback c(charge, department);
    c.sale.context.withSale = withSale;
    if (shopping) QCOMPARE(c.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QCOMPARE(awaitTask(c.sale.notifier.setCashbackCharge(true)), answer);
    QCOMPARE(c.chargeLines(), lines);
    // Asking again adds nothing more.
    QCOMPARE(awaitTask(c.sale.notifier.setCashbackCharge(true)), answer);
    // The second call must leave the count unchanged: still 1 where the charge went on and still 0
    // where it was refused or not needed.
    QCOMPARE(c.chargeLines(), lines);
    if (lines == 1) {
      const BasketLinePtr line = c.sale.basket()->lineById(*c.sale.basket()->cashbackChargeLineId);
      QCOMPARE(line->product.name, QStringLiteral("Cashback charge"));
      QCOMPARE(line->totalPence(), 50);
      QVERIFY(c.sale.basket()->id.has_value());
    }
  }

  void overlappingAsksAddOneLine() {
    Cashback c;
    QCOMPARE(c.sale.notifier.add(item("a", 250)), AddOutcome::added);
    // Both tasks are started before either is awaited, so the second request can arrive while the
    // first is unfinished. Both must answer true, yet they share one line.
    auto first = c.sale.notifier.setCashbackCharge(true);
    auto second = c.sale.notifier.setCashbackCharge(true);
    QVERIFY(awaitTask(first));
    QVERIFY(awaitTask(second));
    QCOMPARE(c.chargeLines(), 1);
  }

  void cashbackStandingAloneTakesNoShopping() {
    Cashback c;
    c.sale.context.withSale = false;
    QVERIFY(awaitTask(c.sale.notifier.setCashbackCharge(true)));
    QVERIFY(c.sale.notifier.cashbackOnItsOwn());
    const BasketPtr before = c.sale.basket();
    // The basket holds just the charge, so shopping is refused by return value and the basket
    // object stays the same. Parking is refused too, but with an exception.
    QCOMPARE(c.sale.notifier.add(item("a", 250)), AddOutcome::cashbackOnItsOwn);
    QCOMPARE(c.sale.basket(), before);
    QVERIFY_THROWS_EXCEPTION(CashbackFirstException, awaitTask(c.sale.notifier.park(std::nullopt)));
  }

  void cashbackGoesWithTheLastShopping_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("last line voided") << "void";
    QTest::newRow("sale parked") << "park";
    QTest::newRow("sale completed") << "complete";
  }
  void cashbackGoesWithTheLastShopping() {
    QFETCH(QString, how);
    Cashback c;
    QCOMPARE(c.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QVERIFY(awaitTask(c.sale.notifier.setCashbackCharge(true)));
    // Sets the amount directly, as if cashback of 2000 had been agreed. It lives in the context
    // and not in the basket, so emptying the basket does not by itself clear it.
    c.sale.context.cashback = 2000;
    if (how == "void") {
      awaitTask(c.sale.notifier.voidProduct(QStringLiteral("a"), std::nullopt));
    } else if (how == "park") {
      awaitTask(c.sale.notifier.park(std::nullopt));
    } else {
      // The shopping at 250 and the charge at 50 make 300, so this tender pays the sale in full.
      awaitTask(c.sale.notifier.complete({Tender::cash(300, 300)}, {}));
    }
    // The check runs once the operation is over.
    QTRY_COMPARE(c.sale.context.cashback, 0);
    QCOMPARE(c.chargeLines(), 0);
    QCOMPARE(c.sale.notifier.add(item("b", 100)), AddOutcome::added);
    // A total of 100 shows that the new sale holds item b alone; a charge left behind would make
    // it 150.
    QCOMPARE(c.sale.basket()->totalPence(), 100);
  }

  void droppingTheOnlyLineClearsTheSaleId() {
    Cashback c;
    c.sale.context.withSale = false;
    QVERIFY(awaitTask(c.sale.notifier.setCashbackCharge(true)));
    QVERIFY(c.sale.basket()->id.has_value());
    // Taking the charge off empties the basket, and the id must go with it, so the next sale does
    // not start under the id of one that came to nothing.
    QVERIFY(awaitTask(c.sale.notifier.setCashbackCharge(false)));
    QVERIFY(c.sale.basket()->lines.empty());
    QVERIFY(!c.sale.basket()->id.has_value());
  }

  void aMissingTaxRateIsReportedAndTheLineStillGoesOn() {
    Cashback c(50, true, QStringLiteral("nonesuch"));
    // Has to exist before the charge is asked for, in order to collect the error reported during
    // that call. The unknown VAT code is reported once and does not stop the line from being
    // added.
    ReportedErrors reported;
    QCOMPARE(c.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QVERIFY(awaitTask(c.sale.notifier.setCashbackCharge(true)));
    QCOMPARE(c.chargeLines(), 1);
    QCOMPARE(reported.wheres, QStringList{QStringLiteral("cashback charge VAT code")});
  }
};

QTEST_GUILESS_MAIN(TstOpenSaleCashback)
#include "tst_open_sale_cashback.moc"
