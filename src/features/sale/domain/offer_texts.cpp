/*
 * Works out the short phrases a promotion is shown in and the hint for completing its next deal.
 * offerLineLabel joins the results of offerDealType and offerDealLabel, and
 * rememberedOfferLineLabel keeps the joined text in a cache for each thread. offerNextStep picks
 * the lines the promotion covers, counts their units that are not weighed, and passes the work to
 * a helper for free-item, group, bundle and buy-get deals; the rest are settled from the remainder
 * of the count. The helpers take pointers into the caller's list, so nothing they build may
 * outlive the call.
 */
#include "features/sale/domain/offer_texts.h"

#include <QMap>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "keelson/catalogue/product.h"
#include "keelson/format/money.h"

namespace {
const QString kRestOfDeal = QStringLiteral("Add the rest of the deal");
const QString kOneMoreFree = QStringLiteral("Add 1 more, it\u2019s free");

QString number(std::int64_t n) { return QString::number(n); }

QString theyAreFree(std::int64_t missing) {
  if (missing == 1) return kOneMoreFree;
  return QStringLiteral("Add %1 more, they\u2019re free").arg(missing);
}

// Only the remainder after whole groups of buyQty + freeQty matters. With buy 2 get 1, 4 units
// leave 1, giving "Add 2 more, 1 of them free"; 5 units leave 2, so the paid part is done and just
// the free unit is missing; 6 units leave nothing to suggest.
std::optional<QString> freeNextStep(const Promotion& p, std::int64_t n) {
  const std::int64_t b = p.buyQty;
  const std::int64_t f = p.freeQty;
  if (b <= 0 || f <= 0) return std::nullopt;
  const std::int64_t size = b + f;
  const std::int64_t r = n % size;
  if (r == 0) return std::nullopt;
  if (r < b) return QStringLiteral("Add %1 more, %2 of them free").arg(size - r).arg(f);
  return theyAreFree(size - r);
}

// The article goes by the first letter alone, in either case. An empty name would give a bare "a
// ", so dealNextStep skips empty names before calling.
QString withArticle(const QString& name) {
  const QChar first = name.isEmpty() ? QChar() : name.front().toLower();
  const bool vowel = first == u'a' || first == u'e' || first == u'i' || first == u'o' || first == u'u';
  return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

// The product is borrowed from its line, so a unit must not outlive the lines it was made from.
struct CountedUnit {
  const Product* product;
  std::int64_t pence;
};

// Every counted unit of the lines, dearest first; equal prices keep line order.
std::vector<CountedUnit> countedUnits(const QList<const PromotionLine*>& lines) {
  std::vector<const PromotionLine*> counted;
  for (const auto* line : lines)
    if (!line->weighed()) counted.push_back(line);
  std::stable_sort(counted.begin(), counted.end(),
                   [](const PromotionLine* a, const PromotionLine* b) { return a->unitPence > b->unitPence; });
  std::vector<CountedUnit> units;
  // A line of quantity 3 becomes three entries, so that different groups of a deal can each take
  // one of them.
  for (const auto* line : counted)
    for (int i = 0; i < line->quantity; ++i) units.push_back({line->product.get(), line->unitPence});
  return units;
}

bool groupMatches(const QList<PromotionItem>& group, const Product& product) {
  return std::any_of(group.begin(), group.end(), [&](const PromotionItem& item) { return item.matches(product); });
}

// Removes complete deals until one cannot be filled, then names the groups that the leftover units
// do not match. With groups "sandwich" and "drink", 2 sandwiches and 1 drink make one deal; the
// second pass finds no drink, one sandwich is left, and the hint is "Add a drink".
std::optional<QString> dealNextStep(const Promotion& p, const QList<const PromotionLine*>& lines) {
  const auto groups = p.groups();
  // This return also keeps the loop below from running for ever: with no groups, each pass would
  // count as complete without taking a unit.
  if (groups.isEmpty()) return std::nullopt;
  auto units = countedUnits(lines);
  // Take complete deals exactly as the engine forms them, saving or not.
  while (true) {
    std::vector<bool> taken(units.size(), false);
    bool complete = true;
    for (const auto& group : groups) {
      bool found = false;
      for (size_t i = 0; i < units.size(); ++i) {
        // Each group takes the first free match, which is the dearest because of the sort in
        // countedUnits. The taken mark stops one unit from filling two groups of the same deal.
        if (!taken[i] && groupMatches(group, *units[i].product)) {
          taken[i] = found = true;
          break;
        }
      }
      if (!found) {
        complete = false;
        break;
      }
    }
    // The marks of a failed pass are dropped with it, so units still holds everything outside the
    // complete deals.
    if (!complete) break;
    std::vector<CountedUnit> left;
    for (size_t i = 0; i < units.size(); ++i)
      if (!taken[i]) left.push_back(units[i]);
    units = std::move(left);
  }
  // Nothing left over means that the units form complete deals only, or that there were none to
  // count.
  if (units.empty()) return std::nullopt;
  if (p.type == PromotionType::fixedPrice) return kRestOfDeal;
  QStringList names;
  for (const auto& group : groups) {
    // Here one unit may answer for several groups, unlike in the loop above. Two groups that
    // accept the same product, with one unit of it left, both look filled, so names stays empty
    // and the general text is used.
    const bool onSale =
        std::any_of(units.begin(), units.end(), [&](const CountedUnit& u) { return groupMatches(group, *u.product); });
    if (onSale) continue;
    const QString name = group.front().groupName.value_or(QString());
    if (!name.isEmpty()) names << withArticle(name);
  }
  if (names.isEmpty()) return kRestOfDeal;
  return QStringLiteral("Add ") + names.join(QStringLiteral(" and "));
}

// Needed units per product id in one bundle; an id named twice needs both counts.
QList<QPair<QString, std::int64_t>> bundleNeeds(const Promotion& p) {
  QList<QPair<QString, std::int64_t>> needs;
  for (const auto& item : p.items) {
    if (!item.productId) continue;
    // A missing, zero or negative quantity counts as 1, which also keeps bundleNextStep from
    // dividing by 0.
    const std::int64_t count = std::max(item.qty.value_or(1), 1);
    auto it = std::find_if(needs.begin(), needs.end(), [&](const auto& need) { return need.first == *item.productId; });
    if (it == needs.end())
      needs.append({*item.productId, count});
    else
      it->second += count;
  }
  return needs;
}

// The product that allows the fewest bundles sets how many are complete, and any unit beyond those
// starts another. Needing 2 of A and 1 of B, a sale with 5 of A and 1 of B allows 2 and 1, so 1
// bundle is complete; it uses 2 of the 5, and the hint asks for the rest.
std::optional<QString> bundleNextStep(const Promotion& p, const QList<const PromotionLine*>& lines) {
  QHash<QString, std::int64_t> have;
  for (const auto* line : lines)
    if (!line->weighed()) have[line->product->id] += line->quantity;
  const auto needs = bundleNeeds(p);
  if (needs.isEmpty()) return std::nullopt;
  // -1 marks that no product has been looked at yet, as 0 is a real result when a needed product
  // is not on the sale.
  std::int64_t bundles = -1;
  for (const auto& [id, need] : needs) {
    const std::int64_t possible = have.value(id, 0) / need;
    bundles = bundles < 0 ? possible : std::min(bundles, possible);
  }
  for (const auto& [id, need] : needs)
    if (bundles * need < have.value(id, 0)) return kRestOfDeal;
  return std::nullopt;
}

// Counts the two sides of the deal apart and takes out the complete deals, whose number the
// scarcer side sets. For buy 2 get 1 with 3 buy units and 1 get unit, one deal is complete and 1
// buy unit is spare, so the hint is to add 1 more.
std::optional<QString> buyGetNextStep(const Promotion& p, const QList<const PromotionLine*>& lines) {
  if (p.buyQty <= 0 || p.freeQty <= 0) return std::nullopt;
  std::int64_t getUnits = 0;
  std::int64_t buyUnits = 0;
  for (const auto* line : lines) {
    if (line->weighed()) continue;
    bool get = false;
    bool buy = false;
    for (const auto& item : p.items) {
      if (!item.matches(*line->product)) continue;
      if (item.groupNo == 2) get = true;
      if (!item.groupNo || *item.groupNo == 1) buy = true;
    }
    // A product that matches both sides counts as a get unit only, so that no unit is used twice.
    if (get)
      getUnits += line->quantity;
    else if (buy)
      buyUnits += line->quantity;
  }
  const std::int64_t deals = std::min(buyUnits / p.buyQty, getUnits / p.freeQty);
  const std::int64_t spareBuys = buyUnits - p.buyQty * deals;
  // Too few spare buy units for another deal: ask for the missing ones if either side has
  // something left over, else stay silent because the deals are exact.
  if (spareBuys < p.buyQty) {
    if (spareBuys > 0 || getUnits - p.freeQty * deals > 0)
      return QStringLiteral("Add %1 more to get the deal").arg(p.buyQty - spareBuys);
    return std::nullopt;
  }
  if (p.value != 0) return kRestOfDeal;
  // With enough spare buy units, the get side was the limit, so the result is at least 1. For buy
  // 2 get 1 with 5 buy units and 1 get unit, it is 1 * (1 + 1) - 1 = 1.
  return theyAreFree(p.freeQty * (deals + 1) - getUnits);
}
}  // namespace

QString offerDealType(const Promotion& p) {
  switch (p.type) {
    case PromotionType::mixAndMatch:
      switch (p.mixKind) {
        case MixKind::perProduct:
          return QStringLiteral("Bundle");
        case MixKind::buyGet:
          return QStringLiteral("Buy one, get one cheaper");
        case MixKind::anyFor:
          return QStringLiteral("Mix and match");
      }
      break;
    case PromotionType::buyGetFree:
      return QStringLiteral("Free item");
    case PromotionType::multibuy:
    case PromotionType::multiBuy:
      return p.freeQty < 1 ? QStringLiteral("Multibuy") : QStringLiteral("Free item");
    case PromotionType::mealDeal:
      return QStringLiteral("Meal deal");
    case PromotionType::fixedPrice:
    case PromotionType::price:
    case PromotionType::percentOff:
    case PromotionType::amountOff:
      break;
  }
  return QStringLiteral("Deal");
}

QString offerDealLabel(const Promotion& p) {
  const QString v = formatMinor(p.value);
  const QString b = number(p.buyQty);
  const QString f = number(p.freeQty);
  const QString free = QStringLiteral("Buy %1 get %2 free").arg(b, f);
  switch (p.type) {
    case PromotionType::mixAndMatch:
      if (p.mixKind == MixKind::perProduct) return v;
      if (p.mixKind == MixKind::buyGet)
        return p.value != 0 ? QStringLiteral("Buy %1 get %2 for %3").arg(b, f, v) : free;
      [[fallthrough]];
    case PromotionType::multibuy:
    case PromotionType::multiBuy:
      // Any-for mixes arrive here by the fallthrough. Buy 2 get 1 with a value of 500 reads as
      // "Buy 2 get 1", then "3 for" that amount; without a usable value only the free wording is
      // left.
      if (p.freeQty > 0) {
        if (!p.noValue && p.value > 0)
          return QStringLiteral("Buy %1 get %2 \u00b7 %3 for %4")
              .arg(b, f, number(std::int64_t(p.buyQty) + p.freeQty), v);
        return free;
      }
      if (p.type == PromotionType::mixAndMatch) return QStringLiteral("Any %1 for %2").arg(b, v);
      return QStringLiteral("%1 for %2").arg(b, v);
    case PromotionType::buyGetFree:
      return free;
    case PromotionType::mealDeal:
    case PromotionType::fixedPrice:
      return v;
    case PromotionType::price:
    case PromotionType::percentOff:
    case PromotionType::amountOff:
      break;
  }
  // The empty text is a signal: offerLineLabel turns it into "Price off".
  return {};
}

QString offerLineLabel(const Promotion& p) {
  const QString label = offerDealLabel(p);
  if (label.isEmpty()) return QStringLiteral("Price off");
  return offerDealType(p) + QStringLiteral(" \u00b7 ") + label;
}

QString rememberedOfferLineLabel(const Promotion& p) {
  // The label reads only these fields and the till's currency.
  using Key = std::tuple<int, int, std::int64_t, int, int, bool, QString>;
  // One cache per thread needs no lock. Any further field that offerDealType or offerDealLabel
  // comes to read must join the key, or promotions that differ in it would share a label.
  thread_local std::map<Key, QString> remembered;
  Key key{int(p.type), int(p.mixKind), p.value, p.buyQty, p.freeQty, p.noValue, currency().code};
  auto found = remembered.find(key);
  if (found == remembered.end()) {
    // Promotions are few; a till that sees an endless stream of new values
    // starts again rather than grow without bound.
    if (remembered.size() > 4096) remembered.clear();
    found = remembered.emplace(std::move(key), offerLineLabel(p)).first;
  }
  return found->second;
}

std::optional<QString> offerNextStep(const Promotion& p, const QList<PromotionLine>& allLines) {
  QList<const PromotionLine*> lines;
  std::int64_t n = 0;
  for (const auto& line : allLines) {
    if (!p.covers(*line.product)) continue;
    // Weighed lines stay in the list but add nothing to n, so the helpers must skip them again
    // themselves.
    lines.append(&line);
    if (!line.weighed()) n += line.quantity;
  }
  if (n == 0) return std::nullopt;
  switch (p.type) {
    case PromotionType::price:
    case PromotionType::percentOff:
    case PromotionType::amountOff:
      return std::nullopt;
    case PromotionType::buyGetFree:
      return freeNextStep(p, n);
    case PromotionType::mealDeal:
    case PromotionType::fixedPrice:
      return dealNextStep(p, lines);
    case PromotionType::mixAndMatch:
      if (p.mixKind == MixKind::perProduct) return bundleNextStep(p, lines);
      if (p.mixKind == MixKind::buyGet) return buyGetNextStep(p, lines);
      break;
    case PromotionType::multibuy:
    case PromotionType::multiBuy:
      break;
  }
  if (p.freeQty > 0 && p.cheapestFree()) return freeNextStep(p, n);
  // The size is what completes one deal, paid and free units together. For 3 at a set price, 4
  // units leave 1 and the hint is "Add 2 more". A size below 1 must return before the remainder is
  // taken, as dividing by 0 is undefined.
  const std::int64_t size = p.freeQty < 1 ? p.buyQty : std::int64_t(p.buyQty) + p.freeQty;
  if (size < 1) return std::nullopt;
  const std::int64_t r = n % size;
  if (r == 0) return std::nullopt;
  return QStringLiteral("Add %1 more").arg(size - r);
}
