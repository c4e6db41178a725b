// Refunds in a real till database: a refund is stored whole with its digest
// vouched for by the journal, gives stock back, and can never take more of a
// sale line than was sold, whether across refunds or within one; a voided
// sale cannot be refunded; what was refunded so far is summed per line and
// per payment method.
#include <QTest>

#include "features/sale/data/sale_db_fixture.h"
#include "features/sale/domain/sale_exception.h"

namespace {

// Works the digest out again from the stored rows instead of the returned record, so a row that
// differs from the refund taken gives another hash than the journal holds. The columns read with a
// star must not be null, and the refund must exist.
QString refundDigestOfStored(const TillDbFixture& till, const QString& refundId) {
  const SqlRow refund = till.rows("SELECT * FROM sale_returns WHERE id = ?", {refundId}).at(0);
  RefundDigestFields fields{
      refundId, *refund.integer(u"subtotal_pence"), *refund.integer(u"vat_pence"), *refund.integer(u"total_pence"), {},
      {}};
  for (const SqlRow& row : till.rows("SELECT * FROM sale_return_items WHERE return_id = ?", {refundId})) {
    fields.items << RefundDigestItem{*row.text(u"id"),           *row.text(u"product_id"),
                                     *row.integer(u"quantity"),  *row.integer(u"unit_price_pence"),
                                     *row.integer(u"vat_rate"),  *row.integer(u"total_pence"),
                                     *row.integer(u"vat_pence"), row.integer(u"restock") != 0};
  }
  for (const SqlRow& row : till.rows("SELECT * FROM sale_return_payments WHERE return_id = ?", {refundId}))
    fields.payments << RefundDigestPayment{*row.text(u"id"), *row.text(u"method"), *row.integer(u"amount_pence")};
  return refundDigest(fields);
}

// A shop where one sale has already been made: 3 tea at 250 pence and 1.2 kg of cheese at 1000 a
// kilo. The base is built before the constructor body runs, so sell can be used there.
struct RefundShop : SaleShop {
  SaleRecord sale;

  RefundShop() {
    sale = sell(basketOf(
        {countedLine("l1", saleProduct("tea", 250), 3), weighedLine("l2", saleProduct("cheese", 1000), 1200)}));
  }
  // The order follows the basket: 0 is the tea, 1 is the cheese.
  [[nodiscard]] const SaleLineRecord& line(int index) const { return sale.lines.at(index); }
  // Always refunds against the shop's own sale, approved by "boss" and taken by "staff-1". Leave
  // the payments out to have the whole amount go back in cash.
  ReturnRecord refund(const QList<RefundLine>& lines,
                      const std::optional<QList<PaymentRecord>>& payments = std::nullopt) {
    return awaitTask(
        sales.recordReturn("boss", lines, PaymentMethod::cash, sale, payments, "Faulty", "shift-1", "staff-1"));
  }
  // Gives the message of a refused refund, or an empty string if it went through, in which case
  // the refund really is stored. Other exceptions pass on and fail the test.
  [[nodiscard]] QString refusal(const QList<RefundLine>& lines) {
    try {
      refund(lines);
    } catch (const SaleException& error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }
};

}  // namespace

// Each test starts from a fresh RefundShop, so every refund counts against the same untouched
// sale. Amounts to refund are in thousandths: 1000 is one tea or one kilo.
class TestPowerSyncSaleReturns : public QObject {
  Q_OBJECT

 private slots:
  void refundIsStoredWhole() {
    RefundShop shop;
    const ReturnRecord record = shop.refund({RefundLine::fromSale(shop.sale, shop.line(1), 750)});

    // Refunds are numbered apart from sales; the sale before this one did not move the count.
    QCOMPARE(record.returnNumber, "3-R00001");
    const SqlRow stored = shop.till.rows("SELECT * FROM sale_returns").at(0);
    QCOMPARE(stored.text(u"original_sale_id"), shop.sale.id);
    QCOMPARE(stored.text(u"approved_by"), "boss");
    QCOMPARE(stored.integer(u"return_seq"), 1);
    const SqlRow item = shop.till.rows("SELECT * FROM sale_return_items").at(0);
    QCOMPARE(item.integer(u"quantity_milli"), 750);
    QCOMPARE(item.integer(u"restock"), 1);
    QCOMPARE(item.text(u"original_sale_line_id"), shop.line(1).id);
    // Stock comes back in whole units rounded half away from zero, booked to the approver.
    const SqlRow move = shop.till.rows("SELECT * FROM stock_movements WHERE type = 'refund'").at(0);
    QCOMPARE(move.integer(u"quantity_delta"), 1);
    QCOMPARE(move.integer(u"quantity_delta_milli"), 750);
    QCOMPARE(move.text(u"staff_id"), "boss");
    // The movement points at the refund's item row, whereas a sale's movements point at the sale.
    QCOMPARE(move.text(u"reference_id"), item.text(u"id"));
    // With no payments given, the money goes back as one cash payment.
    QCOMPARE(shop.till.count("SELECT count(*) FROM sale_return_payments WHERE method = 'cash'"), 1);

    // Filtered by kind because the sale made in the constructor has a journal row too.
    const SqlRow journal = shop.till.rows("SELECT * FROM till_transactions WHERE kind = 'refund'").at(0);
    QCOMPARE(journal.text(u"record_id"), record.id);
    QCOMPARE(journal.text(u"approved_by"), "boss");
    QCOMPARE(journal.text(u"content_hash"), refundDigestOfStored(shop.till, record.id));
    QCOMPARE(shop.chain(), QString());

    // Lines with nothing refunded are left out: the tea does not appear with a 0.
    QCOMPARE(awaitTask(shop.sales.refundedMilli(shop.sale.id)), (MilliByLine{{shop.line(1).id, 750}}));
  }

  void noMoreIsRefundedThanWasSold() {
    RefundShop shop;
    const QString tooMuch = "Item tea: more than is left to refund on this receipt.";
    // Two lines of one refund that take 2 + 2 of the 3 sold.
    QCOMPARE(shop.refusal({RefundLine::fromSale(shop.sale, shop.line(0), 2000),
                           RefundLine::fromSale(shop.sale, shop.line(0), 2000)}),
             tooMuch);
    QCOMPARE(shop.count("sale_returns"), 0);

    // Takes 2 of the 3, so the same request made again asks for more than the 1 left.
    shop.refund({RefundLine::fromSale(shop.sale, shop.line(0), 2000)});
    QCOMPARE(shop.refusal({RefundLine::fromSale(shop.sale, shop.line(0), 2000)}), tooMuch);
    QCOMPARE(shop.count("sale_returns"), 1);

    // The refused refund used no number: the next one takes 2.
    const ReturnRecord last = shop.refund({RefundLine::fromSale(shop.sale, shop.line(0), 1000)});
    QCOMPARE(last.returnSeq, 2);
    // 2000 + 1000 reaches the 3000 sold exactly, which is allowed; after that even a single unit
    // is refused.
    QCOMPARE(awaitTask(shop.sales.refundedMilli(shop.sale.id)).value(shop.line(0).id), 3000);
    QCOMPARE(shop.refusal({RefundLine::fromSale(shop.sale, shop.line(0), 1000)}), tooMuch);
  }

  void voidedSaleIsNotRefunded() {
    RefundShop shop;
    // The void row is put straight into the table, since its presence is what the refund has to
    // notice.
    shop.till.keep("sale_voids", "void-1", {{"sale_id", shop.sale.id}, {"till_id", "till-1"}});
    QCOMPARE(shop.refusal({RefundLine::fromSale(shop.sale, shop.line(0), 1000)}),
             "This sale was voided, so there is nothing to refund.");
    QCOMPARE(shop.count("sale_returns"), 0);
    // The counter row is there because the sale took a receipt number, but its refund sequence is
    // still 0. The helper is used here to read that value, not to count rows.
    QCOMPARE(shop.till.count("SELECT return_seq FROM till_counter"), 0);
  }

  void refundWithoutReceiptNamesNoSale() {
    RefundShop shop;
    RefundLine line = RefundLine::ofSaleLine(shop.line(0), 1000);
    // Without a receipt the line must not name a sale line either, or the refund would still be
    // tied to the sale.
    line.saleLineId.reset();
    // Calls the repository directly because the shop's refund helper always passes its sale.
    const ReturnRecord record = awaitTask(shop.sales.recordReturn("boss", {line}, PaymentMethod::cash, std::nullopt,
                                                                  std::nullopt, "Faulty", "shift-1", "staff-1"));
    QVERIFY(!record.originalSaleId);
    QVERIFY(shop.till.rows("SELECT * FROM sale_returns").at(0).isNull(u"original_sale_id"));
    QVERIFY(shop.till.rows("SELECT * FROM sale_return_items").at(0).isNull(u"original_sale_line_id"));
  }

  void refundedPenceBySaleAndMethod() {
    RefundShop shop;
    // The 500 pence match the two tea at 250 refunded with it.
    const PaymentRecord card{"pay-1", PaymentMethod::card, 500, std::nullopt, std::nullopt, CardDetails{"dojo"}, 0};
    shop.refund({RefundLine::fromSale(shop.sale, shop.line(0), 2000)}, QList<PaymentRecord>{card});
    shop.refund({RefundLine::fromSale(shop.sale, shop.line(0), 1000)});

    // Card 500 from the first refund and cash 250 from the second, kept apart by method. A sale
    // with no refunds gives all zeros instead of an error.
    QCOMPARE(awaitTask(shop.sales.refundedPence(shop.sale.id)), (RefundedSoFar{500, 0, 250}));
    QCOMPARE(awaitTask(shop.sales.refundedPence("other-sale")), RefundedSoFar{});
    QCOMPARE(shop.till.rows("SELECT * FROM sale_return_payments WHERE method = 'card'").at(0).text(u"provider"),
             "dojo");
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncSaleReturns)
#include "tst_powersync_sale_returns.moc"
