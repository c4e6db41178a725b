// Repricing a basket after one more scan, the work the till does on the UI
// thread for every item: 10, 50 and 200 lines against six promotions on
// separate products (the search tries every order), six overlapping ones,
// forty (the greedy pass alone), none at all, and a shop's five hundred
// spread over a full catalogue, most of them on products the sale does not
// hold; and the scan benchmark's shop without its database, one more unit
// of a product the sale holds. Reports the median and 99th percentile of
// one add-and-reprice, and the claim evaluations each one asked for and had
// to work out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/promotion_engine.h"
#include "generated_shop.h"

namespace {

enum Scenario { disjointSix = 0, overlappingSix = 1, fortyGreedy = 2, noPromotions = 3, shopFiveHundred = 4 };

// The shop-sized scenario: product ids spread over a catalogue of 100,000
// products in 300 departments.
constexpr int kCatalogue = 100000;
constexpr int kDepartments = 300;

// A fixed pseudo-random sequence, so every run prices the same sale.
struct Sequence {
  std::uint32_t state;
  int next(int below) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(below));
  }
};

Product shopProductAt(int i) {
  Sequence seq{std::uint32_t(7919 * i + 17)};
  Product p;
  p.id = QStringLiteral("s%1").arg(seq.next(kCatalogue));
  p.name = QStringLiteral("Shop product %1").arg(i);
  p.departmentId = QStringLiteral("d%1").arg(seq.next(kDepartments));
  p.pricePence = 50 + seq.next(450);
  p.active = true;
  return p;
}

Product productAt(Scenario scenario, int i) {
  if (scenario == shopFiveHundred) return shopProductAt(i);
  Product p;
  p.id = QStringLiteral("p%1").arg(i);
  p.name = QStringLiteral("Product %1").arg(i);
  p.departmentId = QStringLiteral("d%1").arg(i % 6);
  p.pricePence = 100 + (i * 37) % 200;
  p.active = true;
  return p;
}

// Six kinds of deal that save on any two or more units at these prices.
Promotion dealOfKind(int kind, const QString& id) {
  Promotion p;
  p.id = id;
  p.name = QStringLiteral("Deal ") + id;
  switch (kind % 6) {
    case 0:
      p.type = PromotionType::percentOff;
      p.value = 1000;
      break;
    case 1:
      p.type = PromotionType::amountOff;
      p.value = 5;
      break;
    case 2:
      p.type = PromotionType::price;
      p.value = 60;
      break;
    case 3:
      p.type = PromotionType::multibuy;
      p.value = 150;
      p.buyQty = 2;
      break;
    case 4:
      p.type = PromotionType::buyGetFree;
      p.buyQty = 1;
      p.freeQty = 1;
      break;
    default:
      p.type = PromotionType::mixAndMatch;
      p.mixKind = MixKind::anyFor;
      p.value = 180;
      p.buyQty = 2;
      break;
  }
  return p;
}

// Which promotions cover product i.
bool covers(Scenario scenario, int promotion, int i) {
  switch (scenario) {
    case disjointSix:
      return i % 6 == promotion;
    case overlappingSix:
      // Each product is in three of the six deals.
      return (i % 6 - promotion + 6) % 6 < 3;
    case fortyGreedy:
      // Four of the forty deals compete for each product.
      return i % 10 == promotion % 10;
    case noPromotions:
    case shopFiveHundred:
      break;
  }
  return false;
}

// A shop's running promotions: every kind, most over a few to a few dozen
// products anywhere in the catalogue, one in twenty over a department, and
// a few that cover products of this sale.
QList<Promotion> shopPromotions(int lines) {
  QList<Promotion> promotions;
  Sequence seq{12345};
  for (int k = 0; k < 500; ++k) {
    Promotion p;
    p.id = QStringLiteral("shop%1").arg(k);
    p.name = QStringLiteral("Offer %1").arg(k);
    auto productItem = [&](std::optional<int> groupNo = std::nullopt) {
      PromotionItem item;
      item.productId = QStringLiteral("s%1").arg(seq.next(kCatalogue));
      item.groupNo = groupNo;
      return item;
    };
    switch (k % 10) {
      case 0:
        p.type = PromotionType::percentOff;
        p.value = 1000 + 500 * seq.next(4);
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
        p.buyQty = 2 + seq.next(2);
        p.value = 150 * p.buyQty;
        p.eachPrices = {{kEveryoneGroup, 160}};
        break;
      case 4:
        p.type = PromotionType::buyGetFree;
        p.buyQty = 1 + seq.next(2);
        p.freeQty = 1;
        break;
      case 5:
        p.type = PromotionType::mixAndMatch;
        p.buyQty = 3;
        p.value = 500;
        p.groupValues = {{QStringLiteral("member"), 450}};
        break;
      case 6:
        p.type = PromotionType::mealDeal;
        p.value = 350;
        break;
      case 7:
        p.type = PromotionType::fixedPrice;
        p.value = 400;
        break;
      case 8:
        p.type = PromotionType::mixAndMatch;
        p.mixKind = MixKind::perProduct;
        p.value = 300;
        break;
      default:
        p.type = PromotionType::mixAndMatch;
        p.mixKind = MixKind::buyGet;
        p.buyQty = 2;
        p.freeQty = 1;
        p.value = 0;
        break;
    }
    if (seq.next(20) == 0 && p.type != PromotionType::mealDeal && p.type != PromotionType::fixedPrice) {
      PromotionItem item;
      item.departmentIds = {QStringLiteral("d%1").arg(seq.next(kDepartments))};
      p.items.append(item);
    } else if (p.type == PromotionType::mealDeal) {
      for (int group = 1; group <= 3; ++group)
        for (int n = 0; n < 4; ++n) p.items.append(productItem(group));
    } else if (p.type == PromotionType::fixedPrice || p.type == PromotionType::mixAndMatch) {
      const int count = 2 + seq.next(3);
      for (int n = 0; n < count; ++n) p.items.append(productItem(p.mixKind == MixKind::buyGet ? 1 + n % 2 : 1));
    } else {
      const int count = 1 + seq.next(30);
      for (int n = 0; n < count; ++n) p.items.append(productItem());
    }
    promotions.append(p);
  }
  // A handful on products of this sale, so some lines save.
  for (int k = 0; k < 6 && k < lines; ++k) {
    PromotionItem item;
    item.productId = shopProductAt(k * lines / 6).id;
    promotions[k * 83].items.append(item);
  }
  return promotions;
}

QList<Promotion> promotionsFor(Scenario scenario, int lines) {
  if (scenario == noPromotions) return {};
  if (scenario == shopFiveHundred) return shopPromotions(lines);
  const int count = scenario == fortyGreedy ? 40 : 6;
  QList<Promotion> promotions;
  for (int k = 0; k < count; ++k) {
    Promotion p = dealOfKind(k, QStringLiteral("deal%1").arg(k));
    for (int i = 0; i < lines; ++i) {
      if (!covers(scenario, k, i)) continue;
      PromotionItem item;
      item.productId = QStringLiteral("p%1").arg(i);
      p.items.append(item);
    }
    promotions.append(p);
  }
  return promotions;
}

void BM_RepriceAfterAdd(benchmark::State& state) {
  const int lines = int(state.range(0));
  const auto scenario = Scenario(state.range(1));
  BasketPtr basket = Basket::empty()->copyWith({.promotions = promotionsFor(scenario, lines)});
  for (int i = 0; i < lines - 1; ++i)
    basket = basket->copyWith({.pendingQuantity = 2})
                 ->add(productAt(scenario, i), {.newLineId = QStringLiteral("l%1").arg(i)});
  const BasketPtr pending = basket->copyWith({.pendingQuantity = 2});
  const Product last = productAt(scenario, lines - 1);

  std::vector<double> micros;
  std::int64_t evaluations = 0;
  std::int64_t computed = 0;
  for (auto _ : state) {
    promotionEngineCounters() = {};
    const auto start = std::chrono::steady_clock::now();
    BasketPtr added = pending->add(last, {.newLineId = QStringLiteral("new")});
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(added);
    state.SetIterationTime(took);
    micros.push_back(took * 1e6);
    evaluations = promotionEngineCounters().evaluations;
    computed = promotionEngineCounters().computed;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["evaluations"] = double(evaluations);
  state.counters["computed"] = double(computed);
}

void arguments(benchmark::internal::Benchmark* b) {
  for (int scenario : {disjointSix, overlappingSix, fortyGreedy, noPromotions, shopFiveHundred})
    for (int lines : {10, 50, 200}) b->Args({lines, scenario});
  b->ArgNames({"lines", "scenario"});
}

}  // namespace

// The scan benchmark's shop without its database: the same 200 products on
// the sale, one unit each, and the same 500 promotions; each step scans one
// more unit of a product the sale holds, as nine scans in ten there do.
void BM_RepriceScanShop(benchmark::State& state) {
  bench::Sequence seq{20250309};
  std::vector<Product> catalogue(bench::kProducts);
  for (int i = 0; i < bench::kProducts; ++i) {
    Product& p = catalogue[size_t(i)];
    p.id = bench::productId(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.departmentId = QStringLiteral("d%1").arg(seq.next(bench::kDepartments));
    p.pricePence = 50 + seq.next(1500);
    p.active = true;
  }
  std::vector<int> saleProducts;
  for (int line = 0; line < bench::kLines; ++line) saleProducts.push_back(seq.next(bench::kProducts));
  BasketPtr basket = Basket::empty()->copyWith({.promotions = bench::shopPromotions(saleProducts)});
  for (int i = 0; i < bench::kLines; ++i)
    basket = basket->add(catalogue[size_t(saleProducts[size_t(i)])], {.newLineId = QStringLiteral("l%1").arg(i)});
  std::vector<double> micros;
  std::int64_t evaluations = 0;
  std::int64_t computed = 0;
  int step = 0;
  for (auto _ : state) {
    const Product& scanned = catalogue[size_t(saleProducts[size_t(seq.next(bench::kLines))])];
    promotionEngineCounters() = {};
    const auto start = std::chrono::steady_clock::now();
    BasketPtr added = basket->add(scanned, {.newLineId = QStringLiteral("n%1").arg(step++)});
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(added);
    state.SetIterationTime(took);
    micros.push_back(took * 1e6);
    evaluations += promotionEngineCounters().evaluations;
    computed += promotionEngineCounters().computed;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["evaluations"] = double(evaluations) / double(micros.size());
  state.counters["computed"] = double(computed) / double(micros.size());
}
BENCHMARK(BM_RepriceScanShop)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RepriceAfterAdd)->Apply(arguments)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
