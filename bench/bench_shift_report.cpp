// A busy day's Z report turned into printable lines: 2,000 sales' figures
// over 40 departments, 12 members of staff, every hour of the day, 200 cash
// movements, 30 supplier payments, 60 typed prices and 10 hand-overs, with a
// count and every section printed. Goal: well under a millisecond, so the
// report shows the moment staff ask for it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/format/shop_time.h"
#include "keelson/shift_report/shift_read.h"

namespace {

using namespace std::chrono;

// Times the making of a printed report from figures already in memory, with no database behind it.
// busyDay fills one fixed ShiftTotals by formula, and the benchmark builds it and the shop's
// options once, ahead of the timed loop, so that only shiftRead and the release of its result are
// measured. Instants are minutes counted from 06:00 UTC on the day, so 960 is 22:00, later than
// any event in the data. London is level with UTC in early March, so these are shop clock times
// too, once main has set the zone.
Instant onTheDay(int minute) { return Instant{sys_days{year{2026} / March / day{5}} + hours{6} + minutes{minute}}; }

// The three ways of paying add up to the sales: 812,345 + 1,433,333 + 100,000 = 2,345,678 pence.
// The rows of paymentsTaken repeat those sums, and their counts 900 + 1,080 + 20 make the 2,000
// sales, so change them together.
ShiftTotals busyDay() {
  ShiftTotals t;
  t.openedAt = onTheDay(0);
  t.floatPence = 15000;
  t.salesCount = 2000;
  t.salesPence = 2345678;
  t.cashPence = 812345;
  t.cardPence = 1433333;
  t.voucherPence = 100000;
  t.voucherName = QStringLiteral("Gift card");
  t.refundsCount = 25;
  t.refundsPence = 23450;
  t.cashRefundedPence = 12000;
  t.cashRefundsCount = 14;
  t.voidsCount = 12;
  t.voidedPence = 8800;
  t.voidedCashPence = 4400;
  t.paidInPence = 50000;
  t.paidOutPence = 90000;
  t.safeDropPence = 400000;
  t.safeDropCount = 20;
  t.noSaleCount = 18;
  t.cashbackPence = 60000;
  t.cashbackCount = 30;
  t.heldCount = 2;
  for (int i = 0; i < 40; ++i) {
    // Rows 0, 5, 10 and so on carry 120 in the fourth field, and rows 0, 13, 26 and 39 a true last
    // field, so row 0 has both.
    t.departments.append({QStringLiteral("Department number %1 of the shop").arg(i), 50 + i, 50000 + i * 100,
                          i % 5 == 0 ? 120 : 0, i % 13 == 0});
  }
  for (int i = 0; i < 30; ++i) {
    t.suppliersPaid.append(SupplierPaid{.at = onTheDay(20 * i),
                                        .supplier = QStringLiteral("Supplier %1 Wholesale Ltd").arg(i),
                                        .pence = 1500,
                                        .reference = QStringLiteral("REF-%1").arg(i),
                                        .invoices = {QStringLiteral("INV-%1").arg(i)},
                                        .staffId = QStringLiteral("staff-%1").arg(i % 12)});
  }
  for (int i = 0; i < 200; ++i) {
    // The remainder by 3 picks the kind: 0 is paid in, 1 is a safe drop with a reference, 2 has
    // neither flag. As 9 is a multiple of 3, a reason stays with one kind: "Reason 4" is only
    // found on safe drops.
    t.moneyMoves.append(
        MoneyMove{.at = onTheDay(4 * i),
                  .reference = i % 3 == 1 ? std::optional(QStringLiteral("Can %1").arg(i)) : std::nullopt,
                  .paidIn = i % 3 == 0,
                  .what = QStringLiteral("Reason %1").arg(i % 9),
                  .pence = 1000 + i,
                  .safeDrop = i % 3 == 1});
  }
  for (int i = 0; i < 12; ++i) {
    StaffFigures person;
    person.staffId = QStringLiteral("staff-%1").arg(i);
    person.sales = 150 + i;
    person.netPence = 190000 + i;
    person.lineVoids = i;
    person.lineVoidPence = 100 * i;
    person.none = i % 2;
    person.nonePence = 450 * (i % 2);
    t.staff.append(person);
  }
  for (int i = 0; i < 60; ++i) {
    // Padding to five digits keeps the barcodes 13 digits long: number 7 gives 2000123000007. Its
    // price is 107 pence for 1 + 3 = 4 items, so 428 pence.
    t.pricesTyped.append(PriceTyped{.name = QStringLiteral("Loose product with a long name %1").arg(i),
                                    .barcode = QStringLiteral("20001230%1").arg(i, 5, 10, QChar(u'0')),
                                    .unitPricePence = 100 + i,
                                    .items = 1 + i % 4,
                                    .pence = (100 + i) * (1 + i % 4),
                                    .staffId = QStringLiteral("staff-%1").arg(i % 12),
                                    .first = onTheDay(10 * i)});
  }
  // The VAT lies inside the gross: 1,500,000 × 20 / 120 = 250,000, and 200,000 × 5 / 105 rounds to
  // 9,524.
  t.vat = {{20, 1500000, 250000, 1200}, {5, 200000, 9524, 0}, {0, 600000, 0, 650}};
  t.tallies = ReportTallies{.xCount = 4, .promotionSales = 300, .promotionPence = 45000};
  for (int hour = 0; hour < 24; ++hour) t.hours.append({hour, 100 + hour, 90000 + hour, hour % 4 == 0 ? 300 : 0});
  t.paymentsTaken = QList<PaymentTaken>{{QStringLiteral("cash"), 900, 812345, 12000},
                                        {QStringLiteral("card"), 1080, 1433333, 8000},
                                        {QStringLiteral("voucher"), 20, 100000, 0}};
  for (int i = 0; i < 10; ++i) {
    // The count falls short by 0, 50 or 100 pence in turn: hand-over 5 expects 50,005 and counts
    // 49,905.
    t.handovers.append(ShiftHandover{.at = onTheDay(90 * i),
                                     .kind = i == 0 ? HandoverKind::float_ : HandoverKind::handover,
                                     .staffId = QStringLiteral("staff-%1").arg(i),
                                     .nextStaffId = QStringLiteral("staff-%1").arg(i + 1),
                                     .expectedPence = 50000 + i,
                                     .countedPence = 50000 + i - (i % 3) * 50});
  }
  t.prk = PrkShiftTotals{
      .customers = 200, .sales = 400, .pence = 300000, .colleaguePence = 3000, .vipPence = 8000, .memberPence = 14000};
  return t;
}

void BM_BusyDayZReport(benchmark::State& state) {
  const ShiftTotals totals = busyDay();
  ShiftReadOptions options;
  options.openedAt = onTheDay(0);
  options.shop.name = QStringLiteral("Harbour Stores");
  options.shop.shopCode = QStringLiteral("A1234");
  options.shop.address = QStringLiteral("12 Quay Street, Portwell, PW1 2AB");
  // Covers staff-0 to staff-11, the ids that busyDay uses, so each one has a name to look up.
  for (int i = 0; i < 12; ++i)
    options.staffNames.insert(QStringLiteral("staff-%1").arg(i), QStringLiteral("Person %1").arg(i));
  options.tillNumber = 2;
  options.zNumber = 7;
  options.runBy = QStringLiteral("Person 11");
  options.denominationCounts = QMap<qint64, int>{{2000, 10}, {1000, 12}, {500, 7}, {100, 30}, {1, 44}};
  qsizetype lines = 0;
  for (auto _ : state) {
    // Counting 250 pence less than expected gives the report a difference to show.
    const ReceiptLines report = shiftRead(totals, QStringLiteral("Manager"), onTheDay(960), false, 0,
                                          totals.expectedCashPence() - 250, options);
    lines = report.size();
    benchmark::DoNotOptimize(report.data());
  }
  state.counters["lines"] = double(lines);
}

}  // namespace

BENCHMARK(BM_BusyDayZReport)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Waited for here, before the benchmarks run, so that setting the zone is not part of the timed
  // work. The wait needs the application object above.
  QCoro::waitFor(useTimeZone(QStringLiteral("Europe/London")));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
