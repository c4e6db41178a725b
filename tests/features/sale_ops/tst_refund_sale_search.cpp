// Finding the sale to refund on its own: each found sale tagged by how much
// of it came back before (a voided one never offered), and the list emptied
// when the number is cleared.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_ops/presentation/refund/refund_sale_search.h"
#include "sale_ops_fixture.h"

namespace {

QVariantMap rowOf(const RefundSaleSearch& search, const SaleRecord& sale, bool busy = false) {
  for (const QVariant& row : search.rows(QStringLiteral("Voucher"), busy)) {
    if (row.toMap().value("id").toString() == sale.id) return row.toMap();
  }
  return {};
}

}  // namespace

class TestRefundSaleSearch : public QObject {
  Q_OBJECT

 private slots:
  // Of a sale of three teas: how many came back before, and whether it was voided.
  void aFoundSaleIsTaggedByWhatCameBack_data() {
    QTest::addColumn<int>("back");
    QTest::addColumn<bool>("voided");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing yet") << 0 << false << "" << true;
    QTest::newRow("some") << 1 << false << "Part refunded" << true;
    QTest::newRow("all") << 3 << false << "Refunded" << true;
    QTest::newRow("voided") << 1 << true << "" << false;
  }
  void aFoundSaleIsTaggedByWhatCameBack() {
    QFETCH(int, back);
    QFETCH(bool, voided);
    QFETCH(QString, tag);
    QFETCH(bool, enabled);
    SaleOpsTill till;
    const Product tea = item(QStringLiteral("tea"), 250);
    const SaleRecord sold = till.sell({{tea, 3}});
    if (back > 0) {
      awaitTask(till.world.sales->recordReturn(kManager, {RefundLine::fromSale(sold, sold.lines.first(), back * 1000)},
                                               PaymentMethod::cash, sold, std::nullopt, QStringLiteral("Faulty"),
                                               QStringLiteral("shift-1"), kManager));
    }
    if (voided) till.world.shop->voidedSaleIds.insert(sold.id);

    RefundSaleSearch search(*till.world.sales);
    QSignalSpy changed(&search, &RefundSaleSearch::changed);
    search.setQuery(QStringLiteral("  ") + sold.receiptNumber + QStringLiteral(" "));
    awaitTask(search.find());
    QCOMPARE(toString(search.state()), QStringLiteral("list"));
    QVERIFY(search.found(sold.id));
    QCOMPARE(rowOf(search, sold).value("tag").toString(), tag);
    QCOMPARE(rowOf(search, sold).value("enabled").toBool(), enabled);
    // Nothing is picked while the window waits.
    QVERIFY(!rowOf(search, sold, true).value("enabled").toBool());
    QVERIFY(!changed.isEmpty());
  }

  void aClearedNumberEmptiesTheList() {
    SaleOpsTill till;
    const SaleRecord sold = till.sell({{item(QStringLiteral("tea"), 250), 1}});
    RefundSaleSearch search(*till.world.sales);
    search.setQuery(sold.receiptNumber);
    awaitTask(search.find());
    QCOMPARE(search.rows(QStringLiteral("Voucher"), false).size(), 1);
    search.setQuery(QStringLiteral("   "));
    awaitTask(search.find());
    QCOMPARE(toString(search.state()), QStringLiteral("none"));
    QVERIFY(search.rows(QStringLiteral("Voucher"), false).isEmpty());
    QVERIFY(!search.showMore());

    // A number nothing has is told apart from no number.
    search.setQuery(QStringLiteral("9-999999"));
    awaitTask(search.find());
    QCOMPARE(toString(search.state()), QStringLiteral("empty"));
  }
};

QTEST_MAIN(TestRefundSaleSearch)
#include "tst_refund_sale_search.moc"
