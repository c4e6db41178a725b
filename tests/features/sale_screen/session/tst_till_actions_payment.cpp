// Taking payment from the sale screen and what follows it, against the demo
// store: a sale paid through the layout's own pay keys is finished once, a
// card payment left in flight is finished after a restart with its tenders
// kept, card news comes one at a time, a shift closed by another till's Z
// waits for the sale to end, and the cashback key.
#include <QtTest>

#include "till_actions_fixture.h"

// Drives the charging actions through TillActionsWorld, which both feeds them and records what
// they do. A test sets a payment, card news or a close from another till, runs an action, then
// reads back the receipts finished, windows opened and texts said. Payment changes go in as a
// before and after pair through onPayment, which is called directly, so what it starts may end on
// a later turn of the event loop; the other actions go through run. Each test has its own world,
// so nothing carries over.
Q_DECLARE_METATYPE(Said)

namespace {

// Only the receipt number is filled in, because the tests tell finished sales apart by it.
CompletedSale paidSale(const QString& receipt) {
  CompletedSale sale;
  sale.record.receiptNumber = receipt;
  return sale;
}

// The reference is what newsShown records, so it must differ between items. The amount, 1250
// pence, is £12.50 and no test here checks it.
AbandonedCard news(const QString& reference) {
  AbandonedCard card;
  card.reference = reference;
  card.amountPence = 1250;
  return card;
}

}  // namespace

class TstTillActionsPayment : public QObject {
  Q_OBJECT

 private slots:
  // However often the state is rebuilt, a completed sale is finished once.
  void aSalePaidOnTheKeysIsFinishedOnce() {
    TillActionsWorld t;
    t.paysOnScreen = true;
    PaymentState before;
    before.tenders << Tender::cash(250, 500);
    PaymentState after = before;
    after.done = paidSale(QStringLiteral("R-0042"));
    // The first call is the real change, from not done to done. The second has the done sale on
    // both sides, as a rebuild would, and must add nothing.
    t.actions->charging().onPayment(before, after);
    t.actions->charging().onPayment(after, after);
    // onPayment is not awaited, so this turns the event loop until the receipt shows up or the
    // wait runs out.
    QTRY_COMPARE(t.finished, QList<QString>{QStringLiteral("R-0042")});
    QVERIFY(!t.actions->paying());
    QCOMPARE(t.resets, 1);
  }

  void withoutPayKeysThePaymentWindowFinishesTheSale() {
    TillActionsWorld t;
    PaymentState after;
    after.done = paidSale(QStringLiteral("R-0042"));
    t.actions->charging().onPayment(std::nullopt, after);
    // Gives any finish that was wrongly started the chance to run; without it the list could be
    // empty just because nothing had run yet.
    QCoreApplication::processEvents();
    QVERIFY(t.finished.isEmpty());
  }

  void aPaymentErrorIsSaidOnce_data() {
    QTest::addColumn<int>("saveFailures");
    QTest::addColumn<QStringList>("said");
    // Both rows carry the same error text and differ only in saveFailures. With one failed save
    // the text is not said here.
    QTest::newRow("card declined") << 0 << QStringList{QStringLiteral("Card declined")};
    QTest::newRow("sale not saved speaks for itself") << 1 << QStringList{};
  }
  void aPaymentErrorIsSaidOnce() {
    QFETCH(int, saveFailures);
    QFETCH(QStringList, said);
    TillActionsWorld t;
    t.paysOnScreen = true;
    PaymentState first;
    first.error = QStringLiteral("Card declined");
    first.saveFailures = saveFailures;
    // Going from no error to an error is what gets said. The next call has the same error before
    // and after, so it must stay quiet.
    t.actions->charging().onPayment(PaymentState{}, first);
    t.actions->charging().onPayment(first, first);
    QCOMPARE(t.texts(), said);
  }

  void aCardPaymentLeftInFlightReopensPaymentKeepingItsTenders() {
    TillActionsWorld t;
    t.sell("a", 2000);
    PaymentState state;
    // The card covered 1500 of the 2000 sale, leaving 500 to take, so the sale can't be finished
    // and the payment window has to come back.
    state.tenders << Tender::byCard(1500, CardDetails{});
    t.payment = state;
    t.run(t.actions->charging().resumeCard());
    QCOMPARE(t.paymentWindows, QList<std::optional<bool>>{true});
  }

  void aCardPaymentThatCompletedTheSaleIsFinishedAfterARestart() {
    TillActionsWorld t;
    PaymentState state;
    state.tenders << Tender::byCard(1500, CardDetails{});
    // With done already set there is nothing left to take, so resumeCard goes to the finish and
    // opens no window.
    state.done = paidSale(QStringLiteral("R-0007"));
    t.payment = state;
    t.run(t.actions->charging().resumeCard());
    QCOMPARE(t.finished, QList<QString>{QStringLiteral("R-0007")});
    QVERIFY(t.paymentWindows.isEmpty());
    QCOMPARE(t.resets, 1);
    QVERIFY(!t.actions->paying());
  }

  void cardNewsComesOneAtATimeAndNotWhilePaying() {
    TillActionsWorld t;
    t.cardNews = {news(QStringLiteral("c-1")), news(QStringLiteral("c-2"))};
    PaymentState running;
    // A card payment under way holds the news back; the list is left alone for a later call.
    running.cardInProgress = true;
    t.payment = running;
    t.run(t.actions->charging().tellCardNews());
    QVERIFY(t.newsShown.isEmpty());

    t.payment.reset();
    t.run(t.actions->charging().tellCardNews());
    // A single call works through the whole list in order, and clears what it has shown.
    QCOMPARE(t.newsShown, (QList<QString>{QStringLiteral("c-1"), QStringLiteral("c-2")}));
    QVERIFY(t.cardNews.isEmpty());
  }

  void aShiftClosedElsewhereWaitsForTheSaleToEnd() {
    TillActionsWorld t;
    ClosedByStoreZ closed;
    closed.zTillNumber = 2;
    t.closedElsewhere = closed;
    t.sell("a", 250);
    t.run(t.actions->charging().closedByStoreZ());
    // The close is put off, not dropped: the same closedElsewhere is applied by the second call,
    // after the void has emptied the sale.
    QVERIFY(!t.heldOpenByHand);
    QVERIFY(t.overlay.isEmpty());

    t.run(t.actions->sale().voidTransaction());
    t.run(t.actions->charging().closedByStoreZ());
    QVERIFY(t.heldOpenByHand);
    QVERIFY(t.shiftCleared);
    QCOMPARE(t.overlay,
             (QList<Said>{{QStringLiteral("Till 2 ran the Z report, so this till is closed"), ToastKind::info}}));
  }

  // A close from another till during a sale applies once the sale is paid
  // through the payment window, not only when a void or a hold empties it.
  void aShiftClosedElsewhereAppliesOnceTheSaleIsPaid() {
    TillActionsWorld t;
    ClosedByStoreZ closed;
    closed.zTillNumber = 2;
    t.closedElsewhere = closed;
    t.sell("a", 250);
    t.windowTakesCash = true;
    // Unlike the test above, nothing calls closedByStoreZ afterwards, so the charge itself has to
    // lead to the waiting close once the sale has ended.
    t.run(t.actions->charging().charge(false));
    QVERIFY(t.sale.notifier.empty());
    QCOMPARE(t.finished.size(), 1);
    QVERIFY(t.heldOpenByHand);
    QVERIFY(t.shiftCleared);
    QCOMPARE(t.overlay,
             (QList<Said>{{QStringLiteral("Till 2 ran the Z report, so this till is closed"), ToastKind::info}}));
  }

  void theCashbackKey_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shopping");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<QList<std::int64_t>>("applied");
    QTest::addColumn<QStringList>("said");
    // Bare digits are pence, so 2000 is £20.00 and under the £50.00 limit. In the next row 60.00
    // is read as pounds, which is over it.
    QTest::newRow("keyed within the most") << "2000" << true << false << QList<std::int64_t>{2000} << QStringList{};
    QTest::newRow("keyed over the most") << "60.00" << true << false << QList<std::int64_t>{}
                                         << QStringList{QStringLiteral("The most cashback is \u00a350.00.")};
    QTest::newRow("nothing to shop") << "2000" << false << false << QList<std::int64_t>{}
                                     << QStringList{QStringLiteral("Add the shopping first.")};
    // Shopping is present in this row too, so wastage alone is what refuses it.
    QTest::newRow("wastage") << "2000" << true << true << QList<std::int64_t>{}
                             << QStringList{QStringLiteral("Cashback isn\u2019t for wastage.")};
    QTest::newRow("the dialog") << "" << true << false << QList<std::int64_t>{1000} << QStringList{};
  }
  void theCashbackKey() {
    QFETCH(QString, typed);
    QFETCH(bool, shopping);
    QFETCH(bool, wastage);
    QFETCH(QList<std::int64_t>, applied);
    QFETCH(QStringList, said);
    TillActionsWorld t;
    if (shopping) t.sell("a", 900);
    if (wastage) t.wastage.set(WastageMode{QStringLiteral("mgr")});
    t.productBox = typed;
    // The dialog's answer is set in every row, so a keyed amount must win over it: the first row
    // applies 2000, not 1000. Only the row with an empty box ends up with 1000.
    t.cashbackAnswer = 1000;
    t.run(t.actions->charging().quickCashback());
    QCOMPARE(t.cashbackApplied, applied);
    QCOMPARE(t.texts(), said);
    // An amount that was keyed and applied is taken out of the product box, so it can't be used
    // again as the next entry. Refused rows leave the box unchecked.
    if (!applied.isEmpty() && !typed.isEmpty()) QVERIFY(t.productBox.isEmpty());
  }

  void cashbackNotTakenSaysToTryAgain() {
    TillActionsWorld t;
    t.sell("a", 900);
    // The input is the same as in the keyed row that succeeds; only the refusal to take the
    // cashback differs.
    t.cashbackTaken = false;
    t.productBox = QStringLiteral("2000");
    t.run(t.actions->charging().quickCashback());
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Cashback isn\u2019t ready yet. Try again in a minute.")});
  }
};

QTEST_GUILESS_MAIN(TstTillActionsPayment)
#include "tst_till_actions_payment.moc"
