// The figures of a busy day (2,000 sales with 10,000 lines, 300 cash
// movements, four shifts handed over by X counts) worked out by the totals
// query for a Z report, against the floor: the least work the totals can do,
// every indexed column they need read once through the same indexes and
// summed inside SQLite, in the same encrypted till database and the same
// run. Beside them, as a guide, the same sums written by hand as one plain
// query per figure. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "features/shift/data/shift_totals_query.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

using SteadyClock = std::chrono::steady_clock;


// Measures how long the totals query takes on a filled, encrypted till database in a temporary
// folder, and sets that beside two yardsticks run on the same data. fillDay works its rows out
// from loop indexes, so the data is the same on every run, and Day owns the folder, the open
// database and the till's identity. BM_ZTotals first checks the sales count, then times the totals
// and the floor in turn, and the hand-made queries afterwards. The benchmark's own time covers
// totals and floor together, so the separate figures are in the counters, worked out from the
// samples by percentile.
const QString kRawKey = QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'");
constexpr int kSales = 2000;
constexpr int kLinesPerSale = 5;
constexpr int kMovements = 300;
// The order matters: fillDay pairs these with kStaff by position and leaves the last one open, and
// openShift names that one by hand. The SQL yardsticks bind exactly four shifts.
const QStringList kShifts{"shift-1", "shift-2", "shift-3", "shift-4"};
const QStringList kStaff{"ann", "bob", "cat", "dan"};
const QStringList kMovementTypes{"paid_in", "paid_out", "safe_drop", "float_top_up", "no_sale"};

// The argument counts quarters of a minute, and the division drops what is left over: iso(4) and
// iso(5) both give 06:01, and iso(2000) is 500 minutes on, 14:20.
QString iso(int minute) {
  return isoNow(*parseIso(QStringLiteral("2025-06-10T06:00:00.000Z")) + std::chrono::minutes(minute) / 4);
}

// Fills the whole day in a single write transaction, so thousands of inserts share one commit.
// Rows that others point to go in first: departments and shifts before sales, and a sale before
// its lines, payments, void and refund.
QCoro::Task<void> fillDay(SyncDatabase& db) {
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    for (int d = 0; d < 8; ++d) {
      const QVariantList dept{QStringLiteral("dept-%1").arg(d), QStringLiteral("Department %1").arg(d), d == 7 ? 1 : 0};
      co_await tx.execute("INSERT INTO departments (id, name, agency) VALUES (?, ?, ?)", dept);
    }
    for (int s = 0; s < kShifts.size(); ++s) {
      const bool open = s == kShifts.size() - 1;
      // A shift closes at the instant the next one opens, 500 minutes after its own start: shift-1
      // runs from 06:00 to 14:20. The last one gets a null closed_at, which marks it as still
      // open.
      const QVariantList shift{kShifts[s],
                               "site-1",
                               "till-1",
                               kStaff[s],
                               iso(s * 2000),
                               10000,
                               open ? QVariant() : QVariant(iso((s + 1) * 2000))};
      co_await tx.execute(
          "INSERT INTO shifts (id, site_id, till_id, opened_by, opened_at, float_pence, closed_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          shift);
      // Only the three closed shifts have a hand-over, at the same instant as their closed_at. The
      // fourth is the one the totals are asked for.
      if (!open) {
        const QVariantList handover{"h-" + kShifts[s], "site-1", "till-1",           kShifts[s],
                                    kStaff[s],         20000,    iso((s + 1) * 2000)};
        co_await tx.execute(
            "INSERT INTO shift_handovers (id, site_id, till_id, shift_id, staff_id, expected_cash_pence, kind, "
            "occurred_at) VALUES (?, ?, ?, ?, ?, ?, 'x', ?)",
            handover);
      }
    }
    for (int i = 0; i < kSales; ++i) {
      const QString sale = QStringLiteral("sale-%1").arg(i);
      // Multiplying before dividing splits the sales into four runs of 500: sale 499 gives 1996 /
      // 2000 = 0, sale 500 gives 1. Sales are a minute apart, so each one also falls within the
      // hours of its shift.
      const QString shift = kShifts[i * kShifts.size() / kSales];
      // The total must stay equal to the five lines of 250 pence inserted below. An empty QVariant
      // is stored as null, so a count of sales with a loyalty tier finds 40, one in fifty.
      const QVariantList row{sale,
                             shift,
                             kStaff[i % 4],
                             QStringLiteral("R%1").arg(i),
                             5 * 250,
                             iso(i * 4),
                             i % 50 == 0 ? QVariant("member") : QVariant()};
      co_await tx.execute(
          "INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, total_pence, occurred_at, "
          "loyalty_tier) VALUES (?, 'site-1', 'till-1', ?, ?, ?, ?, ?, ?)",
          row);
      for (int l = 0; l < kLinesPerSale; ++l) {
        const QVariantList line{sale + QStringLiteral("-l%1").arg(l),
                                sale,
                                QStringLiteral("dept-%1").arg((i + l) % 8),
                                l == 0 && i % 10 == 0 ? 1 : 0,
                                l == 1 && i % 7 == 0 ? 25 : 0,
                                l == 1 && i % 7 == 0 ? QVariant("promotion") : QVariant(),
                                l % 2 ? 20 : 0,
                                l % 2 ? 42 : 0};
        co_await tx.execute(
            "INSERT INTO sale_lines (id, site_id, sale_id, name, department_id, quantity, unit_price_pence, "
            "open_price, discount_pence, discount_source, vat_rate, vat_pence, total_pence) "
            "VALUES (?, 'site-1', ?, 'Item', ?, 1, 250, ?, ?, ?, ?, ?, 250)",
            line);
      }
      // Every third sale is paid in two parts, 1,000 and a voucher of 250, so that the payments
      // still add up to 1,250.
      const bool split = i % 3 == 0;
      // Odd sales pay by card and even ones in cash. Cashback needs an odd multiple of 9, so it is
      // found only on cards: sales 9, 27, 45 and so on, 111 in all. Those are multiples of 3 as
      // well, so they are split payments too.
      const QVariantList first{sale + "-p1", sale, i % 2 ? "card" : "cash", split ? 1000 : 1250,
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
      // Voids 20 sales: 7, 107, up to 1907. The sale, its lines and its payments stay in their
      // tables, so a query has to leave voided sales out for itself. Two of them, 207 and 1107,
      // also carry cashback, which makes the cashback sums depend on that step.
      if (i % 100 == 7) {
        const QVariantList voided{"void-" + sale, sale, shift, kStaff[i % 4], iso(i * 4 + 1)};
        co_await tx.execute(
            "INSERT INTO sale_voids (id, site_id, sale_id, till_id, shift_id, voided_by, occurred_at) "
            "VALUES (?, 'site-1', ?, 'till-1', ?, ?, ?)",
            voided);
      }
      // Makes 40 refunds, none of a voided sale, since their numbers end in 03 or 53 and the
      // voids' in 07. Those ending in 03 name the sale they came from, and those ending in 53
      // leave it null, so both cases are present. The refund, its one item and its cash payment
      // all stand at 250 pence and must change together.
      if (i % 50 == 3) {
        const QString refund = "ret-" + sale;
        const QVariantList returned{refund, shift, kStaff[i % 4], i % 100 == 3 ? QVariant(sale) : QVariant(),
                                    iso(i * 4 + 2)};
        co_await tx.execute(
            "INSERT INTO sale_returns (id, site_id, till_id, shift_id, staff_id, original_sale_id, total_pence, "
            "occurred_at) VALUES (?, 'site-1', 'till-1', ?, ?, ?, 250, ?)",
            returned);
        const QVariantList item{refund + "-i", refund};
        co_await tx.execute(
            "INSERT INTO sale_return_items (id, site_id, return_id, department_id, quantity, vat_rate, total_pence, "
            "vat_pence) VALUES (?, 'site-1', ?, 'dept-1', 1, 20, 250, 42)",
            item);
        const QVariantList paid{refund + "-p", refund};
        co_await tx.execute(
            "INSERT INTO sale_return_payments (id, site_id, return_id, method, amount_pence) "
            "VALUES (?, 'site-1', ?, 'cash', 250)",
            paid);
      }
    }
    for (int m = 0; m < kMovements; ++m) {
      // Gives each shift 75 movements, and so 15 of each of the five types, because 75 is a
      // multiple of 5. The "no_sale" rows carry 500 pence like the others.
      const QVariantList movement{QStringLiteral("move-%1").arg(m), kShifts[m * kShifts.size() / kMovements],
                                  kMovementTypes[m % 5], 500, iso(m * 40)};
      co_await tx.execute(
          "INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, type, amount_pence, occurred_at) "
          "VALUES (?, 'site-1', 'till-1', ?, 'ann', ?, ?, ?)",
          movement);
    }
  });
}

// Members are destroyed in reverse order, so dir must stay declared before db: the database is let
// go before its folder is deleted.
struct Day {
  QTemporaryDir dir;
  std::shared_ptr<SyncDatabase> db;
  TillIdentity identity;

  // Opens a new database under the temporary folder, so no run sees the rows of another, and waits
  // for each step to finish before the next. The upload queue is emptied last, because the inserts
  // of fillDay come before it.
  Day() {
    db = awaitTask(SyncDatabase::open(SyncOpenOptions{dir.filePath("pos.db"), kRawKey, clientSchema(), {}}));
    identity.tillId = "till-1";
    identity.tillNumber = 1;
    identity.site.id = "site-1";
    awaitTask(fillDay(*db));
    // The day's sales went up to the cloud as they were made.
    awaitTask(db->execute("DELETE FROM ps_crud"));
  }
  // Waits for the close to finish while the folder still exists, as members are only destroyed
  // after this body.
  ~Day() { awaitTask(db->close()); }
};

// Has to agree with the last shift that fillDay writes: the same id, opener and float, and the
// opening time iso(6000), which is 1,500 minutes after the first shift began.
ShiftWindow openShift() { return ShiftWindow{"shift-4", "dan", *parseIso(iso(3 * 2000)), 10000}; }

// The same sums written by hand: one plain query per figure over the four shifts.
const QStringList kHandMade{
    "SELECT count(*), sum(total_pence) FROM sales WHERE shift_id IN (?1, ?2, ?3, ?4)",
    "SELECT sum(p.amount_pence) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND p.method = 'cash'",
    "SELECT sum(p.amount_pence) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND p.method = 'card'",
    "SELECT sum(p.amount_pence) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND p.method = 'voucher'",
    "SELECT sum(p.cashback_pence), count(*) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND p.cashback_pence > 0 "
    "AND s.id NOT IN (SELECT sale_id FROM sale_voids)",
    "SELECT count(*), sum(total_pence) FROM sale_returns WHERE shift_id IN (?1, ?2, ?3, ?4)",
    "SELECT p.method, sum(p.amount_pence) FROM sale_return_payments p JOIN sale_returns r ON r.id = p.return_id "
    "WHERE r.shift_id IN (?1, ?2, ?3, ?4) GROUP BY p.method",
    "SELECT count(*), sum(s.total_pence) FROM sale_voids v JOIN sales s ON s.id = v.sale_id "
    "WHERE v.shift_id IN (?1, ?2, ?3, ?4)",
    "SELECT p.method, sum(p.amount_pence) FROM sale_voids v JOIN sale_payments p ON p.sale_id = v.sale_id "
    "WHERE v.shift_id IN (?1, ?2, ?3, ?4) GROUP BY p.method",
    "SELECT type, count(*), sum(amount_pence) FROM cash_movements WHERE shift_id IN (?1, ?2, ?3, ?4) GROUP BY type",
    "SELECT d.name, sum(l.quantity), sum(l.total_pence) FROM sale_lines l JOIN sales s ON s.id = l.sale_id "
    "LEFT JOIN departments d ON d.id = l.department_id WHERE s.shift_id IN (?1, ?2, ?3, ?4) "
    "AND s.id NOT IN (SELECT sale_id FROM sale_voids) GROUP BY d.name",
    "SELECT l.vat_rate, sum(l.total_pence), sum(l.vat_pence) FROM sale_lines l JOIN sales s ON s.id = l.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND s.id NOT IN (SELECT sale_id FROM sale_voids) GROUP BY l.vat_rate",
    "SELECT i.vat_rate, sum(i.total_pence), sum(i.vat_pence) FROM sale_return_items i "
    "JOIN sale_returns r ON r.id = i.return_id WHERE r.shift_id IN (?1, ?2, ?3, ?4) GROUP BY i.vat_rate",
    "SELECT s.staff_id, count(*), sum(s.total_pence) FROM sales s WHERE s.shift_id IN (?1, ?2, ?3, ?4) "
    "AND s.id NOT IN (SELECT sale_id FROM sale_voids) GROUP BY s.staff_id",
    "SELECT staff_id, count(*), sum(total_pence) FROM sale_returns WHERE shift_id IN (?1, ?2, ?3, ?4) "
    "GROUP BY staff_id",
    "SELECT s.staff_id, count(*), sum(l.discount_pence) FROM sale_lines l JOIN sales s ON s.id = l.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND l.discount_pence > 0 GROUP BY s.staff_id",
    "SELECT l.product_id, sum(l.quantity), sum(l.total_pence) FROM sale_lines l JOIN sales s ON s.id = l.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND l.open_price = 1 GROUP BY l.product_id, l.unit_price_pence",
    "SELECT count(*), sum(total_pence) FROM sales WHERE shift_id IN (?1, ?2, ?3, ?4) AND loyalty_tier IS NOT NULL",
    "SELECT p.method, count(*), sum(p.amount_pence) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) GROUP BY p.method",
    "SELECT CAST(strftime('%s', occurred_at) AS INTEGER) / 900, count(*), sum(total_pence) FROM sales "
    "WHERE shift_id IN (?1, ?2, ?3, ?4) GROUP BY 1",
    "SELECT count(DISTINCT s.id), sum(l.discount_pence) FROM sale_lines l JOIN sales s ON s.id = l.sale_id "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4) AND l.discount_source = 'promotion'",
    "SELECT * FROM shift_handovers WHERE shift_id IN (?1, ?2, ?3, ?4) ORDER BY occurred_at",
};

// The floor: each column the totals read from the sale, line, payment, void,
// refund and movement indexes, read once, in one statement that hands out
// a single row.
const QString kFloor = QStringLiteral(
    "WITH s AS MATERIALIZED (SELECT s.id, s.staff_id, s.occurred_at, s.total_pence, s.loyalty_tier FROM sales s "
    "WHERE s.shift_id IN (?1, ?2, ?3, ?4)) "
    "SELECT (SELECT count(*) + sum(total_pence) + sum(length(staff_id)) + sum(length(occurred_at)) "
    "+ count(loyalty_tier) FROM s) AS sales, "
    "(SELECT count(*) + sum(length(l.department_id)) + sum(l.vat_rate) + count(l.parent_line_id) + sum(l.is_kit) "
    "+ sum(l.quantity) + sum(l.total_pence) + sum(l.vat_pence) + sum(l.discount_pence) "
    "+ sum(length(l.discount_source)) + sum(l.open_price) + sum(l.list_price_pence) "
    "FROM s CROSS JOIN sale_lines l ON l.sale_id = s.id) AS lines, "
    "(SELECT count(*) + sum(length(p.method)) + sum(p.amount_pence) + sum(p.cashback_pence) "
    "FROM s CROSS JOIN sale_payments p ON p.sale_id = s.id) AS payments, "
    "(SELECT count(*) FROM sale_voids v WHERE v.sale_id IN (SELECT id FROM s)) AS voids, "
    "(SELECT count(*) + sum(total_pence) FROM sale_returns WHERE shift_id IN (?1, ?2, ?3, ?4)) AS refunds, "
    "(SELECT count(*) + sum(amount_pence) + sum(length(type)) FROM cash_movements "
    "WHERE shift_id IN (?1, ?2, ?3, ?4)) AS movements");

// The statement uses ?1 to ?4 in several places, and numbered parameters let one list of four
// values serve them all. Its subqueries fold everything into sums, so almost no time goes on
// handing rows over.
QCoro::Task<void> floorRead(SyncDatabase& db) {
  const QVariantList shifts{kShifts[0], kShifts[1], kShifts[2], kShifts[3]};
  co_await db.get(kFloor, shifts);
}

// Runs the queries one after another and drops their rows, so the time includes fetching each full
// result but no work to put the figures together.
QCoro::Task<void> handMade(SyncDatabase& db) {
  const QVariantList shifts{kShifts[0], kShifts[1], kShifts[2], kShifts[3]};
  for (const QString& sql : kHandMade) co_await db.getAll(sql, shifts);
}

// Takes the nearest rank, so the result is a time that was really measured and not a blend of two.
// With 400 samples, a share of 0.50 picks index 199 and 0.99 picks index 395. There must be at
// least one sample. The list is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> millis, double share) {
  std::sort(millis.begin(), millis.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(millis.size()))) - 1;
  return millis[std::min(rank, millis.size() - 1)];
}

// Dividing into a double keeps the fractions of a millisecond, and the steady clock is not moved
// by changes to the system time.
double since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void BM_ZTotals(benchmark::State& state) {
  Day day;
  // The lambda holds a reference to day, so query must be declared after it, and is then destroyed
  // first.
  ShiftTotalsQuery query{day.db, [&day] { return std::optional<TillIdentity>(day.identity); }};
  const ShiftWindow open = openShift();
  TotalsOptions options;
  // The open shift holds only 500 of the sales, while the check below wants all 2,000, so the
  // totals asked for have to take in the three closed shifts as well.
  options.day = true;
  options.slip = true;
  // This untimed call also takes the cost of a first run, such as pages not yet read, out of the
  // samples. The count it is checked against includes the 20 voided sales.
  const ShiftTotals check = awaitTask(query.totals(open, options));
  if (check.salesCount != kSales) state.SkipWithError("the day's sales were not all counted");
  std::vector<double> millis;
  std::vector<double> floor;
  std::vector<double> byHand;
  // The floor reads the same index pages as the totals, so the two are
  // timed in turn and meet the same caches.
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    // Keeps the result in use, so that the call cannot be dropped as having no effect. Its time
    // includes the wait for the task to finish.
    benchmark::DoNotOptimize(awaitTask(query.totals(open, options)));
    millis.push_back(since(start));
    const auto floorStart = SteadyClock::now();
    awaitTask(floorRead(*day.db));
    floor.push_back(since(floorStart));
  }
  // Not taken in turn with the totals: the hand-made queries read every
  // row's JSON and leave the processor's caches cold for the next totals.
  for (std::size_t i = 0; i < millis.size(); ++i) {
    // Takes as many samples as the loop above did, so the percentiles rest on equal numbers. It
    // runs outside that loop and so adds nothing to the benchmark's own time.
    const auto start = SteadyClock::now();
    awaitTask(handMade(*day.db));
    byHand.push_back(since(start));
  }
  state.counters["p50_ms"] = percentile(millis, 0.50);
  state.counters["p99_ms"] = percentile(millis, 0.99);
  state.counters["floor_p50_ms"] = percentile(floor, 0.50);
  state.counters["floor_p99_ms"] = percentile(floor, 0.99);
  // Divides one percentile by the other, not run by run: medians of 12 and 8 ms would give 1.5. A
  // value near 1 means the totals cost little more than reading their columns.
  state.counters["floor_ratio_p50"] = percentile(millis, 0.50) / percentile(floor, 0.50);
  state.counters["floor_ratio_p99"] = percentile(millis, 0.99) / percentile(floor, 0.99);
  state.counters["hand_made_p50_ms"] = percentile(byHand, 0.50);
  state.counters["hand_made_p99_ms"] = percentile(byHand, 0.99);
  // Here a value below 1 means the totals beat the hand-made queries.
  state.counters["hand_made_ratio_p50"] = percentile(millis, 0.50) / percentile(byHand, 0.50);
}
// The hand-made queries take longer than the totals, so fewer samples than a
// thousand keep a run to a couple of minutes.
BENCHMARK(BM_ZTotals)->Name("busy_day_z_totals")->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Created before any benchmark runs, because Qt's event loops need an application object.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
