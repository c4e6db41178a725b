// The product search index on a catalogue of 100,000 products with brands,
// sizes and barcodes in an encrypted till database: how fast the first fill
// runs, and how long word searches through the index take against the bare
// full-text match on the same index.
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

namespace {

constexpr int kProducts = 100'000;
constexpr int kBrands = 600;
constexpr int kQueries = 400;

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

// One encrypted till database holding the generated catalogue.
struct Catalogue {
  QTemporaryDir folder;
  std::shared_ptr<SyncDatabase> db;
  QStringList brandNames;
  QStringList names;  // product names, in id order

  Catalogue() {
    db = run(SyncDatabase::open(
        SyncOpenOptions{folder.filePath("pos.db"),
                        QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'"),
                        clientSchema(),
                        {}}));
    std::mt19937 random(20250309);
    const QString brands = clientSchema().find(u"brands")->storageTable();
    const QString products = clientSchema().find(u"products")->storageTable();
    for (int b = 0; b < kBrands; ++b) brandNames << brandName(random);
    QList<QPair<QString, QVariantList>> rows;
    for (int b = 0; b < kBrands; ++b) {
      const QJsonObject data{{"name", brandNames[b]}, {"active", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(brands),
                        QVariantList{QStringLiteral("b%1").arg(b, 4, 10, QLatin1Char('0')),
                                     QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))});
    }
    for (int p = 0; p < kProducts; ++p) {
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
                        QVariantList{QStringLiteral("p%1").arg(p, 6, 10, QLatin1Char('0')),
                                     QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))});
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
  ProductSearchIndex index(catalogue().db);
  run(index.start());
  if (!index.usable()) throw std::runtime_error("the search index did not start");
}

// A match expression as product search writes one: each word quoted, in
// brackets, joined by AND.
QString matchOf(const QStringList& words) {
  QStringList parts;
  for (QString word : words) parts << QStringLiteral("(\"%1\")").arg(word.replace('"', "\"\""));
  return parts.join(QStringLiteral(" AND "));
}

// Query words as staff type them: parts of words from real product names.
QList<QStringList> queries(int length, bool twoWords) {
  std::mt19937 random(static_cast<unsigned>(length * 7 + (twoWords ? 1 : 0)));
  const QStringList& names = catalogue().names;
  QList<QStringList> out;
  while (out.size() < kQueries) {
    const QStringList words = names.at(static_cast<int>(random() % names.size())).toLower().split(' ');
    QStringList picked;
    for (const QString& word : words) {
      if (word.size() >= length && !picked.contains(word)) picked << word;
    }
    if (picked.isEmpty() || (twoWords && picked.size() < 2)) continue;
    std::shuffle(picked.begin(), picked.end(), random);
    QStringList query;
    for (int i = 0; i < (twoWords ? 2 : 1); ++i) {
      const QString& word = picked.at(i);
      const int start = static_cast<int>(random() % (word.size() - length + 1));
      query << word.mid(start, length);
    }
    out << query;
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

// Product ids through the index, as product search reads its candidates,
// against the bare match on the full-text table; both read every match, as
// the search ranks every candidate before it takes a page. The
// third argument, when not 0, gives the reading connection a page cache of
// that many MiB instead of the one it opened with.
void BM_Search(benchmark::State& state) {
  ensureIndex();
  const int length = static_cast<int>(state.range(0));
  const bool twoWords = state.range(1) != 0;
  const QString cacheSql =
      QStringLiteral("PRAGMA cache_size = -%1").arg(state.range(2) > 0 ? state.range(2) * 1024 : 2000);
  run(catalogue().db->getAll(cacheSql));
  const QList<QStringList> words = queries(length, twoWords);
  const QString search = QStringLiteral(
      "SELECT r.product_id FROM pos_search_rows r "
      "WHERE r.n IN (SELECT rowid FROM pos_search_fts WHERE pos_search_fts MATCH ?)");
  const QString bare = QStringLiteral("SELECT rowid FROM pos_search_fts WHERE pos_search_fts MATCH ?");
  // One pass before timing: the first read of each index page after the
  // reading connection (re)sized its cache decrypts it from the file, a
  // once-per-process cost rather than a search's, and it would otherwise
  // fall on the first queries timed (the search's, as it runs first) and
  // inflate the p99.
  for (const QStringList& query : words) {
    const QVariantList params{matchOf(query)};
    std::size_t rows = 0;
    timedMs(search, params, rows);
    timedMs(bare, params, rows);
  }
  std::vector<double> searchMs;
  std::vector<double> bareMs;
  std::size_t matched = 0;
  std::vector<double> matches;
  for (auto _ : state) {
    for (const QStringList& query : words) {
      const QVariantList params{matchOf(query)};
      std::size_t searchRows = 0;
      std::size_t bareRows = 0;
      searchMs.push_back(timedMs(search, params, searchRows));
      bareMs.push_back(timedMs(bare, params, bareRows));
      if (searchRows != bareRows) {
        state.SkipWithError("the search and the bare match disagree");
        return;
      }
      matched += searchRows;
      matches.push_back(static_cast<double>(searchRows));
    }
    state.SetIterationTime(std::accumulate(searchMs.end() - words.size(), searchMs.end(), 0.0) / 1000.0 /
                           static_cast<double>(words.size()));
  }
  state.counters["search_p50_ms"] = percentile(searchMs, 0.5);
  state.counters["search_p99_ms"] = percentile(searchMs, 0.99);
  state.counters["bare_p50_ms"] = percentile(bareMs, 0.5);
  state.counters["bare_p99_ms"] = percentile(bareMs, 0.99);
  state.counters["ratio_p50"] = percentile(searchMs, 0.5) / percentile(bareMs, 0.5);
  state.counters["ratio_p99"] = percentile(searchMs, 0.99) / percentile(bareMs, 0.99);
  state.counters["rows_avg"] = static_cast<double>(matched) / static_cast<double>(searchMs.size());
  // Short words match far more products than the average at the top end.
  state.counters["rows_p99"] = percentile(matches, 0.99);
}
BENCHMARK(BM_Search)
    ->ArgNames({"chars", "two_words", "reader_cache_mib"})
    ->Args({3, 0, 0})
    ->Args({5, 0, 0})
    ->Args({8, 0, 0})
    ->Args({4, 1, 0})
    ->Args({3, 0, 64})
    ->Args({5, 0, 64})
    ->Args({8, 0, 64})
    ->Args({4, 1, 64})
    ->Iterations(3)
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
