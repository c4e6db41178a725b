// How a refund is paid back: per card payment of the sale (by that payment's
// reference, so earlier refunds to one card never make room on another), then
// voucher, then cash, with what no way allows blocked; and references that
// stay the same for the same refund.
#include <QtTest>

#include "features/payment/domain/refund_plan.h"

namespace {

// Without card details the payment has no card at all, which differs from CardDetails{}: that is a
// card payment with neither provider nor reference.
PaymentRecord paid(const QString& id, PaymentMethod method, std::int64_t pence,
                   std::optional<CardDetails> card = std::nullopt) {
  PaymentRecord payment;
  payment.id = id;
  payment.method = method;
  payment.amountPence = pence;
  payment.card = std::move(card);
  return payment;
}

CardDetails dojo(const QString& ref) { return CardDetails{.provider = QStringLiteral("dojo"), .providerRef = ref}; }

// The total is not worked out from the payments, so a caller has to pass figures that agree.
SaleRecord sale(std::int64_t total, QList<PaymentRecord> payments) {
  SaleRecord record;
  record.id = QStringLiteral("S1");
  record.totalPence = total;
  record.payments = std::move(payments);
  return record;
}

// A line is counted either in whole units or, when milli is given, in thousandths. The product id
// is made from the line id, so a test can tell which of the two was used.
RefundLine line(const QString& saleLineId, int quantity, std::optional<std::int64_t> milli = std::nullopt) {
  RefundLine refund;
  refund.saleLineId = saleLineId;
  refund.productId = QStringLiteral("p-") + saleLineId;
  refund.quantity = quantity;
  refund.quantityMilli = milli;
  return refund;
}

// legs and ways run in parallel: the first amount goes back by the first way. Amounts are in pence
// and default to nothing.
struct Expect {
  QList<std::int64_t> legs;
  QList<CardWay> ways;
  std::int64_t voucher = 0;
  std::int64_t cash = 0;
  std::int64_t blocked = 0;
};

}  // namespace

// Lets QFETCH carry the type in a QVariant. It has to stand outside the unnamed namespace, as the
// macro specializes a Qt template.
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(RefundedBefore)

class TestRefundPlan : public QObject {
  Q_OBJECT

 private slots:
  // In the rows, card payments are filled first, in the order of the sale, then voucher, then
  // cash. What is left over is blocked.
  void plan_data() {
    QTest::addColumn<SaleRecord>("sold");
    QTest::addColumn<TillSettings>("settings");
    QTest::addColumn<RefundedBefore>("before");
    QTest::addColumn<std::int64_t>("refund");
    QTest::addColumn<Expect>("expect");
    const SaleRecord cashAndCard =
        sale(3000, {paid("c", PaymentMethod::cash, 1000), paid("k", PaymentMethod::card, 2000, dojo("P1"))});
    // Empty card details mean the till has no reference to send a refund to.
    const SaleRecord byHand =
        sale(3000, {paid("c", PaymentMethod::cash, 1000), paid("k", PaymentMethod::card, 2000, CardDetails{})});
    TillSettings linked;
    linked.refundDojoLinked = true;
    TillSettings cashOnly;
    cashOnly.refundCashOnly = true;
    TillSettings noCards;
    noCards.refundDojoDirect = false;
    // The card takes its full 2000 first, and the remaining 500 goes to cash.
    QTest::newRow("card on the machine, rest in cash")
        << cashAndCard << TillSettings{} << RefundedBefore{} << std::int64_t(2500)
        << Expect{{2000}, {CardWay::machine}, 0, 500, 0};
    QTest::newRow("card through the backend") << cashAndCard << linked << RefundedBefore{} << std::int64_t(2500)
                                              << Expect{{2000}, {CardWay::linked}, 0, 500, 0};
    // Cash covers all 2500 although only 1000 was paid in cash: under this setting the cash paid
    // is no limit.
    QTest::newRow("cash only") << cashAndCard << cashOnly << RefundedBefore{} << std::int64_t(2500)
                               << Expect{{}, {}, 0, 2500, 0};
    // Cash stops at the 1000 paid in cash. The other 1500 belongs to a card that can't be reached,
    // so it is blocked.
    QTest::newRow("card taken by hand") << byHand << TillSettings{} << RefundedBefore{} << std::int64_t(2500)
                                        << Expect{{}, {}, 0, 1000, 1500};
    // With card refunds switched off altogether, the same sale gives the whole 2500 back in cash.
    QTest::newRow("card by hand, no card refunds at all")
        << byHand << noCards << RefundedBefore{} << std::int64_t(2500) << Expect{{}, {}, 0, 2500, 0};
    // The first card has 1000 - 1000 = 0 left and gets no leg. The second has 2000 - 500 = 1500,
    // which covers the refund.
    QTest::newRow("two cards, the first already given back")
        << sale(3000,
                {paid("k1", PaymentMethod::card, 1000, dojo("P1")), paid("k2", PaymentMethod::card, 2000, dojo("P2"))})
        << TillSettings{} << RefundedBefore{.cardPence = 1500, .cardByReference = {{"P1", 1000}, {"P2", 500}}}
        << std::int64_t(1500) << Expect{{1500}, {CardWay::machine}, 0, 0, 0};
    QTest::newRow("two cards of the same type, each its own leg")
        << sale(3000,
                {paid("k1", PaymentMethod::card, 1000, dojo("P1")), paid("k2", PaymentMethod::card, 2000, dojo("P2"))})
        << TillSettings{} << RefundedBefore{} << std::int64_t(2500)
        << Expect{{1000, 1500}, {CardWay::machine, CardWay::machine}, 0, 0, 0};
    const SaleRecord twoCards = sale(
        3000, {paid("k1", PaymentMethod::card, 1000, dojo("P1")), paid("k2", PaymentMethod::card, 2000, dojo("P2"))});
    // Each card has its own room: 1000 - 400 = 600 and 2000 - 1500 = 500, together exactly 1100.
    QTest::newRow("two cards, earlier partial refunds on each")
        << twoCards << TillSettings{}
        << RefundedBefore{.cardPence = 1900, .cardByReference = {{"P1", 400}, {"P2", 1500}}} << std::int64_t(1100)
        << Expect{{600, 500}, {CardWay::machine, CardWay::machine}, 0, 0, 0};
    QTest::newRow("an earlier refund to the second card leaves the first whole")
        << twoCards << TillSettings{} << RefundedBefore{.cardPence = 1500, .cardByReference = {{"P2", 1500}}}
        << std::int64_t(1500) << Expect{{1000, 500}, {CardWay::machine, CardWay::machine}, 0, 0, 0};
    // Only 1000 - 500 = 500 is left on the first card and nothing on the second, so 500 of the
    // 1000 is blocked.
    QTest::newRow("more than the cards have left is blocked, not put on a card")
        << twoCards << TillSettings{}
        << RefundedBefore{.cardPence = 2500, .cardByReference = {{"P1", 500}, {"P2", 2000}}} << std::int64_t(1000)
        << Expect{{500}, {CardWay::machine}, 0, 0, 500};
    // It is not known which card the earlier 500 went to, so each loses it: 1000 - 500 = 500 and
    // 2000 - 500 = 1500. That makes 2000 of the 2500, and 500 is blocked. Giving too little is
    // chosen over paying a card back too much.
    QTest::newRow("earlier card refunds naming no payment come off every card")
        << twoCards << TillSettings{} << RefundedBefore{.cardPence = 500} << std::int64_t(2500)
        << Expect{{500, 1500}, {CardWay::machine, CardWay::machine}, 0, 0, 500};
    // P9 matches no payment here, so its 500 counts as naming none and the figures equal those of
    // the row above.
    QTest::newRow("a refund naming a payment of another sale names none of these")
        << twoCards << TillSettings{} << RefundedBefore{.cardPence = 500, .cardByReference = {{"P9", 500}}}
        << std::int64_t(2500) << Expect{{500, 1500}, {CardWay::machine, CardWay::machine}, 0, 0, 500};
    const SaleRecord byHandThenDojo = sale(3000, {paid("k1", PaymentMethod::card, 1000, CardDetails{}),
                                                  paid("k2", PaymentMethod::card, 2000, dojo("P2"))});
    // The second card has 2000 - 1000 = 1000 left. The other 1000 was paid on the card taken by
    // hand and must not move to the second card.
    QTest::newRow("a card that cannot be refunded here stays blocked after a refund to the other")
        << byHandThenDojo << TillSettings{} << RefundedBefore{.cardPence = 1000, .cardByReference = {{"P2", 1000}}}
        << std::int64_t(2000) << Expect{{1000}, {CardWay::machine}, 0, 0, 1000};
    // The voucher gets back its 500 first, then cash takes 1200 - 500 = 700.
    QTest::newRow("voucher before cash") << sale(2000, {paid("v", PaymentMethod::voucher, 500),
                                                        paid("c", PaymentMethod::cash, 1500)})
                                         << TillSettings{} << RefundedBefore{} << std::int64_t(1200)
                                         << Expect{{}, {}, 500, 700, 0};
    // No leg of zero pence is made, so nothing is sent to a card.
    QTest::newRow("nothing to give back")
        << cashAndCard << TillSettings{} << RefundedBefore{} << std::int64_t(0) << Expect{{}, {}, 0, 0, 0};
  }
  void plan() {
    QFETCH(SaleRecord, sold);
    QFETCH(TillSettings, settings);
    QFETCH(RefundedBefore, before);
    QFETCH(std::int64_t, refund);
    QFETCH(Expect, expect);
    // The line is the same in every row: the amounts are shared out from the refund figure, not
    // from the lines.
    const RefundPlan plan = planRefund({line("a1", 1)}, before, sold, settings, refund);
    QList<std::int64_t> legs;
    QList<CardWay> ways;
    for (const CardLeg& leg : plan.cardLegs) {
      legs << leg.pence;
      ways << leg.way;
    }
    QCOMPARE(legs, expect.legs);
    QCOMPARE(ways, expect.ways);
    QCOMPARE(plan.voucherPence, expect.voucher);
    QCOMPARE(plan.cashPence, expect.cash);
    QCOMPARE(plan.blockedPence, expect.blocked);
    // Every penny must be accounted for, blocked money included.
    QCOMPARE(plan.cardPence() + plan.voucherPence + plan.cashPence + plan.blockedPence, refund);
    // No card is given back more than it paid, counting its own earlier refunds.
    for (const CardLeg& leg : plan.cardLegs) {
      // Counts only refunds that name this payment; value() gives 0 for a reference not in the
      // map. Earlier refunds naming no payment are covered by the expected legs instead.
      const std::int64_t earlier = before.cardByReference.value(leg.payment.card->providerRef.value_or(QString()));
      QVERIFY2(leg.pence + earlier <= leg.payment.amountPence, qPrintable(leg.payment.id));
    }
  }

  void legsGoBackToTheirOwnPayment() {
    const SaleRecord sold = sale(
        3000, {paid("k1", PaymentMethod::card, 1000, dojo("P1")), paid("k2", PaymentMethod::card, 2000, dojo("P2"))});
    const RefundPlan plan = planRefund({line("a1", 1)}, {}, sold, TillSettings{}, 2500);
    QCOMPARE(plan.cardLegs[0].payment.card->providerRef, std::optional<QString>(QStringLiteral("P1")));
    QCOMPARE(plan.cardLegs[1].payment.card->providerRef, std::optional<QString>(QStringLiteral("P2")));
    // With one reference for both, the second leg would look like the first sent again.
    QVERIFY(plan.cardLegs[0].reference != plan.cardLegs[1].reference);
  }

  void referencesAreStable() {
    const SaleRecord sold = sale(3000, {paid("k", PaymentMethod::card, 3000, dojo("P1"))});
    const QList<RefundLine> lines{line("a2", 2), line("a1", 0, 350)};
    const QString first = planRefund(lines, {}, sold, TillSettings{}, 1000).cardLegs.first().reference;
    // The same lines in another order are the same refund.
    QCOMPARE(planRefund({lines[1], lines[0]}, {}, sold, TillSettings{}, 1000).cardLegs.first().reference, first);
    // A line taken off (a smaller amount) is the same leg tried again: were
    // it a new reference, a leg whose answer is not known yet could be paid
    // twice. Money given back to the cards before makes it a new leg.
    QCOMPARE(planRefund(lines, {}, sold, TillSettings{}, 900).cardLegs.first().reference, first);
    QCOMPARE(planRefund({lines[0]}, {}, sold, TillSettings{}, 1000).cardLegs.first().reference, first);
    QVERIFY(planRefund(lines, {.cardPence = 100}, sold, TillSettings{}, 1000).cardLegs.first().reference != first);
    // The form of a version 5 UUID, which is made by hashing a name, so the same input gives the
    // same reference. A random one would fail on the digit 5.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(first)
                .hasMatch());
  }

  void signature() {
    // Sorted by line id, with quantities in thousandths: a1 has 350 as given, a2 has 2 x 1000 =
    // 2000, and a3 with nothing to refund is left out.
    QCOMPARE(refundSignature({line("a2", 2), line("a1", 0, 350), line("a3", 0)}), QStringLiteral("a1:350,a2:2000"));
    RefundLine noReceipt = line("x", 1);
    // A line without a sale line falls back to its product id, "p-x".
    noReceipt.saleLineId.reset();
    QCOMPARE(refundSignature({noReceipt}), QStringLiteral("p-x:1000"));
  }
};

QTEST_GUILESS_MAIN(TestRefundPlan)
#include "tst_refund_plan.moc"
