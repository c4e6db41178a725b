// A stored sale's figures (its items, the parts of a kit, how paid-outs are
// met from the total, the cashback-charge lines) and the tenders taken before
// it is stored.
#include <QTest>

#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/tender.h"

using Shares = QList<PaidOutShare>;
using Pence = QList<qint64>;

namespace {
// Sets only what these tests look at: who the line belongs to, how many, and its department.
// Prices keep their defaults, so such lines add nothing to a sale's total.
SaleLineRecord line(const QString& id, int quantity, std::optional<QString> parent = std::nullopt,
                    std::optional<QString> department = std::nullopt) {
  SaleLineRecord l;
  l.id = id;
  l.productId = "p-" + id;
  l.quantity = quantity;
  l.parentLineId = parent;
  l.departmentId = department;
  return l;
}

// The total is set directly, with no lines behind it, so that a test can choose it freely. The
// order of the amounts matters, as earlier paid-outs use up the total first.
SaleRecord saleOf(std::int64_t total, const Pence& paidOuts) {
  SaleRecord sale;
  sale.totalPence = total;
  for (const qint64 amount : paidOuts) sale.paidOuts << PaidOutRecord{amount, QStringLiteral("Milk")};
  return sale;
}
}  // namespace

// Most of these tests build a small record, ask it for a figure or a changed copy, and compare.
// The copying calls are also checked against the original, which has to stay as it was.
class TestSaleRecord : public QObject {
  Q_OBJECT
 private slots:
  void paidOutsUseUpTheTotalFirst_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<Pence>("paidOuts");
    QTest::addColumn<Pence>("credits");
    QTest::addColumn<Pence>("givenBack");
    QTest::addColumn<qint64>("creditPence");
    // The first 300 leaves 300 of the 600, so the second paid-out of 500 is credited 300 and its
    // other 200 is handed over.
    QTest::newRow("second one goes past the total")
        << 600LL << Pence{300, 500} << Pence{300, 300} << Pence{0, 200} << 600LL;
    QTest::newRow("all within the total") << 1000LL << Pence{300, 500} << Pence{300, 500} << Pence{0, 0} << 800LL;
    QTest::newRow("first one takes it all") << 400LL << Pence{500, 100} << Pence{400, 0} << Pence{100, 100} << 400LL;
    // With no total to meet, the whole paid-out is given back and nothing is credited.
    QTest::newRow("a sale of nothing") << 0LL << Pence{250} << Pence{0} << Pence{250} << 0LL;
    QTest::newRow("no paid-outs") << 600LL << Pence{} << Pence{} << Pence{} << 0LL;
  }
  void paidOutsUseUpTheTotalFirst() {
    QFETCH(qint64, total);
    QFETCH(Pence, paidOuts);
    QFETCH(Pence, credits);
    QFETCH(Pence, givenBack);
    QFETCH(qint64, creditPence);
    const SaleRecord sale = saleOf(total, paidOuts);
    const Shares shares = sale.paidOutShares();
    // The loop uses one index for all the lists, so the sizes must agree first.
    QCOMPARE(shares.size(), paidOuts.size());
    for (qsizetype i = 0; i < shares.size(); ++i) {
      QCOMPARE(shares[i].creditPence, credits[i]);
      QCOMPARE(shares[i].givenBackPence, givenBack[i]);
      // Each share carries its own paid-out, in the order of the sale.
      QCOMPARE(shares[i].paidOut, sale.paidOuts[i]);
    }
    QCOMPARE(sale.paidOutCreditPence(), creditPence);
  }

  void kitPartsAreNotItemsOfTheSale() {
    SaleRecord sale;
    sale.lines = {line("a", 2), line("kit", 3), line("k1", 3, "kit"), line("k2", 6, "kit"), line("b", 1)};
    // Quantities are added, not lines: 2 + 3 + 1 = 6. The kit counts as its 3, and the 9 pieces
    // inside it are left out.
    QCOMPARE(sale.itemCount(), 6);
    QList<QString> top;
    for (const auto& l : sale.topLines()) top << l.id;
    // The outer brackets keep the commas in the list from splitting the macro's arguments.
    QCOMPARE(top, (QList<QString>{"a", "kit", "b"}));
    QList<QString> parts;
    for (const auto& l : sale.componentsOf("kit")) parts << l.id;
    QCOMPARE(parts, (QList<QString>{"k1", "k2"}));
    QVERIFY(sale.componentsOf("a").isEmpty());
  }

  void cashbackChargeLinesAreMarkedByDepartment() {
    SaleRecord sale;
    SaleLineRecord charge = line("c", 1, std::nullopt, "cashback");
    // A cost is set to show that marking the line does not lose it.
    charge.costPence = 40;
    sale.lines = {line("a", 1, std::nullopt, "grocery"), charge, line("n", 1)};

    const SaleRecord marked = sale.markCashbackCharge({"cashback", "other"});
    QCOMPARE(marked.lines.size(), 3);
    QVERIFY(!marked.lines[0].cashbackCharge);
    QVERIFY(marked.lines[1].cashbackCharge);
    QCOMPARE(marked.lines[1].costPence, std::optional<qint64>(40));
    QVERIFY(!marked.lines[2].cashbackCharge);
    // With the mark taken off again the line must equal the one put in, so nothing but the mark
    // was changed.
    QCOMPARE(marked.lines[1]._copyWith(false, 40), charge);

    // Where no line's department is in the list, or the list is empty, the result equals the sale
    // as it was.
    QCOMPARE(sale.markCashbackCharge({"other"}), sale);
    QCOMPARE(sale.markCashbackCharge({}), sale);
  }

  // Each call changes one list and keeps the rest, such as the id, so calls can be chained.
  // Putting both old lists back must give the first sale again.
  void copiesReplaceOnlyWhatIsGiven() {
    SaleRecord sale = saleOf(600, {100});
    sale.id = "s1";
    sale.lines = {line("a", 1)};
    const SaleRecord other = sale.withLines({line("b", 2)}).withPaidOuts({});
    QCOMPARE(other.id, "s1");
    QCOMPARE(other.lines, QList<SaleLineRecord>{line("b", 2)});
    QVERIFY(other.paidOuts.isEmpty());
    QCOMPARE(other.withLines(sale.lines).withPaidOuts(sale.paidOuts), sale);
  }

  void tendersPayOnlyTheirAmount_data() {
    QTest::addColumn<Tender>("tender");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<std::optional<qint64>>("tendered");
    QTest::addColumn<qint64>("cashback");
    QTest::newRow("cash over what is due") << Tender::cash(750, 1000) << 750LL << std::optional<qint64>(1000) << 0LL;
    // Cash that falls short pays only what was handed over: 500 of the 750, with the rest still
    // owed.
    QTest::newRow("cash short of what is due") << Tender::cash(750, 500) << 500LL << std::optional<qint64>(500) << 0LL;
    // The first figure is all that the card is charged. Of the 2000, 500 is cashback, so 1500 goes
    // towards the sale.
    QTest::newRow("card with cashback") << Tender::byCard(2000, CardDetails{"dojo"}, 500) << 1500LL
                                        << std::optional<qint64>() << 500LL;
    QTest::newRow("voucher") << Tender::byVoucher(300) << 300LL << std::optional<qint64>() << 0LL;
  }
  void tendersPayOnlyTheirAmount() {
    QFETCH(Tender, tender);
    QFETCH(qint64, amount);
    QFETCH(std::optional<qint64>, tendered);
    QFETCH(qint64, cashback);
    QCOMPARE(tender.amountPence, amount);
    QCOMPARE(tender.tenderedPence, tendered);
    QCOMPARE(tender.cashbackPence, cashback);
    QCOMPARE(leftToPay(2000, {tender}), 2000 - amount);
  }

  void leftToPayCountsEveryTender() {
    // Cash pays 500 and the card 300 - 100 = 200, which leaves 50 of 750. Counting the card's full
    // 300 would wrongly go past the total.
    QCOMPARE(leftToPay(750, {Tender::cash(750, 500), Tender::byCard(300, CardDetails{"teya"}, 100)}), 50);
    QCOMPARE(leftToPay(750, {}), 750);
  }

  void paymentMethodsAreStoredByName() {
    // Each name must read back as the method it came from, since stored payments depend on it.
    for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::voucher})
      QCOMPARE(paymentMethodFromText(toText(method)), method);
    QCOMPARE(toText(PaymentMethod::voucher), "voucher");
    // Names are matched exactly, and one that is not known gives no method instead of a guess.
    QCOMPARE(paymentMethodFromText("Cash"), std::nullopt);
  }
};

QTEST_APPLESS_MAIN(TestSaleRecord)
#include "tst_sale_record.moc"
