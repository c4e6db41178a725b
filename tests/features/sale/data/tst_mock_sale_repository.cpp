// What only the demo shop's sale store does: it numbers by counting what it
// keeps (practice numbers in training), keeps sales with their stock cost in
// the shared demo store and moves the demo stock, books paid-outs as cash
// movements that spoil the shift's X count, and tells watchers of changes
// only when parked sales or records change.
#include <QCoreApplication>
#include <QTest>

#include <memory>

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/data/sale_db_fixture.h"

namespace {

// Builds the line from the product as the store holds it now. An unknown id gives a blank product
// and no error, because value() falls back to a default.
BasketLine demoLine(const MockStore& store, const QString& lineId, const char* productId, int quantity) {
  const Product product = store.products.value(QString::fromLatin1(productId));
  return countedLine(lineId, product, quantity);
}

// Records a sale paid in cash, with shift-1 and staff-1 fixed. The tests below rely on that shift
// when they check X counts and cash movements.
SaleRecord sell(SaleRepository& sales, const BasketPtr& basket, const QList<SalePaidOut>& paidOuts = {}) {
  return awaitTask(sales.recordSale(basket, std::nullopt, paidOuts, "shift-1", "staff-1", paidInCash(basket)));
}

}  // namespace

// The tests act through the repository and then look straight into the shared MockStore, because
// much of what they check, such as stock, costs and cash movements, is kept there.
class TestMockSaleRepository : public QObject {
  Q_OBJECT

 private slots:
  void numbersCountWhatIsKept_data() {
    QTest::addColumn<bool>("training");
    QTest::addColumn<int>("tillNumber");
    QTest::addColumn<QString>("firstReceipt");
    QTest::addColumn<QString>("secondReceipt");
    QTest::addColumn<QString>("firstRefund");
    // Built with the same till number, 4, as the training row, so the expected practice numbers
    // come from the numbering class and are not spelt out here.
    const TrainingNumbering practice(QStringLiteral("P0000"), QStringLiteral("till-1"), 4);
    QTest::newRow("demo") << false << 1 << "1-00001"
                          << "1-00002"
                          << "1-R00001";
    QTest::newRow("training") << true << 4 << practice.receipt(1) << practice.receipt(2) << practice.refund(1);
  }
  void numbersCountWhatIsKept() {
    QFETCH(bool, training);
    QFETCH(int, tillNumber);
    QFETCH(QString, firstReceipt);
    QFETCH(QString, secondReceipt);
    QFETCH(QString, firstRefund);
    FakeClock clock;
    auto store = std::make_shared<MockStore>();
    MockSaleRepository sales(store, training, tillNumber);

    // Asking for the next number does not use it up: the sale below must get this same number, and
    // only then does the next one move on.
    QCOMPARE(awaitTask(sales.nextReceiptNumber()), firstReceipt);
    const SaleRecord sale = sell(sales, basketOf({demoLine(*store, "l1", "p4", 2)}));
    QCOMPARE(sale.receiptNumber, firstReceipt);
    QCOMPARE(awaitTask(sales.nextReceiptNumber()), secondReceipt);
    const ReturnRecord refund =
        awaitTask(sales.recordReturn("boss", {RefundLine::fromSale(sale, sale.lines.at(0), 1000)}, PaymentMethod::cash,
                                     sale, std::nullopt, "Faulty", "shift-1", "staff-1"));
    // Refunds have their own count, so the first refund is number 1 although a sale has already
    // been kept.
    QCOMPARE(refund.returnNumber, firstRefund);
  }

  void salesAndRefundsFillTheDemoStore() {
    FakeClock clock;
    auto store = std::make_shared<MockStore>();
    MockSaleRepository sales(store);
    // Two shifts have an X count, so the test can tell clearing one shift's count from clearing
    // them all.
    store->xCounts.insert("shift-1", XCount{5000, clock.pcNow()});
    store->xCounts.insert("shift-2", XCount{7000, clock.pcNow()});
    // Stock may be held in thousandths or only in whole units. Without an entry in thousandths the
    // units are converted, so 20 units become 20000.
    const std::int64_t milkBefore = store->stockMilli.value("p4", store->stockUnits.value("p4") * 1000);

    // Milk (cost 90) twice, 1.5 kg of potatoes (cost 60 a kilo) and a parcel
    // drop-off that keeps no stock.
    BasketLine potatoes = demoLine(*store, "l2", "p20", 1);
    // The helper takes whole counts only, so the weight is set afterwards: 1500 thousandths is 1.5
    // kg.
    potatoes.quantityMilli = 1500;
    const BasketPtr basket = basketOf({demoLine(*store, "l1", "p4", 2), potatoes, demoLine(*store, "l3", "p11", 1)});
    // The first paid-out has a reason id and the second only text, so the cash movements must cope
    // with both.
    const QList<SalePaidOut> paidOuts{SalePaidOut{300, "po-lottery", std::nullopt, "Lottery prize", std::nullopt},
                                      SalePaidOut{200, std::nullopt, std::nullopt, "Window cleaner", std::nullopt}};
    const SaleRecord sale = sell(sales, basket, paidOuts);

    QCOMPARE(sale.paidOuts, (QList<PaidOutRecord>{{300, "Lottery prize"}, {200, "Window cleaner"}}));
    QCOMPARE(store->sales.size(), 1);
    const SaleRecord& kept = store->sales.at(0);
    QCOMPARE(kept.id, sale.id);
    QCOMPARE(kept.paidOuts, sale.paidOuts);
    // Cost is for the whole line, not for one item: 2 times 90 is 180. The potatoes below come to
    // 60 times 1.5, which is 90.
    QCOMPARE(kept.lines.at(0).costPence, 180);
    QCOMPARE(kept.lines.at(1).costPence, 90);
    // A product without a cost keeps no cost, which is different from a cost of zero.
    QCOMPARE(kept.lines.at(2).costPence, std::nullopt);

    QCOMPARE(store->stockMilli.value("p4"), milkBefore - 2000);
    // The demo potatoes start at 8500 thousandths, and selling 1500 leaves 7000.
    QCOMPARE(store->stockMilli.value("p20"), 7000);
    // Selling a product that keeps no stock must not create a stock entry for it.
    QVERIFY(!store->stockMilli.contains("p11"));

    // The paid-outs spoil this shift's X count only and go in as cash movements.
    QVERIFY(!store->xCounts.contains("shift-1"));
    QVERIFY(store->xCounts.contains("shift-2"));
    QCOMPARE(store->cashMovements.size(), 2);
    const DemoCashMovement& lottery = store->cashMovements.at(0);
    const DemoCashMovement& cleaner = store->cashMovements.at(1);
    QCOMPARE(lottery.shiftId, QStringLiteral("shift-1"));
    QCOMPARE(lottery.type, CashMovementType::paidOut);
    QCOMPARE(lottery.amountPence, 300);
    QCOMPARE(lottery.reasonId, std::optional<QString>(QStringLiteral("po-lottery")));
    QCOMPARE(cleaner.amountPence, 200);
    QCOMPARE(cleaner.reasonId, std::nullopt);
    QCOMPARE(cleaner.reason, std::optional<QString>(QStringLiteral("Window cleaner")));
    // Both movements belong to one sale and carry the same time.
    QCOMPARE(cleaner.at, lottery.at);
    QCOMPARE(store->cashSlips.size(), 0);

    const ReturnRecord refund =
        awaitTask(sales.recordReturn("boss", {RefundLine::fromSale(sale, sale.lines.at(0), 1000)}, PaymentMethod::cash,
                                     sale, std::nullopt, "Faulty", "shift-1", "staff-1"));
    QCOMPARE(store->returns, QList<ReturnRecord>{refund});
    // Two were sold and one came back, so the stock is one below where it began: 20000, then
    // 18000, then 19000.
    QCOMPARE(store->stockMilli.value("p4"), milkBefore - 1000);
  }

  // A refused sale or refund leaves the store as it was.
  void refusalsKeepNothing() {
    FakeClock clock;
    auto store = std::make_shared<MockStore>();
    MockSaleRepository sales(store);
    const BasketPtr basket = basketOf({demoLine(*store, "l1", "p4", 2)});
    // Taken before the refused sale, as the figure that both stock checks below are measured
    // against.
    const std::int64_t units = store->stockUnits.value("p4");

    // A cash tender of 1 does not cover two milks, so the sale is refused. The paid-out is
    // included so that an empty list of cash movements proves something: it must not be booked
    // before the payment has been checked.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        awaitTask(sales.recordSale(basket, std::nullopt,
                                   {SalePaidOut{100, std::nullopt, std::nullopt, "x", std::nullopt}}, "shift-1",
                                   "staff-1", {Tender::cash(1, 1)})));
    QCOMPARE(store->sales.size(), 0);
    QCOMPARE(store->cashMovements.size(), 0);
    QCOMPARE(store->stockUnits.value("p4"), units);

    const SaleRecord sale = sell(sales, basket);
    // Refunds 3000 thousandths of a line that sold 2000. Catching std::exception accepts any type
    // derived from it, so the test fixes the refusal but not its exact type.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        awaitTask(sales.recordReturn("boss", {RefundLine::fromSale(sale, sale.lines.at(0), 3000)}, PaymentMethod::cash,
                                     sale, std::nullopt, "Faulty", "shift-1", "staff-1")));
    QCOMPARE(store->returns.size(), 0);
    // Only the good sale has moved the stock. The refused refund puts nothing back.
    QCOMPARE(store->stockUnits.value("p4"), units - 2);
  }

  void watchersHearOfParkedSalesButNotOfTheJournal() {
    FakeClock clock;
    auto store = std::make_shared<MockStore>();
    MockSaleRepository sales(store);
    int heard = 0;
    const auto watch = sales.watchParkedCount([&heard](const qint64&) { ++heard; });
    // Registering a watcher calls it once straight away, so the later counts start from 1.
    QCOMPARE(heard, 1);
    // Lets waiting notices arrive before a count is checked. Without it, a check that nothing was
    // heard could pass simply because the notice had not been delivered yet.
    const auto settle = [] { QCoreApplication::processEvents(); };

    TillJournalEntry entry;
    entry.event = TillJournalEvent::transactionVoid;
    awaitTask(sales.logJournal(entry));
    awaitTask(sales.logTransactionVoid(entry, {}));
    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("tea", 250), 1)});
    // The basket's only line is voided, which leaves nothing to park, so the watcher must not hear
    // of it.
    awaitTask(sales.park(basket->voidLine("l1"), std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "s", "m"));
    settle();
    QCOMPARE(heard, 1);
    // The three calls above leave two journal entries and one void sale between them, all without
    // a notice.
    QCOMPARE(store->journal.size(), 2);
    QCOMPARE(store->voidSales.size(), 1);

    awaitTask(sales.park(basket, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "s", "m"));
    settle();
    QCOMPARE(heard, 2);
    // Resuming also takes the sale out of heldSales, so the sale parked next is again the one at
    // index 0.
    awaitTask(sales.resume(store->heldSales.at(0).id, std::nullopt, "s", "m"));
    settle();
    QCOMPARE(heard, 3);
    awaitTask(sales.park(basket, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "s", "m"));
    awaitTask(sales.voidHeld(store->heldSales.at(0).id, "m", {}, entry));
    settle();
    // Parking and voiding happened before a single settle, yet both are heard, taking the count
    // from 3 to 5. Notices are not merged into one.
    QCOMPARE(heard, 5);
    QCOMPARE(store->heldSales.size(), 0);
  }
};

QTEST_GUILESS_MAIN(TestMockSaleRepository)
#include "tst_mock_sale_repository.moc"
