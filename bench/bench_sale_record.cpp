// Saving a sale at the till: the sale store's recording of a ten-line sale
// paid half in cash and half by card, with its receipt number, stock
// movements and journal row, on the encrypted till database; against the
// same rows written through the same synced views in one write transaction
// with the same durability, by the shortest road (the floor); and how long
// this disk takes to sync a small write, the floor under every saved sale.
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
#include "core/db/sync/sql_connection.h"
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

QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
QVariant orNull(const std::optional<std::int64_t>& number) { return number ? QVariant(qint64(*number)) : QVariant(); }
QVariant orNull(const std::optional<int>& number) { return number ? QVariant(*number) : QVariant(); }

// The floor under a saved sale: the rows the sale store writes, with the same
// values, through the same synced views (so each row is queued for upload as
// the store's are) in one write transaction with the same durability, by the
// shortest road there is: one trip to the database worker that takes the
// receipt number from the counter row and writes the sale, its lines and
// stock movements, its payments and the hash-chained journal row. It keeps a
// till of its own, so that its numbers and journal do not mix with the
// store's. What the store does beyond this can be added back a part at a time.
struct FloorParts {
  bool readBack = false;  // the sale's digest fields read back before the journal row
  bool checks = false;    // the numbers already used, the shop's numbering and the products new to the shop
};

const QString kFloorTill = QStringLiteral("till-floor");

void recordOnConnection(SqlConnection& c, const TillIdentity& identity, const Basket& basket,
                        const QList<Tender>& tenders, Instant soldAt, QString token, FloorParts parts) {
  const QVariantList till{kFloorTill};
  const QString counterSql = QStringLiteral("SELECT * FROM till_counter WHERE id = ?");
  const auto counter = c.queryOptional(counterSql, till);
  qint64 number = (counter ? counter->integer(u"receipt_seq").value_or(0) : 0) + 1;
  if (parts.checks) {
    const QVariantList used{kFloorTill, 999999999};
    const auto highest = c.queryOptional(
        QStringLiteral("SELECT MAX(receipt_seq) AS n FROM sales WHERE till_id = ? AND receipt_seq <= ?"), used);
    number = std::max(number, (highest ? highest->integer(u"n").value_or(0) : 0) + 1);
  }
  const QVariantList taken{number, kFloorTill};
  c.execute(QStringLiteral("UPDATE till_counter SET receipt_seq = ? WHERE id = ?"), taken);
  if (parts.checks) {
    const QVariantList site{identity.site.id};
    c.queryOptional(QStringLiteral("SELECT shop_code FROM sites WHERE id = ?"), site);
  }

  const SaleRecord record = buildSaleRecord(basket, std::nullopt, soldAt, number, "shift-1", "staff-1", tenders,
                                            identity.tillNumber, token);
  const QVariantList sale{record.id,
                          identity.site.id,
                          kFloorTill,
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
  c.execute(QStringLiteral(
                "INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, "
                "receipt_token, subtotal_pence, discount_percent, discount_pence, vat_pence, total_pence, customer_id, "
                "organisation_customer_id, staff_purchase_for, loyalty_member_code, loyalty_member_ref, loyalty_tier, "
                "loyalty_group, loyalty_scanned_at, occurred_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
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
    c.execute(QStringLiteral(
                  "INSERT INTO sale_lines (id, site_id, sale_id, product_id, is_kit, parent_line_id, name, "
                  "department_id, quantity, quantity_milli, unit_price_pence, list_price_pence, open_price, vat_rate, "
                  "tax_rate_id, discount_pence, discount_source, discount_percent, discount_reason_id, "
                  "discount_reason, approved_by, promotion_id, promotion_name, reduction_id, scanned_code, "
                  "price_group, member_price_id, total_pence, vat_pence) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values);
    const qint64 milli = line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
    const QVariantList movement{newId(),       identity.site.id, line.productId, record.staffId,       "sale",
                                -milli / 1000, -milli,           record.id,      isoNow(record.soldAt)};
    c.execute(QStringLiteral("INSERT INTO stock_movements (id, site_id, product_id, staff_id, type, quantity_delta, "
                             "quantity_delta_milli, reference_id, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              movement);
  }
  if (parts.checks) {
    for (const SaleLineRecord& line : record.lines) {
      const QVariantList values{newId(), QVariant(), isoNow(record.soldAt), line.productId};
      c.execute(QStringLiteral("INSERT INTO shop_adds (id, product_id, price_pence, added_at) "
                               "SELECT ?, p.id, ?, ? FROM products p WHERE p.id = ? AND "
                               "COALESCE(p.department_item, 0) = 0 AND p.system_key IS NULL "
                               "AND NOT EXISTS (SELECT 1 FROM site_products sp WHERE sp.product_id = p.id) "
                               "AND NOT EXISTS (SELECT 1 FROM shop_adds sa WHERE sa.product_id = p.id)"),
                values);
    }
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
    c.execute(QStringLiteral("INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, tendered_pence, "
                             "change_pence, status, provider, provider_ref, card_type, card_last4, auth_code, "
                             "cashback_pence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values);
  }
  if (parts.readBack) {
    // The same three reads as the store's digest check, their rows kept.
    const QVariantList bySale{record.id};
    c.queryOptional(QStringLiteral("SELECT subtotal_pence, COALESCE(discount_pence, 0) AS discount_pence, vat_pence, "
                                   "total_pence FROM sales WHERE id = ?"),
                    bySale);
    c.query(QStringLiteral("SELECT id, product_id, quantity, unit_price_pence, vat_rate, COALESCE(discount_pence, 0) "
                           "AS discount_pence, total_pence, vat_pence FROM sale_lines WHERE sale_id = ?"),
            bySale);
    c.query(QStringLiteral("SELECT id, method, amount_pence, COALESCE(cashback_pence, 0) AS cashback_pence FROM "
                           "sale_payments WHERE sale_id = ?"),
            bySale);
  }

  const auto head = c.queryOptional(counterSql, till);
  JournalHashFields fields{kFloorTill,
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
                         kFloorTill,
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
  c.execute(QStringLiteral("INSERT INTO till_transactions (id, till_id, seq, kind, record_id, shift_id, staff_id, "
                           "approved_by, amount_pence, occurred_at, prev_hash, hash, content_hash) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            row);
  const QVariantList moved{fields.seq, hash, isoNow(soldAt), kFloorTill};
  c.execute(QStringLiteral("UPDATE till_counter SET seq = ?, hash = ?, last_at = ? WHERE id = ?"), moved);
}

QCoro::Task<void> recordAtFloor(SyncDatabase& db, const TillIdentity& identity, BasketPtr basket,
                                QList<Tender> tenders, FloorParts parts = {}) {
  co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
    // The clock and the receipt token are read here, as the store reads them.
    const Instant soldAt = tillNow();
    const QString token = newReceiptToken(soldAt);
    auto job = [&, soldAt, token](SqlConnection& c) {
      recordOnConnection(c, identity, *basket, tenders, soldAt, token, parts);
    };
    auto running = tx.runOnConnection(job);
    co_await running;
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
    awaitTask(db->execute(QStringLiteral("INSERT INTO till_counter (id, seq, receipt_seq) VALUES (?, 0, 0)"),
                          {kFloorTill}));
    for (int i = 0; i < kTradedSales; ++i) {
      const BasketPtr basket = tenLineBasket();
      awaitTask(recordThroughStore(*sales, basket, cashAndCard(basket)));
      const BasketPtr another = tenLineBasket();
      awaitTask(recordAtFloor(*db, identity, another, cashAndCard(another)));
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

// The store and the floor in turn, sale by sale, so drift in the disk's
// speed during the run falls on all alike; and the floor with the store's
// digest read-back, then also its checks, to show what each costs.
void BM_RecordSale(benchmark::State& state) {
  Till till;
  std::vector<double> store;
  std::vector<double> floor;
  std::vector<double> readBack;
  std::vector<double> checked;
  const auto timed = [](std::vector<double>& into, auto&& work) {
    const auto start = Clock::now();
    work();
    into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  };
  for (auto _ : state) {
    // Each sale its own basket, so that no two share an id.
    std::array<BasketPtr, 4> baskets{tenLineBasket(), tenLineBasket(), tenLineBasket(), tenLineBasket()};
    std::array<QList<Tender>, 4> tenders{cashAndCard(baskets[0]), cashAndCard(baskets[1]), cashAndCard(baskets[2]),
                                         cashAndCard(baskets[3])};
    timed(store, [&] { awaitTask(recordThroughStore(*till.sales, baskets[0], tenders[0])); });
    timed(floor, [&] { awaitTask(recordAtFloor(*till.db, till.identity, baskets[1], tenders[1])); });
    timed(readBack,
          [&] { awaitTask(recordAtFloor(*till.db, till.identity, baskets[2], tenders[2], {true, false})); });
    timed(checked, [&] { awaitTask(recordAtFloor(*till.db, till.identity, baskets[3], tenders[3], {true, true})); });
  }
  report(state, store, "store");
  report(state, floor, "floor");
  report(state, readBack, "floor_read_back");
  report(state, checked, "floor_read_back_checks");
  const Spread atStore = spreadOf(store);
  const Spread atFloor = spreadOf(floor);
  const Spread withReadBack = spreadOf(readBack);
  const Spread withChecks = spreadOf(checked);
  state.counters["ratio_median"] = atStore.median / atFloor.median;
  state.counters["ratio_p99"] = atStore.p99 / atFloor.p99;
  // What the store costs above the floor, and how much of that the digest
  // read-back and the checks account for (at the median; the rest is the
  // store's own trips to the worker and its work on the caller's thread).
  state.counters["above_floor_median_us"] = atStore.median - atFloor.median;
  state.counters["read_back_median_us"] = withReadBack.median - atFloor.median;
  state.counters["checks_median_us"] = withChecks.median - withReadBack.median;
}
BENCHMARK(BM_RecordSale)->Name("record_sale_store_and_floor")->Iterations(1000)->Unit(benchmark::kMillisecond);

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
        awaitTask(recordAtFloor(*till.db, till.identity, basket, cashAndCard(basket)));
      }
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  report(state, micros, throughStore ? "store" : "floor");
}
BENCHMARK(BM_RecordOneWay<true>)
    ->Name("record_sale_store_only")
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOneWay<false>)
    ->Name("record_sale_floor_only")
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
