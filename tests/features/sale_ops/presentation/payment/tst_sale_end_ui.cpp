// The steps around the "Take payment" window, drawn offscreen: the amount
// keypad, the question for a missing price before payment, and finishing the
// sale: saved, the drawer kicked and the receipt at the fake printer.
#include <QTest>

#include "core/hardware/cash_drawer.h"
#include "core/hardware/till_printer.h"
#include "core/hardware/transport/open_transport.h"
#include "features/payment/presentation/payment_window_fixture.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "features/sale_ops/presentation/payment/finish_sale.h"
#include "features/sale_ops/presentation/payment/missing_price.h"
#include "keelson/receipt/receipt_design.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/sale_receipt.h"
#include "support/fake_printer.h"

namespace {

// The printer's drawer kick, and the shop's receipt asked for after the sale
// and printed at the printer only when staff ask.
class PrinterSaleEnd final : public SaleDrawer, public SaleReceipts {
 public:
  // The drawer is held by reference and must outlive this object; the printer is shared, so it
  // stays alive as long as this does.
  PrinterSaleEnd(CashDrawer& drawer, std::shared_ptr<EscPosPrinter> printer)
      : _drawer(drawer), _printer(std::move(printer)) {}

  // Counts every call to printReceipt, including automatic ones that print nothing.
  int printed = 0;

  QCoro::Task<> openForSale() override { co_await _drawer.open(); }
  // Answering "ask" is what brings up the print button the test taps; no receipt is printed until
  // then.
  QCoro::Task<ReceiptPrint> receiptPrint() override { co_return ReceiptPrint::ask; }
  QCoro::Task<bool> printReceipt(SaleRecord record, bool automatic) override {
    ++printed;
    // Turned away after being counted, so a test expecting one print also shows that no automatic
    // one was tried.
    if (automatic) co_return false;
    ReceiptShop shop;
    shop.name = QStringLiteral("Corner Shop");
    // Built apart from the await: GCC 12 destroys a temporary
    // made inside a co_await expression twice.
    const ReceiptDesign design{};
    auto receipt = saleReceipt(record, 1, false, design, shop);
    co_await _printer->print(std::move(receipt), QStringLiteral("receipt"));
    co_return true;
  }

 private:
  CashDrawer& _drawer;
  std::shared_ptr<EscPosPrinter> _printer;
};

}  // namespace

// Covers the steps before and after payment using the screen, till and helpers of PaymentWindowUi.
// The keypad and missing-price tests await their coroutines for an answer; the finishing test pays
// in the real window first, then hands the completed sale to finishSale with a PrinterSaleEnd
// standing for both drawer and receipts. QObject has to stay the first base, as moc requires.
class TestSaleEndUi : public QObject, PaymentWindowUi {
  Q_OBJECT

 private slots:
  // QTest calls init and cleanup only as slots of the test class itself, so these pass the calls
  // on to the fixture's start and stop.
  void init() { start(); }
  void cleanup() { stop(); }

  void amountKeypad() {
    auto asking = showAmountDialog(screen(), {.title = QStringLiteral("Enter price"),
                                              .subtitle = QStringLiteral("Loose tomatoes"),
                                              .kind = AmountKind::money,
                                              .confirmLabel = QStringLiteral("Add to sale"),
                                              .unit = SaleUnit::each,
                                              .clearKey = true});
    ui->settle();
    // Nothing is keyed yet, so there is no amount to confirm.
    QVERIFY(!acts(shownItem(QStringLiteral("amount-confirm"))));
    // Reaches the AmountEntry behind the window through its QML property, to key on it directly
    // and then check that the display follows.
    auto* entry =
        qobject_cast<AmountEntry*>(shownItem(QStringLiteral("amount-dialog"))->property("entry").value<QObject*>());
    QVERIFY(entry);
    for (const char* key : {"1", "2", "3"}) entry->key(QString::fromLatin1(key));
    ui->settle();
    QCOMPARE(text(QStringLiteral("amount-display")), QStringLiteral("£1.23"));
    ui->saveScreen(QStringLiteral("amount-keypad"));
    tap(QStringLiteral("amount-confirm"));
    // The task ends with the confirm tap and gives pence: £1.23 is 123.
    QCOMPARE(awaitTask(asking), std::optional<qint64>(123));
  }

  void missingPriceIsAskedFirst() {
    till->sell(0, QStringLiteral("open-1"));
    till->sell(0, QStringLiteral("open-2"));
    till->sell(300, QStringLiteral("milk"));
    QStringList asked;
    // The price goes onto the sale and nothing is returned, so the next press finds one line fewer
    // waiting. With both at 250 the total is 250 + 250 + 300 = 800.
    AskLinePrice askPrice = [&](QString lineId) -> QCoro::Task<> {
      asked << lineId;
      till->sale.notifier.setLinePrice(lineId, 250);
      co_return;
    };
    int paid = 0;
    auto pay = [&]() -> QCoro::Task<> {
      ++paid;
      co_return;
    };
    // One waiting line per press; the third press pays.
    for (int press = 1; press <= 3; ++press) awaitTask(payOncePriced(screen(), till->sale.notifier, askPrice, pay));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(paid, 1);
    QCOMPARE(till->sale.basket()->totalPence(), 800);
    // A cancelled question leaves the line waiting and pays nothing.
    till->sell(0, QStringLiteral("open-3"));
    // Leaves the price unset, as a cancelled question would. Both presses below must stop at the
    // same line, keeping the count of payments at 1.
    AskLinePrice cancelled = [](QString) -> QCoro::Task<> { co_return; };
    awaitTask(payOncePriced(screen(), till->sale.notifier, cancelled, pay));
    awaitTask(payOncePriced(screen(), till->sale.notifier, cancelled, pay));
    QCOMPARE(paid, 1);
  }

  void finishingASale() {
    FakePrinter printer;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), printer.port()};
    // One printer object serves both the drawer kick and the receipt.
    auto escPos = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
    PrinterKickDrawer drawer(escPos, DrawerSensor::none);
    SaleEndedNotifier ended(till->sale.notifier, std::nullopt, std::nullopt, true);
    till->sell(720, QStringLiteral("Milk 1L"));
    auto paying = open();
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("pay-cash"));
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    // Declared after the drawer it refers to, and before the finishing task that uses it.
    PrinterSaleEnd end(drawer, escPos);
    // A reference, not a copy, so the check at the end sees the count as it stands after printing.
    const int& printed = end.printed;
    // The same object fills two roles: it opens the drawer and it answers for receipts.
    const FinishSaleServices finish{.saleEnded = ended, .voucher = window, .drawer = end, .receipts = end};
    // Left running while the window is checked; it cannot finish until the receipt question is
    // answered.
    auto finishing = finishSale(screen(), finish, *sale);
    QTRY_VERIFY(shown(find(QStringLiteral("sale-complete"))));
    QCOMPARE(find(QStringLiteral("sale-complete-total"))->property("value").toString(), QStringLiteral("£7.20"));
    // 1000 pence taken less 720 owed is 280.
    QCOMPARE(find(QStringLiteral("sale-complete-change"))->property("value").toString(), QStringLiteral("£2.80"));
    QVERIFY(ended.sale());
    // The drawer kick, ESC p, must have reached the printer while the receipt question is still
    // open.
    QVERIFY(printer.received().contains("\x1b\x70"));
    ui->saveScreen(QStringLiteral("sale-complete"));
    tap(QStringLiteral("receipt-ask-print"));
    awaitTask(finishing);
    QCOMPARE(printed, 1);
    // Retries, since the printed bytes travel over a socket and may come in after the task has
    // ended.
    QTRY_VERIFY(printer.received().contains("Corner Shop"));
    QVERIFY(printer.received().contains("Milk 1L"));
    // Still the one sale stored at payment: finishing adds no second copy.
    QCOMPARE(till->world.shop->sales.size(), 1);
  }

  // Cash and card rows expect the drawer whatever the cashback; the two voucher rows differ only
  // in the voucher's own setting.
  void drawerNeededByTender_data() {
    QTest::addColumn<PaymentMethod>("method");
    QTest::addColumn<qint64>("cashback");
    QTest::addColumn<bool>("voucherOpens");
    QTest::addColumn<bool>("needed");
    QTest::newRow("cash") << PaymentMethod::cash << qint64(0) << false << true;
    QTest::newRow("card") << PaymentMethod::card << qint64(0) << false << true;
    QTest::newRow("card with cashback") << PaymentMethod::card << qint64(2000) << false << true;
    QTest::newRow("voucher that opens it") << PaymentMethod::voucher << qint64(0) << true << true;
    QTest::newRow("voucher that does not") << PaymentMethod::voucher << qint64(0) << false << false;
  }
  void drawerNeededByTender() {
    QFETCH(PaymentMethod, method);
    QFETCH(qint64, cashback);
    QFETCH(bool, voucherOpens);
    QFETCH(bool, needed);
    SaleRecord sale;
    PaymentRecord payment;
    payment.method = method;
    payment.amountPence = 500;
    payment.cashbackPence = cashback;
    sale.payments = {payment};
    VoucherTender voucher;
    voucher.opensDrawer = voucherOpens;
    // Calls the rule directly, with no window or printer involved. A voucher tender is passed in
    // every row, so the cash and card rows also show that a voucher set not to open the drawer
    // does not stop them.
    QCOMPARE(drawerNeeded(sale, voucher), needed);
  }
};

QTEST_MAIN(TestSaleEndUi)
#include "tst_sale_end_ui.moc"
