// The figures derived from a shift's totals: the expected cash in the drawer
// above all, the net and shop figures, the voucher word, the paid-out lines
// of the report, count variances and the report number.
#include <QTest>

#include <qcoro/qcorotask.h>

#include "keelson/cash/shift_totals.h"
#include "keelson/format/shop_time.h"

using namespace std::chrono;

namespace {
// A whole hour, in UTC, of one fixed day.
Instant at(int hour) { return sys_days(year(2025) / 3 / 9) + hours(hour); }

// Writes each row as name, count and pence, so a single comparison checks the order of the rows as
// well as their figures.
QString shown(const QList<PaidOutTotal>& rows) {
  QStringList lines;
  for (const auto& row : rows) lines << QStringLiteral("%1 %2 %3").arg(row.name).arg(row.count).arg(row.pence);
  return lines.join(" | ");
}
}  // namespace

class TestShiftTotals : public QObject {
  Q_OBJECT
 private slots:
  // Each amount is set, so a term left out or given the wrong sign changes the result. Members not
  // named in these initialisers keep their defaults, which is why the empty totals expect 0.
  void expectedCashCountsEveryWayCashMoves() {
    const ShiftTotals totals{.floatPence = 10000,
                             .cashPence = 5000,
                             .cashRefundedPence = 400,
                             .voidedCashPence = 1000,  // of a sale voided after it was paid in cash
                             .paidInPence = 200,
                             .paidOutPence = 300,
                             .safeDropPence = 6000,
                             .floatTopUpPence = 3000,
                             .cashbackPence = 500};
    // 10000 float + 5000 cash - 400 refunded - 1000 voided + 200 paid in - 300 paid out - 6000
    // dropped + 3000 topped up - 500 cashback = 10000.
    QCOMPARE(totals.expectedCashPence(), 10000);
    // Only sales, refunds and voids count here: 5000 - 400 - 1000 = 3600.
    QCOMPARE(totals.netCashPence(), 3600);
    QCOMPARE(ShiftTotals{}.expectedCashPence(), 0);
  }

  void netFiguresTakeAVoidedSaleOutOnce() {
    const ShiftTotals totals{.salesCount = 3,
                             .salesPence = 9000,  // includes the voided sale
                             .cardPence = 6000,
                             .voucherPence = 1000,
                             .refundsPence = 500,
                             .cardRefundedPence = 300,
                             .voucherRefundedPence = 100,
                             .voidsCount = 1,
                             .voidedPence = 2000,
                             .voidedCardPence = 1500,
                             .voidedVoucherPence = 500,
                             .cancelledSalesCount = 2,
                             .cancelledSalesPence = 700,
                             .departments = {{.name = "Lottery", .pence = 1200, .agency = true},
                                             {.name = "Grocery", .pence = 5800},
                                             {.name = "Stamps", .pence = 300, .agency = true}}};
    // 9000 - 500 refunds - 2000 voided = 6500. The 700 of cancelled sales is not taken off, as it
    // was not part of the 9000.
    QCOMPARE(totals.netSalesPence(), 6500);
    // Card and voucher follow the same pattern with their own refunds and voids: 6000 - 300 - 1500
    // = 4200, and 1000 - 100 - 500 = 400.
    QCOMPARE(totals.netCardPence(), 4200);
    QCOMPARE(totals.netVoucherPence(), 400);
    QCOMPARE(totals.agencyPence(), 1500);
    // 9000 less the voided 2000 and the agency 1500 gives 5500. Taking the 500 of refunds off as
    // well would give 5000.
    QCOMPARE(totals.shopSalesPence(), 5500);
    // Voids and cancelled sales are added together here: 1 + 2 = 3, and 2000 + 700 = 2700 pence.
    QCOMPARE(totals.cancelledCount(), 3);
    QCOMPARE(totals.cancelledPence(), 2700);
  }

  void smallRecordsDeriveTheirFigures() {
    // The extra parentheses are needed because QCOMPARE is a macro, and commas inside braces would
    // split its arguments.
    QCOMPARE((VatTakings{.rate = 20, .grossPence = 1200, .vatPence = 200}.netPence()), 1000);
    QCOMPARE((PrkShiftTotals{.colleaguePence = 100, .vipPence = 20, .memberPence = 3}.discountPence()), 123);
    const ShiftTotals totals{
        .suppliersPaid = {{.supplier = "Dairy Co", .pence = 900}, {.supplier = "Bakery", .pence = 80}}};
    QCOMPARE(totals.suppliersPaidPence(), 980);
  }

  void theVoucherWordIsTheShopsOwn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("own name, trimmed") << "  Vouchers "
                                       << "Vouchers";
    // The capitals of this name are lowered, while "Vouchers" and "Gift card" keep theirs.
    QTest::newRow("capitals") << "VOUCHER"
                              << "voucher";
    // A name of spaces alone is empty once trimmed, so it takes the same default word as an empty
    // one.
    QTest::newRow("blank") << "   "
                           << "voucher";
    QTest::newRow("empty") << ""
                           << "voucher";
    QTest::newRow("gift card") << "Gift card"
                               << "Gift card";
  }
  void theVoucherWordIsTheShopsOwn() {
    QFETCH(QString, name);
    QFETCH(QString, word);
    QCOMPARE(ShiftTotals{.voucherName = name}.voucherWord(), word);
  }

  void paidOutsAreTotalledByName() {
    const ShiftTotals totals{.suppliersPaid = {{.at = at(11), .supplier = "Dairy Co", .pence = 900},
                                               {.at = at(12), .supplier = "Milk", .pence = 40}},
                             .moneyMoves = {{.at = at(9), .what = "Milk", .pence = 250},
                                            {.at = at(10), .paidIn = true, .what = "Change", .pence = 5000},
                                            {.at = at(11), .what = "bread", .pence = 80},
                                            {.at = at(12), .what = "Banking", .pence = 20000, .safeDrop = true},
                                            {.at = at(13), .what = "Milk", .pence = 100}}};
    // Paid-in money and the safe drop are left out. The two "Milk" moves add up to 250 + 100 =
    // 350, but the supplier named "Milk" keeps a row of its own. Sorting ignores case, or "bread"
    // would come after "Dairy Co".
    QCOMPARE(shown(totals.paidOutRows()), "bread 1 80 | Dairy Co 1 900 | Milk 2 350 | Milk 1 40");
  }

  void addingUpKeepsNamesThatDifferInCaseApart() {
    const auto totals = PaidOutTotal::addUp({{"milk", 10}, {"Milk", 20}, {"apples", 5}, {"milk", 1}});
    // "milk" adds up to 10 + 1 = 11 over two entries. Case is ignored for the order but not for
    // the grouping, so "Milk" stays apart.
    QCOMPARE(shown(totals), "apples 1 5 | milk 2 11 | Milk 1 20");
    QVERIFY(PaidOutTotal::addUp({}).isEmpty());
  }

  // The variance is counted less expected, so 9950 against 10000 is -50. A drawer not counted has
  // no variance, which differs from an exact count's 0.
  void countsHaveAVarianceOnlyWhenCounted_data() {
    QTest::addColumn<std::optional<Pence>>("counted");
    QTest::addColumn<std::optional<Pence>>("variance");
    QTest::newRow("short") << std::optional<Pence>(9950) << std::optional<Pence>(-50);
    QTest::newRow("over") << std::optional<Pence>(10020) << std::optional<Pence>(20);
    QTest::newRow("exact") << std::optional<Pence>(10000) << std::optional<Pence>(0);
    QTest::newRow("not counted") << std::optional<Pence>() << std::optional<Pence>();
  }
  void countsHaveAVarianceOnlyWhenCounted() {
    QFETCH(std::optional<Pence>, counted);
    QFETCH(std::optional<Pence>, variance);
    QCOMPARE((ShiftHandover{.expectedPence = 10000, .countedPence = counted}.variancePence()), variance);
  }

  void theReportNumberIsDatedByTheShopsCalendar() {
    // readNumber is given no time zone and takes the shop's from shared state, so that state is
    // cleared before the zone is set and again at the end.
    resetShopTimeForTests();
    // useTimeZone is a coroutine, and waitFor holds the test until it has finished, so the zone is
    // in place before a number is made.
    QCoro::waitFor(useTimeZone("Europe/London"));
    // 23:30 UTC on a summer Saturday is already Sunday in the shop.
    const Instant lateSaturday = sys_days(year(2026) / 7 / 4) + hours(23) + minutes(30);
    // London is an hour ahead of UTC in July, so the number carries the 5th, with the year in four
    // digits, then till 2 and number 7.
    QCOMPARE(readNumber(lateSaturday, 2, std::nullopt, std::nullopt, 7), "Sun05072026-T2-7");
    // With the text "A1234" given, the form changes: the year has two digits, and the 12 is padded
    // to three.
    QCOMPARE(readNumber(lateSaturday, 2, QString("A1234"), 12, std::nullopt, true), "A1234050726P2X012");
    resetShopTimeForTests();
  }
};

// waitFor may spin an event loop, which relies on the QCoreApplication that this main creates.
QTEST_GUILESS_MAIN(TestShiftTotals)
#include "tst_shift_totals.moc"
