// The Z of a busy day, from the encrypted till database to the bytes the
// receipt printer gets: 2,000 sales with 10,000 lines, 300 drawer movements,
// refunds, voids, line voids, typed prices, members' sales and four shifts
// handed over by X counts, over a till that also keeps the day before, which
// its last Z closed. Each run works out the day's figures as the Z does, lays
// the report out, numbers it and turns it into ESC/POS bytes. Goal: p99 under
// 100 ms, so the Z shows and prints the moment the manager asks for it. A
// second benchmark runs the figures' queries alone; the first reports what
// share of its time they take. Both give the p50 and p99 of the wall clock
// and of the processor time, which a machine busy with other work disturbs less.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/till/till_identity.h"
#include "features/shift/data/shift_totals_query.h"
#include "features/shift/presentation/shift_read_builder.h"
#include "keelson/cash/till_settings.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

using SteadyClock = std::chrono::steady_clock;


// SyncDatabase::open gets this just as it stands, so it must already be in the x'...' form, which
// SQLCipher reads as the key bytes themselves and not as a passphrase to derive a key from.
const QString kRawKey = QStringLiteral("x'3a1f5c0d9e8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a29'");
constexpr int kSales = 2000;
constexpr int kLinesPerSale = 5;
constexpr int kMovements = 300;
constexpr int kDepartments = 24;
constexpr int kProducts = 400;
const QStringList kStaff{"ann", "bob", "cat", "dan", "eve", "fay"};
// Movement m takes entry m % 6 here and in kStaff, so each kind of movement is made by one and the
// same member of staff. Payouts stand twice in the list and so make up a third of the movements,
// 100 of 300.
const QStringList kMovementTypes{"paid_in", "paid_out", "safe_drop", "no_sale", "paid_out", "float_top_up"};

// Seconds after 06:00 on the day; the day before is `dayBefore` earlier.
QString at(int seconds, bool dayBefore = false) {
  // The times are UTC. With the shop's zone set to London in main, a June day filled from 06:00 to
  // 20:00 here runs from 07:00 to 21:00 on the shop's clock, so it stays within one calendar day.
  const Instant start = *parseIso(QStringLiteral("2025-06-10T06:00:00.000Z"));
  return isoNow(start + std::chrono::seconds(seconds) - (dayBefore ? std::chrono::hours(24) : std::chrono::hours(0)));
}

// One day of trade on four shifts of `prefix`, spread from 06:00 to 20:00.
// The last shift of the day is left open when `open`; the others were handed
// over by X counts. A day that was closed by a Z carries its number.
QCoro::Task<void> fillDay(WriteContext& tx, const QString& prefix, bool dayBefore, bool open) {
  // Each shift gets a quarter of the 50,400 seconds, which is 12,600 or three and a half hours.
  // Shift s is opened by kStaff[s], so there can be no more shifts than staff.
  constexpr int kShifts = 4;
  constexpr int kDaySeconds = 14 * 3600;
  auto shiftOf = [&](int index) { return QStringLiteral("%1-shift-%2").arg(prefix).arg(index); };
  for (int s = 0; s < kShifts; ++s) {
    const bool last = s == kShifts - 1;
    // A shift closes at the very second the next one opens, so the day has no gap between shifts.
    // Only the last shift can be left without a closing time.
    const QVariant closed = last && open ? QVariant() : QVariant(at((s + 1) * kDaySeconds / kShifts, dayBefore));
    // Only the last shift of a closed day carries a Z number; the three before it have a closing
    // time and a null number. The 41 here is the number before the 42 that BM_BusyDayZ asks for.
    const QVariant zNumber = last && !open ? QVariant(41) : QVariant();
    // Values are bound by position, so here and in the lists below their order must follow the
    // question marks of the statement, not the full column list, part of which is filled by
    // literals.
    const QVariantList shift{shiftOf(s), kStaff[s], at(s * kDaySeconds / kShifts, dayBefore), 10000, closed, zNumber};
    co_await tx.execute(
        "INSERT INTO shifts (id, site_id, till_id, opened_by, opened_at, float_pence, closed_at, z_number) "
        "VALUES (?, 'site-1', 'till-1', ?, ?, ?, ?, ?)",
        shift);
    // Each shift starts with a float count that agrees with its float_pence of 10000. The hf- and
    // hx- prefixes keep the ids of a shift's two handover rows apart.
    const QVariantList floatCount{"hf-" + shiftOf(s), shiftOf(s), kStaff[s], at(s * kDaySeconds / kShifts, dayBefore)};
    co_await tx.execute(
        "INSERT INTO shift_handovers (id, site_id, till_id, shift_id, staff_id, expected_cash_pence, "
        "counted_cash_pence, kind, occurred_at) VALUES (?, 'site-1', 'till-1', ?, ?, 10000, 10000, 'float', ?)",
        floatCount);
    // The X count is 50 pence short, 47950 against 48000. These are fixed figures, not worked out
    // from the sales below. The last shift gets no such row, whether it is still open or was
    // closed by a Z.
    if (!last) {
      const QVariantList handover{"hx-" + shiftOf(s), shiftOf(s), kStaff[s],
                                  at((s + 1) * kDaySeconds / kShifts, dayBefore)};
      co_await tx.execute(
          "INSERT INTO shift_handovers (id, site_id, till_id, shift_id, staff_id, expected_cash_pence, "
          "counted_cash_pence, kind, occurred_at) VALUES (?, 'site-1', 'till-1', ?, ?, 48000, 47950, 'x', ?)",
          handover);
    }
  }
  // Sales are shared out by index, 500 to a shift: sale 1000 gives 1000 * 4 / 2000, shift 2. They
  // come about 25 seconds apart, starting 30 seconds into the day; the last, 1999, falls at second
  // 50,344, which leaves room before the day's end for the refunds made just after a sale.
  for (int i = 0; i < kSales; ++i) {
    const QString sale = QStringLiteral("%1-sale-%2").arg(prefix).arg(i);
    const QString shift = shiftOf(i * kShifts / kSales);
    const int seconds = 30 + i * (kDaySeconds - 60) / kSales;
    // Every 25th sale is a member's, 80 in all, and every 75th also has a group, 27 in all.
    // Because the indexes are multiples of 25, i % 40 gives just eight different member codes, so
    // each member comes back ten times in the day.
    const bool member = i % 25 == 0;
    const QVariantList row{sale,
                           shift,
                           kStaff[i % kStaff.size()],
                           QStringLiteral("R%1-%2").arg(prefix).arg(i),
                           i,
                           kLinesPerSale * 250 - (i % 7 == 0 ? 25 : 0),
                           at(seconds, dayBefore),
                           member ? QVariant("member") : QVariant(),
                           member && i % 75 == 0 ? QVariant("colleague") : QVariant(),
                           member ? QVariant(QStringLiteral("M%1").arg(i % 40)) : QVariant()};
    co_await tx.execute(
        "INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, total_pence, "
        "occurred_at, loyalty_tier, loyalty_group, loyalty_member_code) "
        "VALUES (?, 'site-1', 'till-1', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        row);
    for (int l = 0; l < kLinesPerSale; ++l) {
      // Each special case has its own line position, so no more than one of these flags is true
      // for a line. Typed prices fall on the first line of every tenth sale, 200 a day, under six
      // different names.
      const bool typed = l == 0 && i % 10 == 0;
      const bool promoted = l == 1 && i % 7 == 0;
      const bool reduced = l == 2 && i % 40 == 0;
      // A raised line sells at 250 with a list price of 200 beside it, so the price charged is
      // above the list. It has neither a discount nor a source.
      const bool raised = l == 3 && i % 60 == 0;
      const bool tier = l == 4 && member;
      // The order decides when two cases meet on the last line: sale 150 is both a member's and a
      // multiple of 30, and it is stored as a tier discount, not a manual one.
      const QVariant source = promoted                ? QVariant("promotion")
                              : reduced               ? QVariant("price")
                              : tier                  ? QVariant("tier")
                              : l == 4 && i % 30 == 0 ? QVariant("manual")
                                                      : QVariant();
      // A source that is set while none of the three flags is true can only be the manual one,
      // which gives the 20. A line with no source has no discount.
      const qint64 discount = promoted ? 25 : reduced ? 50 : tier ? 10 : source.isValid() ? 20 : 0;
      // The rates go 20, 5, 0, 20, 5 over the five lines. The VAT stored below is the part
      // contained in a gross 250: 250 * 20 / 120 is 41.67, stored as 42, and 250 * 5 / 105 is
      // 11.90, stored as 12.
      const int rate = l % 3 == 0 ? 20 : l % 3 == 1 ? 5 : 0;
      const QVariantList line{sale + QStringLiteral("-l%1").arg(l),
                              sale,
                              QStringLiteral("product-%1").arg((i * 7 + l) % kProducts),
                              typed ? QStringLiteral("Loose item %1").arg(i % 12) : QStringLiteral("Item %1").arg(l),
                              QStringLiteral("dept-%1").arg((i + l) % kDepartments),
                              typed ? 1 : 0,
                              raised ? QVariant(200) : QVariant(),
                              rate,
                              discount,
                              source,
                              rate == 20  ? 42
                              : rate == 5 ? 12
                                          : 0};
      co_await tx.execute(
          "INSERT INTO sale_lines (id, site_id, sale_id, product_id, name, department_id, quantity, unit_price_pence, "
          "open_price, list_price_pence, vat_rate, discount_pence, discount_source, vat_pence, total_pence) "
          "VALUES (?, 'site-1', ?, ?, ?, ?, 1, 250, ?, ?, ?, ?, ?, ?, 250)",
          line);
    }
    const bool split = i % 3 == 0;
    // This must stay the same sum as total_pence in the sales row, so that the payments add up to
    // the sale. Sale 21 comes to 1225 and is split into 975 and a voucher of 250.
    const qint64 total = kLinesPerSale * 250 - (i % 7 == 0 ? 25 : 0);
    // Even sales are paid in cash and odd ones by card. Cashback goes with card payments only, on
    // the odd multiples of nine, and is kept in its own column beside the amount.
    const QVariantList first{sale + "-p1", sale, i % 2 ? "card" : "cash", split ? total - 250 : total,
                             i % 2 && i % 9 == 0 ? 2000 : 0};
    co_await tx.execute(
        "INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, cashback_pence) "
        "VALUES (?, 'site-1', ?, ?, ?, ?)",
        first);
    if (split) {
      const QVariantList second{sale + "-p2", sale, "voucher", 250};
      co_await tx.execute(
          "INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, cashback_pence) "
          "VALUES (?, 'site-1', ?, ?, ?, 0)",
          second);
    }
    // Twenty sales a day are voided five seconds after they were made. The void is a row of its
    // own and the sale's row stays as it was, so a query has to join the two to know.
    if (i % 100 == 7) {
      const QVariantList voided{"void-" + sale, sale, shift, kStaff[i % kStaff.size()], at(seconds + 5, dayBefore)};
      co_await tx.execute(
          "INSERT INTO sale_voids (id, site_id, sale_id, till_id, shift_id, voided_by, occurred_at) "
          "VALUES (?, 'site-1', ?, 'till-1', ?, ?, ?)",
          voided);
    }
    // A hundred line voids a day, each ten seconds before a sale is completed. The journal row
    // names the shift and the staff member but no sale.
    if (i % 20 == 11) {
      const QVariantList removed{"jl-" + sale, shift, kStaff[i % kStaff.size()], at(seconds - 10, dayBefore)};
      co_await tx.execute(
          "INSERT INTO shift_journal (id, shift_id, staff_id, event, amount_pence, quantity, occurred_at) "
          "VALUES (?, ?, ?, 'line_void', 250, 1, ?)",
          removed);
    }
    // Forty refunds a day. Half point back to the sale they follow, as for sale 3, and half, as
    // for sale 53, have no original sale. The 250 has to agree across the refund, its one item and
    // its one payment.
    if (i % 50 == 3) {
      const QString refund = "ret-" + sale;
      const QVariantList returned{refund, shift, kStaff[i % kStaff.size()], i % 100 == 3 ? QVariant(sale) : QVariant(),
                                  at(seconds + 10, dayBefore)};
      co_await tx.execute(
          "INSERT INTO sale_returns (id, site_id, till_id, shift_id, staff_id, original_sale_id, total_pence, "
          "occurred_at) VALUES (?, 'site-1', 'till-1', ?, ?, ?, 250, ?)",
          returned);
      const QVariantList item{refund + "-i", refund, QStringLiteral("dept-%1").arg(i % kDepartments)};
      co_await tx.execute(
          "INSERT INTO sale_return_items (id, site_id, return_id, department_id, quantity, vat_rate, total_pence, "
          "vat_pence) VALUES (?, 'site-1', ?, ?, 1, 20, 250, 42)",
          item);
      // Fourteen of the forty refunds go back to a card and the other 26 are paid in cash.
      const QVariantList paid{refund + "-p", refund, i % 150 == 3 ? "card" : "cash"};
      co_await tx.execute(
          "INSERT INTO sale_return_payments (id, site_id, return_id, method, amount_pence) "
          "VALUES (?, 'site-1', ?, ?, 250)",
          paid);
    }
  }
  for (int m = 0; m < kMovements; ++m) {
    const QString type = kMovementTypes[m % kMovementTypes.size()];
    // Both conditions hold only when m % 12 is 1, so 25 payouts go to suppliers with an invoice
    // and the other 75 are expenses. Movement 1 pays supplier-1, while movement 4 is an expense.
    const bool supplier = type == u"paid_out" && m % 4 == 1;
    const QVariantList movement{QStringLiteral("%1-move-%2").arg(prefix).arg(m),
                                shiftOf(m * kShifts / kMovements),
                                kStaff[m % kStaff.size()],
                                type,
                                type == u"no_sale" ? 0 : 500 + m,
                                supplier ? QVariant(QStringLiteral("supplier-%1").arg(m % 5)) : QVariant(),
                                supplier ? QVariant(QStringLiteral("INV-%1").arg(m)) : QVariant(),
                                type == u"paid_out" && !supplier ? QVariant("expense-1") : QVariant(),
                                type == u"paid_in" ? QVariant("Change from the bank") : QVariant(),
                                type == u"safe_drop" ? QVariant(QStringLiteral("Bag %1").arg(m)) : QVariant(),
                                at(60 + m * (kDaySeconds - 120) / kMovements, dayBefore)};
    co_await tx.execute(
        "INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, type, amount_pence, supplier_id, "
        "invoices, expense_category_id, reason, reference, occurred_at) "
        "VALUES (?, 'site-1', 'till-1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        movement);
  }
}

QCoro::Task<void> fillTill(SyncDatabase& db) {
  // Both days go in under one transaction, so some 30,000 rows share a single commit.
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    for (int d = 0; d < kDepartments; ++d) {
      // Only the last department, dept-23, is marked as agency.
      const QVariantList dept{QStringLiteral("dept-%1").arg(d), QStringLiteral("Department %1").arg(d),
                              d == kDepartments - 1 ? 1 : 0};
      co_await tx.execute("INSERT INTO departments (id, name, agency) VALUES (?, ?, ?)", dept);
    }
    for (int p = 0; p < kProducts; ++p) {
      // The number is padded to eight digits after the fixed 50000, so every barcode has thirteen
      // digits and no two products share one.
      const QVariantList product{QStringLiteral("product-%1").arg(p), QStringLiteral("Product %1").arg(p),
                                 QStringLiteral("50000%1").arg(p, 8, 10, QChar(u'0')),
                                 QStringLiteral("dept-%1").arg(p % kDepartments)};
      co_await tx.execute(
          "INSERT INTO products (id, name, barcode, department_id, price_pence, department_item) "
          "VALUES (?, ?, ?, ?, 250, 0)",
          product);
    }
    // Five suppliers, to match the m % 5 in fillDay, which refers to them by id just as it refers
    // to expense-1.
    for (int s = 0; s < 5; ++s) {
      const QVariantList supplier{QStringLiteral("supplier-%1").arg(s), QStringLiteral("Wholesaler %1 Ltd").arg(s)};
      co_await tx.execute("INSERT INTO suppliers (id, name, active) VALUES (?, ?, 1)", supplier);
    }
    co_await tx.execute("INSERT INTO expense_categories (id, name) VALUES ('expense-1', 'Cleaning')", {});
    // The prefix goes into the ids of both days' rows and keeps them from clashing in the same
    // tables. The day before ends with its Z, and today's last shift stays open for the benchmarks
    // to read.
    co_await fillDay(tx, QStringLiteral("before"), true, false);
    co_await fillDay(tx, QStringLiteral("today"), false, true);
  });
}

// The folder is declared before the database, so it is destroyed after it: the destructor closes
// the database first, and only then are the files removed. Each benchmark builds its own till
// before its loop, outside the measured time.
struct BusyTill {
  QTemporaryDir dir;
  std::shared_ptr<SyncDatabase> db;
  TillIdentity identity;

  BusyTill() {
    db = awaitTask(SyncDatabase::open(SyncOpenOptions{dir.filePath("pos.db"), kRawKey, clientSchema(), {}}));
    // These ids have to equal the site-1 and till-1 written into the rows by fillDay.
    identity.tillId = "till-1";
    identity.tillNumber = 1;
    identity.site.id = "site-1";
    awaitTask(fillTill(*db));
    // The day's sales went up to the cloud as they were made.
    awaitTask(db->execute("DELETE FROM ps_crud"));
  }
  ~BusyTill() { awaitTask(db->close()); }
};

// This repeats by hand what fillDay stored for today's last shift: its id, who opened it, the
// opening at second 37,800 (16:30 UTC) and the float. A change to the number of shifts, the length
// of the day or the float there must be made here too.
ShiftWindow openShift() { return ShiftWindow{"today-shift-3", kStaff[3], *parseIso(at(3 * 14 * 3600 / 4)), 10000}; }

// With day set, the totals cover the whole day and not just the shift passed in: the open shift
// has 500 sales, while BM_BusyDayZ expects 2,000. Both benchmarks share these options, so they
// time the same queries.
TotalsOptions zOptions() {
  TotalsOptions options;
  options.day = true;
  options.slip = true;
  return options;
}

// What the report reads from around the till, with the shop's details and
// staff names as the session gives them; the printing turns the lines into
// the printer's bytes as the till's printer does.
class PrintToBytes final : public ShiftReadSources {
 public:
  // Holds the bytes of the latest report only; each printing replaces them.
  QByteArray bytes;

  QCoro::Task<ReceiptShop> receiptShop() override {
    ReceiptShop shop;
    shop.name = QStringLiteral("Harbour Stores");
    shop.shopCode = QStringLiteral("A1234");
    shop.address = QStringLiteral("12 Quay Street, Portwell, PW1 2AB");
    shop.vatNumber = QStringLiteral("GB 123 4567 89");
    co_return shop;
  }
  QCoro::Task<std::optional<QString>> designLogo() override { co_return std::nullopt; }
  QCoro::Task<QHash<QString, QString>> staffNames(QString) override {
    QHash<QString, QString> names;
    for (const QString& id : kStaff) names.insert(id, id.left(1).toUpper() + id.mid(1) + QStringLiteral(" Smith"));
    co_return names;
  }
  QCoro::Task<bool> cardPaymentWaiting() override { co_return false; }
  // Nothing is sent to a device, so the time measured ends with the bytes made. The answer is
  // true, as for a report that did print.
  QCoro::Task<bool> printLines(QQuickItem*, ReceiptLines lines, QString) override {
    bytes = receiptBytes(lines, PrinterProfile{}, {});
    co_return true;
  }
};

// Takes the list by value because it sorts it, which leaves the caller's samples in order. It uses
// the nearest rank: for 100 samples a share of 0.99 gives index 98, the second slowest. The list
// must hold at least one value.
double percentile(std::vector<double> millis, double share) {
  std::sort(millis.begin(), millis.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(millis.size()))) - 1;
  return millis[std::min(rank, millis.size() - 1)];
}

void report(benchmark::State& state, const std::vector<double>& millis, const std::vector<double>& cpu) {
  state.counters["p50_ms"] = percentile(millis, 0.50);
  state.counters["p99_ms"] = percentile(millis, 0.99);
  state.counters["cpu_p50_ms"] = percentile(cpu, 0.50);
  state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
}

double since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The processor time of the whole program, its database thread included: on
// a busy machine the wall clock also counts the time spent waiting for a core.
double cpuMillis() {
  // The clock adds up the time of all the program's threads, so a run in which two of them work at
  // once can show more processor time than wall time.
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void BM_BusyDayZ(benchmark::State& state) {
  BusyTill till;
  ShiftTotalsQuery query{till.db, [&till] { return std::optional<TillIdentity>(till.identity); }};
  PrintToBytes sources;
  ShiftReadBuilder builder{sources, nullptr, till.identity, TillSettings{}};
  const ShiftWindow open = openShift();
  // This untimed reading also means that the rows have been read once before the timed loop
  // starts.
  const ShiftTotals check = awaitTask(query.totals(open, zOptions()));
  // The 2,000 proves that all four shifts were read and nothing of the day before. The twenty
  // voided sales are expected in the count too.
  if (check.salesCount != kSales) state.SkipWithError("the day's sales were not all counted");

  std::vector<double> millis;
  std::vector<double> cpu;
  double queryMillis = 0;
  double totalMillis = 0;
  qsizetype printed = 0;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    const double cpuStart = cpuMillis();
    ShiftTotals totals = awaitTask(query.totals(open, zOptions()));
    // Taken before the report is built, so it holds the time of the queries alone; the total is
    // taken from the same start.
    const double queries = since(start);
    ShiftReadRequest request;
    request.staffId = kStaff[3];
    request.shiftId = open.id;
    // The drawer is counted 150 pence short, so the report has a difference to show. This has to
    // be read before totals is moved into the builder below.
    request.countedPence = totals.expectedCashPence() - 150;
    request.count = CashCount{{2000, 10}, {1000, 12}, {500, 7}, {100, 30}, {1, 44}};
    request.zNumber = 42;
    PrintedShiftReport built = awaitTask(builder.build(std::move(totals), std::move(request)));
    awaitTask(printBuiltShiftRead(nullptr, sources, std::move(built)));
    const double whole = since(start);
    printed = sources.bytes.size();
    benchmark::DoNotOptimize(sources.bytes.data());
    millis.push_back(whole);
    cpu.push_back(cpuMillis() - cpuStart);
    queryMillis += queries;
    totalMillis += whole;
  }
  report(state, millis, cpu);
  // The share comes from the summed times, not from an average of each run's share, so slower runs
  // weigh more.
  state.counters["query_share_pct"] = totalMillis > 0 ? 100.0 * queryMillis / totalMillis : 0;
  state.counters["bytes"] = double(printed);
  if (printed == 0) state.SkipWithError("nothing was printed");
}
// With the count fixed at 100 there are 100 samples to rank, and the p99 leaves out only the
// slowest.
BENCHMARK(BM_BusyDayZ)->Name("busy_day_z_to_printer_bytes")->Iterations(100)->Unit(benchmark::kMillisecond);

// Unlike the benchmark above, this one does no untimed reading first, so its first sample includes
// the first read of the filled tables.
void BM_BusyDayZQueries(benchmark::State& state) {
  BusyTill till;
  ShiftTotalsQuery query{till.db, [&till] { return std::optional<TillIdentity>(till.identity); }};
  const ShiftWindow open = openShift();
  std::vector<double> millis;
  std::vector<double> cpu;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    const double cpuStart = cpuMillis();
    // The totals are a temporary, so freeing them is part of the time measured.
    benchmark::DoNotOptimize(awaitTask(query.totals(open, zOptions())));
    millis.push_back(since(start));
    cpu.push_back(cpuMillis() - cpuStart);
  }
  report(state, millis, cpu);
}
BENCHMARK(BM_BusyDayZQueries)->Name("busy_day_z_queries")->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The zone has to be set before any benchmark runs, since it decides where the shop's day begins
  // and ends. Waiting for the task needs Qt's event loop, and so the application object made
  // above.
  QCoro::waitFor(useTimeZone(QStringLiteral("Europe/London")));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
