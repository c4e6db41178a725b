// The figures of a shift worked out from a real till database: a worked day
// of sales, refunds, voids and drawer movements checked figure by figure; the
// earlier shifts of the day since the last Z; the same-day rule across the
// shop's midnight on the night the clocks go back; the shop's day over other
// tills' shifts; the report's extra figures; and a database from before the
// shift indexes.
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "core/db/client_schema.h"
#include "features/shift/data/shift_totals_query.h"
#include "keelson/format/shop_time.h"
#include "shift_rows.h"
#include "support/till_fixture.h"

namespace {

// Builds small till databases row by row, asks the shift query for its totals and compares them
// with sums worked out by hand. A Shop bundles a fresh database, the row writer and the query, and
// its totals() runs the asynchronous query to its end. The worked day is written and totalled once
// before the tests and then only read by two of them; the tests that need other rows build a Shop
// or open a database of their own. Instants are written in UTC while days and hours are judged in
// the shop's time zone, so the zone has to be set before any totals are asked for. Text given to
// at() must be valid ISO time.
Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }

// The order of the members matters: rows and query are both built from till.db, so till has to be
// declared before them. The query gets the till's identity through a callback, which lets
// needsAnEnrolledTill hand it an empty one instead.
struct Shop {
  TillFixture till;
  ShiftRows rows{till.db};
  ShiftTotalsQuery query{till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }};

  // With the default options the totals cover the given shift alone; day, slip, sameDayOnly and
  // others widen them.
  ShiftTotals totals(const ShiftWindow& shift, TotalsOptions options = {}) {
    return awaitTask(query.totals(shift, std::move(options)));
  }
};

// Has to agree with the sh1 row that workDay writes: same id, opening time and float of 10000.
// Several tests pass this window without writing any shift row, so there the float can only come
// from the window itself.
const ShiftWindow kDayShift{"sh1", "ann", at("2025-06-10T08:00:00.000Z"), 10000};

// One shift of a busy morning: cash, card with cashback, a split voucher sale,
// a kit, agency stamps, a sale voided later, refunds with and without a
// receipt, an open sale cancelled, and every kind of drawer movement.
void workDay(const ShiftRows& rows) {
  rows.insert("departments", {{"id", "groc"}, {"name", "Grocery"}});
  rows.insert("departments", {{"id", "post"}, {"name", "Post office"}, {"agency", 1}});
  // Carries no agency flag of its own, so its sales count as agency takings only if the query
  // looks up to the parent department.
  rows.insert("departments", {{"id", "stamps"}, {"name", "Stamps"}, {"parent_id", "post"}});
  rows.insert("suppliers", {{"id", "dairy"}, {"name", "Dairy Co"}, {"active", 1}});
  rows.insert("expense_categories", {{"id", "clean"}, {"name", "Cleaning"}});
  rows.shift("sh1", "t1", "2025-06-10T08:00:00.000Z", 10000);

  rows.sale("s1", "sh1", "ann", "2025-06-10T09:00:00.000Z", 800, {pay("cash", 800)},
            {line("groc", 2, 500, 20, 83), line("groc", 1, 300, 5, 14)});
  // The third argument of pay is cashback. The card takes 1000 for goods and 2000 more is handed
  // out of the drawer, so card takings grow by 1000 while expected cash falls by 2000.
  rows.sale("s2", "sh1", "ann", "2025-06-10T09:30:00.000Z", 1000, {pay("card", 1000, 2000)},
            {line("groc", 1, 1000, 20, 167)});
  // A split payment: 200 by voucher and 500 in cash make up the 700, so only the 500 reaches the
  // drawer.
  rows.sale("s3", "sh1", "bob", "2025-06-10T10:00:00.000Z", 700, {pay("voucher", 200), pay("cash", 500)},
            {line("stamps", 1, 700, 0, 0)});
  rows.sale("s4", "sh1", "bob", "2025-06-10T11:00:00.000Z", 600, {pay("cash", 600)}, {line("groc", 1, 600, 20, 100)});
  // Bob made the sale and ann voids it. The void is counted against ann, and bob's own sales lose
  // the 600.
  rows.voidSale("s4", "sh1", "ann", "2025-06-10T11:05:00.000Z");
  // A kit: the header carries the price, the parts carry the VAT.
  rows.sale("s5", "sh1", "ann", "2025-06-10T12:00:00.000Z", 900, {pay("card", 900)},
            {line("groc", 1, 900, 20, 150, {{"id", "kit"}, {"is_kit", 1}}),
             line("groc", 1, 600, 20, 100, {{"parent_line_id", "kit"}}),
             line("groc", 1, 300, 0, 0, {{"parent_line_id", "kit"}})});

  // Names s1 as the sale it came from, so it counts as a refund with a receipt. The 42 of VAT
  // comes off the 20% rate.
  rows.refund("r1", "sh1", "ann", "2025-06-10T13:00:00.000Z", 250, "s1", {pay("cash", 250)},
              {line("groc", 1, 250, 20, 42)});
  // The null sale id marks a refund without a receipt, which staff figures count apart from those
  // with one.
  rows.refund("r2", "sh1", "bob", "2025-06-10T13:30:00.000Z", 300, QVariant(), {pay("card", 300)},
              {line("groc", 1, 300, 5, 14)});
  // A journal entry, not a sale row: the 450 shows as a cancelled sale and in bob's voids, but
  // touches neither sales pence nor expected cash.
  rows.journal("j1", "sh1", "bob", "transaction_void", 450, "2025-06-10T14:00:00.000Z");

  rows.movement("m1", "sh1", "paid_in", 1500, "2025-06-10T08:30:00.000Z", {{"reason", "Change from bank"}});
  rows.movement("m2", "sh1", "paid_out", 400, "2025-06-10T10:30:00.000Z", {{"expense_category_id", "clean"}});
  // Having a supplier moves this payment out of the money moves list and into suppliersPaid, while
  // its 900 still counts in the paid out total. The invoices text is split at the comma into two
  // entries.
  rows.movement("m3", "sh1", "paid_out", 900, "2025-06-10T11:30:00.000Z",
                {{"supplier_id", "dairy"}, {"invoices", "INV-1, INV-2"}, {"reference", "D-77"}});
  rows.movement("m4", "sh1", "safe_drop", 5000, "2025-06-10T12:30:00.000Z");
  rows.movement("m5", "sh1", "safe_drop", 3000, "2025-06-10T15:00:00.000Z");
  rows.movement("m6", "sh1", "float_top_up", 2000, "2025-06-10T15:30:00.000Z");
  // Moves no money, so it only raises the count of no sales.
  rows.movement("m7", "sh1", "no_sale", 0, "2025-06-10T16:00:00.000Z");
}

}  // namespace

class TestShiftTotalsQuery : public QObject {
  Q_OBJECT

  std::unique_ptr<Shop> _day;
  // Filled once in initTestCase and read by workedDayFigures and workedDayLists. Those tests must
  // not change it, since each relies on the figures as first worked out.
  ShiftTotals _totals;

 private slots:
  // Qt Test runs this before the tests and their data functions, so the totals are ready when
  // workedDayFigures_data builds its rows from them.
  void initTestCase() {
    // Set for the whole process, so every later test works in London time too. The hour figures
    // and the same-day rule would come out differently in another zone.
    QCoro::waitFor(useTimeZone("Europe/London"));
    _day = std::make_unique<Shop>();
    workDay(_day->rows);
    _totals = _day->totals(kDayShift);
  }
  void cleanupTestCase() { _day.reset(); }

  // Each figure becomes a data row of its own, so one wrong figure fails under its own name and
  // the others are still checked.
  void workedDayFigures_data() {
    QTest::addColumn<qint64>("figure");
    QTest::addColumn<qint64>("expected");
    const ShiftTotals& t = _totals;
    // Counts and pence have different integer types, but QFETCH needs the exact type of the
    // column, so both values are converted to qint64 here.
    auto row = [](const char* name, auto figure, auto expected) {
      QTest::newRow(name) << qint64(figure) << qint64(expected);
    };
    // The void does not take s4 out of sales: it stays in the count and in the takings below, and
    // is set against them by the separate void figures.
    row("sales, voided one included", t.salesCount, 5);
    // 800 + 1000 + 700 + 600 + 900, the five sales at full price, before voids and refunds.
    row("sales pence", t.salesPence, 4000);
    // 800 from s1, 500 from the split s3 and 600 from the voided s4. The voided 600 is taken off
    // again only in expected cash.
    row("cash taken", t.cashPence, 1900);
    // 1000 from s2 and 900 from s5; the cashback of 2000 is kept out and has its own figure.
    row("card taken", t.cardPence, 1900);
    row("voucher taken", t.voucherPence, 200);
    row("cashback", t.cashbackPence, 2000);
    row("cashbacks", t.cashbackCount, 1);
    row("refunds", t.refundsCount, 2);
    row("refunds pence", t.refundsPence, 550);
    row("cash refunded", t.cashRefundedPence, 250);
    row("cash refunds", t.cashRefundsCount, 1);
    row("card refunded", t.cardRefundedPence, 300);
    row("voids", t.voidsCount, 1);
    row("voided pence", t.voidedPence, 600);
    row("voided cash", t.voidedCashPence, 600);
    row("cancelled sales", t.cancelledSalesCount, 1);
    row("cancelled pence", t.cancelledSalesPence, 450);
    row("paid in", t.paidInPence, 1500);
    // 400 for cleaning and 900 to the dairy.
    row("paid out, suppliers included", t.paidOutPence, 1300);
    row("safe drops", t.safeDropPence, 8000);
    row("safe drop count", t.safeDropCount, 2);
    row("float top-up", t.floatTopUpPence, 2000);
    row("no sales", t.noSaleCount, 1);
    row("float", t.floatPence, 10000);
    row("agency", t.agencyPence(), 700);
    // 4000 of sales less 600 voided and 550 refunded. The agency's 700 is still inside this
    // figure.
    row("net sales", t.netSalesPence(), 2850);
    // 10000 + 1900 + 1500 + 2000 - 250 - 600 - 1300 - 8000 - 2000
    row("expected cash", t.expectedCashPence(), 3250);
    // Five sales and two refunds. The voided sale counts among them; the cancelled one, known only
    // from the journal, does not.
    row("unsent sales and refunds", t.unsentCount, 7);
  }
  void workedDayFigures() {
    QFETCH(qint64, figure);
    QFETCH(qint64, expected);
    QCOMPARE(figure, expected);
  }

  void workedDayLists() {
    const ShiftTotals& t = _totals;
    // The opening time is given only when earlier shifts are added in, as the test of the day
    // since the last Z shows; for a shift alone it stays empty.
    QVERIFY(!t.openedAt);
    QCOMPARE(t.voucherName, QStringLiteral("Voucher"));
    // Top-level lines of kept sales only; the stamps are agency through their parent.
    QCOMPARE(t.departments, (QList<DepartmentTakings>{{"Grocery", 5, 2700, 0, false}, {"Stamps", 1, 700, 0, true}}));
    // No kit header, no agency line; refunds come off their rate.
    QCOMPARE(t.vat, (QList<VatTakings>{{20, 1850, 308, 250}, {5, 0, 0, 300}, {0, 300, 0, 0}}));
    // The last value is who paid.
    QCOMPARE(
        t.suppliersPaid,
        (QList<SupplierPaid>{{at("2025-06-10T11:30:00.000Z"), "Dairy Co", 900, "D-77", {"INV-1", "INV-2"}, "ann"}}));
    // Leaves out the supplier payment, the float top-up and the no sale. The text comes from the
    // reason, the expense category's name, or "Safe drop", and the list runs in order of time.
    QCOMPARE(t.moneyMoves,
             (QList<MoneyMove>{{at("2025-06-10T08:30:00.000Z"), {}, true, "Change from bank", 1500, false},
                               {at("2025-06-10T10:30:00.000Z"), {}, false, "Cleaning", 400, false},
                               {at("2025-06-10T12:30:00.000Z"), {}, false, "Safe drop", 5000, true},
                               {at("2025-06-10T15:00:00.000Z"), {}, false, "Safe drop", 3000, true}}));
    // Both members of staff have kept sales. The voided s4 counts in neither one's sales, though
    // it stays in the shift's sales count.
    QCOMPARE(t.staff.size(), 2);
    const StaffFigures& ann = t.staff.at(0);
    QCOMPARE(ann.staffId, QStringLiteral("ann"));
    QCOMPARE(ann.sales, 3);
    // Sales s1, s2 and s5 make 800 + 1000 + 900 = 2700, less the refund r1 of 250 that ann gave.
    QCOMPARE(ann.netPence, 2700 - 250);
    QCOMPARE(ann.voids, 1);
    QCOMPARE(ann.voidPence, 600);
    QCOMPARE(ann.receipt, 1);
    QCOMPARE(ann.noSales, 1);
    const StaffFigures& bob = t.staff.at(1);
    QCOMPARE(bob.sales, 1);
    // Only s3 is left of bob's sales, 700, less the 300 refunded without a receipt.
    QCOMPARE(bob.netPence, 700 - 300);
    QCOMPARE(bob.none, 1);
    QCOMPARE(bob.nonePence, 300);
    // The cancelled open sale of 450 is bob's void; the void of his sale s4 went to ann.
    QCOMPARE(bob.voids, 1);
    QCOMPARE(bob.voidPence, 450);
  }

  // Compares the whole struct with a default one in which just the float and the voucher name are
  // set, so a stray row, count or list entry in an empty shift fails here.
  void aShiftWithNothingInItHasOnlyItsFloat() {
    Shop shop;
    shop.rows.shift("empty", "t1", "2025-06-10T08:00:00.000Z", 7500);
    const ShiftTotals totals = shop.totals({"empty", "ann", at("2025-06-10T08:00:00.000Z"), 7500});
    ShiftTotals expected;
    expected.floatPence = 7500;
    expected.voucherName = QStringLiteral("Voucher");
    QCOMPARE(totals, expected);
    QCOMPARE(totals.expectedCashPence(), 7500);
  }

  void aVoidOfAnEarlierShiftsSaleCountsOnlyAsAVoid() {
    Shop shop;
    // Sold in sh0, so it adds nothing to the sales of sh1. The cash still leaves the drawer of sh1
    // when it is voided there, which brings the expected 10000 down to 8800.
    shop.rows.sale("old", "sh0", "ann", "2025-06-09T17:00:00.000Z", 1200, {pay("cash", 1200)});
    shop.rows.voidSale("old", "sh1", "ann", "2025-06-10T09:00:00.000Z");
    const ShiftTotals totals = shop.totals(kDayShift);
    QCOMPARE(totals.salesPence, 0);
    QCOMPARE(totals.voidedPence, 1200);
    QCOMPARE(totals.voidedCashPence, 1200);
    QCOMPARE(totals.expectedCashPence(), 10000 - 1200);
  }

  // Two shifts handed over by X counts since the last Z, around ones that do
  // not belong to the day: before the Z, left open and closed later, ended
  // without an X, and another till's.
  void theDaySinceTheLastZSpansTheHandedOverShifts() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.shift("z0", "t1", "2025-06-09T08:00:00.000Z", 9000,
               {{"closed_at", "2025-06-09T20:00:00.000Z"}, {"z_number", 4}});
    rows.handover("z0", "t1", "x", "2025-06-09T12:00:00.000Z");
    rows.shift("e1", "t1", "2025-06-10T07:00:00.000Z", 15000, {{"closed_at", "2025-06-10T11:00:00.000Z"}});
    rows.handover("e1", "t1", "x", "2025-06-10T11:00:00.000Z",
                  {{"expected_cash_pence", 16000}, {"counted_cash_pence", 15900}});
    rows.shift("e2", "t1", "2025-06-10T11:00:00.000Z", 15900, {{"closed_at", "2025-06-10T14:00:00.000Z"}});
    rows.handover("e2", "t1", "x", "2025-06-10T14:00:00.000Z", {{"expected_cash_pence", 16500}});
    rows.shift("left", "t1", "2025-06-10T06:00:00.000Z", 100,
               {{"closed_at", "2025-06-10T15:00:00.000Z"}, {"close_reason", "Left open, closed with a later Z"}});
    rows.handover("left", "t1", "x", "2025-06-10T06:30:00.000Z");
    rows.shift("noX", "t1", "2025-06-10T06:10:00.000Z", 100, {{"closed_at", "2025-06-10T06:20:00.000Z"}});
    rows.shift("t2e", "t2", "2025-06-10T06:00:00.000Z", 100, {{"closed_at", "2025-06-10T09:00:00.000Z"}});
    rows.handover("t2e", "t2", "x", "2025-06-10T09:00:00.000Z");
    rows.shift("now", "t1", "2025-06-10T14:00:00.000Z", 16500);
    // Each shift gets one sale of 100, so a shift wrongly let into the day shows at once as an
    // extra sale and 100 more in cash.
    for (const char* shift : {"z0", "e1", "e2", "left", "noX", "t2e", "now"}) {
      rows.sale(QStringLiteral("sale-%1").arg(shift), shift, "bob", "2025-06-10T14:30:00.000Z", 100,
                {pay("cash", 100)});
    }
    // The earliest sale after e1's count, and the only one by cat, so it alone can explain cat as
    // the next member of staff in e1's handover.
    rows.sale("after-e1-count", "e2", "cat", "2025-06-10T11:10:00.000Z", 100, {pay("cash", 100)});
    const ShiftWindow now{"now", "ann", at("2025-06-10T14:00:00.000Z"), 16500};

    // The order matters as well as the choice: oldest shift first, because the day takes its float
    // and opening time from the first one.
    QCOMPARE(awaitTask(shop.query.earlierShiftIds(now)), (QStringList{"e1", "e2"}));

    const ShiftTotals alone = shop.totals(now);
    QCOMPARE(alone.salesPence, 100);
    QCOMPARE(alone.floatPence, 16500);
    QVERIFY(!alone.openedAt);

    TotalsOptions day;
    day.day = true;
    day.slip = true;
    const ShiftTotals whole = shop.totals(now, day);
    // One sale each for e1, e2 and now, plus the extra one in e2.
    QCOMPARE(whole.salesCount, 4);
    QCOMPARE(whole.cashPence, 400);
    // The float that e1 started with. The later floats of 15900 and 16500 are cash carried over
    // from the shift before, so adding them would count the same money again.
    QCOMPARE(whole.floatPence, 15000);
    QCOMPARE(whole.openedAt, std::optional<Instant>(at("2025-06-10T07:00:00.000Z")));
    QCOMPARE(whole.handovers.size(), 2);
    QCOMPARE(whole.handovers.at(0).kind, HandoverKind::x);
    // 15900 counted against 16000 expected, so the drawer was 100 short.
    QCOMPARE(whole.handovers.at(0).variancePence(), std::optional<Pence>(-100));
    QCOMPARE(whole.handovers.at(0).nextStaffId, std::optional<QString>("cat"));
    // The handover of e2 was written without a count, and that stays empty rather than turning
    // into zero.
    QCOMPARE(whole.handovers.at(1).countedPence, std::nullopt);
    QCOMPARE(whole.tallies->xCount, std::optional<int>(2));

    // The X count of the shift alone still counts the day's X counts.
    TotalsOptions slipOnly;
    slipOnly.slip = true;
    QCOMPARE(shop.totals(now, slipOnly).tallies->xCount, std::optional<int>(2));
  }

  // The clocks go back on 26 October 2025: the shop's day starts at 23:00 UTC
  // the evening before. A shift that an X count opened before that midnight
  // but whose first sale came after it traded on the new day.
  void theSameDayRuleFollowsTheShopsMidnight_data() {
    QTest::addColumn<bool>("day");
    QTest::addColumn<bool>("sameDayOnly");
    QTest::addColumn<qint64>("salesPence");
    QTest::addColumn<qint64>("floatPence");
    // The sales of 100, 200 and 400 give a different sum for each choice of shifts: 400 is now
    // alone, 700 is all three and 600 is late and now. The float follows the earliest shift
    // included: 3000, 1000 or 2000.
    QTest::newRow("shift alone") << false << false << qint64(400) << qint64(3000);
    QTest::newRow("whole day since the Z") << true << false << qint64(700) << qint64(1000);
    QTest::newRow("same shop day only") << true << true << qint64(600) << qint64(2000);
  }
  void theSameDayRuleFollowsTheShopsMidnight() {
    QFETCH(bool, day);
    QFETCH(bool, sameDayOnly);
    QFETCH(qint64, salesPence);
    QFETCH(qint64, floatPence);
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.shift("eve", "t1", "2025-10-25T16:00:00.000Z", 1000, {{"closed_at", "2025-10-25T22:30:00.000Z"}});
    rows.handover("eve", "t1", "x", "2025-10-25T22:30:00.000Z");
    rows.sale("eve-sale", "eve", "ann", "2025-10-25T20:00:00.000Z", 100, {pay("cash", 100)});
    // Opened at 23:30 shop time on the 25th, so going by its opening time would put it on the day
    // before and leave 400 in the same-day row.
    rows.shift("late", "t1", "2025-10-25T22:30:00.000Z", 2000, {{"closed_at", "2025-10-26T10:00:00.000Z"}});
    rows.handover("late", "t1", "x", "2025-10-26T10:00:00.000Z");
    // 00:30 shop time on the 26th, still summer time, though the UTC date is the 25th. A day cut
    // at midnight UTC would drop this shift too.
    rows.sale("late-sale", "late", "ann", "2025-10-25T23:30:00.000Z", 200, {pay("cash", 200)});
    rows.shift("now", "t1", "2025-10-26T10:00:00.000Z", 3000);
    rows.sale("now-sale", "now", "ann", "2025-10-26T10:30:00.000Z", 400, {pay("cash", 400)});

    TotalsOptions options;
    options.day = day;
    options.sameDayOnly = sameDayOnly;
    const ShiftTotals totals = shop.totals({"now", "ann", at("2025-10-26T10:00:00.000Z"), 3000}, options);
    QCOMPARE(totals.salesPence, salesPence);
    QCOMPARE(totals.floatPence, floatPence);
  }

  void theShopsDayAddsTheOtherTills() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.shift("mine", "t1", "2025-06-10T08:00:00.000Z", 10000);
    rows.sale("a", "mine", "ann", "2025-06-10T09:00:00.000Z", 500, {pay("cash", 500)});
    rows.refund("ra", "mine", "ann", "2025-06-10T09:10:00.000Z", 100, "a", {pay("cash", 100)});
    // Neither shift of this till has an X handover row. The early one counts because the caller
    // names it in earlierShiftIds.
    rows.shift("t2-early", "t2", "2025-06-10T07:00:00.000Z", 4000, {{"closed_at", "2025-06-10T12:00:00.000Z"}});
    rows.shift("t2-now", "t2", "2025-06-10T12:00:00.000Z", 5000);
    rows.sale("b", "t2-early", "cat", "2025-06-10T09:00:00.000Z", 300, {pay("card", 300)}, {}, {{"till_id", "t2"}});
    rows.sale("c", "t2-now", "cat", "2025-06-10T13:00:00.000Z", 700, {pay("cash", 700)}, {}, {{"till_id", "t2"}});
    rows.sale("d", "t2-now", "cat", "2025-06-10T13:30:00.000Z", 50, {pay("cash", 50)}, {}, {{"till_id", "t2"}});
    rows.voidSale("d", "t2-now", "cat", "2025-06-10T13:35:00.000Z");
    // A till outside the Z is not counted.
    rows.sale("e", "t3-now", "dan", "2025-06-10T13:00:00.000Z", 999, {pay("cash", 999)}, {}, {{"till_id", "t3"}});

    StoreZTill other;
    other.tillId = QStringLiteral("t2");
    other.number = 2;
    other.shiftId = QStringLiteral("t2-now");
    other.openedBy = QStringLiteral("cat");
    other.openedByName = QStringLiteral("Cat");
    other.floatPence = 5000;
    // The day's float, 4000 from the till's first shift, is the one added to the total; the 5000
    // above belongs to the current shift only.
    other.dayFloatPence = 4000;
    other.earlierShiftIds = {QStringLiteral("t2-early")};
    TotalsOptions options;
    options.others = {other};
    options.slip = true;
    const ShiftTotals totals = shop.totals({"mine", "ann", at("2025-06-10T08:00:00.000Z"), 10000}, options);

    // One sale on this till and three on the other, the voided one included; the sale on t3 is
    // left out.
    QCOMPARE(totals.salesCount, 4);
    QCOMPARE(totals.salesPence, 1550);
    // This till's 10000 plus the other till's day float of 4000.
    QCOMPARE(totals.floatPence, 14000);
    // Unlike the totals above, the figures per till are net. Till 1 has 500 less its refund of
    // 100, and till 2 has 300 + 700, with the voided 50 missing from both count and pence.
    QCOMPARE(totals.tills, (QList<TillTakings>{{1, "ann", std::nullopt, 1, 400}, {2, "cat", "Cat", 2, 1000}}));
    // The X count stays empty once other tills are added in, even though slip is set.
    QCOMPARE(totals.tallies->xCount, std::nullopt);
  }

  void theReportsExtraFigures() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.insert("departments", {{"id", "groc"}, {"name", "Grocery"}});
    rows.insert("departments", {{"id", "toys"}, {"name", "Toys"}});
    rows.shift("sh1", "t1", "2025-06-09T08:00:00.000Z", 0);
    // 23:50 and 00:10 in summer time; two sales at 09:05 on different days.
    rows.sale("late", "sh1", "ann", "2025-06-09T22:50:00.000Z", 100, {pay("cash", 100)},
              {line("groc", 2, 100, 20, 17)});
    rows.sale("night", "sh1", "ann", "2025-06-09T23:10:00.000Z", 200, {pay("cash", 150), pay("card", 50)},
              {line("groc", 1, 200, 20, 33, {{"discount_source", "promotion"}, {"discount_pence", 40}})});
    rows.sale("am1", "sh1", "ann", "2025-06-09T08:05:00.000Z", 300, {pay("cash", 300)}, {line("groc", 1, 300, 20, 50)});
    rows.sale("am2", "sh1", "ann", "2025-06-10T08:05:00.000Z", 400, {pay("card", 400)}, {line("groc", 1, 400, 20, 67)});
    rows.refund("toy", "sh1", "ann", "2025-06-10T08:20:00.000Z", 250, QVariant(), {pay("cash", 250)},
                {line("toys", 1, 250, 20, 42)});

    TotalsOptions options;
    options.slip = true;
    const ShiftTotals totals = shop.totals({"sh1", "ann", at("2025-06-09T08:00:00.000Z"), 0}, options);

    // Hours are in shop time and put both days together: hour 9 holds 300 + 400 from two mornings
    // and the refund of 250 beside them, not taken off. Each entry is hour, items, takings and
    // refunds.
    QCOMPARE(totals.hours, (QList<HourTakings>{{0, 1, 200, 0}, {9, 2, 700, 250}, {23, 2, 100, 0}}));
    // The 23:50 sale falls on 9 June and the 00:10 sale on 10 June, so the hours span two shop
    // days.
    QCOMPARE(totals.hourDays, 2);
    // The last value is the part that came from split payments. Cash is 100 + 150 + 300 = 550 over
    // three sales, 150 of it from the split one; card is 50 + 400. The cash refund is not taken
    // off.
    QCOMPARE(totals.paymentsTaken, std::optional<QList<PaymentTaken>>({{"card", 2, 450, 50}, {"cash", 3, 550, 150}}));
    // With slip set, refunds show per department, and a department with nothing but a refund still
    // gets an entry. The worked day, without slip, shows 0 there although groceries were refunded.
    QCOMPARE(totals.departments,
             (QList<DepartmentTakings>{{"Grocery", 5, 1000, 0, false}, {"Toys", 0, 0, 250, false}}));
    QCOMPARE(totals.tallies->promotionSales, 1);
    QCOMPARE(totals.tallies->promotionPence, 40);
  }

  // A line sold with no department, or with one the catalogue no longer
  // has, still counts: under one department of its own, beside the others.
  void linesOutsideTheCatalogueCountAsNoCategory() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.insert("departments", {{"id", "groc"}, {"name", "Grocery"}});
    rows.shift("sh1", "t1", "2025-06-10T08:00:00.000Z", 0);
    rows.sale("s1", "sh1", "ann", "2025-06-10T09:00:00.000Z", 1000, {pay("cash", 1000)},
              {line("groc", 1, 500, 20, 83), line("gone", 2, 300, 20, 50),
               line("groc", 1, 200, 0, 0, {{"department_id", QVariant()}})});
    rows.sale("s2", "sh1", "bob", "2025-06-10T09:10:00.000Z", 100, {pay("cash", 100)},
              {line("gone", 1, 100, 20, 17)});

    const ShiftTotals totals = shop.totals({"sh1", "ann", at("2025-06-10T08:00:00.000Z"), 0});

    // The unknown department gives 2 + 1 items for 300 + 100 and the line without one gives 1 for
    // 200, together 4 items and 600.
    QCOMPARE(totals.departments,
             (QList<DepartmentTakings>{{"No category", 4, 600, 0, false}, {"Grocery", 1, 500, 0, false}}));
    QCOMPARE(totals.vat.size(), 2);
    // The lines outside the catalogue keep their VAT: 500 + 300 + 100 gross at 20%, with 83 + 50 +
    // 17 of VAT.
    QCOMPARE(totals.vat[0].grossPence, 900);
    QCOMPARE(totals.vat[0].vatPence, 150);
    QCOMPARE(totals.vat[1].grossPence, 200);
  }

  void pricesChangedByHandPerMemberOfStaff() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    // The department_item flag decides whether an open price counts as typed by hand: it does for
    // the cake, but not for misc, which is itself a department item.
    rows.insert("products", {{"id", "cake"}, {"name", "Cake"}, {"barcode", "5000"}, {"department_item", 0}});
    rows.insert("products", {{"id", "misc"}, {"name", "Misc"}, {"department_item", 1}});
    const QVariantMap typed{{"name", "Cake"},          {"product_id", "cake"}, {"open_price", 1},
                            {"unit_price_pence", 300}, {"quantity", 1},        {"total_pence", 300}};
    const QVariantMap keyed{{"product_id", "misc"}, {"open_price", 1}, {"quantity", 1}, {"total_pence", 999}};
    const QVariantMap reduced{
        {"discount_source", "price"}, {"discount_pence", 40}, {"quantity", 1}, {"total_pence", 60}};
    // 1.5 kg listed at 0.33 is 0.495, 0.50 to the penny: charged 0.60.
    const QVariantMap raised{{"list_price_pence", 33}, {"quantity", 1}, {"quantity_milli", 1500}, {"total_pence", 60}};
    const QVariantMap manual{{"discount_source", "manual"}, {"discount_pence", 25}, {"total_pence", 75}};
    const QVariantMap tier{{"discount_source", "tier"}, {"discount_pence", 10}, {"total_pence", 90}};
    // The last line is a part of the first, and its discount of 20 counts all the same.
    rows.sale("a", "sh1", "ann", "2025-06-10T09:00:00.000Z", 1000, {pay("cash", 1000)},
              {typed, keyed, reduced, raised, manual, tier,
               QVariantMap{{"parent_line_id", "a-l1"}, {"discount_pence", 20}, {"total_pence", 0}}});
    rows.sale("b", "sh1", "bob", "2025-06-10T10:00:00.000Z", 300, {pay("cash", 300)}, {typed});

    const ShiftTotals totals = shop.totals(kDayShift);
    QCOMPARE(totals.staff.size(), 2);
    const StaffFigures& ann = totals.staff.at(0);
    QCOMPARE(ann.typed, 1);
    QCOMPARE(ann.typedPence, 300);
    // A discount whose source is "price" counts as a reduced price and not as a discount.
    QCOMPARE(ann.reduced, 1);
    QCOMPARE(ann.reducedPence, 40);
    QCOMPARE(ann.raised, 1);
    QCOMPARE(ann.raisedPence, 10);
    // The manual discount and the part's; not the price change or the member price.
    QCOMPARE(ann.discounts, 2);
    QCOMPARE(ann.discountPence, 45);
    QCOMPARE(totals.staff.at(1).typed, 1);
    // Both typed sales are of the cake, so they merge into one entry with 2 items and 600 pence,
    // which keeps the time and the member of staff of the first sale.
    QCOMPARE(totals.pricesTyped.size(), 1);
    const PriceTyped cake = totals.pricesTyped.first();
    QCOMPARE(cake.name, QStringLiteral("Cake"));
    QCOMPARE(cake.barcode, std::optional<QString>("5000"));
    QCOMPARE(cake.items, 2);
    QCOMPARE(cake.pence, 600);
    QCOMPARE(cake.first, at("2025-06-10T09:00:00.000Z"));
    QCOMPARE(cake.staffId, std::optional<QString>("ann"));
  }

  void loyaltyFiguresPerTier() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    // Writes a cash sale by ann with the loyalty columns on the sale header; every sale made
    // through it has the same time.
    auto member = [&rows](const char* id, qint64 total, const QVariantMap& who, const QList<QVariantMap>& lines) {
      rows.sale(id, "sh1", "ann", "2025-06-10T09:00:00.000Z", total, {pay("cash", total)}, lines, who);
    };
    const QVariantMap tierSaving{{"discount_source", "tier"}, {"discount_pence", 100}, {"total_pence", 900}};
    // Only the 100 on the top-level line counts as a saving; the 50 on its part does not.
    member("c1", 1000, {{"loyalty_group", "colleague"}, {"loyalty_member_ref", "M1"}},
           {tierSaving, {{"parent_line_id", "c1-l1"}, {"discount_source", "tier"}, {"discount_pence", 50}}});
    // The same member as c1, so it adds a sale but no member. Its 30 counts through the line's
    // price group, without a tier discount.
    member("c2", 500, {{"loyalty_group", "colleague"}, {"loyalty_member_ref", "M1"}},
           {{{"price_group", "staff"}, {"discount_pence", 30}, {"total_pence", 500}}});
    // Known by a member code and not a reference, which identifies a member just as well.
    member("v1", 800, {{"loyalty_group", "vip"}, {"loyalty_member_code", "V9"}},
           {{{"discount_source", "tier"}, {"discount_pence", 80}, {"total_pence", 800}}});
    member("v2", 700, {{"loyalty_group", "vip"}, {"loyalty_member_code", "V8"}}, {tierSaving});
    rows.voidSale("v2", "sh1", "ann", "2025-06-10T09:30:00.000Z");
    // A promotion is not a member's saving, so the 20 is left out, while the sale and its member
    // count.
    member("m1", 600, {{"loyalty_tier", "gold"}, {"loyalty_member_ref", "M3"}},
           {{{"discount_source", "promotion"}, {"discount_pence", 20}, {"total_pence", 600}}});
    member("m2", 400, {{"loyalty_tier", "gold"}, {"loyalty_group", "other"}, {"loyalty_member_ref", "M4"}}, {});
    // Has a tier discount but no loyalty details on the sale, so it is left out altogether.
    member("plain", 300, {}, {tierSaving});

    const ShiftTotals totals = shop.totals(kDayShift);
    // Four members (M1, V9, M3, M4) in five kept sales of 1000 + 500 + 800 + 600 + 400 = 3300.
    // Colleagues saved 100 + 30, vip 80 and the rest nothing.
    QCOMPARE(totals.prk, (std::optional<PrkShiftTotals>(PrkShiftTotals{4, 5, 3300, 130, 80, 0})));
    // With no member's sale in the shift the loyalty figures are absent, not zero, even though a
    // line carries a tier discount.
    Shop none;
    none.rows.sale("plain", "sh1", "ann", "2025-06-10T09:00:00.000Z", 300, {pay("cash", 300)}, {tierSaving});
    QCOMPARE(none.totals(kDayShift).prk, std::nullopt);
  }

  // A sale counts once however many of its lines a promotion took money off;
  // a kit's parts, a voided sale and a promotion that took nothing do not count.
  void promotionsCountTheSalesTheyTookMoneyOff() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.shift("sh1", "t1", "2025-06-10T08:00:00.000Z", 0);
    const QVariantMap promoted{
        {"discount_source", "promotion"}, {"discount_pence", 40}, {"quantity", 1}, {"total_pence", 160}};
    rows.sale("two", "sh1", "ann", "2025-06-10T09:00:00.000Z", 420, {pay("cash", 420)},
              {promoted, promoted, line("groc", 1, 100, 20, 17),
               QVariantMap{{"parent_line_id", "two-l1"}, {"discount_source", "promotion"}, {"discount_pence", 5}}});
    rows.sale("voided", "sh1", "ann", "2025-06-10T09:10:00.000Z", 160, {pay("cash", 160)}, {promoted});
    rows.voidSale("voided", "sh1", "ann", "2025-06-10T09:11:00.000Z");
    rows.sale("nothing", "sh1", "bob", "2025-06-10T09:20:00.000Z", 200, {pay("cash", 200)},
              {{{"discount_source", "promotion"}, {"discount_pence", 0}, {"total_pence", 200}}});
    rows.sale("one", "sh1", "bob", "2025-06-10T11:00:00.000Z", 160, {pay("card", 160)}, {promoted});

    TotalsOptions options;
    options.slip = true;
    const ShiftTotals totals = shop.totals({"sh1", "ann", at("2025-06-10T08:00:00.000Z"), 0}, options);
    QCOMPARE(totals.tallies->promotionSales, 2);
    // 40 + 40 from the two lines of one sale and 40 from the other.
    QCOMPARE(totals.tallies->promotionPence, 120);
    // The walk that counts them still counts each sale's items once.
    QCOMPARE(totals.hours, (QList<HourTakings>{{10, 3, 620, 0}, {12, 1, 160, 0}}));
  }

  // An hour's takings are its kept sales' totals, with lines or without; its
  // items are the top-level lines' quantities; a refund alone makes an hour.
  void theHoursTakeTheKeptSalesTotalsAndTheirItems() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    rows.shift("sh1", "t1", "2025-06-10T08:00:00.000Z", 0);
    // 10:05 to 10:30 summer time.
    rows.sale("bare", "sh1", "ann", "2025-06-10T09:05:00.000Z", 300, {pay("cash", 300)});
    rows.sale(
        "kit", "sh1", "ann", "2025-06-10T09:20:00.000Z", 500, {pay("card", 500)},
        {line("groc", 2, 450, 20, 75), QVariantMap{{"parent_line_id", "kit-l1"}, {"quantity", 4}, {"total_pence", 0}}});
    rows.sale("gone", "sh1", "bob", "2025-06-10T09:30:00.000Z", 700, {pay("cash", 700)},
              {line("groc", 3, 700, 20, 117)});
    rows.voidSale("gone", "sh1", "bob", "2025-06-10T09:31:00.000Z");
    rows.refund("back", "sh1", "bob", "2025-06-10T11:40:00.000Z", 120, QVariant(), {pay("cash", 120)},
                {line("groc", 1, 120, 20, 20)});

    TotalsOptions options;
    options.slip = true;
    const ShiftTotals totals = shop.totals({"sh1", "ann", at("2025-06-10T08:00:00.000Z"), 0}, options);
    // Hour 10 is 300 + 500, with just the 2 items of the kit's top-level line, since the part's
    // quantity of 4 is ignored. The voided 700 is missing, and the refund at 12:40 makes an hour
    // with no sales.
    QCOMPARE(totals.hours, (QList<HourTakings>{{10, 2, 800, 0}, {12, 0, 0, 120}}));
    QCOMPARE(totals.hourDays, 1);
    // The voided sale stays in the day's sales but not in what staff sold.
    QCOMPARE(totals.salesCount, 3);
    QCOMPARE(totals.salesPence, 1500);
    QCOMPARE(totals.staff.at(0).staffId, QStringLiteral("ann"));
    QCOMPARE(totals.staff.at(0).sales, 2);
    QCOMPARE(totals.staff.at(0).netPence, 800);
  }

  // A till database from before the shift indexes: opening it with the
  // till's schema adds them, the figures' statements use them, and the day
  // it holds keeps every figure.
  void anEarlierDatabaseGainsTheShiftIndexesAndKeepsItsDay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pos.db"));
    const QString key = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
    // Listed in the order that ORDER BY name returns them, because the list is compared as a whole
    // further down.
    const QStringList added{"ps_data__sale_returns__shift", "ps_data__sales__shift"};
    // Starts from the current schema and takes out just the two shift indexes, so everything else
    // about the earlier database matches.
    SyncSchema earlier = clientSchema();
    for (SyncTable& table : earlier.tables) {
      std::erase_if(table.indexes, [&](const SyncIndex& index) {
        return added.contains(kSyncedPrefix + table.name + QStringLiteral("__") + index.name);
      });
    }
    auto indexes = [&added](SyncDatabase& db) {
      QStringList names;
      for (const SqlRow& row :
           awaitTask(db.getAll("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name")))
        if (added.contains(*row.text(u"name"))) names.append(*row.text(u"name"));
      return names;
    };
    auto dayTotals = [](const std::shared_ptr<SyncDatabase>& db) {
      ShiftTotalsQuery query{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }};
      TotalsOptions options;
      options.slip = true;
      return awaitTask(query.totals(kDayShift, options));
    };

    ShiftTotals before;
    {
      const std::shared_ptr<SyncDatabase> db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, key, earlier, {}}));
      workDay(ShiftRows{db});
      // Makes sure the indexes really are missing at first. Were one renamed in the schema, the
      // filter above would no longer remove it, and the rest of the test could pass without
      // proving anything.
      QCOMPARE(indexes(*db), QStringList());
      before = dayTotals(db);
      // Closed before the same file is opened again below, so that the second opening finds the
      // finished day on disk.
      awaitTask(db->close());
    }
    const std::shared_ptr<SyncDatabase> db =
        awaitTask(SyncDatabase::open(SyncOpenOptions{path, key, clientSchema(), {}}));
    QCOMPARE(indexes(*db), added);
    // Looks at the plan SQLite picks, since an index can exist and still go unused by the filter
    // on shift_id.
    const SqlRows plan = awaitTask(
        db->getAll("EXPLAIN QUERY PLAN SELECT count(*) FROM sales WHERE shift_id = ?", {QStringLiteral("sh1")}));
    QVERIFY(plan.front().text(u"detail")->contains(QStringLiteral("ps_data__sales__shift")));
    const ShiftTotals after = dayTotals(db);
    // Checked on its own because two empty totals would also be equal to each other.
    QCOMPARE(after.salesCount, 5);
    QCOMPARE(after, before);
    awaitTask(db->close());
  }

  // Without an identity the query throws std::logic_error, and does so when the task is awaited,
  // rather than returning totals of zero.
  void needsAnEnrolledTill() {
    TillFixture till;
    ShiftTotalsQuery query{till.db, [] { return std::optional<TillIdentity>(); }};
    QVERIFY_THROWS_EXCEPTION(std::logic_error, awaitTask(query.totals(kDayShift)));
  }
};

QTEST_GUILESS_MAIN(TestShiftTotalsQuery)
#include "tst_shift_totals_query.moc"
