// The product search index on a catalogue of 100,000 products with brands,
// sizes, barcodes and a shop that keeps its own products, in an encrypted
// till database: how fast the first fill runs, and how long the catalogue's
// product search takes against the bare full-text match on the same index.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/client_schema.h"
#include "core/db/local/product_search_index.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "keelson/format/shop_time.h"

namespace {

constexpr int kProducts = 100'000;
constexpr int kBrands = 600;
// Enough that the p99 of a run (two passes) is not one of its few worst.
constexpr int kQueries = 600;
// A page of the sale screen's product grid.
constexpr int kPage = 50;
// The page cache the till gives its reading connection.
constexpr std::int64_t kTillReaderCacheMib = 32;

// Runs a task to its end on a nested event loop; a failure ends the benchmark.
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

const QStringList kWords{
    "apple",      "banana",      "orange",     "lemon",    "strawberry", "raspberry",  "blueberry", "cherry",
    "chocolate",  "caramel",     "vanilla",    "hazelnut", "peanut",     "almond",     "coconut",   "coffee",
    "tea",        "green",       "black",      "white",    "wholemeal",  "granary",    "sourdough", "bread",
    "milk",       "semi",        "skimmed",    "cream",    "butter",     "cheese",     "cheddar",   "mature",
    "mild",       "yoghurt",     "natural",    "greek",    "honey",      "jam",        "marmalade", "biscuits",
    "digestive",  "crackers",    "crisps",     "salted",   "vinegar",    "smoky",      "bacon",     "chicken",
    "beef",       "tomato",      "soup",       "beans",    "baked",      "spaghetti",  "penne",     "rice",
    "basmati",    "noodles",     "curry",      "sauce",    "ketchup",    "mayonnaise", "mustard",   "pickle",
    "sparkling",  "still",       "water",      "cola",     "lemonade",   "juice",      "smoothie",  "energy",
    "drink",      "lager",       "cider",      "ale",      "wine",       "red",        "rose",      "gin",
    "vodka",      "whisky",      "tonic",      "washing",  "liquid",     "powder",     "tablets",   "bleach",
    "toilet",     "tissue",      "kitchen",    "roll",     "foil",       "bags",       "batteries", "candles",
    "shampoo",    "conditioner", "toothpaste", "soap",     "deodorant",  "razor",      "cereal",    "flakes",
    "porridge",   "oats",        "muesli",     "granola",  "frozen",     "peas",       "chips",     "pizza",
    "margherita", "pepperoni",   "lasagne",    "pie",      "pasty",      "sausage",    "rolls",     "sandwich",
    "wrap",       "salad",       "coleslaw",   "houmous",  "olives",     "pesto",      "stock",     "cubes",
    "gravy",      "granules",    "sugar",      "caster",   "flour",      "plain",      "self",      "raising",
    "eggs",       "free",        "range",      "large",    "medium",     "organic",    "classic",   "original",
    "light",      "extra",       "premium",    "family",   "value",      "mini",       "multipack", "sharing"};

const QStringList kSizes{"500ml", "1l",   "2l",   "330ml",  "4 x 440ml", "70cl",   "75cl",
                         "100g",  "250g", "400g", "500g",   "1kg",       "6 pack", "12 pack",
                         "200ml", "45g",  "150g", "2 pint", "4 pint",    "24 pack"};

QString brandName(std::mt19937& random) {
  static const QStringList syllables{"val", "ley", "dor", "bri", "mar", "ton", "kes", "ash", "fen", "wick",
                                     "lo",  "ra",  "bel", "cor", "dan", "el",  "fir", "gal", "hol", "ind"};
  QString name;
  const int parts = 2 + static_cast<int>(random() % 2);
  for (int i = 0; i < parts; ++i) name += syllables.at(static_cast<int>(random() % syllables.size()));
  name[0] = name[0].toUpper();
  return name;
}

QString productName(std::mt19937& random) {
  QStringList words;
  const int count = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < count; ++i) {
    QString word = kWords.at(static_cast<int>(random() % kWords.size()));
    word[0] = word[0].toUpper();
    words << word;
  }
  return words.join(' ');
}

Instant benchNow() { return Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)); }

TillIdentity tillOfShop() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  return identity;
}

QString compact(const QJsonObject& data) {
  return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// One encrypted till database holding the generated catalogue.
struct Catalogue {
  QTemporaryDir folder;
  std::shared_ptr<SyncDatabase> db;
  QStringList brandNames;
  QStringList names;  // product names, in id order
  std::shared_ptr<ProductSearchIndex> index;

  Catalogue() {
    db = run(SyncDatabase::open(
        SyncOpenOptions{folder.filePath("pos.db"),
                        QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'"),
                        clientSchema(),
                        {}}));
    std::mt19937 random(20250309);
    const QString brands = clientSchema().find(u"brands")->storageTable();
    const QString products = clientSchema().find(u"products")->storageTable();
    const QString sites = clientSchema().find(u"sites")->storageTable();
    const QString shopRows = clientSchema().find(u"site_products")->storageTable();
    for (int b = 0; b < kBrands; ++b) brandNames << brandName(random);
    QList<QPair<QString, QVariantList>> rows;
    for (int b = 0; b < kBrands; ++b) {
      const QJsonObject data{{"name", brandNames[b]}, {"active", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(brands),
                        QVariantList{QStringLiteral("b%1").arg(b, 4, 10, QLatin1Char('0')), compact(data)});
    }
    rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(sites),
                      QVariantList{QStringLiteral("s1"), compact({{"name", "Corner Shop"}, {"own_products", 1}})});
    for (int p = 0; p < kProducts; ++p) {
      const QString id = QStringLiteral("p%1").arg(p, 6, 10, QLatin1Char('0'));
      // Most products are the shop's own, a few of them unranged; the rest
      // are found only by their codes.
      if (random() % 20 != 0) {
        const QJsonObject shopRow{{"site_id", "s1"}, {"product_id", id}, {"ranged", random() % 10 == 0 ? 0 : 1}};
        rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(shopRows),
                          QVariantList{QStringLiteral("sp-") + id, compact(shopRow)});
      }
      names << productName(random);
      const bool branded = random() % 10 != 0;
      const QJsonObject data{
          {"name", names.last()},
          {"brand_id",
           branded ? QJsonValue(QStringLiteral("b%1").arg(random() % kBrands, 4, 10, QLatin1Char('0'))) : QJsonValue()},
          {"size", kSizes.at(static_cast<int>(random() % kSizes.size()))},
          {"display_name", random() % 5 == 0 ? QJsonValue(names.last() + QStringLiteral(" Deal")) : QJsonValue()},
          {"barcode", QStringLiteral("50%1").arg(p, 11, 10, QLatin1Char('0'))},
          {"price_pence", static_cast<int>(50 + random() % 1500)},
          {"active", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(products),
                        QVariantList{id, compact(data)});
    }
    auto write = [&rows](WriteContext& tx) -> QCoro::Task<void> {
      for (const auto& [sql, params] : rows) co_await tx.execute(sql, params);
    };
    run(db->writeTransaction(write));
  }

  // Takes the index down so that the next start builds and fills it again.
  void dropIndex() {
    const QStringList drops{"DROP TRIGGER IF EXISTS pos_search_rows_added",
                            "DROP TRIGGER IF EXISTS pos_search_rows_removed",
                            "DROP TRIGGER IF EXISTS pos_search_product_added",
                            "DROP TRIGGER IF EXISTS pos_search_product_changed",
                            "DROP TRIGGER IF EXISTS pos_search_product_removed",
                            "DROP TRIGGER IF EXISTS pos_search_brand_added",
                            "DROP TRIGGER IF EXISTS pos_search_brand_changed",
                            "DROP TRIGGER IF EXISTS pos_search_brand_removed",
                            "DROP TABLE IF EXISTS pos_search_fts",
                            "DROP TABLE IF EXISTS pos_search_rows",
                            "DROP TABLE IF EXISTS pos_search_meta"};
    auto drop = [&drops](WriteContext& tx) -> QCoro::Task<void> {
      for (const QString& sql : drops) co_await tx.execute(sql);
    };
    run(db->writeTransaction(drop));
  }
};

Catalogue& catalogue() {
  static Catalogue made;
  return made;
}

void ensureIndex() {
  Catalogue& c = catalogue();
  if (c.index) return;
  c.index = std::make_shared<ProductSearchIndex>(c.db);
  run(c.index->start());
  if (!c.index->usable()) throw std::runtime_error("the search index did not start");
}

// A match expression as product search writes one: each word quoted, in
// brackets, joined by AND, in the words' column.
QString matchOf(const QStringList& words) {
  QStringList parts;
  for (QString word : words) parts << QStringLiteral("(\"%1\")").arg(word.replace('"', "\"\""));
  return QStringLiteral("{words} : (%1)").arg(parts.join(QStringLiteral(" AND ")));
}

// Query words as staff type them: the start of a word of a real product
// name, and for two words the starts of two neighbouring words of a name.
QList<QStringList> queries(int length, bool twoWords) {
  std::mt19937 random(static_cast<unsigned>(length * 7 + (twoWords ? 1 : 0)));
  const QStringList& names = catalogue().names;
  QList<QStringList> out;
  while (out.size() < kQueries) {
    const QStringList words = names.at(static_cast<int>(random() % names.size())).toLower().split(' ');
    const int count = twoWords ? 2 : 1;
    if (words.size() < count) continue;
    const int at = static_cast<int>(random() % (words.size() - count + 1));
    QStringList query;
    for (int i = at; i < at + count; ++i) {
      if (words.at(i).size() >= length) query << words.at(i).left(length);
    }
    if (query.size() == count) out << query;
  }
  return out;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values.at(std::min(index, values.size() - 1));
}

double timedMs(const QString& sql, const QVariantList& params, std::size_t& rows) {
  const auto start = std::chrono::steady_clock::now();
  const SqlRows found = run(catalogue().db->getAll(sql, params));
  const auto end = std::chrono::steady_clock::now();
  rows = found.size();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_FillIndex(benchmark::State& state) {
  Catalogue& c = catalogue();
  double cpuSeconds = 0;
  for (auto _ : state) {
    c.dropIndex();
    ProductSearchIndex index(c.db);
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run(index.start());
    const auto end = std::chrono::steady_clock::now();
    cpuSeconds += processCpuSeconds() - cpuBefore;
    if (!index.usable()) {
      state.SkipWithError("the search index did not start");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // The machine's other load stretches the wall time; the work itself shows here.
  state.counters["cpu_s_per_fill"] = cpuSeconds / static_cast<double>(state.iterations());
  state.counters["products_per_s"] = benchmark::Counter(
      static_cast<double>(kProducts) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillIndex)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The catalogue's own product search, a page of 50 as the sale screen's grid
// asks for, against the floor: the bare full-text match of the same words
// reading the same keys, the product ids of one page, with no ranking
// ("floor"). Beside them, for how the cost grows with the hits: the bare
// match reading only the row numbers of every hit ("match"), and reading
// the keys of every hit ("keys"). The third argument is the reading
// connection's page cache in MiB; 32 is the cache the till opens its
// reader with (checked before the first row).
void BM_Search(benchmark::State& state) {
  ensureIndex();
  Catalogue& c = catalogue();
  static const std::optional<std::int64_t> opened = [&c]() -> std::optional<std::int64_t> {
    const SqlRows rows = run(c.db->getAll(QStringLiteral("PRAGMA cache_size")));
    if (rows.empty()) return std::nullopt;
    return rows.front().integer(u"cache_size");
  }();
  if (opened != -kTillReaderCacheMib * 1024) {
    state.SkipWithError("the till opens its reader with another page cache; change the rows");
    return;
  }
  const int length = static_cast<int>(state.range(0));
  const bool twoWords = state.range(1) != 0;
  run(c.db->getAll(QStringLiteral("PRAGMA cache_size = -%1").arg(state.range(2) * 1024)));
  PowerSyncCatalogueRepository search(
      c.db, c.index, [] { return tillOfShop(); }, [] { return benchNow(); });
  const QList<QStringList> words = queries(length, twoWords);
  const QString bare = QStringLiteral("SELECT rowid FROM pos_search_fts WHERE pos_search_fts MATCH ?");
  const QString keys = QStringLiteral(
      "SELECT r.product_id FROM pos_search_fts f JOIN pos_search_rows r ON r.n = f.rowid WHERE pos_search_fts MATCH ?");
  const QString floor = keys + QStringLiteral(" LIMIT %1").arg(kPage);
  auto searchMsOf = [&search](const QStringList& query, std::size_t& rows) {
    const ProductQuery typed{query.join(' '), {}, false, false, true};
    const auto start = std::chrono::steady_clock::now();
    const QList<Product> found = run(search.searchProducts(typed, kPage));
    const auto end = std::chrono::steady_clock::now();
    rows = static_cast<std::size_t>(found.size());
    return std::chrono::duration<double, std::milli>(end - start).count();
  };
  // One pass before timing: the first read of each page after the reading
  // connection (re)sized its cache decrypts it from the file, a
  // once-per-process cost rather than a search's, and it would otherwise
  // fall on the first queries timed and inflate the p99.
  for (const QStringList& query : words) {
    std::size_t rows = 0;
    searchMsOf(query, rows);
    timedMs(bare, {matchOf(query)}, rows);
    timedMs(keys, {matchOf(query)}, rows);
    timedMs(floor, {matchOf(query)}, rows);
  }
  std::vector<double> searchMs;
  std::vector<double> bareMs;
  std::vector<double> keysMs;
  std::vector<double> floorMs;
  std::vector<double> matches;
  std::size_t shown = 0;
  for (auto _ : state) {
    for (const QStringList& query : words) {
      std::size_t pageRows = 0;
      std::size_t bareRows = 0;
      searchMs.push_back(searchMsOf(query, pageRows));
      bareMs.push_back(timedMs(bare, {matchOf(query)}, bareRows));
      std::size_t keyRows = 0;
      keysMs.push_back(timedMs(keys, {matchOf(query)}, keyRows));
      floorMs.push_back(timedMs(floor, {matchOf(query)}, keyRows));
      if (pageRows == 0 && bareRows > 0) {
        state.SkipWithError("the search found nothing where the full-text match found products");
        return;
      }
      shown += pageRows;
      matches.push_back(static_cast<double>(bareRows));
    }
    state.SetIterationTime(std::accumulate(searchMs.end() - words.size(), searchMs.end(), 0.0) / 1000.0 /
                           static_cast<double>(words.size()));
  }
  state.counters["search_p50_ms"] = percentile(searchMs, 0.5);
  state.counters["search_p99_ms"] = percentile(searchMs, 0.99);
  state.counters["floor_p50_ms"] = percentile(floorMs, 0.5);
  state.counters["floor_p99_ms"] = percentile(floorMs, 0.99);
  state.counters["floor_ratio_p50"] = percentile(searchMs, 0.5) / percentile(floorMs, 0.5);
  state.counters["floor_ratio_p99"] = percentile(searchMs, 0.99) / percentile(floorMs, 0.99);
  state.counters["bare_p50_ms"] = percentile(bareMs, 0.5);
  state.counters["bare_p99_ms"] = percentile(bareMs, 0.99);
  state.counters["keys_p50_ms"] = percentile(keysMs, 0.5);
  state.counters["keys_p99_ms"] = percentile(keysMs, 0.99);
  state.counters["ratio_p50"] = percentile(searchMs, 0.5) / percentile(bareMs, 0.5);
  state.counters["ratio_p99"] = percentile(searchMs, 0.99) / percentile(bareMs, 0.99);
  state.counters["keys_ratio_p50"] = percentile(searchMs, 0.5) / percentile(keysMs, 0.5);
  state.counters["keys_ratio_p99"] = percentile(searchMs, 0.99) / percentile(keysMs, 0.99);
  state.counters["page_avg"] = static_cast<double>(shown) / static_cast<double>(searchMs.size());
  // Short words match far more products than the average at the top end.
  state.counters["matches_avg"] =
      std::accumulate(matches.begin(), matches.end(), 0.0) / static_cast<double>(matches.size());
  state.counters["matches_p99"] = percentile(matches, 0.99);
}
BENCHMARK(BM_Search)
    ->ArgNames({"chars", "two_words", "reader_cache_mib"})
    ->Args({3, 0, kTillReaderCacheMib})
    ->Args({5, 0, kTillReaderCacheMib})
    ->Args({8, 0, kTillReaderCacheMib})
    ->Args({4, 1, kTillReaderCacheMib})
    ->Args({3, 0, 2})
    ->Args({5, 0, 2})
    ->Args({8, 0, 2})
    ->Args({4, 1, 2})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
