// Recording a sale in the till database: a sale-shaped write transaction (the
// sale, ten lines, two payments, a receipt number and a journal row) through
// the synced tables' views and triggers, against the same rows written into
// plain tables of the same encrypted file; and how soon a watched query shows
// a committed write.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/till/till_identity.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/security/journal_hash.h"
#include "support/task_wait.h"

namespace {

using Clock = std::chrono::steady_clock;


const QString kRawKey = QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'");
// Each recorded sale writes 14 rows before its journal entry: the sale, these ten lines, a cash
// payment and a card payment make 13, and the journal row is the fourteenth.
constexpr int kLines = 10;

// Values are bound by position, so the order here must match the list built in writeSaleRows. A
// column added or moved in one has to change in the other, and in the matching plain table. The
// same holds for the line and payment columns below.
const QString kSaleColumns = QStringLiteral(
    "id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, receipt_token, subtotal_pence, "
    "discount_pence, vat_pence, total_pence, occurred_at");
const QString kLineColumns = QStringLiteral(
    "id, site_id, sale_id, product_id, is_kit, name, department_id, quantity, unit_price_pence, open_price, vat_rate, "
    "tax_rate_id, discount_pence, discount_source, total_pence, vat_pence, scanned_code, list_price_pence");
const QString kPaymentColumns =
    QStringLiteral("id, site_id, sale_id, method, amount_pence, tendered_pence, change_pence, status, cashback_pence");

// Builds the statement with one placeholder per column by counting commas: the payment columns
// hold 8 commas, so 9 marks. A trailing comma in a column list would add a mark with no value to
// bind. Table and column names go into the SQL as text, so pass constants, not input.
QString insertInto(const QString& table, const QString& columns) {
  const int count = static_cast<int>(columns.count(QLatin1Char(',')) + 1);
  QStringList marks(count, QStringLiteral("?"));
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks.join(", "));
}

// Lets writeSaleRows issue the same inserts against either set of tables, so that the two
// benchmarks differ in their target and not in the rows.
struct Tables {
  QString sales, lines, payments;
};
const Tables kViews{"sales", "sale_lines", "sale_payments"};
const Tables kPlain{"plain_sales", "plain_sale_lines", "plain_sale_payments"};

// The sale's rows, as the sale records write them.
QCoro::Task<void> writeSaleRows(SqlContext& tx, const Tables& tables, const TillIdentity& identity, qint64 number) {
  // Made once and reused, because the lines and both payments refer to the sale by this id.
  const QString saleId = newId();
  const QString at = isoNow();
  // The receipt number is stored twice: as padded text, where 42 becomes 3-00042, and as the plain
  // integer in receipt_seq, which the plain-table path searches for its highest value.
  QVariantList sale{saleId,
                    identity.site.id,
                    identity.tillId,
                    "shift-1",
                    "staff-1",
                    QStringLiteral("3-%1").arg(number, 5, 10, QLatin1Char('0')),
                    number,
                    "tok",
                    1234,
                    0,
                    205,
                    1234,
                    at};
  co_await tx.execute(insertInto(tables.sales, kSaleColumns), sale);
  for (int i = 0; i < kLines; ++i) {
    QVariantList line{newId(),
                      identity.site.id,
                      saleId,
                      "product-" + QString::number(i),
                      0,
                      "Semi-skimmed milk 2 pints",
                      "dept-1",
                      1,
                      125,
                      0,
                      20,
                      "tax-1",
                      0,
                      "none",
                      125,
                      21,
                      "5000112637922",
                      125};
    co_await tx.execute(insertInto(tables.lines, kLineColumns), line);
  }
  QVariantList cash{newId(), identity.site.id, saleId, "cash", 1000, 2000, 1000, "approved", 0};
  co_await tx.execute(insertInto(tables.payments, kPaymentColumns), cash);
  // Cash 1000 and card 234 add up to the sale's 1234. Tendered and change are left empty here,
  // whereas the cash row has 2000 tendered less 1000 change.
  QVariantList card{newId(), identity.site.id, saleId, "card", 234, QVariant(), QVariant(), "approved", 0};
  co_await tx.execute(insertInto(tables.payments, kPaymentColumns), card);
}

QCoro::Task<void> recordThroughViews(SyncDatabase& db, const TillIdentity& identity) {
  // The number, the rows and the journal entry share one write transaction, so they commit
  // together. The number is taken first because the sale row carries it. Capturing by reference
  // works because this coroutine stays suspended, with its arguments alive, until the transaction
  // has finished.
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    const qint64 number = co_await TillAudit::take(tx, identity, TillNumber::receipt);
    co_await writeSaleRows(tx, kViews, identity, number);
    // The content hash is a fixed 64-character string, the same as in the plain-table version, so
    // neither timing includes working one out.
    const JournalEntryOptions options{
        .shiftId = "shift-1", .amountPence = 1234, .contentHash = QString(64, QLatin1Char('d'))};
    co_await TillAudit::append(tx, identity, TillTransactionKind::sale, "sale", "staff-1", options);
  });
}

// The same statements against plain tables: the counter row and highest
// number read, the rows written, the journal row hashed and chained.
QCoro::Task<void> recordInPlainTables(SyncDatabase& db, const TillIdentity& identity) {
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    QVariantList till{identity.tillId};
    const auto counter = co_await tx.getOptional("SELECT * FROM plain_till_counter WHERE id = ?", till);
    // MAX without GROUP BY gives one row even when there are no sales, with a null n, so the
    // result can be read without a check. The index on till_id and receipt_seq spares a scan of
    // the sales.
    const auto used = co_await tx.getOptional("SELECT MAX(receipt_seq) AS n FROM plain_sales WHERE till_id = ?", till);
    // Takes the higher of the two sources, so a counter that lags behind the stored sales cannot
    // hand out a used number: counter 7 and highest sale 9 give 10. With no sales and a counter of
    // 0 the first number is 1.
    const qint64 number =
        std::max(used->integer(u"n").value_or(0), counter ? *counter->integer(u"receipt_seq") : 0) + 1;
    QVariantList taken{number, identity.tillId};
    co_await tx.execute("UPDATE plain_till_counter SET receipt_seq = ? WHERE id = ?", taken);
    co_await writeSaleRows(tx, kPlain, identity, number);
    // The update above touched receipt_seq alone, so seq and hash still describe the previous
    // journal row. For the first sale seq is 0 and hash is null, which gives entry 1 chained to
    // kChainStart.
    const auto head = co_await tx.getOptional("SELECT * FROM plain_till_counter WHERE id = ?", till);
    JournalHashFields fields{identity.tillId,
                             *head->integer(u"seq") + 1,
                             "sale",
                             "sale",
                             "shift-1",
                             "staff-1",
                             std::nullopt,
                             1234,
                             tillNow(),
                             QString(64, QLatin1Char('d')),
                             head->text(u"hash").value_or(kChainStart)};
    const QString hash = journalHash(fields);
    // The stored values must be those that were hashed, so the sequence, time, previous hash and
    // content hash come from fields and are not worked out again.
    QVariantList row{newId(),
                     identity.tillId,
                     fields.seq,
                     "sale",
                     "sale",
                     "shift-1",
                     "staff-1",
                     QVariant(),
                     1234,
                     isoNow(fields.at),
                     fields.previousHash,
                     hash,
                     *fields.contentHash};
    // There is no column list, so the 13 values must follow the column order of the CREATE TABLE
    // statement in Till.
    co_await tx.execute("INSERT INTO plain_till_transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", row);
    // Moves the head of the chain to the row just written. Without it the next sale would reuse
    // this sequence number and chain to the same previous hash.
    QVariantList moved{fields.seq, hash, isoNow(), identity.tillId};
    co_await tx.execute("UPDATE plain_till_counter SET seq = ?, hash = ?, last_at = ? WHERE id = ?", moved);
  });
}

// Each benchmark builds its own till, with a fresh database in a temporary directory. The
// directory is declared before the database so that it is destroyed after it.
struct Till {
  QTemporaryDir dir;
  std::shared_ptr<SyncDatabase> db;
  TillIdentity identity;

  Till() {
    db = awaitTask(SyncDatabase::open(SyncOpenOptions{dir.filePath("pos.db"), kRawKey, clientSchema(), {}}));
    identity.tillId = "till-1";
    identity.site.id = "site-1";
    // The plain tables live in the same database file as the synced ones, so both paths pay the
    // same file costs. The counter row has to be seeded here, because the recording code updates
    // it and does not insert it.
    const QStringList plain{
        "CREATE TABLE plain_sales (id TEXT PRIMARY KEY, site_id TEXT, till_id TEXT, shift_id TEXT, staff_id TEXT, "
        "receipt_number TEXT, receipt_seq INTEGER, receipt_token TEXT, subtotal_pence INTEGER, discount_pence INTEGER, "
        "vat_pence INTEGER, total_pence INTEGER, occurred_at TEXT)",
        "CREATE INDEX plain_sales_till_seq ON plain_sales (till_id, receipt_seq)",
        "CREATE TABLE plain_sale_lines (id TEXT PRIMARY KEY, site_id TEXT, sale_id TEXT, product_id TEXT, is_kit "
        "INTEGER, name TEXT, department_id TEXT, quantity INTEGER, unit_price_pence INTEGER, open_price INTEGER, "
        "vat_rate INTEGER, tax_rate_id TEXT, discount_pence INTEGER, discount_source TEXT, total_pence INTEGER, "
        "vat_pence INTEGER, scanned_code TEXT, list_price_pence INTEGER)",
        "CREATE INDEX plain_sale_lines_sale ON plain_sale_lines (sale_id)",
        "CREATE TABLE plain_sale_payments (id TEXT PRIMARY KEY, site_id TEXT, sale_id TEXT, method TEXT, amount_pence "
        "INTEGER, tendered_pence INTEGER, change_pence INTEGER, status TEXT, cashback_pence INTEGER)",
        "CREATE INDEX plain_sale_payments_sale ON plain_sale_payments (sale_id)",
        "CREATE TABLE plain_till_transactions (id TEXT PRIMARY KEY, till_id TEXT, seq INTEGER, kind TEXT, record_id "
        "TEXT, shift_id TEXT, staff_id TEXT, approved_by TEXT, amount_pence INTEGER, occurred_at TEXT, prev_hash TEXT, "
        "hash TEXT, content_hash TEXT)",
        "CREATE TABLE plain_till_counter (id TEXT PRIMARY KEY, seq INTEGER, hash TEXT, receipt_seq INTEGER, last_at "
        "TEXT)",
        "INSERT INTO plain_till_counter (id, seq, receipt_seq) VALUES ('till-1', 0, 0)"};
    for (const QString& sql : plain) awaitTask(db->execute(sql));
    // A till that has been trading a while.
    for (int i = 0; i < 500; ++i) {
      // Both paths get the same 500 sales, so neither starts on empty tables: 500 sales, 5,000
      // lines and 1,000 payments each.
      awaitTask(recordThroughViews(*db, identity));
      awaitTask(recordInPlainTables(*db, identity));
    }
  }
  // Waits for the close to finish before the members go, since the temporary directory is deleted
  // with them.
  ~Till() { awaitTask(db->close()); }
};

// Sorts the caller's samples in place and needs at least one. The index is the fraction of the
// count, capped at the last sample: of 2,000 samples the median is index 1000 and the p99 index
// 1980.
void report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) { return micros[std::min(micros.size() - 1, std::size_t(q * micros.size()))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

template <QCoro::Task<void> (*record)(SyncDatabase&, const TillIdentity&)>
void BM_RecordSale(benchmark::State& state) {
  // Built outside the timed loop, so opening and filling the database is not measured. The tables
  // do grow during the run, from 500 sales to 2,500.
  Till till;
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    awaitTask(record(*till.db, till.identity));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, micros);
}
// The iteration count is fixed, and equal for both variants, so that they are compared at the same
// table sizes.
BENCHMARK(BM_RecordSale<recordThroughViews>)
    ->Name("sale_through_views")
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordSale<recordInPlainTables>)
    ->Name("sale_in_plain_tables")
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// From the moment a write transaction's commit returns to its caller until a
// watched query over the written table delivers its new result.
void BM_WatchedQueryAfterCommit(benchmark::State& state) {
  Till till;
  auto watch = till.db->watch("SELECT count(*) AS n FROM sales WHERE till_id = ?", {"till-1"});
  QEventLoop loop;
  Clock::time_point committed;
  Clock::time_point delivered;
  // No count can equal -1, so a result delivered before the first write is ignored.
  qint64 expected = -1;
  QObject::connect(watch.get(), &WatchedQuery::rowsChanged, &loop, [&](const SqlRows& rows) {
    if (rows.front().integer(u"n") == expected) {
      delivered = Clock::now();
      loop.quit();
    }
  });
  // Counts all sales, while the watched query filters by till. The two agree because each sale
  // here belongs to till-1. After the filling it is 500, so the first awaited result is 501.
  qint64 count = awaitTask(till.db->get("SELECT count(*) AS n FROM sales")).integer(u"n").value_or(0);
  std::vector<double> micros;
  for (auto _ : state) {
    expected = ++count;
    // The empty time marks that nothing has arrived yet, and must be set before the write starts.
    delivered = {};
    // The lambda needs a name that outlives the task: its captures live in the lambda object, not
    // in the coroutine's frame, and the coroutine uses them after it resumes.
    const auto write = [&]() -> QCoro::Task<> {
      co_await recordThroughViews(*till.db, till.identity);
      committed = Clock::now();
    };
    auto task = write();
    // The task starts running as soon as it is called. If the result had already arrived, the quit
    // would have come before exec, and the loop would then wait for a second one.
    if (delivered == Clock::time_point{}) loop.exec();
    // This counter leaves out the write itself, whereas the benchmark's own time column covers the
    // whole iteration.
    micros.push_back(std::chrono::duration<double, std::micro>(delivered - committed).count());
  }
  report(state, micros);
}
BENCHMARK(BM_WatchedQueryAfterCommit)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The cost of the trips to the database worker alone: twenty trivial reads.
void BM_Hops(benchmark::State& state) {
  Till till;
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    awaitTask(till.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
      // The reads touch no table and run one after another, so the time is mostly twenty round
      // trips plus beginning and ending the transaction. A median of 400 microseconds would put a
      // trip at 20 at most.
      for (int i = 0; i < 20; ++i) co_await tx.getAll("SELECT 1");
    }));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, micros);
}
BENCHMARK(BM_Hops)->Name("twenty_reads_in_a_write_transaction")->Iterations(2000)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  // Must exist before any benchmark runs, because the database tasks and the watched query are
  // waited for in Qt event loops.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
