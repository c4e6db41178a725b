// Saving a sale at the till: the sale store's recording of a ten-line sale
// paid half in cash and half by card, with its receipt number, stock
// movements and journal row, on the encrypted till database; against the same
// rows written into plain tables of the same file in one write transaction
// (the same WAL file, synchronous = FULL); and how long this disk takes to
// sync a small write, the floor under every saved sale.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/domain/sale_record_builder.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/receipt_token.h"
#include "keelson/security/journal_hash.h"
#include "support/task_wait.h"

namespace {

using Clock = std::chrono::steady_clock;


const QString kRawKey = QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'");
constexpr int kLines = 10;
constexpr int kTradedSales = 500;

// Beside the build, so the database and the sync probe share one disk.
QString buildFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_sale_record-XXXXXX"); }

TillIdentity benchTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 3;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

// Ten different stocked products, one of each.
BasketPtr tenLineBasket() {
  auto basket = std::make_shared<Basket>();
  basket->id = newId();
  for (int i = 0; i < kLines; ++i) {
    BasketLine line;
    line.id = newId();
    line.product.id = QStringLiteral("product-%1").arg(i);
    line.product.name = QStringLiteral("Semi-skimmed milk 2 pints");
    line.product.departmentId = QStringLiteral("grocery");
    line.product.pricePence = 125 + i;
    line.product.active = true;
    line.product.trackStock = true;
    line.quantity = 1;
    line.unitPricePence = 125 + i;
    basket->lines.push_back(std::make_shared<const BasketLine>(line));
  }
  return basket;
}

QList<Tender> cashAndCard(const BasketPtr& basket) {
  const std::int64_t total = basket->totalPence();
  return {Tender::cash(600, 1000), Tender::byCard(total - 600, CardDetails{"dojo", "ref-1", "visa", "1234", "A1"})};
}

const QStringList kPlainTables{
    "CREATE TABLE plain_sales (id TEXT PRIMARY KEY, site_id TEXT, till_id TEXT, shift_id TEXT, staff_id TEXT, "
    "receipt_number TEXT, receipt_seq INTEGER, receipt_token TEXT, subtotal_pence INTEGER, discount_percent INTEGER, "
    "discount_pence INTEGER, vat_pence INTEGER, total_pence INTEGER, customer_id TEXT, organisation_customer_id TEXT, "
    "staff_purchase_for TEXT, loyalty_member_code TEXT, loyalty_member_ref TEXT, loyalty_tier TEXT, loyalty_group "
    "TEXT, loyalty_scanned_at TEXT, occurred_at TEXT)",
    "CREATE TABLE plain_sale_lines (id TEXT PRIMARY KEY, site_id TEXT, sale_id TEXT, product_id TEXT, is_kit INTEGER, "
    "parent_line_id TEXT, name TEXT, department_id TEXT, quantity INTEGER, quantity_milli INTEGER, unit_price_pence "
    "INTEGER, list_price_pence INTEGER, open_price INTEGER, vat_rate INTEGER, tax_rate_id TEXT, discount_pence "
    "INTEGER, discount_source TEXT, discount_percent INTEGER, discount_reason_id TEXT, discount_reason TEXT, "
    "approved_by TEXT, promotion_id TEXT, promotion_name TEXT, reduction_id TEXT, scanned_code TEXT, price_group TEXT, "
    "member_price_id TEXT, total_pence INTEGER, vat_pence INTEGER)",
    "CREATE INDEX plain_sale_lines_sale ON plain_sale_lines (sale_id)",
    "CREATE TABLE plain_stock_movements (id TEXT PRIMARY KEY, site_id TEXT, product_id TEXT, staff_id TEXT, type TEXT, "
    "quantity_delta INTEGER, quantity_delta_milli INTEGER, reference_id TEXT, occurred_at TEXT)",
    "CREATE TABLE plain_sale_payments (id TEXT PRIMARY KEY, site_id TEXT, sale_id TEXT, method TEXT, amount_pence "
    "INTEGER, tendered_pence INTEGER, change_pence INTEGER, status TEXT, provider TEXT, provider_ref TEXT, card_type "
    "TEXT, card_last4 TEXT, auth_code TEXT, cashback_pence INTEGER)",
    "CREATE INDEX plain_sale_payments_sale ON plain_sale_payments (sale_id)",
    "CREATE TABLE plain_till_transactions (id TEXT PRIMARY KEY, till_id TEXT, seq INTEGER, kind TEXT, record_id TEXT, "
    "shift_id TEXT, staff_id TEXT, approved_by TEXT, amount_pence INTEGER, occurred_at TEXT, prev_hash TEXT, hash "
    "TEXT, content_hash TEXT)",
    "CREATE TABLE plain_till_counter (id TEXT PRIMARY KEY, seq INTEGER, hash TEXT, receipt_seq INTEGER, last_at TEXT)",
    "INSERT INTO plain_till_counter (id, seq, receipt_seq) VALUES ('till-1', 0, 0)"};

QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
QVariant orNull(const std::optional<std::int64_t>& number) { return number ? QVariant(qint64(*number)) : QVariant(); }
QVariant orNull(const std::optional<int>& number) { return number ? QVariant(*number) : QVariant(); }

// The rows the sale store writes for a sale, with the same values, into the
// plain tables: the receipt number taken from the counter row, the sale, its
// lines and stock movements, its payments, and the hash-chained journal row.
QCoro::Task<void> recordInPlainTables(SyncDatabase& db, const TillIdentity& identity, BasketPtr basket,
                                      QList<Tender> tenders) {
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    const QVariantList till{identity.tillId};
    const QString counterSql = QStringLiteral("SELECT * FROM plain_till_counter WHERE id = ?");
    const auto counter = co_await tx.getOptional(counterSql, till);
    const qint64 number = counter->integer(u"receipt_seq").value_or(0) + 1;
    const QVariantList taken{number, identity.tillId};
    co_await tx.execute(QStringLiteral("UPDATE plain_till_counter SET receipt_seq = ? WHERE id = ?"), taken);

    const Instant soldAt = tillNow();
    const SaleRecord record = buildSaleRecord(*basket, std::nullopt, soldAt, number, "shift-1", "staff-1", tenders,
                                              identity.tillNumber, newReceiptToken(soldAt));
    const QVariantList sale{record.id,
                            identity.site.id,
                            identity.tillId,
                            record.shiftId,
                            record.staffId,
                            record.receiptNumber,
                            qint64(record.receiptSeq),
                            orNull(record.receiptToken),
                            qint64(record.subtotalPence),
                            record.discountPercent,
                            qint64(record.discountPence),
                            qint64(record.vatPence),
                            qint64(record.totalPence),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            QVariant(),
                            isoNow(record.soldAt)};
    co_await tx.execute(QStringLiteral("INSERT INTO plain_sales VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, ?)"),
                        sale);
    for (const SaleLineRecord& line : record.lines) {
      const QVariantList values{line.id,
                                identity.site.id,
                                record.id,
                                line.productId,
                                line.isKit ? 1 : 0,
                                orNull(line.parentLineId),
                                line.name,
                                orNull(line.departmentId),
                                line.quantity,
                                orNull(line.quantityMilli),
                                qint64(line.unitPricePence),
                                orNull(line.listPricePence),
                                line.openPrice ? 1 : 0,
                                line.vatRate,
                                orNull(line.taxRateId),
                                qint64(line.discountPence),
                                line.discountSource,
                                orNull(line.discountPercent),
                                orNull(line.discountReasonId),
                                orNull(line.discountReason),
                                orNull(line.approvedBy),
                                orNull(line.promotionId),
                                orNull(line.promotionName),
                                orNull(line.reductionId),
                                orNull(line.scannedCode),
                                orNull(line.priceGroup),
                                orNull(line.memberPriceId),
                                qint64(line.totalPence),
                                qint64(line.vatPence)};
      co_await tx.execute(QStringLiteral("INSERT INTO plain_sale_lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
      const qint64 milli = line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
      const QVariantList movement{newId(),       identity.site.id, line.productId, record.staffId,       "sale",
                                  -milli / 1000, -milli,           record.id,      isoNow(record.soldAt)};
      co_await tx.execute(QStringLiteral("INSERT INTO plain_stock_movements VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          movement);
    }
    for (const PaymentRecord& payment : record.payments) {
      const bool cash = payment.method == PaymentMethod::cash;
      const std::optional<CardDetails>& card = payment.card;
      const QVariantList values{payment.id,
                                identity.site.id,
                                record.id,
                                toText(payment.method),
                                qint64(payment.amountPence),
                                cash ? orNull(payment.tenderedPence) : QVariant(),
                                cash ? orNull(payment.changePence) : QVariant(),
                                "approved",
                                card ? QVariant(card->provider) : QVariant(),
                                card ? orNull(card->providerRef) : QVariant(),
                                card ? orNull(card->cardType) : QVariant(),
                                card ? orNull(card->last4) : QVariant(),
                                card ? orNull(card->authCode) : QVariant(),
                                qint64(payment.cashbackPence)};
      co_await tx.execute(
          QStringLiteral("INSERT INTO plain_sale_payments VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    }

    const auto head = co_await tx.getOptional(counterSql, till);
    JournalHashFields fields{identity.tillId,
                             head->integer(u"seq").value_or(0) + 1,
                             "sale",
                             record.id,
                             "shift-1",
                             "staff-1",
                             std::nullopt,
                             record.totalPence,
                             soldAt,
                             QString(64, QLatin1Char('d')),
                             head->text(u"hash").value_or(kChainStart)};
    const QString hash = journalHash(fields);
    const QVariantList row{newId(),
                           identity.tillId,
                           fields.seq,
                           "sale",
                           record.id,
                           "shift-1",
                           "staff-1",
                           QVariant(),
                           qint64(record.totalPence),
                           isoNow(soldAt),
                           fields.previousHash,
                           hash,
                           *fields.contentHash};
    co_await tx.execute(QStringLiteral("INSERT INTO plain_till_transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?)"),
                        row);
    const QVariantList moved{fields.seq, hash, isoNow(), identity.tillId};
    co_await tx.execute(QStringLiteral("UPDATE plain_till_counter SET seq = ?, hash = ?, last_at = ? WHERE id = ?"),
                        moved);
  });
}

QCoro::Task<void> recordThroughStore(PowerSyncSaleRepository& sales, BasketPtr basket, QList<Tender> tenders) {
  co_await sales.recordSale(basket, std::nullopt, {}, "shift-1", "staff-1", tenders);
}

// An encrypted till database that has been trading a while, in both forms.
struct Till {
  QTemporaryDir dir{buildFolder()};
  std::shared_ptr<SyncDatabase> db;
  TillIdentity identity = benchTill();
  std::unique_ptr<PowerSyncSaleRepository> sales;

  Till() {
    db = awaitTask(SyncDatabase::open(SyncOpenOptions{dir.filePath("pos.db"), kRawKey, clientSchema(), {}}));
    sales = std::make_unique<PowerSyncSaleRepository>(db, [] { return std::optional<TillIdentity>(benchTill()); });
    for (const QString& sql : kPlainTables) awaitTask(db->execute(sql));
    for (int i = 0; i < kTradedSales; ++i) {
      const BasketPtr basket = tenLineBasket();
      awaitTask(recordThroughStore(*sales, basket, cashAndCard(basket)));
      awaitTask(recordInPlainTables(*db, identity, basket, cashAndCard(basket)));
    }
  }
  ~Till() { awaitTask(db->close()); }
};

struct Spread {
  double median = 0;
  double p99 = 0;
  double max = 0;
};

Spread spreadOf(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) { return micros[std::min(micros.size() - 1, std::size_t(q * micros.size()))]; };
  return {at(0.5), at(0.99), micros.back()};
}

void report(benchmark::State& state, const std::vector<double>& micros, const QString& name) {
  const Spread spread = spreadOf(micros);
  state.counters[(name + "_median_us").toStdString()] = spread.median;
  state.counters[(name + "_p99_us").toStdString()] = spread.p99;
  state.counters[(name + "_max_us").toStdString()] = spread.max;
}

// Both ways in turn, sale by sale, so drift in the disk's speed during the
// run falls on both alike.
void BM_RecordSale(benchmark::State& state) {
  Till till;
  std::vector<double> store;
  std::vector<double> plain;
  for (auto _ : state) {
    const BasketPtr basket = tenLineBasket();
    const QList<Tender> tenders = cashAndCard(basket);
    auto start = Clock::now();
    awaitTask(recordThroughStore(*till.sales, basket, tenders));
    store.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    start = Clock::now();
    awaitTask(recordInPlainTables(*till.db, till.identity, basket, tenders));
    plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, store, "store");
  report(state, plain, "plain");
  state.counters["ratio_median"] = spreadOf(store).median / spreadOf(plain).median;
  state.counters["ratio_p99"] = spreadOf(store).p99 / spreadOf(plain).p99;
}
BENCHMARK(BM_RecordSale)->Name("record_sale_store_and_plain")->Iterations(1000)->Unit(benchmark::kMillisecond);

// One way only, `range(0)` sales in one go, for counting the syncs of each:
// run under `strace -f -c -e trace=fdatasync,fsync` for two counts of sales
// and divide the difference in syncs by the difference in sales.
template <bool throughStore>
void BM_RecordOneWay(benchmark::State& state) {
  Till till;
  std::vector<double> micros;
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) {
      const BasketPtr basket = tenLineBasket();
      const auto start = Clock::now();
      if constexpr (throughStore) {
        awaitTask(recordThroughStore(*till.sales, basket, cashAndCard(basket)));
      } else {
        awaitTask(recordInPlainTables(*till.db, till.identity, basket, cashAndCard(basket)));
      }
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  report(state, micros, throughStore ? "store" : "plain");
}
BENCHMARK(BM_RecordOneWay<true>)
    ->Name("record_sale_store_only")
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOneWay<false>)
    ->Name("record_sale_plain_only")
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The disk's own floor: a 4 KiB write to a file beside the build, then fsync.
void BM_DiskSync(benchmark::State& state) {
  QTemporaryDir dir{buildFolder()};
  const QByteArray path = dir.filePath("sync-probe").toLocal8Bit();
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot open the probe file");
    return;
  }
  std::array<char, 4096> page{};
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (::pwrite(fd, page.data(), page.size(), 0) != ssize_t(page.size()) || ::fsync(fd) != 0) {
      state.SkipWithError("write or fsync failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ::close(fd);
  if (!micros.empty()) report(state, micros, "fsync");
}
BENCHMARK(BM_DiskSync)->Name("disk_fsync_4k")->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
