// The "Take payment" window drawn offscreen over a real payment controller:
// cash with change, keys that stay in place as part payments are taken,
// split cash and card with cashback on the fake card
// payments service, reopening it with a card already taken, and the drawer
// short of change.
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/payment_window_fixture.h"
#include "features/payment/presentation/short_change.h"

// Plays staff at the payment window by tapping named items and keying pence, then checks both what
// is drawn and what the controller behind it holds. Opening the window gives a task that ends when
// the window closes, so a test keeps the task, taps away, and awaits it last for the completed
// sale or for nothing. Card answers are queued before the card key is tapped, and the clock is
// moved on past the approval notice before the next tap. Two tests do without that window: one
// listens to a controller's signals, the other shows the short-change dialog by itself.
class TestPaymentDialogUi : public QObject, PaymentWindowUi {
  Q_OBJECT

 private slots:
  // Qt Test runs init and cleanup around every data row as well as every plain test, so each row
  // gets its own start and stop.
  void init() { start(); }
  void cleanup() { stop(); }

  // Each group of the window's properties tells its own change, so a key
  // pressed redraws what it moved and nothing else.
  void changesAreToldByCause_data() {
    // The names in "told" must stand in the order the spies are read further down (tenders, keyed,
    // shortfall, error, keys), because the two lists are compared in order and not as sets.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("first digit") << QStringList{} << "5" << QStringList{"keyed", "keys"};
    QTest::newRow("another digit") << QStringList{"5"} << "0" << QStringList{"keyed"};
    // 500 against a total of 720 leaves 220 to pay, so the cash becomes a tender and the sale
    // stays open.
    QTest::newRow("cash short of the total")
        << QStringList{"5", "0", "0"} << "cash" << QStringList{"tenders", "keyed", "keys"};
    // With no amount there is nothing to take, so the refusal shows as an error and no tender is
    // told.
    QTest::newRow("voucher with nothing keyed") << QStringList{} << "voucher" << QStringList{"error"};
  }
  void changesAreToldByCause() {
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QStringList, told);
    till->sell(720);
    // A controller of its own rather than the one in the till, so the signals counted come from
    // the calls made here.
    PaymentDialogController dialog(services());
    // Keyed before the spies are attached; otherwise the digits that set the scene would count as
    // told by the step.
    for (const QString& digit : before) dialog.key(digit);
    QSignalSpy tenders(&dialog, &PaymentDialogController::tendersChanged);
    QSignalSpy keyed(&dialog, &PaymentDialogController::keyedChanged);
    QSignalSpy shortfall(&dialog, &PaymentDialogController::shortfallChanged);
    QSignalSpy error(&dialog, &PaymentDialogController::errorChanged);
    QSignalSpy keys(&dialog, &PaymentDialogController::keysChanged);
    if (step == QLatin1String("cash")) {
      dialog.cash();
    } else if (step == QLatin1String("voucher")) {
      dialog.voucher();
    } else {
      dialog.key(step);
    }
    ui->settle();
    QStringList seen;
    for (const auto& [name, spy] : {std::pair<QString, QSignalSpy*>{"tenders", &tenders},
                                    {"keyed", &keyed},
                                    {"shortfall", &shortfall},
                                    {"error", &error},
                                    {"keys", &keys}}) {
      // A signal counts once however often it was sent: the test fixes which groups change, not
      // how many times.
      if (!spy->isEmpty()) seen << name;
    }
    QCOMPARE(seen, told);
  }

  // Works through 720 in two cash payments: 500 leaves 220, then two £10 notes make 2000, and 2000
  // less 220 gives 1780 change.
  void cashWithChange() {
    till->sell(720);
    auto paying = open();
    ui->settle();
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("TO PAY"));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£7.20"));
    // Nothing keyed: Cash waits for an amount, Exact does not.
    QVERIFY(!acts(find(QStringLiteral("pay-cash"))));
    QVERIFY(acts(find(QStringLiteral("pay-exact"))));
    // Goes straight to the controller as one string of pence, so the note under the amount has to
    // follow a change that no tap made.
    till->payment.key(QStringLiteral("500"));
    ui->settle();
    QCOMPARE(text(QStringLiteral("pay-left-note")), QStringLiteral("£2.20 will be left to pay."));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("LEFT TO PAY"));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£2.20"));
    QCOMPARE(text(QStringLiteral("paid-label-0")), QStringLiteral("Cash paid"));
    QVERIFY(shown(find(QStringLiteral("remove-tender-0"))));
    // Note keys add to what is keyed rather than replace it, so two taps of £10 read £20.00.
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("note-1000"));
    QCOMPARE(text(QStringLiteral("pay-keyed")), QStringLiteral("£20.00"));
    QCOMPARE(find(QStringLiteral("pay-change"))->property("amount").toString(), QStringLiteral("£17.80"));
    ui->saveScreen(QStringLiteral("payment-dialog-change"));
    tap(QStringLiteral("pay-cash"));
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    QCOMPARE(sale->changePence(), 1780);
    // Two cash payments still make one saved sale.
    QCOMPARE(till->world.shop->sales.size(), 1);
  }

  // The keys stay where staff's hands learned them however many part
  // payments are taken, and the newest tender is still in view.
  void theKeysKeepTheirPlaceAsPartPaymentsAreTaken() {
    // Three payments of 100 leave 700 of the 1000 to pay, so the sale cannot complete and close
    // the window in the middle of the loop.
    till->sell(1000);
    auto paying = open();
    ui->settle();
    const QStringList keys{"pay-exact", "note-500", "note-1000", "note-2000", "note-5000", "pay-cash", "pay-card"};
    const auto places = [&] {
      QList<QPointF> at;
      // Measured in scene coordinates, so a key also counts as moved when an item that holds it
      // moves.
      for (const QString& key : keys) at << find(key)->mapToScene(QPointF(0, 0));
      return at;
    };
    // Where the keys come to rest once the window has laid itself out. The
    // note keys are made again with every tender and placed only when the
    // window next polishes, which a loaded machine may put off past several
    // looks: a place is read only with no polish waiting, and two such looks
    // must agree.
    const auto laidOut = [&] { return !QQuickTest::qIsPolishScheduled(ui->window()); };
    // Starts empty, so the first look can never match and at least two are needed.
    QList<QPointF> before;
    const auto resting = [&] {
      // A look made while a polish is waiting leaves the last settled places alone, so the next
      // one is compared with a good reading.
      if (!laidOut()) return false;
      const QList<QPointF> now = places();
      const bool still = now == before;
      before = now;
      return still;
    };
    // Each try runs the lambda again and updates the stored places; once it passes, they are the
    // baseline for every payment in the loop.
    QTRY_VERIFY(resting());
    for (int taken = 1; taken <= 3; ++taken) {
      till->payment.key(QStringLiteral("100"));
      tap(QStringLiteral("pay-cash"));
      ui->settle();
      QCOMPARE(till->payment.state().tenders.size(), taken);
      QTRY_VERIFY(laidOut());
      QCOMPARE(places(), before);
    }
    QQuickItem* tenders = find(QStringLiteral("pay-tenders"));
    // Labels count from zero, so the third tender is number 2.
    QQuickItem* newest = find(QStringLiteral("paid-label-2"));
    QVERIFY(newest && newest->isVisible());
    // An item scrolled out of a list still reports itself visible, so its rectangle is mapped into
    // the list and compared with the list's height. Half a pixel either way allows for rounding.
    const QRectF shown = newest->mapRectToItem(tenders, newest->boundingRect());
    QVERIFY2(shown.top() >= -0.5 && shown.bottom() <= tenders->height() + 0.5, "the newest tender is out of view");
    ui->saveScreen(QStringLiteral("payment-dialog-three-part-payments"));
    tap(QStringLiteral("dialog-close"));
    // Closing with part payments taken gives no sale, even though tenders were on it.
    QVERIFY(!awaitTask(paying));
  }

  void removingACashTender() {
    till->sell(720);
    auto paying = open();
    tap(QStringLiteral("note-500"));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(till->payment.state().tenders.size(), 1);
    tap(QStringLiteral("remove-tender-0"));
    QVERIFY(till->payment.state().tenders.isEmpty());
    // With its only tender removed the payment is back at its start, so the caption no longer
    // speaks of what is left.
    QCOMPARE(text(QStringLiteral("pay-caption")), QStringLiteral("TO PAY"));
    tap(QStringLiteral("dialog-close"));
    QVERIFY(!awaitTask(paying));
  }

  // The sums: 500 keyed plus 2000 cashback puts 2500 on the card, but only the 500 counts towards
  // the 1200 sale. That leaves 700, and a £10 note then gives 300 change.
  void splitCashAndCardWithCashback() {
    till->sell(1200);
    till->payment.setCashback(2000);
    // Answers are given in this order: the pending one keeps the machine's dialog up long enough
    // to be looked at before the approval ends it.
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
    QVERIFY(till->pumpUntil([&] { return shown(find(QStringLiteral("card-machine-dialog"))); }));
    QCOMPARE(text(QStringLiteral("card-amount")), QStringLiteral("£25.00"));
    QCOMPARE(find(QStringLiteral("pay-card"))->property("label").toString(), QStringLiteral("Waiting for card…"));
    // Staff must not be able to close the payment while a card is in progress; either a hidden
    // close button or no payment window at all satisfies this.
    QVERIFY(!shown(find(QStringLiteral("dialog-close"))) || !find(QStringLiteral("payment-dialog")));
    // Waits for the tender and for the controller to be free again, as a tender alone does not
    // show that the card step has finished.
    QVERIFY(
        till->pumpUntil([&] { return till->payment.state().tenders.size() == 1 && !till->payment.state().busy(); }));
    ui->settle();
    QCOMPARE(text(QStringLiteral("paid-label-0")), QStringLiteral("Card paid"));
    // A card tender offers no remove button, unlike the cash tender in the tests above.
    QVERIFY(!shown(find(QStringLiteral("remove-tender-0"))));
    QCOMPARE(text(QStringLiteral("left-to-pay")), QStringLiteral("£7.00"));
    // The notice has to be up before the clock moves, since its showing time is what the advance
    // uses up. Only then are the note keys tapped.
    QVERIFY(till->pumpUntil([] { return cardApprovedShowing() != nullptr; }));
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    tap(QStringLiteral("note-1000"));
    tap(QStringLiteral("pay-cash"));
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QVERIFY(sale);
    // Cashback and change are kept apart on the sale, though both are cash handed to the customer.
    QCOMPARE(sale->cashbackPence(), 2000);
    QCOMPARE(sale->changePence(), 300);
    QCOMPARE(sale->record.payments.size(), 2);
    QCOMPARE(sale->record.payments.first().method, PaymentMethod::card);
    const QByteArray started = till->backend.requestsTo(QStringLiteral("/card-payments")).first().body;
    QVERIFY(started.contains("\"cashbackPence\":2000"));
    QVERIFY(!till->pending());
  }

  // 1000 of 3000 goes on a card, the window is closed without a sale, and the second opening must
  // still show 2000 left, which Exact then pays in cash.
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
    // Still one request after both openings, so the card was not charged a second time.
    QCOMPARE(till->backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
  }

  void shortOfChange_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("taken");
    QTest::newRow("take less cash") << "short-less" << false;
    QTest::newRow("go ahead anyway") << "short-continue" << true;
  }
  // £20 for a sale of 750 needs 1250 change against 500 in the drawer, so the cash is held back
  // until staff choose.
  void shortOfChange() {
    QFETCH(QString, choice);
    QFETCH(bool, taken);
    till->shortWarning = true;
    till->drawer = 500;
    till->sell(750);
    auto paying = open();
    tap(QStringLiteral("note-2000"));
    tap(QStringLiteral("pay-cash"));
    QCOMPARE(text(QStringLiteral("short-change-text")),
             QStringLiteral("The customer needs £12.50 change, but the drawer only has £5.00."));
    // While the question is up the amount keys are hidden and the card key is dead, so no other
    // payment can start beside the held cash.
    QVERIFY(!shown(find(QStringLiteral("pay-exact"))));
    QVERIFY(!acts(find(QStringLiteral("pay-card"))));
    if (!taken) ui->saveScreen(QStringLiteral("payment-dialog-short-change"));
    tap(choice);
    // Taking less puts the keys back with £20.00 still keyed and leaves the window open, so it has
    // to be closed here or the task would never end.
    if (!taken) {
      QVERIFY(shown(find(QStringLiteral("pay-exact"))));
      QCOMPARE(text(QStringLiteral("pay-keyed")), QStringLiteral("£20.00"));
      tap(QStringLiteral("dialog-close"));
    }
    const std::optional<CompletedSale> sale = awaitTask(paying);
    QCOMPARE(sale.has_value(), taken);
    // Going ahead records the full change due, not the 500 that the drawer could give.
    if (taken) QCOMPARE(sale->changePence(), 1250);
  }

  void notEnoughChangeDialog_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("taken");
    // Says whether the shortfall is still waiting for an answer after the dialog has gone. A
    // refused go-ahead and a plain close leave it there; taking less clears it without taking the
    // cash.
    QTest::addColumn<bool>("stillHeld");
    QTest::newRow("cash from the safe") << "short-top-up" << true << true << false;
    QTest::newRow("take less cash") << "short-less" << true << false << false;
    QTest::newRow("go ahead anyway") << "short-continue" << true << true << false;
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
    // The cash call ends without a sale and leaves the shortfall on the controller, which is what
    // the dialog opened below reads.
    awaitTask(till->payment.cash(2000));
    QVERIFY(till->payment.state().shortfall);
    // Raises the drawer to 5000, enough for the 1250 change, so the cash can be taken after a
    // top-up.
    window.onTopUp = [this] { till->drawer = 5000; };
    window.toppedUpAdds = true;
    window.shortAllowed = allowed;
    // A reference, so the last check reads the count as it stands after the tap and not as it was
    // here.
    const int& toppedUp = window.toppedUp;
    auto showing = showShortChangeDialog(screen(), services());
    ui->settle();
    QCOMPARE(text(QStringLiteral("short-change-text")),
             QStringLiteral("The customer needs £12.50 change, but the drawer only has £5.00."));
    if (choice == QLatin1String("short-top-up")) ui->saveScreen(QStringLiteral("not-enough-change"));
    tap(choice);
    awaitTask(showing);
    // Checked apart from the shortfall because taking less leaves neither a finished sale nor a
    // held one.
    QCOMPARE(till->payment.state().done.has_value(), taken);
    QCOMPARE(till->payment.state().shortfall.has_value(), stillHeld);
    QCOMPARE(toppedUp, choice == QLatin1String("short-top-up") ? 1 : 0);
  }
};

QTEST_MAIN(TestPaymentDialogUi)
#include "tst_payment_dialog_ui.moc"
