// The pay keys, note keys and payment details on the sale screen: their words
// for what is left and what is keyed, when each may be used, and the rows of
// the details panel.
#include <QTest>

#include "features/sale_screen/domain/items/pay_keys.h"
#include "keelson/format/money.h"

namespace {

// A sale with money left in which every key may be used; each test then changes what it is about.
// The keyed text is in pounds and the amount left in pence, so "10.00" stands against 840 as 1000.
PayKeysInputs leftToPay(std::int64_t leftPence, const QString& keyed = {}) {
  PayKeysInputs in;
  in.leftPence = leftPence;
  in.basketEmpty = false;
  in.cardPossible = true;
  in.state.tendered = keyed;
  return in;
}

}  // namespace

class TestPayKeys : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init() before each test and each data row, so no row compares its £ texts under a
  // currency left by another.
  void init() { resetCurrencyForTests(); }

  void keysShowTheAmountTheyWouldTake_data() {
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("voucher");
    QTest::newRow("nothing keyed") << ""
                                   << "Cash"
                                   << "Card"
                                   << "Gift card";
    // Cash may exceed the 840 pence left because change can be given, so its key shows the full
    // £10.00. Card and voucher are capped at what is left, £8.40.
    QTest::newRow("more than is left") << "10.00"
                                       << "Cash £10.00"
                                       << "Card £8.40"
                                       << "Gift card £8.40";
    QTest::newRow("less than is left") << "5.00"
                                       << "Cash £5.00"
                                       << "Card £5.00"
                                       << "Gift card £5.00";
  }
  void keysShowTheAmountTheyWouldTake() {
    QFETCH(QString, keyed);
    QFETCH(QString, cash);
    QFETCH(QString, card);
    QFETCH(QString, voucher);
    PayKeysInputs in = leftToPay(840, keyed);
    in.voucherName = QStringLiteral("Gift card");
    QCOMPARE(payKeyText(TenderKind::cash, in), cash);
    QCOMPARE(payKeyText(TenderKind::card, in), card);
    QCOMPARE(payKeyText(TenderKind::voucher, in), voucher);
  }

  void theVoucherKeyIsCalledVoucherUntilTheShopsNameIsKnown() {
    QCOMPARE(payKeyText(TenderKind::voucher, leftToPay(100)), "Voucher");
  }

  void keysAreUsableOnlyWhenPaymentMayBeTaken_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("cash");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("voucher");
    QTest::addColumn<bool>("note");
    QTest::newRow("a sale to pay") << "" << true << true << true << true;
    QTest::newRow("an empty basket") << "empty" << false << false << false << false;
    QTest::newRow("wastage mode") << "wastage" << false << false << false << false;
    // Pending cashback leaves the card key as the one way to pay: cash, voucher and note keys all
    // go off.
    QTest::newRow("cashback pending") << "cashback" << false << true << false << false;
    QTest::newRow("no card machine") << "no card" << true << false << true << true;
    QTest::newRow("a card payment running") << "card running" << false << false << false << false;
    QTest::newRow("a short-change warning") << "shortfall" << false << false << false << false;
  }
  void keysAreUsableOnlyWhenPaymentMayBeTaken() {
    QFETCH(QString, situation);
    // Each row starts from the payable sale and its situation changes one field. A misspelt
    // situation matches no branch and is tested as a plain sale to pay.
    PayKeysInputs in = leftToPay(840);
    if (situation == "empty") in.basketEmpty = true;
    if (situation == "wastage") in.wastage = true;
    if (situation == "cashback") in.state.cashbackPence = 2000;
    if (situation == "no card") in.cardPossible = false;
    if (situation == "card running") in.state.cardInProgress = true;
    if (situation == "shortfall") in.shortfall = true;
    QTEST(payKeyEnabled(TenderKind::cash, in), "cash");
    QTEST(payKeyEnabled(TenderKind::card, in), "card");
    QTEST(payKeyEnabled(TenderKind::voucher, in), "voucher");
    QTEST(noteKeyEnabled(in), "note");
  }

  void theCardKeyWaitsForTheCard() {
    PayKeysInputs in = leftToPay(840, "5.00");
    in.state.cardInProgress = true;
    QCOMPARE(payKeyText(TenderKind::card, in), "Waiting for card…");
    // A key's words and its use are separate questions: while a card payment runs, the cash key
    // still shows its amount, though payKeyEnabled refuses it.
    QCOMPARE(payKeyText(TenderKind::cash, in), "Cash £5.00");
  }

  // Pence are shown when there are any: 1000 gives £10, while 250 keeps both digits as £2.50.
  void noteKeysDropWholePennies() {
    QCOMPARE(noteKeyText(1000), "£10");
    QCOMPARE(noteKeyText(250), "£2.50");
    QCOMPARE(noteKeyText(5000), "£50");
  }

  void theDetailsShowWhatIsLeftTheTendersAndTheChange_data() {
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("part");
    // With nothing keyed the exact amount is assumed, so there is neither change nor a part
    // payment.
    QTest::newRow("exact") << ""
                           << "Exact"
                           << ""
                           << "";
    QTest::newRow("more than is left") << "10.00"
                                       << "£10.00"
                                       << "£1.60"
                                       << "";
    // Keying exactly what is left still gives a change text, £0.00, whereas keying nothing gives
    // none.
    QTest::newRow("exactly what is left") << "8.40"
                                          << "£8.40"
                                          << "£0.00"
                                          << "";
    // 840 − 500 = 340 pence stay owing, so the part-payment sentence appears and there is no
    // change text.
    QTest::newRow("less than is left") << "5.00"
                                       << "£5.00"
                                       << ""
                                       << "Part payment: £3.40 will be left to pay.";
  }
  void theDetailsShowWhatIsLeftTheTendersAndTheChange() {
    QFETCH(QString, keyed);
    const PaymentDetails details = paymentDetailsOf(leftToPay(840, keyed));
    QCOMPARE(details.leftLabel, "To pay");
    QCOMPARE(details.leftText, "£8.40");
    QTEST(details.handedText, "handed");
    // An absent text and an empty one compare equal here, so an empty string in the rows above
    // stands for nothing to show.
    QTEST(details.changeText.value_or(QString()), "change");
    QTEST(details.partText.value_or(QString()), "part");
  }

  void everyTenderButACardMayBeRemoved() {
    PayKeysInputs in = leftToPay(300);
    in.voucherName = QStringLiteral("Gift card");
    in.state.tenders = {Tender::cash(500, 500), Tender::byCard(200, CardDetails{}), Tender::byVoucher(100)};
    const PaymentDetails details = paymentDetailsOf(in);
    // The label is no longer "To pay" once tenders have been taken.
    QCOMPARE(details.leftLabel, "Left to pay");
    // The last value says whether the row may be removed, and is false for the card alone. Rows
    // keep the order of the tenders, and the voucher row takes the shop's own name.
    QCOMPARE(details.tenders,
             (QList<TenderRow>{
                 {"Cash paid", "£5.00", true}, {"Card paid", "£2.00", false}, {"Gift card paid", "£1.00", true}}));
  }

  void anEmptySaleHasNothingToPay() {
    // Nothing is filled in, so the defaults themselves must describe a sale that owes nothing and
    // refuses payment.
    PayKeysInputs in;
    const PaymentDetails details = paymentDetailsOf(in);
    QCOMPARE(details.leftText, "£0.00");
    QCOMPARE(details.handedText, "Exact");
    QVERIFY(!payKeyEnabled(TenderKind::cash, in));
  }

  void wastageCountsItems() {
    QCOMPARE(wastageCountText(1), "1 item");
    QCOMPARE(wastageCountText(3), "3 items");
    QCOMPARE(wastageCountText(0), "0 items");
  }
};

QTEST_GUILESS_MAIN(TestPayKeys)
#include "tst_pay_keys.moc"
