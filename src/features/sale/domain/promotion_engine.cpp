#include "features/sale/domain/promotion_engine.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "features/sale/domain/offer_texts.h"
#include "keelson/catalogue/product.h"
#include "keelson/rounding.h"

namespace {

// What one promotion takes from one line: the line's place in this run's
// list, and its place among the lines the promotion covers, which names it
// in every run.
struct Claim {
  int line = 0;
  int pos = 0;
  std::int64_t savingPence = 0;
  int units = 0;
};

// A promotion's claims, in the order lines were first claimed, and their total.
struct Claims {
  std::vector<Claim> claims;
  std::int64_t total = 0;
  // Set once worked out: a number of its own, and the positions in the list
  // of the promotions whose lines taking these claims touches.
  std::int64_t id = 0;
  std::vector<int> touches;
  // Per touched promotion, by its state before: its state after (-1 while
  // not yet worked out), for the record of it numbered `afterFor`.
  mutable std::vector<std::vector<int>> after;
  mutable std::vector<std::int64_t> afterFor;
};

// A covered line as a promotion's claims on its unclaimed units depend on
// it: the product's id and department (all a promotion's items match on),
// the unit price, and a weighed line's price with its quantity. A counted
// line's quantity is not part of it: the units are the state. The product
// is held, so no other product takes its address while the key lives, and
// the very same product answers without comparing its ids.
struct LineKey {
  std::shared_ptr<const Product> product;
  int quantity = 0;
  std::int64_t unitPence = 0;
  std::optional<std::int64_t> linePence;

  explicit LineKey(const PromotionLine& line)
      : product(line.product), quantity(line.quantity), unitPence(line.unitPence), linePence(line.linePence) {}
  [[nodiscard]] bool same(const PromotionLine& line) const {
    if (unitPence != line.unitPence || linePence != line.linePence) return false;
    if (linePence && quantity != line.quantity) return false;
    return product.get() == line.product.get() ||
           (product->id == line.product->id && product->departmentId == line.product->departmentId);
  }
};

// One counted unit of a line; `pos` is the line's place among the lines the
// promotion covers.
struct Unit {
  int line = 0;
  int pos = 0;
  std::int64_t pence = 0;
};

// A covered line as the promotion sees it with the units still unclaimed.
struct Kept {
  int line = 0;
  int pos = 0;
  int quantity = 0;
  std::int64_t unitPence = 0;
  std::optional<std::int64_t> linePence;
};

struct UnitsHash {
  size_t operator()(const std::vector<int>& units) const noexcept {
    std::uint64_t h = 1469598103934665603ULL;
    for (int v : units) h = (h ^ std::uint32_t(v)) * 1099511628211ULL;
    return size_t(h);
  }
};

// A promotion that covers at least one line, with what its claims depend on
// worked out once per run.
struct Candidate {
  const Promotion* promotion = nullptr;
  // Numbers this record among every one the memory made: a transition
  // worked out for another record of the same promotion does not hold here.
  std::int64_t generation = 0;
  // Indices of the lines it covers, in line order. Its claims depend only on
  // the unclaimed units of these lines, which makes them safe to recall.
  std::vector<int> covered;
  // Those lines as the claims were worked out on them, so a later run over
  // the same lines recalls them.
  std::vector<LineKey> keys;
  // Deals: groupCount flags per covered line, set where the line fits the group.
  int groupCount = 0;
  std::vector<char> fitsGroup;
  // Buy-get mix: per covered line, whether it is a buy and whether a get item.
  std::vector<char> isBuy;
  std::vector<char> isGet;
  // Bundles: per covered line the need its product fills (-1 for none), and
  // the units each need takes from one bundle.
  std::vector<int> needOf;
  std::vector<std::int64_t> needCounts;
  std::optional<QString> label;

  // A candidate's claims depend only on the unclaimed units of its covered
  // lines. Each different set of those units seen is a state, numbered
  // from 0 (nothing claimed of the quantities first seen) and kept between
  // runs over the same lines; claims are worked out once per state, and
  // taking a set of claims moves the state along a transition worked out
  // once. The search then costs the same whatever the number of lines, and
  // recalled claims are always exactly the ones worked out. A run starts
  // from the state of every line's whole quantity.
  int state = 0;
  int start = 0;
  std::vector<std::vector<int>> units;  // per state: unclaimed units per covered line
  std::unordered_map<std::vector<int>, int, UnitsHash> stateOf;
  std::vector<std::unique_ptr<Claims>> claimsIn;  // per state, once worked out
  // Each line's place among the covered lines, -1 for lines not covered.
  std::vector<int> placeOf;
};

struct Taken {
  int candidate = 0;
  const Claims* claims = nullptr;
};

// A promotion that has met more sets of unclaimed units than this over a
// sale starts again, so a long sale's memory stays small.
constexpr std::size_t kMostStates = 512;

struct Outcome {
  std::vector<Taken> taken;
  std::int64_t total = 0;
};

// The deals whose single units outside complete deals may take an each price.
bool hasEachPrices(const Promotion& p) {
  return p.type == PromotionType::multibuy || p.type == PromotionType::multiBuy || p.type == PromotionType::mixAndMatch;
}

}  // namespace

struct PromotionMemory {
  // Held by the run using it.
  std::mutex busy;
  // The list the records were made over, held so their promotions stay.
  QList<Promotion> promotions;
  // Per position in the list (then the extra promotions after): the record
  // of the promotion as it last took part, none before it has.
  std::vector<std::unique_ptr<Candidate>> byPosition;
  std::int64_t generations = 0;
  std::int64_t claimsMade = 0;

  // Working space of a run, kept so a run allocates little: per position
  // the lines it covers and its place among those taking part (-1 for
  // none); per line the positions covering it; the order of those taking part.
  std::vector<std::vector<int>> coveredNow;
  std::vector<int> runIndex;
  std::vector<std::int64_t> touched;
  CoveringLists coveredBy;
  std::vector<int> order;
  std::vector<int> slot;
};

namespace {

class Engine {
 public:
  Engine(const QList<PromotionLine>& lines, const QList<Promotion>& promotions, const CoveringLists& covering,
         const QList<Promotion>& extra, OrderSearch search, PromotionMemory& memory)
      : _lines(lines), _search(search), _memory(memory) {
    const size_t positions = size_t(promotions.size() + extra.size());
    if (memory.byPosition.size() != positions) {
      memory.byPosition.clear();
      memory.byPosition.resize(positions);
      memory.coveredNow.resize(positions);
      memory.touched.assign(positions, 0);
    }
    memory.slot.assign(size_t(lines.size()), -1);
    memory.runIndex.assign(positions, -1);
    memory.coveredBy.clear();
    auto& order = memory.order;
    order.clear();
    // The lines each promotion covers, by its place in the list (then the
    // extra ones after), for the promotions that cover any line.
    auto fits = [&](const Promotion& promotion, int line) {
      return !promotion.atUnitPence || *promotion.atUnitPence == lines[line].unitPence;
    };
    auto note = [&](int at, int line) {
      if (memory.runIndex[size_t(at)] < 0) {
        memory.runIndex[size_t(at)] = 0;
        memory.coveredNow[size_t(at)].clear();
        order.push_back(at);
      }
      memory.coveredNow[size_t(at)].push_back(line);
      memory.coveredBy.at.push_back(at);
    };
    std::optional<PromotionCover> extraCover;
    if (!extra.isEmpty()) extraCover.emplace(extra);
    for (int i = 0; i < int(lines.size()); ++i) {
      for (int at : covering.of(size_t(i)))
        if (fits(promotions[at], i)) note(at, i);
      if (extraCover) {
        const Product& product = *lines[i].product;
        for (int at : extraCover->covering(product.id, product.departmentId))
          if (fits(extra[at], i)) note(int(promotions.size()) + at, i);
      }
      memory.coveredBy.endLine();
    }
    std::sort(order.begin(), order.end());
    _candidates.reserve(order.size());
    for (int at : order) {
      auto& held = memory.byPosition[size_t(at)];
      const std::vector<int>& now = memory.coveredNow[size_t(at)];
      bool same = held && held->keys.size() == now.size() && held->units.size() <= kMostStates;
      for (size_t k = 0; same && k < now.size(); ++k) same = held->keys[k].same(lines[now[k]]);
      if (!same) {
        held = std::make_unique<Candidate>();
        held->promotion = at < int(promotions.size()) ? &promotions[at] : &extra[at - int(promotions.size())];
        held->generation = ++memory.generations;
        held->covered = now;
        std::vector<int> all;
        held->placeOf.assign(size_t(lines.size()), -1);
        for (int line : held->covered) {
          held->placeOf[size_t(line)] = int(all.size());
          all.push_back(lines[line].quantity);
          held->keys.emplace_back(lines[line]);
        }
        held->stateOf.emplace(all, 0);
        held->units.push_back(std::move(all));
        held->claimsIn.emplace_back();
        prepare(*held);
      } else if (held->covered != now) {
        // The same lines stand elsewhere in this run's list.
        for (int line : held->covered)
          if (size_t(line) < held->placeOf.size()) held->placeOf[size_t(line)] = -1;
        held->covered = now;
        held->placeOf.resize(size_t(lines.size()), -1);
        for (size_t pos = 0; pos < now.size(); ++pos) held->placeOf[size_t(now[pos])] = int(pos);
        for (auto& claims : held->claimsIn)
          if (claims)
            for (auto& claim : claims->claims) claim.line = now[size_t(claim.pos)];
      } else {
        held->placeOf.resize(size_t(lines.size()), -1);
      }
      if (!same) {
        held->start = 0;
      } else {
        // A counted line's new quantity starts the run from another state.
        auto& all = _scratch;
        all.clear();
        for (int line : now) all.push_back(lines[line].quantity);
        if (held->units[size_t(held->start)] != all) {
          const auto known = held->stateOf.find(all);
          if (known != held->stateOf.end()) {
            held->start = known->second;
          } else {
            held->start = int(held->units.size());
            held->stateOf.emplace(all, held->start);
            held->units.push_back(all);
            held->claimsIn.emplace_back();
          }
        }
      }
      held->state = held->start;
      memory.runIndex[size_t(at)] = int(_candidates.size());
      _candidates.push_back(held.get());
    }
  }

  LineSavings run() {
    LineSavings result;
    if (_candidates.empty()) return result;
    result.reserve(_lines.size());
    _best = greedy();
    const auto count = _candidates.size();
    if (_search == OrderSearch::whenFew && count >= 2 && count <= 6) {
      std::vector<Taken> taken;
      search(0, taken, 0);
    }
    // Units of every claim count as used, zero-saving claims included, so a
    // unit that paid for a deal never also takes the each price.
    std::vector<int> used(_lines.size(), 0);
    for (const auto& taken : _best.taken) {
      const Candidate& candidate = *_candidates[size_t(taken.candidate)];
      const Promotion& p = *candidate.promotion;
      for (const auto& claim : taken.claims->claims) {
        used[claim.line] += claim.units;
        if (claim.savingPence < 1) continue;
        result[_lines[claim.line].lineId].append(LinePromotion{p.id, p.name, candidate.label, claim.savingPence,
                                                               claim.units, p.group, p.tier, p.memberPriceId});
      }
    }
    eachForLeftovers(used, result);
    return result;
  }

 private:
  void prepare(Candidate& c) {
    const Promotion& p = *c.promotion;
    if (!p.tier) c.label = rememberedOfferLineLabel(p);
    if (p.type == PromotionType::mealDeal || p.type == PromotionType::fixedPrice) {
      const auto groups = p.groups();
      c.groupCount = int(groups.size());
      c.fitsGroup.assign(c.covered.size() * groups.size(), 0);
      for (size_t pos = 0; pos < c.covered.size(); ++pos) {
        const Product& product = *_lines[c.covered[pos]].product;
        for (int g = 0; g < c.groupCount; ++g)
          for (const auto& item : groups[g])
            if (item.matches(product)) c.fitsGroup[pos * c.groupCount + g] = 1;
      }
    } else if (p.type == PromotionType::mixAndMatch && p.mixKind == MixKind::buyGet) {
      c.isBuy.assign(c.covered.size(), 0);
      c.isGet.assign(c.covered.size(), 0);
      for (size_t pos = 0; pos < c.covered.size(); ++pos) {
        const Product& product = *_lines[c.covered[pos]].product;
        for (const auto& item : p.items) {
          if (!item.matches(product)) continue;
          if (!item.groupNo || *item.groupNo == 1) c.isBuy[pos] = 1;
          if (item.groupNo == 2) c.isGet[pos] = 1;
        }
      }
    } else if (p.type == PromotionType::mixAndMatch && p.mixKind == MixKind::perProduct) {
      // A product named by two items needs both counts in one bundle; its
      // units are never shared out twice.
      QList<QString> needIds;
      for (const auto& item : p.items) {
        if (!item.productId) continue;
        const std::int64_t count = std::max(item.qty.value_or(1), 1);
        const auto at = needIds.indexOf(*item.productId);
        if (at < 0) {
          needIds.append(*item.productId);
          c.needCounts.push_back(count);
        } else {
          c.needCounts[at] += count;
        }
      }
      c.needOf.assign(c.covered.size(), -1);
      for (size_t pos = 0; pos < c.covered.size(); ++pos)
        c.needOf[pos] = int(needIds.indexOf(_lines[c.covered[pos]].product->id));
    }
  }

  // The claims of a candidate against the units not yet claimed, worked out
  // once per state.
  const Claims& claimsOf(Candidate& c) {
    auto& counters = _counters;
    ++counters.evaluations;
    if (!counters.recallClaims) {
      ++counters.computed;
      _fresh.push_back(std::make_unique<Claims>(savings(c, unitsTakenAway(c))));
      return finish(c, *_fresh.back());
    }
    auto& known = c.claimsIn[size_t(c.state)];
    if (known) return *known;
    ++counters.computed;
    known = std::make_unique<Claims>(savings(c, c.units[size_t(c.state)]));
    return finish(c, *known);
  }

  // Numbers new claims and notes which promotions taking them touches.
  Claims& finish(const Candidate& c, Claims& claims) {
    claims.id = ++_memory.claimsMade;
    // Each promotion is noted once, in the order first met; a stamp per
    // promotion says it was, where a search of the list grew with a sale's lines.
    const std::int64_t stamp = claims.id;
    for (auto& claim : claims.claims) {
      claim.pos = c.placeOf[size_t(claim.line)];
      for (int at : _memory.coveredBy.of(size_t(claim.line)))
        if (_memory.touched[size_t(at)] != stamp) {
          _memory.touched[size_t(at)] = stamp;
          claims.touches.push_back(at);
        }
    }
    claims.after.resize(claims.touches.size());
    claims.afterFor.assign(claims.touches.size(), 0);
    return claims;
  }

  // The unclaimed units of the candidate's lines worked out from scratch:
  // each line's quantity less every claim taken so far.
  std::vector<int> unitsTakenAway(const Candidate& c) const {
    std::vector<int> units = c.units[size_t(c.start)];
    for (const Claims* taken : _taken)
      for (const auto& claim : taken->claims) {
        const int place = c.placeOf[size_t(claim.line)];
        if (place >= 0) units[size_t(place)] -= claim.units;
      }
    return units;
  }

  // The state a candidate reaches from its present one when the claims are taken.
  int stateAfter(Candidate& c, const Claims& claims) {
    _scratch = c.units[size_t(c.state)];
    for (const auto& claim : claims.claims) {
      const int place = c.placeOf[size_t(claim.line)];
      if (place >= 0) _scratch[size_t(place)] -= claim.units;
    }
    const auto known = c.stateOf.find(_scratch);
    if (known != c.stateOf.end()) return known->second;
    const int state = int(c.units.size());
    c.stateOf.emplace(_scratch, state);
    c.units.push_back(_scratch);
    c.claimsIn.emplace_back();
    return state;
  }

  // The record of the promotion at a position when it takes part in this
  // run, else none: its state does not matter here.
  Candidate* inRun(int at) const {
    return _memory.runIndex[size_t(at)] < 0 ? nullptr : _memory.byPosition[size_t(at)].get();
  }

  // Takes the claimed units, remembering the states it leaves.
  void take(const Claims& claims) {
    _taken.push_back(&claims);
    for (size_t k = 0; k < claims.touches.size(); ++k) {
      Candidate* c = inRun(claims.touches[k]);
      if (!c) continue;
      _left.emplace_back(c, c->state);
      auto& after = claims.after[k];
      if (claims.afterFor[k] != c->generation) {
        after.clear();
        claims.afterFor[k] = c->generation;
      }
      if (size_t(c->state) >= after.size()) after.resize(size_t(c->state) + 1, -1);
      if (after[size_t(c->state)] < 0) after[size_t(c->state)] = stateAfter(*c, claims);
      c->state = after[size_t(c->state)];
    }
  }

  // Puts back the units of the last claims taken.
  void putBack(const Claims& claims) {
    _taken.pop_back();
    for (size_t k = 0; k < claims.touches.size(); ++k) {
      if (!inRun(claims.touches[k])) continue;
      const auto [c, state] = _left.back();
      c->state = state;
      _left.pop_back();
    }
  }

  std::vector<Kept> kept(const Candidate& c, const std::vector<int>& units) const {
    std::vector<Kept> result;
    for (size_t pos = 0; pos < c.covered.size(); ++pos) {
      const int i = c.covered[pos];
      const int left = units[pos];
      if (left <= 0) continue;
      const PromotionLine& line = _lines[i];
      // A line partly claimed already is seen as counted units only.
      result.push_back({i, int(pos), left, line.unitPence, left == line.quantity ? line.linePence : std::nullopt});
    }
    return result;
  }

  // Every counted unit, dearest first; equal prices keep line order.
  static std::vector<Unit> unitsOf(std::vector<Kept> lines) {
    std::erase_if(lines, [](const Kept& k) { return k.linePence.has_value(); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Kept& a, const Kept& b) { return a.unitPence > b.unitPence; });
    std::vector<Unit> units;
    for (const auto& k : lines)
      for (int n = 0; n < k.quantity; ++n) units.push_back({k.line, k.pos, k.unitPence});
    return units;
  }

  void add(Claims& out, int line, std::int64_t saving, int units) {
    int& slot = _memory.slot[size_t(line)];
    if (slot < 0) {
      slot = int(out.claims.size());
      out.claims.push_back({line, 0, 0});
    }
    out.claims[slot].savingPence += saving;
    out.claims[slot].units += units;
    out.total += saving;
  }

  // Sells the units together for the target price, sharing the saving over
  // them in proportion to their prices, spare pennies by largest remainder.
  bool share(const std::vector<const Unit*>& units, std::int64_t target, Claims& out) {
    WideInt total = 0;
    for (const auto* unit : units) total += unit->pence;
    const WideInt off = total - target;
    if (off < 1 || total < 1) return false;
    auto& parts = _parts;
    auto& remainders = _remainders;
    auto& order = _order;
    parts.resize(units.size());
    remainders.resize(units.size());
    order.resize(units.size());
    WideInt given = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      const WideInt scaled = WideInt(units[i]->pence) * off;
      parts[i] = flooredDiv(scaled, total);
      remainders[i] = scaled - WideInt(parts[i]) * total;
      given += parts[i];
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });
    // Fewer pennies are left than there are units.
    const auto left = static_cast<size_t>(off - given);
    for (size_t k = 0; k < left; ++k) parts[order[k]] += 1;
    for (size_t i = 0; i < units.size(); ++i) add(out, units[i]->line, parts[i], 1);
    return true;
  }

  Claims savings(const Candidate& c, const std::vector<int>& units) {
    const Promotion& p = *c.promotion;
    Claims out;
    const auto lines = kept(c, units);
    if (lines.empty()) return out;
    switch (p.type) {
      case PromotionType::percentOff:
        for (const auto& k : lines) {
          const std::int64_t base = k.linePence ? *k.linePence : k.unitPence * k.quantity;
          add(out, k.line, std::max<std::int64_t>(0, roundedDiv(WideInt(base) * p.value, 10000)), k.quantity);
        }
        break;
      case PromotionType::amountOff:
        for (const auto& k : lines)
          if (!k.linePence)
            add(out, k.line, std::clamp<std::int64_t>(p.value, 0, std::max<std::int64_t>(k.unitPence, 0)) * k.quantity,
                k.quantity);
        break;
      case PromotionType::price:
        for (const auto& k : lines)
          if (!k.linePence && k.unitPence > p.value) add(out, k.line, (k.unitPence - p.value) * k.quantity, k.quantity);
        break;
      case PromotionType::buyGetFree:
        freeSavings(p, lines, out);
        break;
      case PromotionType::mealDeal:
      case PromotionType::fixedPrice:
        dealSavings(c, lines, out);
        break;
      case PromotionType::mixAndMatch:
        if (p.mixKind == MixKind::perProduct) {
          bundleSavings(c, lines, out);
          break;
        }
        if (p.mixKind == MixKind::buyGet) {
          buyGetSavings(c, lines, out);
          break;
        }
        [[fallthrough]];
      case PromotionType::multibuy:
      case PromotionType::multiBuy:
        multibuySavings(p, lines, out);
        break;
    }
    for (const auto& claim : out.claims) _memory.slot[size_t(claim.line)] = -1;
    return out;
  }

  void multibuySavings(const Promotion& p, const std::vector<Kept>& lines, Claims& out) {
    if (p.freeQty > 0 && p.cheapestFree()) {
      freeSavings(p, lines, out);
      return;
    }
    const int n = p.freeQty < 1 ? p.buyQty : p.buyQty + p.freeQty;
    if (n < 1) return;
    const auto units = unitsOf(lines);
    std::vector<const Unit*> group;
    for (size_t start = 0; start + size_t(n) <= units.size(); start += size_t(n)) {
      group.clear();
      for (size_t i = start; i < start + size_t(n); ++i) group.push_back(&units[i]);
      share(group, p.value, out);
    }
  }

  // Of each buy + free units, dearest first, the free ones are the cheapest.
  void freeSavings(const Promotion& p, const std::vector<Kept>& lines, Claims& out) {
    const size_t a = size_t(std::max(p.buyQty, 0));
    const size_t b = size_t(std::max(p.freeQty, 0));
    if (a == 0 || b == 0) return;
    const auto units = unitsOf(lines);
    for (size_t c = 0; c + a + b <= units.size(); c += a + b) {
      for (size_t i = c; i < c + a; ++i) add(out, units[i].line, 0, 1);
      for (size_t i = c + a; i < c + a + b; ++i) add(out, units[i].line, units[i].pence, 1);
    }
  }

  // One unit from each group, dearest first, for the deal's price, deal
  // after deal until a group runs out or a deal would not save.
  void dealSavings(const Candidate& c, const std::vector<Kept>& lines, Claims& out) {
    if (c.groupCount == 0) return;
    const auto units = unitsOf(lines);
    std::vector<char> gone(units.size(), 0);
    // Where each group's search for its next unit starts: units before it
    // are gone or never fit the group.
    std::vector<size_t> from(size_t(c.groupCount), 0);
    std::vector<const Unit*> deal;
    while (true) {
      deal.clear();
      for (int g = 0; g < c.groupCount; ++g) {
        size_t& i = from[size_t(g)];
        while (i < units.size() && (gone[i] || !c.fitsGroup[size_t(units[i].pos) * size_t(c.groupCount) + size_t(g)]))
          ++i;
        if (i == units.size()) return;
        gone[i] = 1;
        deal.push_back(&units[i]);
      }
      if (!share(deal, c.promotion->value, out)) return;
    }
  }

  // Buy from group 1 (dearest first), get from group 2 (cheapest first) at the price.
  void buyGetSavings(const Candidate& c, const std::vector<Kept>& lines, Claims& out) {
    const Promotion& p = *c.promotion;
    if (p.buyQty <= 0 || p.freeQty <= 0) return;
    const auto units = unitsOf(lines);
    std::vector<size_t> buys;
    std::vector<size_t> gets;
    for (size_t i = 0; i < units.size(); ++i) {
      if (c.isBuy[size_t(units[i].pos)]) buys.push_back(i);
      if (c.isGet[size_t(units[i].pos)]) gets.push_back(i);
    }
    std::stable_sort(gets.begin(), gets.end(), [&](size_t a, size_t b) { return units[a].pence < units[b].pence; });
    std::vector<char> used(units.size(), 0);
    size_t atBuy = 0;
    size_t atGet = 0;
    std::vector<size_t> buying;
    std::vector<size_t> getting;
    while (true) {
      buying.clear();
      getting.clear();
      for (; atBuy < buys.size() && int(buying.size()) < p.buyQty; ++atBuy)
        if (!used[buys[atBuy]]) {
          used[buys[atBuy]] = 1;
          buying.push_back(buys[atBuy]);
        }
      for (; atGet < gets.size() && int(getting.size()) < p.freeQty; ++atGet)
        if (!used[gets[atGet]]) {
          used[gets[atGet]] = 1;
          getting.push_back(gets[atGet]);
        }
      if (int(buying.size()) < p.buyQty || int(getting.size()) < p.freeQty) return;
      for (size_t i : buying) add(out, units[i].line, 0, 1);
      for (size_t i : getting) add(out, units[i].line, std::max<std::int64_t>(0, units[i].pence - p.value), 1);
    }
  }

  // Bundles of set counts of set products, dearest units first.
  void bundleSavings(const Candidate& c, const std::vector<Kept>& lines, Claims& out) {
    if (c.needCounts.empty()) return;
    const auto units = unitsOf(lines);
    std::vector<std::vector<const Unit*>> byNeed(c.needCounts.size());
    for (const auto& unit : units) {
      const int need = c.needOf[size_t(unit.pos)];
      if (need >= 0) byNeed[size_t(need)].push_back(&unit);
    }
    std::vector<size_t> front(c.needCounts.size(), 0);
    std::vector<const Unit*> bundle;
    while (true) {
      for (size_t n = 0; n < byNeed.size(); ++n)
        if (std::int64_t(byNeed[n].size() - front[n]) < c.needCounts[n]) return;
      bundle.clear();
      for (size_t n = 0; n < byNeed.size(); ++n)
        for (std::int64_t k = 0; k < c.needCounts[n]; ++k) bundle.push_back(byNeed[n][front[n] + size_t(k)]);
      if (!share(bundle, c.promotion->value, out)) return;
      for (size_t n = 0; n < byNeed.size(); ++n) front[n] += size_t(c.needCounts[n]);
    }
  }

  // Largest saving first; ties go to the earlier promotion.
  Outcome greedy() {
    Outcome outcome;
    std::vector<int> left(_candidates.size());
    std::iota(left.begin(), left.end(), 0);
    while (!left.empty()) {
      int bestAt = -1;
      const Claims* bestClaims = nullptr;
      for (int at = 0; at < int(left.size()); ++at) {
        const Claims& claims = claimsOf(*_candidates[size_t(left[size_t(at)])]);
        if (claims.total > (bestClaims ? bestClaims->total : 0)) {
          bestAt = at;
          bestClaims = &claims;
        }
      }
      if (bestAt < 0) break;
      outcome.taken.push_back({left[size_t(bestAt)], bestClaims});
      outcome.total += bestClaims->total;
      take(*bestClaims);
      left.erase(left.begin() + bestAt);
    }
    // Put back what the greedy pass took, so the search starts from the whole sale.
    for (auto it = outcome.taken.rbegin(); it != outcome.taken.rend(); ++it) putBack(*it->claims);
    return outcome;
  }

  // Depth first over every order of the candidates that saves at each step;
  // only a strictly larger total replaces the best, so earlier finds win ties.
  void search(unsigned usedMask, std::vector<Taken>& taken, std::int64_t sum) {
    if (sum > _best.total) _best = Outcome{taken, sum};
    for (int i = 0; i < int(_candidates.size()); ++i) {
      if (usedMask & (1u << i)) continue;
      const Claims& claims = claimsOf(*_candidates[size_t(i)]);
      if (claims.total < 1) continue;
      take(claims);
      taken.push_back({i, &claims});
      search(usedMask | (1u << i), taken, sum + claims.total);
      taken.pop_back();
      putBack(claims);
    }
  }

  // Single units outside complete deals take the lowest each price below their own.
  void eachForLeftovers(const std::vector<int>& used, LineSavings& result) const {
    for (int i = 0; i < int(_lines.size()); ++i) {
      const PromotionLine& line = _lines[i];
      if (line.weighed()) continue;
      const int left = line.quantity - used[size_t(i)];
      if (left <= 0) continue;
      const Candidate* chosen = nullptr;
      for (const Candidate* candidate : _candidates) {
        const Promotion& p = *candidate->promotion;
        if (!p.eachPence || !hasEachPrices(p)) continue;
        if (*p.eachPence >= line.unitPence) continue;
        if (!std::binary_search(candidate->covered.begin(), candidate->covered.end(), i)) continue;
        if (!chosen || *p.eachPence < *chosen->promotion->eachPence) chosen = candidate;
      }
      if (!chosen) continue;
      const Promotion& p = *chosen->promotion;
      result[line.lineId].append(LinePromotion{p.id, p.name, chosen->label, left * (line.unitPence - *p.eachPence),
                                               left, p.eachGroup, false, std::nullopt});
    }
  }

  const QList<PromotionLine>& _lines;
  OrderSearch _search;
  PromotionMemory& _memory;
  // Asked for once: the greedy pass counts hundreds of evaluations a run.
  PromotionEngineCounters& _counters = promotionEngineCounters();
  // The states that taking claims left, to return to on putting them back.
  std::vector<std::pair<Candidate*, int>> _left;
  // The claims taken so far, in order, and claims worked out afresh.
  std::vector<const Claims*> _taken;
  std::vector<std::unique_ptr<Claims>> _fresh;
  // Working space, kept between uses.
  std::vector<int> _scratch;
  std::vector<std::int64_t> _parts;
  std::vector<WideInt> _remainders;
  std::vector<size_t> _order;
  // The promotions taking part, in list order; the memory owns them.
  std::vector<Candidate*> _candidates;
  Outcome _best;
};

}  // namespace

PromotionEngineCounters& promotionEngineCounters() {
  thread_local PromotionEngineCounters counters;
  return counters;
}

LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions) {
  const PromotionCover cover(promotions);
  CoveringLists covering;
  for (const auto& line : lines) {
    cover.appendCovering(line.product->id, line.product->departmentId, covering.at);
    covering.endLine();
  }
  PromotionMemory memory;
  return Engine(lines, promotions, covering, {}, OrderSearch::whenFew, memory).run();
}

LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions,
                            const CoveringLists& covering, const QList<Promotion>& extra, OrderSearch search) {
  PromotionMemory memory;
  return Engine(lines, promotions, covering, extra, search, memory).run();
}

std::shared_ptr<PromotionMemory> newPromotionMemory() { return std::make_shared<PromotionMemory>(); }

LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions,
                            const CoveringLists& covering, OrderSearch search, PromotionMemory& memory) {
  std::unique_lock lock(memory.busy, std::try_to_lock);
  if (!lock.owns_lock()) {
    PromotionMemory alone;
    return Engine(lines, promotions, covering, {}, search, alone).run();
  }
  // Records made over another list name other promotions.
  if (memory.promotions.constData() != promotions.constData() || memory.promotions.size() != promotions.size()) {
    memory.byPosition.clear();
    memory.promotions = promotions;
  }
  return Engine(lines, promotions, covering, {}, search, memory).run();
}
