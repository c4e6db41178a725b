// The "Take payment" window drawn offscreen over a real payment controller:
// cash with change, split cash and card with cashback on the fake card
// payments service, reopening it with a card already taken, the drawer short
// of change, the question for a missing price before payment, and finishing
// the sale: saved, the drawer kicked and the receipt at the fake printer.
#include <QTest>

#include "core/hardware/cash_drawer.h"
#include "core/hardware/till_printer.h"
#include "core/hardware/transport/open_transport.h"
#include "features/payment/card_till_fixture.h"
#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_window.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "features/sale_ops/presentation/payment/finish_sale.h"
#include "features/sale_ops/presentation/payment/missing_price.h"
#include "features/sale_ops/presentation/payment/payment_dialog.h"
#include "features/sale_ops/presentation/payment/short_change.h"
#include "keelson/receipt/receipt_design.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/sale_receipt.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// A bare root for the windows to open over. It has to be an Item, because screen() casts the root
// to QQuickItem.
const QByteArray kScreen = "import QtQuick\nItem { width: 1440; height: 900 }\n";

// A missing item reads as empty text, so a comparison fails with a message instead of following a
// null pointer.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
// isVisible also takes the parents into account, so an item inside a hidden window counts as not
// shown.
bool shown(QQuickItem* item) { return item && item->isVisible(); }
// Reads the item's own "acts" property, which tells whether a press would do anything. A missing
// item or a missing property reads as false.
bool acts(QQuickItem* item) { return item && item->property("acts").toBool(); }

}  // namespace

// Each window test rings up a sale on the till, starts a window as a coroutine and keeps its task
// while it taps items by object name. It then awaits the task for the window's answer: a completed
// sale, or nothing if the window was closed. Checks read both the QML items and the payment
// controller's state, so the screen has to settle after a change made directly on the controller.
// Time runs on a fake clock, and every test gets a new clock, screen and till.
class TestPaymentDialogUi : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;
  // Members are destroyed in reverse order, so the till goes first and the clock it was built on
  // goes last, as in cleanup().
  std::unique_ptr<QmlHarness> ui;
  std::unique_ptr<CardTill> till;

  QQuickItem* screen() const { return qobject_cast<QQuickItem*>(ui->root()); }
  QQuickItem* find(const QString& name) const { return ui->find(name); }
  QString text(const QString& name) const { return textOf(find(name)); }
  // Windows that closed may linger hidden until the loop deletes them: the
  // one on screen is the visible one.
  QQuickItem* shownItem(const QString& name) const {
    // The name alone is not enough here: a closed window and its successor can both hold an item
    // called "dialog-close", for example.
    for (QQuickItem* item : ui->findAll(name)) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }
  // Brings the screen to rest, then clicks the visible item of that name. QVERIFY2 returns from
  // this helper only: a missing item is recorded as a failure, but the calling test carries on to
  // its next line.
  void tap(const QString& name) {
    // A window still sliding in has its keys elsewhere.
    ui->settle();
    ui->finishAnimations();
    QQuickItem* item = shownItem(name);
    QVERIFY2(item, qPrintable(QStringLiteral("nothing named ") + name + QStringLiteral(" on screen")));
    ui->click(item);
  }

  // The usual setup: cards active, vouchers shown, and card payments run in the real card window
  // against the till's terminal. Topping up the float and allowing short change are left empty; a
  // test that needs them fills them in on its own copy.
  PaymentDialogServices services() {
    return PaymentDialogServices{.payment = &till->payment,
                                 .cardActive = [] { return true; },
                                 .voucherName = QStringLiteral("Gift card"),
                                 .voucherHidden = false,
                                 .payByCard = [this]() -> QCoro::Task<> {
                                   auto paying = payByCard(
                                       screen(), CardWindowServices{.payment = &till->payment,
                                                                    .cardLinkReady = {},
                                                                    .terminal = [this] { return till->terminal(); },
                                                                    .approveCardByHand = {},
                                                                    .journalCardByHand = {}});
                                   co_await paying;
                                 },
                                 .topUpFloat = {},
                                 .allowShortChange = {}};
  }
  // Returns the running task without waiting for it, so that the test can tap while the window is
  // up. Await it only after the tap that ends the window, or nothing will finish it. With keep
  // false the payment starts afresh, yet a card already taken stays on the sale.
  QCoro::Task<std::optional<CompletedSale>> open(bool keep = false) {
    return showPaymentDialog(screen(), services(), keep);
  }

 private slots:
  // The clock comes first because the till holds on to it. A failed check here makes QTest skip
  // the test function, so no test runs without a screen.
  void init() {
    clock = std::make_unique<FakeClock>();
    ui = std::make_unique<QmlHarness>();
    QVERIFY2(ui->load(kScreen), qPrintable(ui->errors()));
    till = std::make_unique<CardTill>(*clock);
  }
  // Undone in the opposite order to init(): the till goes before the screen, and the clock last.
  void cleanup() {
    till.reset();
    ui.reset();
    clock.reset();
  }

  // Pays £7.20 in two goes: £5.00 leaves £2.20, then two £10 notes make £20.00 and give £17.80
  // change.
  void cashWithChange() {
    till->sell(720);
    auto paying = open();
    ui->settle();
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("TO PAY"));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£7.20"));
    // Nothing keyed: Cash waits for an amount, Exact does not.
    QVERIFY(!acts(find(QStringLiteral("pay-cash"))));
    QVERIFY(acts(find(QStringLiteral("pay-exact"))));
    // Keyed on the controller instead of on the window's keys, so the window must settle before
    // its note can be read. 720 less 500 leaves 220 pence.
    till->payment.key(QStringLiteral("500"));
    ui->settle();
    QCOMPARE(text(QStringLiteral("pay-left-note")), QStringLiteral("£2.20 will be left to pay."));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("LEFT TO PAY"));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£2.20"));
    QCOMPARE(text(QStringLiteral("paid-label-0")), QStringLiteral("Cash paid"));
    // A cash tender can be taken back while the sale is unpaid; a card tender cannot, as the
    // cashback test checks.
    QVERIFY(shown(find(QStringLiteral("remove-tender-0"))));
    // Notes add up: two presses make 2000 pence, set against the 220 still owed and not the
    // original 720.
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("note-1000"));
    QCOMPARE(text(QStringLiteral("pay-keyed")), QStringLiteral("£20.00"));
    QCOMPARE(find(QStringLiteral("pay-change"))->property("amount").toString(), QStringLiteral("£17.80"));
    ui->saveScreen(QStringLiteral("payment-dialog-change"));
    tap(QStringLiteral("pay-cash"));
    // The second cash payment covers the sale, so the window closes by itself and the task can
    // finish.
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    QCOMPARE(sale->changePence(), 1780);
    QCOMPARE(till->world.shop->sales.size(), 1);
  }

  // Removing the only tender puts the payment back to its start, caption included. Closing the
  // window then answers with no sale.
  void removingACashTender() {
    till->sell(720);
    auto paying = open();
    tap(QStringLiteral("note-500"));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(till->payment.state().tenders.size(), 1);
    tap(QStringLiteral("remove-tender-0"));
    QVERIFY(till->payment.state().tenders.isEmpty());
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("TO PAY"));
    tap(QStringLiteral("dialog-close"));
    QVERIFY(!awaitTask(paying));
  }

  // The sale is £12.00 with £20.00 cashback. Keying £5.00 charges the card 500 + 2000 = 2500
  // pence, but only the 500 counts towards the sale, so £7.00 is left. A £10 note settles that
  // with £3.00 change.
  void splitCashAndCardWithCashback() {
    till->sell(1200);
    till->payment.setCashback(2000);
    // The machine's answers are given in order. The pending one comes first so that the card
    // window can be seen waiting before the approval arrives.
    till->machineSays({{{"status", "pending"}, {"notice", "PresentCard"}}, approvedVisa()});
    auto paying = open();
    ui->settle();
    // Cashback is paid by the card: only the card takes money now.
    for (const char* name : {"pay-exact", "note-500", "pay-voucher", "pay-cash"}) {
      QVERIFY2(!acts(find(QString::fromLatin1(name))), name);
    }
    QVERIFY(acts(find(QStringLiteral("pay-card"))));
    ui->saveScreen(QStringLiteral("payment-dialog-cashback"));
    till->payment.key(QStringLiteral("500"));
    tap(QStringLiteral("pay-card"));
    // The card window depends on exchanges with the fake service, so the test pumps events until
    // it shows.
    QVERIFY(till->pumpUntil([&] { return shown(find(QStringLiteral("card-machine-dialog"))); }));
    QCOMPARE(text(QStringLiteral("card-amount")), QStringLiteral("£25.00"));
    QCOMPARE(find(QStringLiteral("pay-card"))->property("label").toString(), QStringLiteral("Waiting for card…"));
    QVERIFY(!shown(find(QStringLiteral("dialog-close"))) || !find(QStringLiteral("payment-dialog")));
    // The tender alone is not enough to go on: the controller must also have stopped being busy
    // before cash can be taken.
    QVERIFY(
        till->pumpUntil([&] { return till->payment.state().tenders.size() == 1 && !till->payment.state().busy(); }));
    ui->settle();
    QCOMPARE(text(QStringLiteral("paid-label-0")), QStringLiteral("Card paid"));
    QVERIFY(!shown(find(QStringLiteral("remove-tender-0"))));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£7.00"));
    QVERIFY(till->pumpUntil([] { return cardApprovedShowing() != nullptr; }));
    // The approval notice is timed by the fake clock. Moving the clock on by its full showing time
    // clears it without a real wait, so the next taps reach the payment window.
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("pay-cash"));
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    QCOMPARE(sale->cashbackPence(), 2000);
    QCOMPARE(sale->changePence(), 300);
    QCOMPARE(sale->record.payments.size(), 2);
    QCOMPARE(sale->record.payments.first().method, PaymentMethod::card);
    // Looks at the body actually sent, to be sure the cashback was stated in its own field and not
    // just added to the amount.
    const QByteArray started = till->backend.requestsTo(QStringLiteral("/card-payments")).first().body;
    QVERIFY(started.contains("\"cashbackPence\":2000"));
    QVERIFY(!till->pending());
  }

  // Takes £10.00 of £30.00 by card, closes the window and opens it again. The second window must
  // begin with the card listed and £20.00 left, which is then paid in cash.
  void reopeningKeepsTheCardTaken() {
    till->sell(3000);
    till->machineSays({approvedVisa()});
    auto first = open();
    till->payment.key(QStringLiteral("1000"));
    tap(QStringLiteral("pay-card"));
    QVERIFY(
        till->pumpUntil([&] { return till->payment.state().tenders.size() == 1 && !till->payment.state().busy(); }));
    QVERIFY(till->pumpUntil([] { return cardApprovedShowing() != nullptr; }));
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    tap(QStringLiteral("dialog-close"));
    // Closing a part-paid sale gives no completed sale, even though the card money has been taken.
    QVERIFY(!awaitTask(first));
    // Opened afresh, the payment starts again but the card stays on the sale.
    auto second = open(false);
    ui->settle();
    QCOMPARE(text(QStringLiteral("paid-label-0")), QStringLiteral("Card paid"));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£20.00"));
    ui->saveScreen(QStringLiteral("payment-dialog-reopened"));
    tap(QStringLiteral("pay-exact"));
    const std::optional<CompletedSale> sale = awaitTask(second);
    QVERIFY(sale);
    QCOMPARE(sale->record.payments.size(), 2);
    // Counted over both openings: a second request would mean that reopening had charged the card
    // again.
    QCOMPARE(till->backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
  }

  // The choice column holds the object name of the button to tap, not its label.
  void shortOfChange_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("taken");
    QTest::newRow("take less cash") << "short-less" << false;
    QTest::newRow("go ahead anyway") << "short-continue" << true;
  }
  void shortOfChange() {
    QFETCH(QString, choice);
    QFETCH(bool, taken);
    // £20.00 for a £7.50 sale calls for £12.50 change, and the drawer is given only 500 pence, so
    // the cash payment stops at the question.
    till->shortWarning = true;
    till->drawer = 500;
    till->sell(750);
    auto paying = open();
    tap(QStringLiteral("note-2000"));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(text(QStringLiteral("short-change-text")),
             QStringLiteral("The customer needs £12.50 change, but the drawer only has £5.00."));
    // The question takes over from the ways to pay: Exact is hidden and Card does nothing until
    // staff choose.
    QVERIFY(!shown(find(QStringLiteral("pay-exact"))));
    QVERIFY(!acts(find(QStringLiteral("pay-card"))));
    // Both rows look the same up to this point, so one picture is enough.
    if (!taken) ui->saveScreen(QStringLiteral("payment-dialog-short-change"));
    tap(choice);
    if (!taken) {
      // Taking less cash returns to the payment keys with the £20.00 still keyed and nothing paid.
      // The window stays open, so it is closed by hand here; otherwise the await below would never
      // end.
      QVERIFY(shown(find(QStringLiteral("pay-exact"))));
      QCOMPARE(text(QStringLiteral("pay-keyed")), QStringLiteral("£20.00"));
      tap(QStringLiteral("dialog-close"));
    }
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QCOMPARE(sale.has_value(), taken);
    if (taken) QCOMPARE(sale->changePence(), 1250);
  }

  // For each choice, says whether the sale gets paid and whether the shortfall stays on the
  // payment. Taking less cash clears the shortfall, while closing the window or being refused
  // permission leaves it held.
  void notEnoughChangeDialog_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("stillHeld");
    QTest::newRow("cash from the safe") << "short-top-up" << true << true << false;
    QTest::newRow("take less cash") << "short-less" << true << false << false;
    QTest::newRow("go ahead anyway") << "short-continue" << true << true << false;
    // The same button as the row above. Only the answer from allowShortChange differs, and a
    // refusal leaves the payment as it was.
    QTest::newRow("go ahead, not allowed") << "short-continue" << false << false << true;
    QTest::newRow("close") << "dialog-close" << true << false << true;
  }
  void notEnoughChangeDialog() {
    QFETCH(QString, choice);
    QFETCH(bool, allowed);
    QFETCH(bool, taken);
    QFETCH(bool, stillHeld);
    till->shortWarning = true;
    till->drawer = 500;
    till->sell(750);
    // Paid straight on the controller with no payment window, so that the shortfall is already
    // there when the dialog opens.
    awaitTask(till->payment.cash(2000));
    QVERIFY(till->payment.state().shortfall);
    int toppedUp = 0;
    // A copy of the usual services with the two steps that open() leaves empty filled in. Both are
    // coroutines, as the dialog waits for their answers.
    PaymentDialogServices with = services();
    with.topUpFloat = [&]() -> QCoro::Task<bool> {
      ++toppedUp;
      // 5000 pence more than covers the 1250 of change, so the payment can go through once the
      // float is topped up.
      till->drawer = 5000;
      co_return true;
    };
    with.allowShortChange = [allowed]() -> QCoro::Task<bool> { co_return allowed; };
    auto showing = showShortChangeDialog(screen(), with);
    ui->settle();
    QCOMPARE(text(QStringLiteral("short-change-text")),
             QStringLiteral("The customer needs £12.50 change, but the drawer only has £5.00."));
    if (choice == QLatin1String("short-top-up")) ui->saveScreen(QStringLiteral("not-enough-change"));
    tap(choice);
    // The callback counting top-ups refers to locals of this function, so the dialog must have
    // finished before they go out of scope.
    awaitTask(showing);
    QCOMPARE(till->payment.state().done.has_value(), taken);
    QCOMPARE(till->payment.state().shortfall.has_value(), stillHeld);
    // The safe is asked exactly once when chosen, and not at all for the other choices.
    QCOMPARE(toppedUp, choice == QLatin1String("short-top-up") ? 1 : 0);
  }

  void amountKeypad() {
    auto asking = showAmountDialog(screen(), {.title = QStringLiteral("Enter price"),
                                              .subtitle = QStringLiteral("Loose tomatoes"),
                                              .kind = AmountKind::money,
                                              .confirmLabel = QStringLiteral("Add to sale"),
                                              .unit = SaleUnit::each,
                                              .clearKey = true});
    ui->settle();
    // With nothing keyed there is no amount to answer with, so the confirm key must not act.
    QVERIFY(!acts(shownItem(QStringLiteral("amount-confirm"))));
    // The dialog exposes its AmountEntry as a plain QObject pointer in a QML property, hence the
    // cast. Keys go to that object, and the display is expected to follow.
    auto* entry =
        qobject_cast<AmountEntry*>(shownItem(QStringLiteral("amount-dialog"))->property("entry").value<QObject*>());
    QVERIFY(entry);
    for (const char* key : {"1", "2", "3"}) entry->key(QString::fromLatin1(key));
    ui->settle();
    QCOMPARE(text(QStringLiteral("amount-display")), QStringLiteral("£1.23"));
    ui->saveScreen(QStringLiteral("amount-keypad"));
    tap(QStringLiteral("amount-confirm"));
    // The answer is in pence: the keys 1, 2, 3 show as £1.23 and come back as 123.
    QCOMPARE(awaitTask(asking), std::optional<qint64>(123));
  }

  void missingPriceIsAskedFirst() {
    // Two lines without a price and one with. Only the first two may be asked about.
    till->sell(0, QStringLiteral("open-1"));
    till->sell(0, QStringLiteral("open-2"));
    till->sell(300, QStringLiteral("milk"));
    QStringList asked;
    // The callback returns no value: the answer shows only as a changed price on the sale. Setting
    // 250 on each open line gives 250 + 250 + 300 = 800 pence.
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
    // Returns without setting a price, which is what cancelling looks like to payOncePriced.
    // Pressing twice shows that the second press does not slip through to payment, so the count
    // stays at 1.
    AskLinePrice cancelled = [](QString) -> QCoro::Task<> { co_return; };
    awaitTask(payOncePriced(screen(), till->sale.notifier, cancelled, pay));
    awaitTask(payOncePriced(screen(), till->sale.notifier, cancelled, pay));
    QCOMPARE(paid, 1);
  }

  // Runs a cash sale through to the end: pays, finishes, checks the completion window and the
  // drawer kick, then asks for the receipt and reads it at the fake printer.
  void finishingASale() {
    FakePrinter printer;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), printer.port()};
    // Shared because the drawer and the receipt both go through this one printer.
    auto escPos = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
    PrinterKickDrawer drawer(escPos, DrawerSensor::none);
    SaleEndedNotifier ended(till->sale.notifier, std::nullopt, std::nullopt, true);
    till->sell(720, QStringLiteral("Milk 1L"));
    auto paying = open();
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("pay-cash"));
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    int printed = 0;
    // The callbacks hold this function's locals by reference, so finishSale has to be awaited
    // before the function returns.
    FinishSaleServices finish{.saleEnded = &ended,
                              .voucherTender = [] { return std::optional<VoucherTender>(); },
                              .openDrawer = [&]() -> QCoro::Task<> { co_await drawer.open(); },
                              .receiptPrint = []() -> QCoro::Task<ReceiptPrint> { co_return ReceiptPrint::ask; },
                              .printReceipt = [&](SaleRecord record, bool automatic) -> QCoro::Task<bool> {
                                // Counted before the automatic case is turned away, so an unwanted
                                // automatic call would show up in the final count.
                                ++printed;
                                if (automatic) co_return false;
                                ReceiptShop shop;
                                shop.name = QStringLiteral("Corner Shop");
                                // Built apart from the await: GCC 12 destroys a temporary
                                // made inside a co_await expression twice.
                                const ReceiptDesign design{};
                                auto receipt = saleReceipt(record, 1, false, design, shop);
                                co_await escPos->print(std::move(receipt), QStringLiteral("receipt"));
                                co_return true;
                              }};
    // Not awaited yet: finishing waits for an answer about the receipt, which is tapped further
    // down.
    auto finishing = finishSale(screen(), finish, *sale);
    QTRY_VERIFY(shown(find(QStringLiteral("sale-complete"))));
    QCOMPARE(find(QStringLiteral("sale-complete-total"))->property("value").toString(), QStringLiteral("£7.20"));
    // £10.00 handed over for £7.20 gives £2.80.
    QCOMPARE(find(QStringLiteral("sale-complete-change"))->property("value").toString(), QStringLiteral("£2.80"));
    QVERIFY(ended.sale());
    // ESC p, the ESC/POS command that pulses the drawer. It is checked before the receipt is asked
    // for, so the drawer must not wait for that answer.
    QVERIFY(printer.received().contains("\x1b\x70"));
    ui->saveScreen(QStringLiteral("sale-complete"));
    tap(QStringLiteral("receipt-ask-print"));
    awaitTask(finishing);
    QCOMPARE(printed, 1);
    // The bytes cross a socket to the fake printer and may arrive after the task ends, so this
    // check retries.
    QTRY_VERIFY(printer.received().contains("Corner Shop"));
    QVERIFY(printer.received().contains("Milk 1L"));
    // The sale was stored when it was paid; finishing it must not store it again.
    QCOMPARE(till->world.shop->sales.size(), 1);
  }

  // Card rows expect the drawer with or without cashback. For a voucher it depends on the tender's
  // opensDrawer setting.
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
    // A single payment per sale, so the result can only come from that row's method, cashback and
    // voucher setting.
    sale.payments = {payment};
    VoucherTender voucher;
    voucher.opensDrawer = voucherOpens;
    QCOMPARE(drawerNeeded(sale, voucher), needed);
  }
};

// Qt Quick items need a GUI application, which QTEST_MAIN sets up.
QTEST_MAIN(TestPaymentDialogUi)
#include "tst_payment_dialog_ui.moc"
