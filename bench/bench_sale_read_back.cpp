// Reading sales back for the receipt history and searches: a batch of 1,000
// sales, each with five lines (a kit with two parts among them), two payments
// and a paid-out, from the encrypted till database in one batched read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/sale_read_back.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

const QString kRawKey = QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'");
constexpr int kSales = 1000;

// Fills the database through the caller's transaction: 20 products, then nine rows for each sale
// (the sale, five lines, two payments and a paid-out), 9,020 rows in all. The values bound further
// down must follow the order of the placeholders in each statement, as the other columns are fixed
// in the SQL.
QCoro::Task<void> writeSales(WriteContext& tx) {
  const QString saleSql = QStringLiteral(
      "INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, receipt_token, "
      "subtotal_pence, discount_percent, discount_pence, vat_pence, total_pence, occurred_at) VALUES (?, 's1', 't1', "
      "'shift-1', 'staff-1', ?, ?, ?, 1000, 0, 0, 100, 1000, ?)");
  const QString lineSql = QStringLiteral(
      "INSERT INTO sale_lines (id, site_id, sale_id, product_id, is_kit, parent_line_id, name, department_id, "
      "quantity, unit_price_pence, open_price, vat_rate, tax_rate_id, discount_pence, discount_source, total_pence, "
      "vat_pence) VALUES (?, 's1', ?, ?, ?, ?, 'Item', 'food', 1, 200, 0, 20, 'vat-20', 0, 'none', 200, 33)");
  // Each payment is fixed at 500p, so the cash and card rows together cover the sale's 1000p, as
  // do its five lines at 200p.
  const QString paymentSql = QStringLiteral(
      "INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, tendered_pence, change_pence, status, "
      "provider, provider_ref, cashback_pence) VALUES (?, 's1', ?, ?, 500, ?, ?, 'approved', ?, ?, 0)");
  const QString paidOutSql = QStringLiteral(
      "INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, type, amount_pence, reason, sale_id, "
      "occurred_at) VALUES (?, 's1', 't1', 'shift-1', 'staff-1', 'paid_out', 100, 'Milk', ?, ?)");
  for (int p = 0; p < 20; ++p) {
    const QString productSql = QStringLiteral(
        "INSERT INTO products (id, name, display_name, barcode, sale_unit, track_stock) VALUES (?, 'Product', "
        "'Product', '500000', 'ea', 1)");
    const QVariantList product{QStringLiteral("p%1").arg(p)};
    co_await tx.execute(productSql, product);
  }
  const Instant start = *parseIso(QStringLiteral("2025-03-09T08:00:00.000Z"));
  for (int n = 0; n < kSales; ++n) {
    // Padding to five digits makes the ids sort as text in the order the sales were made.
    const QString id = QStringLiteral("sale-%1").arg(n, 5, 10, QLatin1Char('0'));
    // Sales are 20 seconds apart, so no two share a time: the first is at 08:00:00 and the last,
    // number 999, at 13:33:00.
    const QString at = isoNow(start + std::chrono::seconds(n * 20));
    // The id is bound twice, the second time as the receipt token, which makes the token unique to
    // each sale too.
    const QVariantList sale{id, QStringLiteral("1-%1").arg(n, 5, 10, QLatin1Char('0')), n, id, at};
    co_await tx.execute(saleSql, sale);
    for (int l = 0; l < 5; ++l) {
      const QString lineId = id + QStringLiteral("-l%1").arg(l);
      // Line 0 is a kit; lines 3 and 4 are its parts.
      const QVariant parent = l >= 3 ? QVariant(id + QStringLiteral("-l0")) : QVariant();
      // Products rotate through the 20 written above, wrapping at the end: sale 18 uses p18, p19,
      // p0, p1 and p2. A sale's five lines therefore have five different products.
      const QVariantList line{lineId, id, QStringLiteral("p%1").arg((n + l) % 20), l == 0 ? 1 : 0, parent};
      co_await tx.execute(lineSql, line);
    }
    const QVariantList cash{id + QStringLiteral("-cash"), id, QStringLiteral("cash"), 500, 0, QVariant(), QVariant()};
    co_await tx.execute(paymentSql, cash);
    // An empty QVariant binds NULL. The card row leaves tendered and change empty and fills the
    // provider and its reference, while the cash row does the reverse.
    const QVariantList card{
        id + QStringLiteral("-card"), id, QStringLiteral("card"), QVariant(), QVariant(), QStringLiteral("dojo"),
        id + QStringLiteral("-ref")};
    co_await tx.execute(paymentSql, card);
    const QVariantList paidOut{id + QStringLiteral("-out"), id, at};
    co_await tx.execute(paidOutSql, paidOut);
  }
}

void BM_ReadBackSales(benchmark::State& state) {
  // Declared before the database so that it is destroyed after it, which keeps the folder in place
  // while the files are in use.
  QTemporaryDir dir;
  std::shared_ptr<SyncDatabase> db =
      awaitTask(SyncDatabase::open(SyncOpenOptions{dir.filePath("pos.db"), kRawKey, clientSchema(), {}}));
  // All the rows go in as one transaction, before the timed loop, so only reading is measured.
  awaitTask(db->writeTransaction(writeSales));
  SaleReadBack reader(db);
  for (auto _ : state) {
    const QList<SaleRecord> sales = awaitTask(reader.findSales(kSales, QString()));
    // The size is tested first, so first() is not reached on an empty list. A short or incomplete
    // batch is reported as an error instead of passing as a fast read.
    if (sales.size() != kSales || sales.first().lines.size() != 5) state.SkipWithError("wrong read-back");
    benchmark::DoNotOptimize(sales);
  }
  state.counters["sales"] = kSales;
  awaitTask(db->close());
}
// Each of the 20 iterations reads the whole batch, so the time reported is for 1,000 sales, not
// for one.
BENCHMARK(BM_ReadBackSales)->Name("read_back_1000_sales")->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The application object is created before the benchmarks run, because Qt's event loop needs
  // one.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
