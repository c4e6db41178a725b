// The receipt history's entries and the receipt search's window: titles and
// money direction of each kind, wastage costs, the merged order, the voided
// sale's stored lines, and the search window held to the shop's day with the
// shop's own clock, summer-time change included.
#include <QTest>

#include <chrono>

#include "keelson/format/shop_time.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/sale_lookup.h"
#include "keelson/receipt/void_sale_record.h"
#include "support/task_wait.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Builds an instant from a calendar date and time in UTC. The sum starts from sys_days, which
// knows no time zone, so the expected values in the tests do not move with the zone that
// initTestCase sets.
Instant utc(int y, unsigned m, unsigned d, int h, int min = 0) {
  return Instant(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min));
}

// The receipt number is made from the total, so a total of 2 gives "R-2". Sales with different
// totals can then be told apart by number alone, which historyIsInTimeOrder relies on.
SaleRecord saleAt(Instant at, std::int64_t total = 500) {
  SaleRecord sale;
  sale.soldAt = at;
  sale.totalPence = total;
  sale.receiptNumber = QStringLiteral("R-%1").arg(total);
  return sale;
}

// Fills only the refund record of the entry. The tests expect the title, number and direction to
// follow from whichever record is set.
HistoryReceipt refundAt(Instant at) {
  ReturnRecord refund;
  refund.occurredAt = at;
  refund.returnNumber = QStringLiteral("RF-1");
  return HistoryReceipt{.refund = refund};
}

// The slip number is the same for every type, so the rows built from this differ only in title and
// money direction.
HistoryReceipt cashSlip(CashMovementType type) {
  CashSlipRecord slip;
  slip.type = type;
  slip.slipNumber = QStringLiteral("C-7");
  return HistoryReceipt{.cashSlip = slip};
}

HistoryReceipt wastage() {
  WastageSlipRecord slip;
  slip.slipNumber = QStringLiteral("W-3");
  return HistoryReceipt{.wastage = slip};
}

}  // namespace

// Qt Test runs the private slots in order. A slot ending in _data supplies the rows for the slot
// of the same name, and the names and types in its addColumn calls must match the QFETCH lines
// there.
class TestHistoryReceipt : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the other slots. The search window tests compare with London
  // midnights, so the zone has to be in place before any lookup is built, and the task is awaited
  // for that reason.
  void initTestCase() { awaitTask(useTimeZone(QStringLiteral("Europe/London"))); }

  // The direction is not simply "cash slip or not": paid in and float top-up count as money in,
  // paid out and safe drop as money out. Wastage has no money leaving the till and so reads false,
  // like a sale.
  void entriesTitleAndDirection_data() {
    QTest::addColumn<HistoryReceipt>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("moneyOut");
    QTest::addColumn<QString>("number");
    QTest::newRow("sale") << HistoryReceipt{.sale = saleAt(utc(2025, 3, 9, 9), 120)} << "Receipt" << false << "R-120";
    QTest::newRow("refund") << refundAt(utc(2025, 3, 9, 9)) << "Refund" << true << "RF-1";
    QTest::newRow("paid in") << cashSlip(CashMovementType::paidIn) << labelOf(CashMovementType::paidIn) << false
                             << "C-7";
    QTest::newRow("paid out") << cashSlip(CashMovementType::paidOut) << labelOf(CashMovementType::paidOut) << true
                              << "C-7";
    QTest::newRow("safe drop") << cashSlip(CashMovementType::safeDrop) << labelOf(CashMovementType::safeDrop) << true
                               << "C-7";
    QTest::newRow("float top-up") << cashSlip(CashMovementType::floatTopUp) << labelOf(CashMovementType::floatTopUp)
                                  << false << "C-7";
    QTest::newRow("wastage") << wastage() << "Wastage" << false << "W-3";
  }
  void entriesTitleAndDirection() {
    QFETCH(HistoryReceipt, entry);
    QFETCH(QString, title);
    QFETCH(bool, moneyOut);
    QFETCH(QString, number);
    QCOMPARE(entry.title(), title);
    QCOMPARE(entry.isMoneyOut(), moneyOut);
    // The number is optional, so the expected text is wrapped to give QCOMPARE the same type on
    // both sides.
    QCOMPARE(entry.number(), std::optional<QString>(number));
  }

  void wastageShowsCostsOnlyWhenALineHasOne() {
    WastageSlipRecord slip;
    WastageSlipLine milk;
    milk.milli = 1000;
    milk.name = QStringLiteral("Milk");
    milk.sellingPence = 120;
    slip.lines = {milk};
    // The only line has a selling price but no cost, and a selling price alone does not bring the
    // costs up.
    QVERIFY(!slip.showCost());
    WastageSlipLine bread = milk;
    bread.costPence = 0;  // a cost of nothing is still a cost
    // One line with a cost is enough, even though the milk line still has none. The test is
    // whether a cost is present, not whether it is above zero.
    slip.lines.append(bread);
    QVERIFY(slip.showCost());
  }

  // The sales go in newest first, at 11:00 and 09:00, with the refund at 10:00 in a separate list.
  // The merged result must run oldest first, whatever order the inputs had.
  void historyIsInTimeOrder() {
    const QList<HistoryReceipt> history =
        historyOf({saleAt(utc(2025, 3, 9, 11), 2), saleAt(utc(2025, 3, 9, 9), 1)}, {refundAt(utc(2025, 3, 9, 10))});
    QCOMPARE(history.size(), 3);
    QCOMPARE(history[0].title(), QStringLiteral("Receipt"));
    QCOMPARE(history[1].title(), QStringLiteral("Refund"));
    QCOMPARE(history[2].title(), QStringLiteral("Receipt"));
    // Both sales share a title, so the number is what proves that the 11:00 sale ended up last.
    QCOMPARE(history[2].number(), std::optional<QString>(QStringLiteral("R-2")));
  }

  void voidedLinesReadBackWithDefaults() {
    // Missing keys are allowed and leave the defaults in place, so an empty object reads as a
    // default line.
    QCOMPARE(VoidSaleLine::fromJson(OrderedJson::object()), VoidSaleLine{});
    const VoidSaleLine line{.name = QStringLiteral("Tea"), .quantityMilli = 2500, .amountPence = 399};
    // The text is compared exactly, so the order of the keys is part of the stored form as well as
    // their names.
    QCOMPARE(QString::fromStdString(line.toJson().dump()),
             QStringLiteral(R"({"name":"Tea","quantityMilli":2500,"amountPence":399})"));
    QCOMPARE(VoidSaleLine::fromJson(line.toJson()), line);
    // A key that is present with the wrong type throws, unlike a missing one: the text "3" is not
    // turned into a number.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)VoidSaleLine::fromJson(OrderedJson::parse(R"({"amountPence":"3"})")));
  }

  // The minute is a reading of the shop's clock, not time elapsed since midnight. On 30 March, 210
  // means 03:30 on the clock, which is 02:30 UTC; adding 210 minutes to midnight would give 03:30
  // UTC and a window an hour late. The window reaches an hour either way and is cut at the shop's
  // midnights.
  void searchWindow_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("minute");
    QTest::addColumn<Instant>("from");
    QTest::addColumn<Instant>("to");
    // Winter: the shop's clock is UTC.
    QTest::newRow("half past midnight starts at midnight")
        << QDate(2025, 3, 9) << 30 << utc(2025, 3, 9, 0) << utc(2025, 3, 9, 1, 30);
    // 23:30 plus an hour would be 00:30 on the next day, so the end is held at midnight and the
    // window is only 90 minutes long.
    QTest::newRow("half past eleven ends at the next midnight")
        << QDate(2025, 3, 9) << 23 * 60 + 30 << utc(2025, 3, 9, 22, 30) << utc(2025, 3, 10, 0);
    QTest::newRow("ten o'clock") << QDate(2025, 3, 9) << 600 << utc(2025, 3, 9, 9) << utc(2025, 3, 9, 11);
    // The clocks go forward at 01:00 GMT on 30 March: 03:30 in the shop is
    // 02:30 UTC, and the window spans one real hour either side of it.
    QTest::newRow("clocks going forward")
        << QDate(2025, 3, 30) << 210 << utc(2025, 3, 30, 1, 30) << utc(2025, 3, 30, 3, 30);
    // Summer: the shop's midnight is 23:00 UTC the day before.
    QTest::newRow("summer midnight") << QDate(2025, 7, 1) << 15 << utc(2025, 6, 30, 23) << utc(2025, 7, 1, 0, 15);
  }
  void searchWindow() {
    QFETCH(QDate, day);
    QFETCH(int, minute);
    QFETCH(Instant, from);
    QFETCH(Instant, to);
    const SaleLookup lookup = SaleLookup::forSearch(day, minute, std::nullopt);
    QCOMPARE(lookup.from, from);
    QCOMPARE(lookup.to, to);
  }

  void wholeDaysFollowTheShopsMidnights() {
    // Without a minute there is no moment to centre on, so the window is the whole day from one
    // shop midnight to the next.
    const SaleLookup forward = SaleLookup::forSearch(QDate(2025, 3, 30), std::nullopt, std::nullopt);
    QCOMPARE(forward.at, std::nullopt);
    QCOMPARE(forward.from, utc(2025, 3, 30, 0));
    QCOMPARE(forward.to, utc(2025, 3, 30, 23));  // a 23-hour day
    // Minute 1470 is past the end of the day. The wanted moment rolls over to 00:30 on the 10th
    // and the start is an hour before it, but the end stays at the midnight closing the 9th, so
    // the moment itself lies outside the window.
    const SaleLookup late = SaleLookup::forSearch(QDate(2025, 3, 9), 24 * 60 + 30, std::nullopt);
    QCOMPARE(*late.at, utc(2025, 3, 10, 0, 30));
    QCOMPARE(late.from, utc(2025, 3, 9, 23, 30));
    QCOMPARE(late.to, utc(2025, 3, 10, 0));
  }

  void matchesTheWindowAndTheAmount() {
    const SaleLookup lookup = SaleLookup::forSearch(QDate(2025, 3, 9), 600, std::nullopt);
    // The window includes its start and leaves out its end: a sale at exactly 09:00 matches, one
    // at exactly 11:00 does not.
    QVERIFY(lookup.matches(saleAt(utc(2025, 3, 9, 9))));
    QVERIFY(!lookup.matches(saleAt(utc(2025, 3, 9, 11))));
    // An amount of 0 is a real filter, different from no amount: it matches a sale of nothing and
    // turns away one of a penny.
    const SaleLookup free = SaleLookup::forSearch(QDate(2025, 3, 9), std::nullopt, 0);
    QVERIFY(free.matches(saleAt(utc(2025, 3, 9, 12), 0)));
    QVERIFY(!free.matches(saleAt(utc(2025, 3, 9, 12), 1)));
  }

  void resultsAreOrderedByNearnessOrNewest() {
    // With a time given, sales rank by distance from 10:00 in either direction. The first two are
    // both 10 minutes away and tie at 0, while the third is 30 minutes away and sorts after them.
    const SaleLookup near = SaleLookup::forSearch(QDate(2025, 3, 9), 600, std::nullopt);
    const SaleRecord before = saleAt(utc(2025, 3, 9, 9, 50));
    const SaleRecord after = saleAt(utc(2025, 3, 9, 10, 10));
    const SaleRecord farther = saleAt(utc(2025, 3, 9, 10, 30));
    QCOMPARE(near.compare(before, after), 0);
    QVERIFY(near.compare(after, farther) < 0);
    QVERIFY(near.compare(farther, before) > 0);
    // Without a time the newest sale comes first, so 10:30 now sorts ahead of 09:50, the reverse
    // of the ranking above.
    const SaleLookup day = SaleLookup::forSearch(QDate(2025, 3, 9), std::nullopt, std::nullopt);
    QVERIFY(day.compare(farther, before) < 0);
    QVERIFY(day.compare(before, farther) > 0);
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHistoryReceipt)
#include "tst_history_receipt.moc"
