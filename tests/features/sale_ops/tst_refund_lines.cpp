// The lines of a refund on their own: how far a line steps within what is
// left of it, a reason kept while its count changes, what another till
// refunded meanwhile taken in, and products without a receipt counted or
// weighed.
#include <QTest>

#include "features/sale_ops/presentation/refund/refund_lines.h"
#include "keelson/cash/cash_reason.h"
#include "refund_sales.h"

namespace {

QVariantMap boxOf(const RefundLines& lines, const QString& key) {
  for (const QVariant& box : lines.boxes(true, false)) {
    if (box.toMap().value("lineKey").toString() == key) return box.toMap();
  }
  return {};
}

Product product(const char* id, std::int64_t pence, SaleUnit unit = SaleUnit::each) {
  Product made;
  made.id = QString::fromLatin1(id);
  made.name = QString::fromLatin1(id);
  made.pricePence = pence;
  made.saleUnit = unit;
  return made;
}

}  // namespace

class TestRefundLines : public QObject {
  Q_OBJECT

 private slots:
  // Steps given as "+" and "-" on one line of tea (3 sold, 1 refunded
  // before), cheese (1.250 kg) or the cashback charge.
  void aLineStepsWithinWhatIsLeft_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("counted up to what is left") << "tea"
                                                << "+++"
                                                << "2" << true;
    QTest::newRow("counted back down to none") << "tea"
                                               << "+-"
                                               << "0" << false;
    QTest::newRow("less on nothing stays at none") << "tea"
                                                   << "-"
                                                   << "0" << false;
    QTest::newRow("weighed comes back whole") << "cheese"
                                              << "+"
                                              << "1.250" << true;
    QTest::newRow("weighed goes at once") << "cheese"
                                          << "++-"
                                          << "0" << false;
    QTest::newRow("the cashback charge never") << "fee"
                                               << "+"
                                               << "0" << false;
  }
  void aLineStepsWithinWhatIsLeft() {
    QFETCH(QString, line);
    QFETCH(QString, steps);
    QFETCH(QString, count);
    QFETCH(bool, chosen);
    SaleLineRecord fee = counted("fee", "fee", 1, 50);
    fee.cashbackCharge = true;
    RefundLines lines;
    lines.openSale(handMade("s1", {counted("tea", "tea", 3, 250), weighedLine("cheese", 1250, 1200), fee}),
                   {{"tea", 1000}}, {});
    for (const QChar step : steps) lines.step(line, step == QLatin1Char('+') ? 1 : -1);
    QCOMPARE(boxOf(lines, line).value("count").toString(), count);
    QCOMPARE(!lines.isEmpty(), chosen);
  }

  void aReasonStaysWithItsLineWhileItsCountChanges() {
    RefundLines lines;
    lines.openSale(handMade("s1", {counted("tea", "tea", 3, 250)}), {}, {});
    lines.step("tea", 1);
    QVERIFY(lines.chooseReason("tea", CashReason{.id = QStringLiteral("rr-faulty"), .name = QStringLiteral("Faulty")}));
    lines.step("tea", 1);
    QCOMPARE(lines.chosen().first().reason, std::optional<QString>(QStringLiteral("Faulty")));
    QCOMPARE(boxOf(lines, "tea").value("selected").toString(), QStringLiteral("rr-faulty"));
    QVERIFY(lines.everyLineHasAReason());
    // A line not chosen takes no reason, and one typed blank is no reason.
    QVERIFY(!lines.typeReason("jam", QStringLiteral("Damaged")));
    QVERIFY(lines.typeReason("tea", QStringLiteral("   ")));
    QVERIFY(!lines.everyLineHasAReason());
    // Stepped to none and back, the line starts without one.
    lines.step("tea", -1);
    lines.step("tea", -1);
    lines.step("tea", 1);
    QVERIFY(boxOf(lines, "tea").value("selected").isNull());
  }

  void whatAnotherTillRefundedMeanwhileIsTakenIn() {
    RefundLines lines;
    lines.openSale(handMade("s1", {counted("tea", "tea", 3, 250), counted("jam", "jam", 1, 400)}), {}, {});
    QVERIFY(!lines.follow({}, {}));
    QVERIFY(lines.follow({{"tea", 2000}, {"jam", 1000}}, RefundedSoFar{.cashPence = 900}));
    QCOMPARE(boxOf(lines, "tea").value("refundable").toString(), QStringLiteral("Refundable quantity 1"));
    QVERIFY(!boxOf(lines, "jam").value("open").toBool());
    QCOMPARE(boxOf(lines, "jam").value("closedText").toString(), QStringLiteral("All refunded"));
    // The lines still open come first, under their captions.
    const QVariantList boxes = lines.boxes(false, false);
    QCOMPARE(boxes.at(0).toMap().value("caption").toString(), QStringLiteral("To refund"));
    QCOMPARE(boxes.at(1).toMap().value("caption").toString(), QStringLiteral("Already refunded"));
  }

  // The plan goes by what each card was given back before: here the second
  // card had £10 back, so both cards still have £10 to take.
  void thePlanCountsEarlierRefundsPerCard() {
    SaleRecord sale = handMade("s1", {counted("tea", "tea", 3, 1000)});
    const auto byCard = [](const char* id, std::int64_t pence, const char* reference) {
      return PaymentRecord{
          .id = QString::fromLatin1(id),
          .method = PaymentMethod::card,
          .amountPence = pence,
          .card = CardDetails{.provider = QStringLiteral("dojo"), .providerRef = QString::fromLatin1(reference)}};
    };
    sale.payments = {byCard("k1", 1000, "P1"), byCard("k2", 2000, "P2")};
    RefundLines lines;
    lines.openSale(sale, {{"tea", 1000}}, RefundedSoFar{.cardPence = 1000, .cardByReference = {{"P2", 1000}}});
    lines.step("tea", 1);
    lines.step("tea", 1);
    const std::optional<RefundPlan> plan = lines.plan(TillSettings{});
    QVERIFY(plan);
    QCOMPARE(plan->cardLegs.size(), 2);
    QCOMPARE(plan->cardLegs.at(0).payment.id, QStringLiteral("k1"));
    QCOMPARE(plan->cardLegs.at(0).pence, 1000);
    QCOMPARE(plan->cardLegs.at(1).pence, 1000);
    QCOMPARE(plan->blockedPence, 0);
  }

  void productsWithoutAReceiptAreCountedOrWeighed() {
    RefundLines lines;
    lines.startWithoutReceipt();
    lines.addProduct(product("tea", 250), std::nullopt);
    lines.addProduct(product("tea", 250), std::nullopt);
    lines.addProduct(product("cheese", 1200, SaleUnit::kg), 500);
    QCOMPARE(boxOf(lines, "tea").value("count").toString(), QStringLiteral("2"));
    QCOMPARE(boxOf(lines, "cheese").value("count").toString(), QStringLiteral("0.500"));
    QVERIFY(!boxOf(lines, "cheese").value("moreEnabled").toBool());
    QCOMPARE(lines.totalPence(), 2 * 250 + 600);
    // No sale, no plan: it all goes back in cash.
    QVERIFY(!lines.plan(TillSettings{}));
    QCOMPARE(lines.finishRows(TillSettings{}, QStringLiteral("Voucher")).first().toMap().value("key").toString(),
             QStringLiteral("refund-in-cash"));
    // A weighed product goes with one Less; a counted one a unit at a time.
    lines.step("cheese", -1);
    lines.step("tea", -1);
    QCOMPARE(lines.chosen().size(), 1);
    QCOMPARE(lines.chosen().first().quantity, 1);
    // The count keypad is for a sale's lines only.
    QVERIFY(!lines.openCount("tea"));
  }
};

QTEST_MAIN(TestRefundLines)
#include "tst_refund_lines.moc"
