// One scan, from the code to the line on the open sale, without the screen:
// the code looked up in an encrypted till database of 100,000 products, the
// product added to an open sale of 200 lines through the basket notifier
// against the shop's 500 promotions (re-priced, kept on the PC and notified),
// against the same look-up and a bare add-and-reprice of the basket alone.
// Reports the median and 99th percentile of each, and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/basket_store.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/storage/memory_local_store.h"

namespace {

constexpr int kProducts = 100'000;
constexpr int kDepartments = 300;
constexpr int kPromotions = 500;
constexpr int kLines = 200;
constexpr int kScans = 2'000;

template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> result;
  std::exception_ptr failure;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      result.emplace(co_await task);
    } catch (...) {
      failure = std::current_exception();
    }
  }());
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

void run(QCoro::Task<void> task) {
  std::exception_ptr failure;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
  }());
  if (failure) std::rethrow_exception(failure);
}

// A fixed pseudo-random sequence, so every run scans the same codes.
struct Sequence {
  std::uint32_t state;
  int next(int below) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(below));
  }
};

QString productId(int n) { return QStringLiteral("p%1").arg(n, 6, 10, QLatin1Char('0')); }
QString barcodeOf(int n) { return QStringLiteral("50%1").arg(n, 11, 10, QLatin1Char('0')); }

TillIdentity shopTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  return identity;
}

QString compact(const QJsonObject& data) {
  return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// The shop's promotions: several kinds over a few to a few dozen products
// anywhere in the catalogue, a few over a department, and some on products
// of the open sale so that its lines save.
QList<Promotion> shopPromotions(const std::vector<int>& saleProducts) {
  QList<Promotion> promotions;
  Sequence seq{12345};
  for (int k = 0; k < kPromotions; ++k) {
    Promotion p;
    p.id = QStringLiteral("offer%1").arg(k);
    p.name = QStringLiteral("Offer %1").arg(k);
    switch (k % 5) {
      case 0:
        p.type = PromotionType::percentOff;
        p.value = 1000;
        break;
      case 1:
        p.type = PromotionType::amountOff;
        p.value = 10 + seq.next(40);
        break;
      case 2:
        p.type = PromotionType::price;
        p.value = 50 + seq.next(200);
        break;
      case 3:
        p.type = PromotionType::multibuy;
        p.buyQty = 2;
        p.value = 300;
        break;
      default:
        p.type = PromotionType::buyGetFree;
        p.buyQty = 2;
        p.freeQty = 1;
        break;
    }
    if (k % 20 == 0) {
      PromotionItem item;
      item.departmentIds = {QStringLiteral("d%1").arg(seq.next(kDepartments))};
      p.items.append(item);
    } else {
      const int count = 1 + seq.next(30);
      for (int n = 0; n < count; ++n) {
        PromotionItem item;
        item.productId = k % 25 == 1 ? productId(saleProducts[std::size_t(seq.next(int(saleProducts.size())))])
                                     : productId(seq.next(kProducts));
        p.items.append(item);
      }
    }
    promotions.append(p);
  }
  return promotions;
}

// The session around the open sale: somebody signed in, a shift open, the promotions loaded.
class BenchContext final : public OpenSaleContext {
 public:
  QList<Promotion> list;
  std::optional<StaffMember> signedIn() const override {
    StaffMember person;
    person.id = QStringLiteral("ann");
    person.name = QStringLiteral("Ann");
    return person;
  }
  std::optional<QString> openShiftId() const override { return QStringLiteral("shift-1"); }
  std::optional<TillSettings> tillSettings() const override { return TillSettings{}; }
  std::optional<QList<Promotion>> promotions() const override { return list; }
  bool wastageMode() const override { return false; }
  bool tendersTaken() const override { return false; }
  std::int64_t paymentCashbackPence() const override { return 0; }
  void setPaymentCashback(std::int64_t) override {}
  QCoro::Task<std::int64_t> cashbackOnTheMachine(QString) override { co_return 0; }
  void changeQueued() override {}
  void saleRecorded(const SaleRecord&) override {}
  QCoro::Task<std::optional<QString>> staffName(QString) override { co_return std::nullopt; }
};

struct Shop {
  QTemporaryDir folder;
  std::shared_ptr<SyncDatabase> db;
  std::shared_ptr<PowerSyncCatalogueRepository> catalogue;
  std::vector<int> saleProducts;
  std::vector<int> scans;

  Shop() {
    db = run(SyncDatabase::open(
        SyncOpenOptions{folder.filePath("pos.db"),
                        QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'"),
                        clientSchema(),
                        {}}));
    const QString products = clientSchema().find(u"products")->storageTable();
    const QString shopRows = clientSchema().find(u"site_products")->storageTable();
    const QString sites = clientSchema().find(u"sites")->storageTable();
    QList<QPair<QString, QVariantList>> rows;
    rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(sites),
                      QVariantList{QStringLiteral("s1"), compact({{"name", "Corner Shop"}, {"own_products", 1}})});
    Sequence seq{20250309};
    for (int p = 0; p < kProducts; ++p) {
      const QJsonObject shopRow{{"site_id", "s1"}, {"product_id", productId(p)}, {"ranged", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(shopRows),
                        QVariantList{QStringLiteral("sp-") + productId(p), compact(shopRow)});
      const QJsonObject data{{"name", QStringLiteral("Product %1").arg(p)},
                             {"barcode", barcodeOf(p)},
                             {"department_id", QStringLiteral("d%1").arg(seq.next(kDepartments))},
                             {"price_pence", 50 + seq.next(1500)},
                             {"active", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(products),
                        QVariantList{productId(p), compact(data)});
    }
    auto write = [&rows](WriteContext& tx) -> QCoro::Task<void> {
      for (const auto& [sql, params] : rows) co_await tx.execute(sql, params);
    };
    run(db->writeTransaction(write));
    catalogue = std::make_shared<PowerSyncCatalogueRepository>(db, nullptr, [] { return std::optional(shopTill()); });
    for (int line = 0; line < kLines; ++line) saleProducts.push_back(seq.next(kProducts));
    // Most scans are more of what the sale holds, some are new lines.
    for (int scan = 0; scan < kScans; ++scan) {
      scans.push_back(scan % 10 == 0 ? seq.next(kProducts) : saleProducts[std::size_t(seq.next(kLines))]);
    }
  }

  Product lookUp(int product) const {
    const ScannedProduct found = run(findScanned(*catalogue, barcodeOf(product)));
    if (!found.product) throw std::runtime_error("a scanned code found nothing");
    return *found.product;
  }
};

Shop& shop() {
  static Shop instance;
  return instance;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double micros(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::micro>(span).count();
}

// The whole road of a scan through the notifier, against the look-up and the
// basket's own add-and-reprice.
void BM_ScanToLine(benchmark::State& state) {
  Shop& s = shop();
  BenchContext context;
  context.list = shopPromotions(s.saleProducts);
  MemoryLocalStore device;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  auto sales = std::make_shared<PowerSyncSaleRepository>(s.db, [] { return std::optional(shopTill()); });
  BasketNotifier notifier(context, {sales, s.catalogue, std::make_shared<BasketStore>(device)}, cashLines, leftOpen);
  int notified = 0;
  QObject::connect(&notifier, &BasketNotifier::changed, [&notified] { ++notified; });
  std::vector<Product> held;
  for (int product : s.saleProducts) {
    held.push_back(s.lookUp(product));
    notifier.add(held.back());
  }
  QCoreApplication::processEvents();
  // The same open sale for the bare basket.
  BasketPtr bare = notifier.basket();

  std::vector<double> whole;
  std::vector<double> alone;
  std::vector<double> lookUps;
  for (auto _ : state) {
    for (std::size_t scan = 0; scan < s.scans.size(); ++scan) {
      const auto started = std::chrono::steady_clock::now();
      const Product product = s.lookUp(s.scans[scan]);
      if (!notifier.add(product)) state.SkipWithError("the sale cap refused a scan");
      const auto added = std::chrono::steady_clock::now();
      whole.push_back(micros(added - started));

      const auto lookingUp = std::chrono::steady_clock::now();
      const Product again = s.lookUp(s.scans[scan]);
      const auto lookedUp = std::chrono::steady_clock::now();
      bare = bare->copyWith({.promotions = context.list})->add(again, {.newLineId = QStringLiteral("b%1").arg(scan)});
      const auto repriced = std::chrono::steady_clock::now();
      alone.push_back(micros(repriced - lookingUp));
      lookUps.push_back(micros(lookedUp - lookingUp));
      benchmark::DoNotOptimize(bare);
      // Lets the kept copy's writes land between scans, as they do between a cashier's scans.
      QCoreApplication::processEvents();
    }
  }
  state.counters["scan_p50_us"] = percentile(whole, 0.50);
  state.counters["scan_p99_us"] = percentile(whole, 0.99);
  state.counters["lookup_reprice_p50_us"] = percentile(alone, 0.50);
  state.counters["lookup_reprice_p99_us"] = percentile(alone, 0.99);
  state.counters["lookup_p50_us"] = percentile(lookUps, 0.50);
  state.counters["lookup_p99_us"] = percentile(lookUps, 0.99);
  state.counters["ratio_p50"] = percentile(whole, 0.50) / percentile(alone, 0.50);
  state.counters["ratio_p99"] = percentile(whole, 0.99) / percentile(alone, 0.99);
  state.counters["notified"] = notified;
}
BENCHMARK(BM_ScanToLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
