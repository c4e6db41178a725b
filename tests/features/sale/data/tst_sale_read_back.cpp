// Sales and refunds read back from a real encrypted till database: whole
// batches in a fixed number of statements, every stored part of a sale and a
// refund, the look-ups' matching and order, and rows the reader cannot fully
// understand (a payment method it does not know, a required value missing).
#include <QTest>

#include "core/db/till_db_fixture.h"
#include "features/sale/data/sale_read_back.h"
#include "sale_rows_fixture.h"

namespace {

// Writes sales and refunds as plain rows and checks the records that SaleReadBack builds from
// them. The fixture's helpers write to the database directly, while the reader goes through a
// counting wrapper around the same database, so the count covers the reader's statements and none
// of the test's own. The members must stay in this order, since the wrapper needs the database
// from the base class and the reader needs the wrapper. The count keeps adding up within a test,
// so a test that wants the figure of a later read alone sets it back to zero first.
struct Reader : SaleRowsFixture {
  std::shared_ptr<CountingSql> counted = std::make_shared<CountingSql>(db);
  SaleReadBack reader{counted};

  // Each sale with two lines, a payment and a paid-out; each refund with an
  // item and a payment.
  void fill(int sales) const {
    for (int n = 1; n <= sales; ++n) {
      // Padding keeps the text order of ids equal to their number order: sale-0002 sorts before
      // sale-0010, where sale-2 would sort after sale-10.
      const QString id = QStringLiteral("sale-%1").arg(n, 4, 10, QLatin1Char('0'));
      sale(id, QStringLiteral("1-%1").arg(n, 5, 10, QLatin1Char('0')), n, utc(2025, 3, 9, 9, n % 60));
      line(id + QStringLiteral("-a"), id, QStringLiteral("bread"), 60);
      line(id + QStringLiteral("-b"), id, QStringLiteral("milk"), 40);
      payment(id + QStringLiteral("-pay"), id, QStringLiteral("cash"), 100);
      cashMovement(id + QStringLiteral("-out"), QStringLiteral("paid_out"), 5, utc(2025, 3, 9, 9), id);
      const QString refundId = QStringLiteral("refund-%1").arg(n, 4, 10, QLatin1Char('0'));
      refund(refundId, id, QStringLiteral("R1-%1").arg(n), n, utc(2025, 3, 9, 10));
      exec(QStringLiteral("INSERT INTO sale_return_items (id, site_id, return_id, product_id, name, quantity, "
                          "unit_price_pence, vat_rate, total_pence) VALUES (?, 's1', ?, 'bread', 'Bread', 1, 60, 0, "
                          "60)"),
           {refundId + QStringLiteral("-item"), refundId});
      exec(QStringLiteral("INSERT INTO sale_return_payments (id, site_id, return_id, method, amount_pence) VALUES "
                          "(?, 's1', ?, 'cash', 60)"),
           {refundId + QStringLiteral("-pay"), refundId});
    }
  }
};

QList<QString> lineIds(const SaleRecord& sale) {
  QList<QString> ids;
  for (const auto& line : sale.lines) ids << line.id;
  return ids;
}

QList<QString> receiptNumbers(const QList<SaleRecord>& sales) {
  QList<QString> numbers;
  for (const auto& sale : sales) numbers << sale.receiptNumber;
  return numbers;
}

}  // namespace

class TestSaleReadBack : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each test function and each data row. The shop time is shared by the
  // whole process, so a setting left behind would reach the next test.
  void cleanup() { resetShopTimeForTests(); }

  void aBatchTakesTheSameStatementsWhateverItsSize_data() {
    QTest::addColumn<int>("sales");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    // A reader that asked for the parts of each sale separately would need far more than six
    // statements here.
    QTest::newRow("sixty") << 60;
  }
  void aBatchTakesTheSameStatementsWhateverItsSize() {
    QFETCH(int, sales);
    Reader shop;
    shop.fill(sales);

    const QList<SaleRecord> read = awaitTask(shop.reader.sales(QStringLiteral("1 = 1"), {}, QStringLiteral("id")));
    QCOMPARE(read.size(), sales);
    QCOMPARE(shop.counted->statements, 6);
    // The parts of the whole batch are fetched together, so this checks that they were shared out
    // to their own sales and not gathered on one.
    for (const auto& sale : read) {
      QCOMPARE(sale.lines.size(), 2);
      QCOMPARE(sale.payments.size(), 1);
      QCOMPARE(sale.paidOuts.size(), 1);
    }

    shop.counted->statements = 0;
    const QList<HistoryReceipt> refunds = awaitTask(shop.reader.returns(QStringLiteral("1 = 1"), {}));
    QCOMPARE(refunds.size(), sales);
    QCOMPARE(shop.counted->statements, 3);
    for (const auto& entry : refunds) {
      QCOMPARE(entry.refund->items.size(), 1);
      QCOMPARE(entry.refund->payments.size(), 1);
    }
  }

  void nothingFoundAsksNoFurther() {
    Reader shop;
    QVERIFY(awaitTask(shop.reader.sales(QStringLiteral("1 = 1"), {}, QStringLiteral("id"))).isEmpty());
    QVERIFY(awaitTask(shop.reader.returns(QStringLiteral("1 = 1"), {})).isEmpty());
    // One statement for each read: with no sale or refund found, the queries for their parts are
    // left out.
    QCOMPARE(shop.counted->statements, 2);
  }

  void aSaleReadsBackWhole() {
    Reader shop;
    shop.exec(
        QStringLiteral("INSERT INTO departments (id, name) VALUES ('charge', 'Cashback charge'), "
                       "('food', 'Food')"));
    // No product called gone is written, though two lines below refer to it. Apples has a display
    // name that differs from its name, which shows which of the two is used.
    shop.exec(
        QStringLiteral("INSERT INTO products (id, name, display_name, barcode, sale_unit, track_stock) "
                       "VALUES ('apples', 'Apples', 'Loose apples', '5000001', 'kg', 0), "
                       "('kit', 'Hamper', NULL, NULL, 'ea', 1), ('jam', 'Jam', NULL, NULL, 'ea', 1)"));
    shop.sale(QStringLiteral("s1"), QStringLiteral("1-00001"), 1, utc(2025, 3, 9, 9), 460);
    // The kit line comes first; its parts were written after the other lines.
    shop.line(QStringLiteral("l1"), QStringLiteral("s1"), QStringLiteral("kit"), 300, std::nullopt, true);
    shop.line(QStringLiteral("l2"), QStringLiteral("s1"), QStringLiteral("apples"), 120);
    shop.line(QStringLiteral("l3"), QStringLiteral("s1"), QStringLiteral("gone"), 10, std::nullopt, false,
              QStringLiteral("charge"));
    shop.line(QStringLiteral("l9a"), QStringLiteral("s1"), QStringLiteral("jam"), 200, QStringLiteral("l1"));
    shop.line(QStringLiteral("l9b"), QStringLiteral("s1"), QStringLiteral("gone"), 100, QStringLiteral("l1"));
    shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), QStringLiteral("cash"), 60);
    shop.payment(QStringLiteral("p2"), QStringLiteral("s1"), QStringLiteral("card"), 400, QStringLiteral("ref-9"));
    shop.cashMovement(QStringLiteral("m2"), QStringLiteral("paid_out"), 300, utc(2025, 3, 9, 9), QStringLiteral("s1"),
                      QStringLiteral("Window cleaner"));
    // Written second and with the same time as m2, yet expected first in the list at the end, so
    // the order written does not decide the order read.
    shop.cashMovement(QStringLiteral("m1"), QStringLiteral("paid_out"), 150, utc(2025, 3, 9, 9), QStringLiteral("s1"),
                      QStringLiteral("Milk"));
    // Money paid in on the same sale must not turn up among its paid-outs.
    shop.cashMovement(QStringLiteral("m3"), QStringLiteral("paid_in"), 999, utc(2025, 3, 9, 9), QStringLiteral("s1"));
    shop.exec(
        QStringLiteral("INSERT INTO sale_voids (id, site_id, sale_id, till_id) VALUES ('v1', 's1', 's1', "
                       "'t1')"));

    const std::optional<SaleRecord> sale = awaitTask(shop.reader.saleById(QStringLiteral("s1")));
    QVERIFY(sale);
    QCOMPARE(sale->receiptNumber, QStringLiteral("1-00001"));
    QCOMPARE(sale->totalPence, 460);
    QCOMPARE(sale->soldAt, parseIso(utc(2025, 3, 9, 9)));
    QCOMPARE(sale->receiptToken, std::optional<QString>(QStringLiteral("token-s1")));
    QVERIFY(sale->voided);
    // The parts l9a and l9b were written last but belong to l1, so they come straight after it;
    // the other lines keep the order they were written in.
    QCOMPARE(lineIds(*sale), (QList<QString>{"l1", "l9a", "l9b", "l2", "l3"}));

    const SaleLineRecord& kit = sale->lines.at(0);
    QVERIFY(kit.isKit);
    // The product row says it tracks stock, but a kit line reads as not tracking it.
    QVERIFY(!kit.tracksStock);
    QCOMPARE(sale->lines.at(1).parentLineId, std::optional<QString>(QStringLiteral("l1")));
    const SaleLineRecord& apples = sale->lines.at(3);
    QCOMPARE(apples.description, std::optional<QString>(QStringLiteral("Loose apples")));
    QCOMPARE(apples.barcode, std::optional<QString>(QStringLiteral("5000001")));
    QCOMPARE(apples.saleUnit, SaleUnit::kg);
    QVERIFY(!apples.tracksStock);
    // A product deleted since the sale.
    const SaleLineRecord& gone = sale->lines.at(4);
    // With no product row to read, the description stays empty, the unit falls back to each and
    // stock counts as tracked. The cashback mark still works, because it comes from the line's
    // department and not from the product.
    QCOMPARE(gone.description, std::nullopt);
    QCOMPARE(gone.saleUnit, SaleUnit::each);
    QVERIFY(gone.tracksStock);
    QVERIFY(gone.cashbackCharge);
    QVERIFY(!apples.cashbackCharge);

    QCOMPARE(sale->payments.size(), 2);
    // The test does not rely on the order of the payments, so each is picked by its method: if the
    // first is the card, cash takes the second.
    const PaymentRecord cash =
        sale->payments.at(0).method == PaymentMethod::cash ? sale->payments.at(0) : sale->payments.at(1);
    const PaymentRecord card =
        sale->payments.at(0).method == PaymentMethod::card ? sale->payments.at(0) : sale->payments.at(1);
    QCOMPARE(cash.tenderedPence, std::optional<std::int64_t>(60));
    QCOMPARE(cash.card, std::nullopt);
    QVERIFY(card.card);
    QCOMPARE(card.card->providerRef, std::optional<QString>(QStringLiteral("ref-9")));
    QCOMPARE(card.card->last4, std::optional<QString>(QStringLiteral("4242")));

    QCOMPARE(sale->paidOuts,
             (QList<PaidOutRecord>{{150, QStringLiteral("Milk")}, {300, QStringLiteral("Window cleaner")}}));
  }

  void anUnknownPaymentMethodKeepsTheSaleAndIsReportedOnce() {
    Reader shop;
    // Not handed to the reader, so it has to be in place before the reads to gather what they
    // report.
    ReportedErrors reported;
    for (const QString& id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
      shop.sale(id, QStringLiteral("1-") + id, id.back().digitValue(), utc(2025, 3, 9, 9), 500);
      shop.line(id + QStringLiteral("-l"), id, QStringLiteral("bread"), 500);
      shop.payment(id + QStringLiteral("-p"), id, QStringLiteral("gift_card"), 500);
    }

    for (int read = 0; read < 2; ++read) {
      // No text to match means no filter, so both sales come back. Two reads of two sales meet the
      // unknown method four times, and one report is allowed for all of them.
      const QList<SaleRecord> sales = awaitTask(shop.reader.findSales(10, QString()));
      QCOMPARE(sales.size(), 2);
      for (const auto& sale : sales) {
        QCOMPARE(sale.lines.size(), 1);
        QCOMPARE(sale.payments.size(), 1);
        // The word from the database is kept as it stands beside the amount, so no money goes
        // missing from the sale though the method is not understood.
        QCOMPARE(sale.payments.at(0).unknownMethod, std::optional<QString>(QStringLiteral("gift_card")));
        QCOMPARE(sale.payments.at(0).amountPence, 500);
      }
    }
    QCOMPARE(reported.wheres, QStringList{QStringLiteral("reading a stored payment")});
  }

  void aSaleMissingARequiredValueFailsTheRead_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no shift") << QStringLiteral("shift_id") << QVariant();
    QTest::newRow("no total") << QStringLiteral("total_pence") << QVariant();
    QTest::newRow("unreadable time") << QStringLiteral("occurred_at") << QVariant(QStringLiteral("soon"));
  }
  void aSaleMissingARequiredValueFailsTheRead() {
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    Reader shop;
    shop.sale(QStringLiteral("s1"), QStringLiteral("1-00001"), 1, utc(2025, 3, 9, 9));
    // A column name cannot be bound as a value, so it is put into the text. The sale is first
    // written whole, which leaves the spoiled column as the one reason for the failure.
    shop.exec(QStringLiteral("UPDATE sales SET %1 = ?").arg(column), {value});
    // An error and not an empty result: the caller must not take a broken sale for one that does
    // not exist.
    QVERIFY_THROWS_EXCEPTION(BrokenSaleRow, awaitTask(shop.reader.saleById(QStringLiteral("s1"))));
  }

  void findSalesMatchesTheNumberWithoutWhiteSpace() {
    Reader shop;
    shop.sale(QStringLiteral("a"), QStringLiteral("1-00123"), 1, utc(2025, 3, 9, 9));
    shop.sale(QStringLiteral("b"), QStringLiteral("1-00456"), 2, utc(2025, 3, 9, 10));
    shop.sale(QStringLiteral("c"), QStringLiteral("1-01230"), 3, utc(2025, 3, 9, 11));

    // With its spaces removed the text is 123, which occurs inside 1-00123 and 1-01230 but not in
    // 1-00456. The later sale comes first.
    QCOMPARE(receiptNumbers(awaitTask(shop.reader.findSales(10, QStringLiteral(" 12 3 ")))),
             (QList<QString>{"1-01230", "1-00123"}));
    // Text of spaces alone filters nothing; the limit of two then drops the oldest sale.
    QCOMPARE(receiptNumbers(awaitTask(shop.reader.findSales(2, QStringLiteral("  ")))),
             (QList<QString>{"1-01230", "1-00456"}));
  }

  void lookUpSalesGivesTheNearestFirst() {
    Reader shop;
    shop.sale(QStringLiteral("a"), QStringLiteral("A"), 1, utc(2025, 3, 9, 9, 50), 500);
    shop.sale(QStringLiteral("b"), QStringLiteral("B"), 2, utc(2025, 3, 9, 10, 10), 500);
    shop.sale(QStringLiteral("c"), QStringLiteral("C"), 3, utc(2025, 3, 9, 10, 5), 700);
    shop.sale(QStringLiteral("d"), QStringLiteral("D"), 4, utc(2025, 3, 9, 12), 500);  // after the window

    // The window runs from 9:00 and stops short of 12:00, so D, sold exactly at its end, stays
    // out. From 10:00, C is 5 minutes away and A and B are 10 each.
    SaleLookup lookup{parseIso(utc(2025, 3, 9, 10)), *parseIso(utc(2025, 3, 9, 9)), *parseIso(utc(2025, 3, 9, 12)),
                      std::nullopt};
    // A and B are equally near; B has the higher sequence number.
    QCOMPARE(receiptNumbers(awaitTask(shop.reader.lookUpSales(lookup, 10))), (QList<QString>{"C", "B", "A"}));
    // C cost 700 and drops out, which leaves B as the first of the two equally near.
    lookup.amountPence = 500;
    QCOMPARE(receiptNumbers(awaitTask(shop.reader.lookUpSales(lookup, 1))), (QList<QString>{"B"}));
    // Without a time the newest comes first, and the amount still keeps C out.
    lookup.at = std::nullopt;
    QCOMPARE(receiptNumbers(awaitTask(shop.reader.lookUpSales(lookup, 10))), (QList<QString>{"B", "A"}));
  }

  void saleByReceiptLooksUpTheNumberBeforeTheToken() {
    Reader shop;
    shop.sale(QStringLiteral("a"), QStringLiteral("1-00001"), 1, utc(2025, 3, 9, 9));
    shop.sale(QStringLiteral("b"), QStringLiteral("1-00002"), 2, utc(2025, 3, 9, 9));

    // The number belongs to b and the token to a, so the answer shows which is tried first. The
    // fixture gives each sale a token made of token- and its id.
    const auto both = awaitTask(shop.reader.saleByReceipt(QStringLiteral("1-00002"), QStringLiteral("token-a")));
    QCOMPARE(both->id, QStringLiteral("b"));
    const auto token = awaitTask(shop.reader.saleByReceipt(std::nullopt, QStringLiteral("token-a")));
    QCOMPARE(token->id, QStringLiteral("a"));
    QCOMPARE(awaitTask(shop.reader.saleByReceipt(QStringLiteral("9-99999"), std::nullopt)), std::nullopt);
    // With nothing to look for, the reader answers without asking the database.
    shop.counted->statements = 0;
    QCOMPARE(awaitTask(shop.reader.saleByReceipt(std::nullopt, std::nullopt)), std::nullopt);
    QCOMPARE(shop.counted->statements, 0);
  }

  void hasCardPaymentFindsTheReference() {
    Reader shop;
    shop.sale(QStringLiteral("a"), QStringLiteral("1-00001"), 1, utc(2025, 3, 9, 9));
    shop.payment(QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("card"), 100, QStringLiteral("ref-1"));
    QVERIFY(awaitTask(shop.reader.hasCardPayment(QStringLiteral("ref-1"))));
    QVERIFY(!awaitTask(shop.reader.hasCardPayment(QStringLiteral("ref-2"))));
  }

  void aRefundReadsBackWithItsSaleNumber() {
    Reader shop;
    // The hamper gets no product row, so its tax rate below has to come from its sale line; the
    // cheese refund names no sale line, so its rate comes from this row.
    shop.exec(
        QStringLiteral("INSERT INTO products (id, name, sale_unit, tax_rate_id) VALUES ('cheese', 'Cheese', "
                       "'kg', 'zero')"));
    shop.sale(QStringLiteral("s1"), QStringLiteral("1-00001"), 1, utc(2025, 3, 9, 9));
    shop.line(QStringLiteral("l1"), QStringLiteral("s1"), QStringLiteral("hamper"), 300, std::nullopt, true);
    // Three cases in order of time: a sale that is stored, a sale id that matches nothing, and no
    // sale at all. Just the first can give a receipt number, and the other two must still be
    // listed.
    shop.refund(QStringLiteral("r1"), QStringLiteral("s1"), QStringLiteral("R1-1"), 1, utc(2025, 3, 9, 10));
    shop.refund(QStringLiteral("r2"), QStringLiteral("not-here"), QStringLiteral("R1-2"), 2, utc(2025, 3, 9, 11));
    shop.refund(QStringLiteral("r3"), std::nullopt, QStringLiteral("R1-3"), 3, utc(2025, 3, 9, 12));
    // The cheese is part of the hamper through parent_item_id. Its 250 thousandths of a kilo at
    // 1200 a kilo make the total of 300.
    shop.exec(QStringLiteral(
        "INSERT INTO sale_return_items (id, site_id, return_id, original_sale_line_id, is_kit, parent_item_id, "
        "product_id, name, quantity, quantity_milli, unit_price_pence, vat_rate, total_pence, reason) VALUES "
        "('i1', 's1', 'r1', 'l1', 1, NULL, 'hamper', 'Hamper', 1, NULL, 300, 20, 300, 'Damaged'), "
        "('i2', 's1', 'r1', NULL, 0, 'i1', 'cheese', 'Cheese', 1, 250, 1200, 0, 300, NULL)"));
    shop.exec(
        QStringLiteral("INSERT INTO sale_return_payments (id, site_id, return_id, method, amount_pence, "
                       "provider, provider_ref) VALUES ('rp1', 's1', 'r1', 'card', 300, 'dojo', 'ref-7')"));

    const QList<HistoryReceipt> refunds = awaitTask(shop.reader.returns(QStringLiteral("1 = 1"), {}));
    QCOMPARE(refunds.size(), 3);
    QCOMPARE(refunds.at(0).originalReceipt, std::optional<QString>(QStringLiteral("1-00001")));
    QCOMPARE(refunds.at(1).originalReceipt, std::nullopt);
    QCOMPARE(refunds.at(2).originalReceipt, std::nullopt);
    QCOMPARE(refunds.at(2).refund->originalSaleId, std::nullopt);
    QCOMPARE(refunds.at(2).refund->reason, QString());

    const ReturnRecord& record = *refunds.at(0).refund;
    QCOMPARE(record.items.size(), 2);
    const RefundLine& hamper = record.items.at(0).line;
    QVERIFY(hamper.isKit);
    QCOMPARE(hamper.taxRateId, std::optional<QString>(QStringLiteral("vat-20")));  // the sale line's
    QCOMPARE(hamper.fixedTotalPence, std::optional<std::int64_t>(300));
    QCOMPARE(hamper.reason, std::optional<QString>(QStringLiteral("Damaged")));
    const ReturnItemRecord& cheese = record.items.at(1);
    QCOMPARE(cheese.parentItemId, std::optional<QString>(QStringLiteral("i1")));
    QCOMPARE(cheese.line.taxRateId, std::optional<QString>(QStringLiteral("zero")));  // the product's
    QCOMPARE(cheese.line.saleUnit, SaleUnit::kg);
    QCOMPARE(cheese.line.quantityMilli, std::optional<std::int64_t>(250));
    QVERIFY(cheese.line.tracksStock);
    QCOMPARE(record.payments.size(), 1);
    QCOMPARE(record.payments.at(0).card->providerRef, std::optional<QString>(QStringLiteral("ref-7")));
    QCOMPARE(record.payments.at(0).cashbackPence, 0);

    // Given a limit, the newest refunds come first; the read without one began with R1-1, the
    // oldest.
    const QList<HistoryReceipt> newest = awaitTask(shop.reader.returns(QStringLiteral("1 = 1"), {}, 2));
    QCOMPARE(newest.size(), 2);
    QCOMPARE(newest.at(0).refund->returnNumber, QStringLiteral("R1-3"));
  }
};

QTEST_GUILESS_MAIN(TestSaleReadBack)
#include "tst_sale_read_back.moc"
