// The rules of a refund: what is left to refund of a sale, the refusal of a
// refund that takes more than is left (across refunds and within one), the
// refund's reason text, a sale's age in shop days, and the refund record.
#include <QTest>

#include <stdexcept>

#include "features/sale/domain/refund_rules.h"
#include "features/sale/domain/sale_exception.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

using Texts = QList<QString>;

namespace {
SaleLineRecord saleLine(const QString& id, int quantity, std::int64_t unit) {
  SaleLineRecord line;
  line.id = id;
  line.productId = "p-" + id;
  line.name = "Item " + id;
  line.quantity = quantity;
  line.unitPricePence = unit;
  line.totalPence = unit * quantity;
  line.vatRate = 20;
  return line;
}

// A sale of 3 × a at 100, 1 × b at 500, a weighed line of 1.2 kg at 300 and a cashback charge of 50.
SaleRecord sale() {
  SaleRecord s;
  s.id = "sale-1";
  SaleLineRecord weighed = saleLine("w", 1, 250);
  // 1.2 kg at 250 a kilogram is 300. The quantity stays 1, and what can be refunded is measured
  // against these 1200 thousandths instead.
  weighed.quantityMilli = 1200;
  weighed.totalPence = 300;
  SaleLineRecord charge = saleLine("charge", 1, 50);
  charge.cashbackCharge = true;
  // The charge must stay at index 3, where whatIsLeftToRefund picks it.
  s.lines = {saleLine("a", 3, 100), saleLine("b", 1, 500), weighed, charge};
  // 300 + 500 + 300 + 50 = 1150. A test that changes the lines has to set the totals again if they
  // count towards its result.
  s.subtotalPence = 1150;
  s.totalPence = 1150;
  return s;
}

// milli is in thousandths: 1000 is one item or one kilogram. An id the sale lacks gives a default
// RefundLine, not an error, so a mistyped id shows up later as an odd result.
RefundLine refundOf(const SaleRecord& s, const QString& lineId, std::int64_t milli) {
  for (const auto& line : s.lines)
    if (line.id == lineId) return RefundLine::fromSale(s, line, milli);
  return {};
}

// The staff-facing refusal of the limit check, or an empty text when it passes.
QString limitRefusal(const SaleRecord& s, bool voided, const MilliByLine& before, const QList<RefundLine>& lines) {
  try {
    checkRefundLimits(s, voided, before, lines);
  } catch (const SaleException& error) {
    return error.message();
  }
  return {};
}

// Sequence 7 and till 3 are fixed and no SlipNumbering is passed. Without payments the record
// makes its own, and the default reason is a valid one.
ReturnRecord build(const QList<RefundLine>& lines, const std::optional<SaleRecord>& s,
                   const std::optional<QList<PaymentRecord>>& payments = std::nullopt,
                   const QString& reason = QStringLiteral("Damaged")) {
  return buildReturnRecord(lines, std::nullopt, Instant{}, s, payments, reason, 7, "shift", "staff", 3);
}

QString buildRefusal(const QList<RefundLine>& lines, const std::optional<SaleRecord>& s,
                     const std::optional<QList<PaymentRecord>>& payments, const QString& reason) {
  try {
    (void)build(lines, s, payments, reason);
  } catch (const std::invalid_argument& error) {
    // Some messages hold a curly apostrophe; fromStdString reads UTF-8, so they compare correctly
    // with the expected text.
    return QString::fromStdString(error.what());
  }
  return {};
}

PaymentRecord paid(PaymentMethod method, std::int64_t pence) {
  return PaymentRecord{.id = "pay-" + toText(method), .method = method, .amountPence = pence};
}
}  // namespace

// The refusals come from two places: checkRefundLimits compares a refund with what earlier ones
// left and throws a SaleException, while buildReturnRecord refuses malformed input with
// std::invalid_argument. refundedMilliOf turns built records back into the amounts the limit check
// starts from.
class TestRefundRules : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this after every test function and data row. ageInShopDays sets the shop's time
  // zone, which would otherwise stay set for later tests.
  void cleanup() { resetShopTimeForTests(); }

  void whatIsLeftToRefund() {
    // a: 3000 - 1000 = 2000 left; b: 1000 - 1000 = 0; w: 1200 - 1500 stops at 0 instead of -300.
    // The id gone is on no line of the sale and is dropped, and the cashback charge has nothing to
    // refund from the start.
    const MilliByLine left = refundable(sale(), {{"a", 1000}, {"b", 1000}, {"w", 1500}, {"gone", 1000}});
    QCOMPARE(left, (MilliByLine{{"a", 2000}, {"b", 0}, {"w", 0}, {"charge", 0}}));
    QVERIFY(!nothingLeftToRefund(left));
    QVERIFY(nothingLeftToRefund(refundable(sale(), {{"a", 3000}, {"b", 1000}, {"w", 1200}})));
    // A negative amount refunded counts as none, so no more than the 3000 sold can come back.
    QCOMPARE(refundable(sale(), {{"a", -500}}).value("a"), 3000);

    SaleRecord onlyCharge = sale();
    onlyCharge.lines = {sale().lines[3]};
    QVERIFY(nothingLeftToRefund(refundable(onlyCharge, {})));
    // With no lines at all nothing shows that the sale is used up, so an empty map must not count
    // as fully refunded.
    QVERIFY(!nothingLeftToRefund({}));
  }

  void overRefundAcrossTwoRefundsIsRefused() {
    const SaleRecord s = sale();
    const QList<RefundLine> first{refundOf(s, "a", 2000)};
    QCOMPARE(limitRefusal(s, false, {}, first), QString());
    // Going through a built record checks that what it stores adds up again: 2000 of 3000 is
    // taken, so a further 2000 is refused and 1000 fits exactly.
    const MilliByLine before = refundedMilliOf({build(first, s)});
    QCOMPARE(before, (MilliByLine{{"a", 2000}}));

    QCOMPARE(limitRefusal(s, false, before, {refundOf(s, "a", 2000)}),
             "Item a: more than is left to refund on this receipt.");
    QCOMPARE(limitRefusal(s, false, before, {refundOf(s, "a", 1000)}), QString());
  }

  void overRefundWithinOneRefundIsRefused_data() {
    QTest::addColumn<QList<RefundLine>>("lines");
    QTest::addColumn<QString>("refusal");
    const SaleRecord s = sale();
    // 2000 + 2000 = 4000 is over the 3000 sold. The two lines for a are not next to each other, so
    // the sum must be kept per sale line.
    QTest::newRow("two lines on one sale line, each fine alone")
        << QList<RefundLine>{refundOf(s, "a", 2000), refundOf(s, "b", 1000), refundOf(s, "a", 2000)}
        << "Item a: more than is left to refund on this receipt.";
    QTest::newRow("two lines that together take it all")
        << QList<RefundLine>{refundOf(s, "a", 1000), refundOf(s, "a", 2000)} << QString();
    QTest::newRow("two weighed parts over the weight")
        << QList<RefundLine>{refundOf(s, "w", 700), refundOf(s, "w", 600)}
        << "Item w: more than is left to refund on this receipt.";
    // A line the sale does not have counts as nothing left, so it is refused instead of skipped.
    QTest::newRow("a line of another sale") << QList<RefundLine>{RefundLine::ofSaleLine(saleLine("x", 1, 100), 1000)}
                                            << "Item x: more than is left to refund on this receipt.";
    QTest::newRow("the cashback charge") << QList<RefundLine>{refundOf(s, "charge", 1000)}
                                         << "Item charge: more than is left to refund on this receipt.";
  }
  void overRefundWithinOneRefundIsRefused() {
    QFETCH(QList<RefundLine>, lines);
    QFETCH(QString, refusal);
    QCOMPARE(limitRefusal(sale(), false, {}, lines), refusal);
  }

  // Refunding one kit of two takes half its parts too: 4000 x 1000 / 2000 = 2000. A further 2000
  // of the kit makes 3000 against 2000 sold, and the refusal names the kit, not the part.
  void kitPartsCountAgainstTheirOwnLines() {
    SaleRecord s = sale();
    SaleLineRecord kit = saleLine("kit", 2, 200);
    kit.isKit = true;
    SaleLineRecord part = saleLine("part", 4, 100);
    part.parentLineId = "kit";
    s.lines << kit << part;
    const QList<RefundLine> oneKit{refundOf(s, "kit", 1000)};
    QCOMPARE(limitRefusal(s, false, {}, oneKit), QString());
    const MilliByLine before = refundedMilliOf({build(oneKit, s)});
    QCOMPARE(before, (MilliByLine{{"kit", 1000}, {"part", 2000}}));
    QCOMPARE(limitRefusal(s, false, before, {refundOf(s, "kit", 2000)}),
             "Item kit: more than is left to refund on this receipt.");
  }

  void voidedSaleIsRefusedForRefund() {
    const SaleRecord s = sale();
    QCOMPARE(limitRefusal(s, true, {}, {refundOf(s, "b", 1000)}),
             "This sale was voided, so there is nothing to refund.");
    // The voided check must not depend on the lines: even an empty refund is refused.
    QCOMPARE(limitRefusal(s, true, {}, {}), "This sale was voided, so there is nothing to refund.");
  }

  void reasonText_data() {
    QTest::addColumn<QList<std::optional<QString>>>("reasons");
    QTest::addColumn<QString>("text");
    using Reasons = QList<std::optional<QString>>;
    QTest::newRow("trimmed, each once, in order")
        << Reasons{"  Damaged ", "Damaged", std::nullopt, "  ", "Wrong size"} << "Damaged, Wrong size";
    QTest::newRow("none") << Reasons{std::nullopt, ""} << QString();
    QTest::newRow("exactly 200 kept") << Reasons{QString(200, u'x')} << QString(200, u'x');
    // 150 + 2 for the comma and blank + 60 = 212, over the limit. The first 199 characters stay
    // and the ellipsis is the 200th, which leaves 47 of the y.
    QTest::newRow("over 200 cut") << Reasons{QString(150, u'x'), QString(60, u'y')}
                                  << QString(150, u'x') + ", " + QString(47, u'y') + "…";
  }
  void reasonText() {
    QFETCH(QList<std::optional<QString>>, reasons);
    QFETCH(QString, text);
    QList<RefundLine> lines;
    for (const auto& reason : reasons) {
      RefundLine line;
      line.reason = reason;
      lines << line;
    }
    QCOMPARE(refundReasonOf(lines), text);
    QVERIFY(refundReasonOf(lines).size() <= 200);
  }

  // Age is the difference between two calendar dates in the shop's time zone, not elapsed time
  // divided by 24 hours. The last row spans 29 days and 21 hours but counts as 30.
  void ageInShopDays_data() {
    QTest::addColumn<QString>("soldAt");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("days");
    QTest::newRow("same day") << "2026-01-10T08:00:00Z"
                              << "2026-01-10T23:59:00Z" << 0;
    QTest::newRow("twenty minutes over midnight") << "2026-01-10T23:50:00Z"
                                                  << "2026-01-11T00:10:00Z" << 1;
    // London is an hour ahead of UTC in July, so this runs from 23:50 to 00:10 by the shop's
    // clock; in UTC both times fall on one date.
    QTest::newRow("shop midnight in summer time") << "2026-07-10T22:50:00Z"
                                                  << "2026-07-10T23:10:00Z" << 1;
    QTest::newRow("a month") << "2026-01-10T12:00:00Z"
                             << "2026-02-09T09:00:00Z" << 30;
  }
  void ageInShopDays() {
    QFETCH(QString, soldAt);
    QFETCH(QString, now);
    QFETCH(int, days);
    // The zone must be in place before an age is worked out, so the task is waited for.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    const Instant sold = *parseIso(soldAt);
    const Instant today = *parseIso(now);
    QCOMPARE(saleAgeInDays(today, sold), days);
    QVERIFY(!pastRefundLimit(today, sold, std::nullopt));
    // The limit day itself is still allowed, and with a limit one day shorter the sale is past it.
    // On the same-day row that shorter limit is -1, which even a sale made today exceeds.
    QCOMPARE(pastRefundLimit(today, sold, days), false);
    QCOMPARE(pastRefundLimit(today, sold, days - 1), true);
  }

  void badRefundsAreRefused_data() {
    QTest::addColumn<QList<RefundLine>>("lines");
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<std::optional<QList<PaymentRecord>>>("payments");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("refusal");
    const SaleRecord s = sale();
    const QList<RefundLine> one{refundOf(s, "b", 1000)};
    const std::optional<QList<PaymentRecord>> none;
    QTest::newRow("nothing") << QList<RefundLine>{} << true << none << "Damaged"
                             << "Nothing to refund";
    // Half of an item sold in whole units leaves a line of 0, and with no other line the refund is
    // empty.
    QTest::newRow("only lines of 0") << QList<RefundLine>{refundOf(s, "a", 500)} << true << none << "Damaged"
                                     << "Nothing to refund";
    QTest::newRow("blank reason") << one << true << none << "   "
                                  << "A refund needs a reason";
    // The same line is refused with a sale and accepted without one, since without a receipt there
    // is no line to name.
    RefundLine unnamed = one[0];
    unnamed.saleLineId.reset();
    QTest::newRow("receipt line without its line") << QList<RefundLine>{unnamed} << true << none << "Damaged"
                                                   << "Items refunded from a receipt name their line";
    QTest::newRow("no receipt, no line needed")
        << QList<RefundLine>{unnamed} << false << none << "Damaged" << QString();
    QTest::newRow("cashback charge") << QList<RefundLine>{refundOf(s, "charge", 1000)} << true << none << "Damaged"
                                     << "The cashback charge isn’t refunded";
    // b comes to 500: 200 + 200 = 400 falls short, while 200 + 300 in the next row is exact.
    QTest::newRow("payments short") << one << true
                                    << std::optional(QList<PaymentRecord>{paid(PaymentMethod::cash, 200),
                                                                          paid(PaymentMethod::card, 200)})
                                    << "Damaged"
                                    << "A refund’s payments must add up to what it comes to";
    QTest::newRow("payments exact") << one << true
                                    << std::optional(QList<PaymentRecord>{paid(PaymentMethod::cash, 200),
                                                                          paid(PaymentMethod::card, 300)})
                                    << "Damaged" << QString();
  }
  void badRefundsAreRefused() {
    QFETCH(QList<RefundLine>, lines);
    QFETCH(bool, withSale);
    QFETCH(std::optional<QList<PaymentRecord>>, payments);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    QCOMPARE(buildRefusal(lines, withSale ? std::optional(sale()) : std::nullopt, payments, reason), refusal);
  }

  // The sale was 1000 less 100, so one of two items at 500 gives back 500 x 900 / 1000 = 450. VAT
  // inside 500 is 83.33, rounded to 83, and 83 x 9 / 10 = 74.7 becomes 75.
  void saleWideDiscountGoesBackInProportion() {
    SaleRecord s = sale();
    s.lines = {saleLine("a", 2, 500)};
    s.subtotalPence = 1000;
    s.discountPercent = 10;
    s.discountPence = 100;
    s.totalPence = 900;
    const ReturnRecord refund = build({refundOf(s, "a", 1000)}, s);
    QCOMPARE(refund.subtotalPence, 500);
    QCOMPARE(refund.totalPence, 450);
    QCOMPARE(refund.vatPence, 75);  // 83 inside 500, scaled by 9/10
    QCOMPARE(refund.originalSaleId, "sale-1");
    // With no payments given, the record makes one cash payment for the whole total.
    QCOMPARE(refund.payments.size(), 1);
    const PaymentRecord& cash = refund.payments[0];
    QCOMPARE(cash.method, PaymentMethod::cash);
    QCOMPARE(cash.amountPence, 450);
    QVERIFY(!cash.tenderedPence && !cash.changePence && !cash.card && cash.cashbackPence == 0 && !cash.id.isEmpty());

    // No sale means no discount to share out, so the full 500 goes back.
    const ReturnRecord noReceipt = build({RefundLine::ofSaleLine(saleLine("a", 2, 500), 1000)}, std::nullopt);
    QCOMPARE(noReceipt.totalPence, 500);
    QCOMPARE(noReceipt.originalSaleId, std::nullopt);
  }

  void recordHasItemsNumberAndReason() {
    SaleRecord s = sale();
    SaleLineRecord kit = saleLine("kit", 1, 200);
    kit.isKit = true;
    SaleLineRecord p1 = saleLine("p1", 1, 120);
    p1.parentLineId = "kit";
    SaleLineRecord p2 = saleLine("p2", 1, 80);
    p2.parentLineId = "kit";
    s.lines << kit << p1 << p2;
    // 1150 + 200 = 1350: the parts' 120 + 80 lie within the kit's price and are not added again.
    // The refund total of 700 below follows the same rule, 500 for b and 200 for the kit.
    s.subtotalPence = s.totalPence = 1350;
    // The line of 0 for a leaves no item, and the kit brings in its parts though no refund line
    // names them.
    const QList<RefundLine> lines{refundOf(s, "b", 1000), refundOf(s, "a", 0), refundOf(s, "kit", 1000)};
    const ReturnRecord refund = buildReturnRecord(lines, std::nullopt, Instant{Micros{5}}, s, std::nullopt, "  Faulty ",
                                                  7, "shift-1", "staff-1", 3);
    QCOMPARE(refund.returnNumber, "3-R00007");
    QCOMPARE(refund.returnSeq, 7);
    QCOMPARE(refund.reason, "Faulty");
    QCOMPARE(refund.shiftId, "shift-1");
    QCOMPARE(refund.staffId, "staff-1");
    QCOMPARE(refund.occurredAt, Instant{Micros{5}});
    Texts items, parents;
    for (const auto& item : refund.items) {
      items << *item.line.saleLineId;
      parents << item.parentItemId.value_or("-");
    }
    QCOMPARE(items, (Texts{"b", "kit", "p1", "p2"}));
    QCOMPARE(parents, (Texts{"-", "-", refund.items[1].id, refund.items[1].id}));
    QCOMPARE(refund.subtotalPence, 700);
    QCOMPARE(refund.totalPence, 700);

    // With a SlipNumbering the number comes from it; without one, as above, it is the till number,
    // a hyphen, R and the sequence padded to five digits.
    const SlipNumbering numbering{"A1234", "till-1", 3};
    QCOMPARE(buildReturnRecord(lines, numbering, Instant{}, s, std::nullopt, "Faulty", 7, "s", "m", 3).returnNumber,
             numbering.refund(7));
  }
};

QTEST_GUILESS_MAIN(TestRefundRules)
#include "tst_refund_rules.moc"
