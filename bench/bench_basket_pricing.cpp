// Repricing a basket after one more scan, the work the till does on the UI
// thread for every item: 10, 50 and 200 lines against six promotions on
// separate products (the search tries every order), six overlapping ones,
// and forty (the greedy pass alone). Reports the median and 99th percentile
// of one add-and-reprice, and the claim evaluations each one asked for and
// had to work out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/promotion_engine.h"

namespace {

enum Scenario { disjointSix = 0, overlappingSix = 1, fortyGreedy = 2 };

Product productAt(int i) {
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
  }
  return false;
}

QList<Promotion> promotionsFor(Scenario scenario, int lines) {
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
    basket = basket->copyWith({.pendingQuantity = 2})->add(productAt(i), {.newLineId = QStringLiteral("l%1").arg(i)});
  const BasketPtr pending = basket->copyWith({.pendingQuantity = 2});
  const Product last = productAt(lines - 1);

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
  for (int scenario : {disjointSix, overlappingSix, fortyGreedy})
    for (int lines : {10, 50, 200}) b->Args({lines, scenario});
  b->ArgNames({"lines", "scenario"});
}

}  // namespace

BENCHMARK(BM_RepriceAfterAdd)->Apply(arguments)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
