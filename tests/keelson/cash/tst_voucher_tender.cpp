// The shop's voucher tender: its name with a fallback, and whether it opens
// the drawer.
#include <QTest>

#include "keelson/cash/voucher_tender.h"

// Builds a voucher tender from an optional table row and compares the whole value, once per row of
// the test's table. A missing row and a null value both fall back, to the name Voucher and to a
// drawer that opens.
class TestVoucherTender : public QObject {
  Q_OBJECT
 private slots:
  void theTenderRowIsRead_data() {
    QTest::addColumn<std::optional<TableRow>>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opensDrawer");
    QTest::newRow("no row") << std::optional<TableRow>() << "Voucher" << true;
    QTest::newRow("trimmed name") << std::optional(TableRow{{"name", "  Gift card "}, {"opens_drawer", 0}})
                                  << "Gift card" << false;
    // Spaces alone trim to nothing, so the name falls back as if it were null; a null opens_drawer
    // counts as true, unlike the 0 above.
    QTest::newRow("only spaces") << std::optional(TableRow{{"name", "   "}, {"opens_drawer", nullptr}}) << "Voucher"
                                 << true;
    QTest::newRow("null name") << std::optional(TableRow{{"name", nullptr}, {"opens_drawer", 1}}) << "Voucher" << true;
  }
  void theTenderRowIsRead() {
    QFETCH(std::optional<TableRow>, row);
    QFETCH(QString, name);
    QFETCH(bool, opensDrawer);
    QCOMPARE(VoucherTender::fromRow(row), (VoucherTender{.name = name, .opensDrawer = opensDrawer}));
  }
};

QTEST_GUILESS_MAIN(TestVoucherTender)
#include "tst_voucher_tender.moc"
