// The Reconcile page's lines over the demo shop, and the totals and tabs that
// every store's lines share.
#include <QTest>

#include <chrono>
#include <memory>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_reconcile_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Checks the arithmetic and the filters on bare lines built in memory, then checks how stored demo
// records turn into such lines. The last test shares one store with the repository, fills it, and
// reads the day back through an awaited call. Its records are timed as offsets from a single start
// instant, which is also the moment passed to the repository. Shop time is shared between tests,
// so it is reset before each one.
MoneyLine lineOf(MoneyKind kind, std::int64_t pence, std::optional<MoneyFlag> flag = std::nullopt) {
  return MoneyLine{.kind = kind, .totalPence = pence, .flag = flag};
}

}  // namespace

class TestMockReconcileRepository : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and again before each data row.
  void init() { resetShopTimeForTests(); }

  void totalsCountEachKindAndNoSaleNowhere() {
    const QList<MoneyLine> lines{lineOf(MoneyKind::sale, 1000),
                                 lineOf(MoneyKind::sale, 250),
                                 lineOf(MoneyKind::refund, -300),
                                 lineOf(MoneyKind::voided, -200),
                                 lineOf(MoneyKind::paidIn, 500),
                                 lineOf(MoneyKind::floatTopUp, 1000),
                                 lineOf(MoneyKind::paidOut, -400),
                                 lineOf(MoneyKind::cashLift, -5000),
                                 lineOf(MoneyKind::noSale, 0, MoneyFlag::noSale)};
    // Amounts keep their signs. Sales are 1000 + 250 = 1250, and money in joins two kinds, 500
    // paid in and a 1000 float top-up, to make 1500.
    QCOMPARE(MoneyTotals::of(lines), (MoneyTotals{.salesPence = 1250,
                                                  .refundsPence = -300,
                                                  .voidedPence = -200,
                                                  .moneyInPence = 1500,
                                                  .paidOutPence = -400,
                                                  .cashLiftsPence = -5000}));
  }

  void eachTabKeepsItsLines_data() {
    // The filter travels as an int and is cast back in the test, so the enum needs no metatype of
    // its own.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<int>>("kept");  // positions in the lines below
    QTest::newRow("everything") << int(MoneyFilter::everything) << "Everything" << QList<int>{0, 1, 2, 3, 4, 5};
    // Positions 1, 3 and 5 are the lines carrying a flag, whatever their kind; the other tabs go
    // by kind. The no-sale line at 5 is therefore kept here and under cash in and out.
    QTest::newRow("needs a look") << int(MoneyFilter::needsALook) << "Needs a look" << QList<int>{1, 3, 5};
    QTest::newRow("sales") << int(MoneyFilter::sales) << "Sales" << QList<int>{0, 1};
    QTest::newRow("refunds and voids") << int(MoneyFilter::refundsAndVoids) << "Refunds and voids" << QList<int>{2, 3};
    QTest::newRow("cash in and out") << int(MoneyFilter::cashInAndOut) << "Cash in and out" << QList<int>{4, 5};
  }
  void eachTabKeepsItsLines() {
    QFETCH(int, filter);
    QFETCH(QString, label);
    QFETCH(QList<int>, kept);
    // The `kept` positions count into this list, so a line added or moved here shifts the numbers
    // in the data rows.
    const QList<MoneyLine> lines{
        lineOf(MoneyKind::sale, 100),     lineOf(MoneyKind::sale, 100, MoneyFlag::departmentSale),
        lineOf(MoneyKind::refund, -100),  lineOf(MoneyKind::voided, -100, MoneyFlag::voided),
        lineOf(MoneyKind::paidOut, -100), lineOf(MoneyKind::noSale, 0, MoneyFlag::noSale)};
    QCOMPARE(labelOf(MoneyFilter(filter)), label);
    QList<int> found;
    for (int i = 0; i < lines.size(); ++i)
      if (keeps(MoneyFilter(filter), lines.at(i))) found << i;
    QCOMPARE(found, kept);
  }

  void theDemoDayShowsReasonNamesAndLooksNewestFirst() {
    // Nothing names the clock again, but it has to be made before tillNow() is read and stay alive
    // until the test ends.
    FakeClock clock;
    const Instant start = tillNow();
    auto store = std::make_shared<MockStore>();
    // The repository holds the same store, so records added after this line still reach it.
    const MockReconcileRepository reconcile(store, [] { return std::optional<QString>(QStringLiteral("till-9")); });

    SaleRecord sale;
    sale.id = QStringLiteral("s1");
    sale.receiptNumber = QStringLiteral("1-00001");
    sale.staffId = QStringLiteral("st1");
    sale.totalPence = 450;
    sale.soldAt = start + 1min;
    // Cash is used twice but named once, in order of first use, giving "Cash + Card".
    sale.payments = {PaymentRecord{.method = PaymentMethod::cash}, PaymentRecord{.method = PaymentMethod::card},
                     PaymentRecord{.method = PaymentMethod::cash}};
    store->sales << sale;
    // No original sale is set, which is what makes the line read "No receipt" and carry the
    // matching flag.
    ReturnRecord refund;
    refund.id = QStringLiteral("r1");
    refund.returnNumber = QStringLiteral("R1-00001");
    refund.totalPence = 120;
    refund.occurredAt = start + 2min;
    store->returns << refund;
    DemoCashMovement lottery;
    lottery.type = CashMovementType::paidOut;
    // Stored amounts are positive and the sign comes from the kind of record: this 1000 paid out
    // becomes -1000, and the refund of 120 becomes -120.
    lottery.amountPence = 1000;
    // The movement stores the reason's id, and the line shows its name, "Lottery prize".
    lottery.reasonId = QStringLiteral("po-lottery");
    lottery.at = start + 3min;
    DemoCashMovement drawer;
    drawer.type = CashMovementType::noSale;
    drawer.at = start + 4min;
    DemoCashMovement yesterday;
    yesterday.type = CashMovementType::paidIn;
    yesterday.amountPence = 500;
    // A full day before the start, so five records go in and four lines come out.
    yesterday.at = start - 24h;
    store->cashMovements << lottery << drawer << yesterday;

    const QList<MoneyLine> lines = awaitTask(reconcile.today(start));
    QCOMPARE(lines.size(), 4);
    // Newest first: the no sale at four minutes, the lottery prize at three, the refund at two,
    // the sale at one.
    QCOMPARE(lines.at(0).kind, MoneyKind::noSale);
    QCOMPARE(lines.at(0).totalPence, 0);
    QCOMPARE(lines.at(0).howPaid, std::nullopt);
    QCOMPARE(lines.at(0).flag, std::optional(MoneyFlag::noSale));
    QCOMPARE(lines.at(1).what, std::optional<QString>(QStringLiteral("Lottery prize")));
    QCOMPARE(lines.at(1).totalPence, -1000);
    QCOMPARE(lines.at(1).howPaid, std::optional<QString>(QStringLiteral("Cash")));
    QCOMPARE(lines.at(2).what, std::optional<QString>(QStringLiteral("No receipt")));
    QCOMPARE(lines.at(2).totalPence, -120);
    QCOMPARE(lines.at(2).flag, std::optional(MoneyFlag::noReceipt));
    QCOMPARE(lines.at(3).id, QStringLiteral("s1"));
    QCOMPARE(lines.at(3).howPaid, std::optional<QString>(QStringLiteral("Cash + Card")));
    // No record above was given a till, so the id on the lines is the one the callback answers.
    for (const MoneyLine& line : lines) QCOMPARE(line.tillId, QStringLiteral("till-9"));

    QCOMPARE(awaitTask(reconcile.tills()), (QList<ShopTill>{ShopTill{.id = "till-9", .number = 1, .name = "Till 1"}}));
  }
};

QTEST_GUILESS_MAIN(TestMockReconcileRepository)
#include "tst_mock_reconcile_repository.moc"
