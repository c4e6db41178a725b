/*
 * Translates promotion codes, decides when and for which products a promotion applies, narrows it
 * to one customer's groups, and indexes a whole list for quick look-up. PromotionCover answers the
 * same question as covers(), but from tables built once. It hands out positions in the list it was
 * built from, so they mean something only against that list in the same order. Neither looks at
 * dates; runsAt() has to be asked separately.
 */
#include "keelson/catalogue/promotion.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>

#include "keelson/catalogue/product.h"

namespace {
struct TypeCode {
  PromotionType type;
  const char* code;
};

// One table serves both directions. "multibuy" and "multi_buy" are different types, so codes must
// be matched exactly and not tidied up.
constexpr TypeCode kTypeCodes[] = {
    {PromotionType::price, "price"},
    {PromotionType::multibuy, "multibuy"},
    {PromotionType::mixAndMatch, "mix_and_match"},
    {PromotionType::mealDeal, "meal_deal"},
    {PromotionType::fixedPrice, "fixed_price"},
    {PromotionType::multiBuy, "multi_buy"},
    {PromotionType::percentOff, "percent_off"},
    {PromotionType::amountOff, "amount_off"},
    {PromotionType::buyGetFree, "buy_get_free"},
};

struct MixCode {
  MixKind kind;
  const char* code;
};

constexpr MixCode kMixCodes[] = {
    {MixKind::anyFor, "any_for"},
    {MixKind::perProduct, "per_product"},
    {MixKind::buyGet, "buy_get"},
};
}  // namespace

QString toString(PromotionType type) {
  for (const auto& entry : kTypeCodes)
    if (entry.type == type) return QString::fromLatin1(entry.code);
  return {};
}

std::optional<PromotionType> promotionTypeFromString(const QString& code) {
  for (const auto& entry : kTypeCodes)
    if (code == QLatin1String(entry.code)) return entry.type;
  return std::nullopt;
}

QString toString(MixKind kind) {
  for (const auto& entry : kMixCodes)
    if (entry.kind == kind) return QString::fromLatin1(entry.code);
  return {};
}

// Unlike promotionTypeFromString this has no failure result: a missing or unknown code reads as
// anyFor.
MixKind mixKindFromString(const std::optional<QString>& code) {
  if (code)
    for (const auto& entry : kMixCodes)
      if (*code == QLatin1String(entry.code)) return entry.kind;
  return MixKind::anyFor;
}

bool PromotionItem::matches(const QString& id, const QString& departmentId) const {
  // A product id settles the matter alone, and the item's departments are then ignored. The
  // PromotionCover constructor follows the same precedence, so the two must change together.
  if (productId) return *productId == id;
  return departmentIds.contains(departmentId);
}

bool PromotionItem::matches(const Product& product) const { return matches(product.id, product.departmentId); }

bool Promotion::runsAt(Instant now) const {
  if (startsAt && now < *startsAt) return false;
  // The end is exclusive: at endsAt itself the promotion is over.
  if (endsAt && !(now < *endsAt)) return false;
  return true;
}

bool Promotion::covers(const QString& productId, const QString& departmentId) const {
  for (const auto& item : items)
    if (item.matches(productId, departmentId)) return true;
  return false;
}

bool Promotion::covers(const Product& product) const { return covers(product.id, product.departmentId); }

// Outside a meal deal each item forms a group of its own, in item order. In a meal deal, items
// with the same number go together and the map puts the groups in ascending order, with unnumbered
// items in group 0: numbers 2, none, 1, 2 give three groups, the last holding two items.
QList<QList<PromotionItem>> Promotion::groups() const {
  QList<QList<PromotionItem>> result;
  if (type != PromotionType::mealDeal) {
    for (const auto& item : items) result.append(QList<PromotionItem>{item});
    return result;
  }
  std::map<int, QList<PromotionItem>> byNumber;
  for (const auto& item : items) byNumber[item.groupNo.value_or(0)].append(item);
  for (auto& [number, group] : byNumber) result.append(std::move(group));
  return result;
}

std::optional<Promotion> Promotion::forCustomer(const QList<QString>& groups) const {
  // The general value, if there is one, competes with the customer's group values and the lowest
  // wins. With 300 in general, 250 for A and 280 for B, a customer in both gets 250 and
  // chosenGroup is A. Only a strictly lower value replaces the held one, so on a tie with the
  // general value no group is recorded.
  std::optional<std::int64_t> held = noValue ? std::nullopt : std::optional<std::int64_t>(value);
  std::optional<QString> chosenGroup;
  for (const auto& [code, groupValue] : groupValues) {
    if (!groups.contains(code)) continue;
    if (!held || groupValue < *held) {
      held = groupValue;
      chosenGroup = code;
    }
  }
  // Group values exist but none is for this customer, and there is no general value to fall back
  // on.
  if (!held && !groupValues.isEmpty()) return std::nullopt;

  std::optional<std::int64_t> each;
  std::optional<QString> eachCode;
  for (const auto& [code, price] : eachPrices) {
    // Entries under kEveryoneGroup apply whatever groups the customer is in, and when one wins,
    // eachCode stays none.
    const bool everyone = code == kEveryoneGroup;
    if (!everyone && !groups.contains(code)) continue;
    if (!each || price < *each) {
      each = price;
      eachCode = everyone ? std::nullopt : std::optional<QString>(code);
    }
  }
  if (groupValues.isEmpty() && each == eachPence) return *this;

  // Built field by field, so groupValues and eachPrices are not carried over: the result holds
  // just the chosen figures. A field added to Promotion that customers' copies need must be added
  // here too.
  Promotion narrowed;
  narrowed.id = id;
  narrowed.name = name;
  narrowed.type = type;
  narrowed.items = items;
  narrowed.buyQty = buyQty;
  narrowed.freeQty = freeQty;
  narrowed.startsAt = startsAt;
  narrowed.endsAt = endsAt;
  narrowed.mixKind = mixKind;
  narrowed.value = held.value_or(value);
  narrowed.noValue = false;
  narrowed.group = chosenGroup;
  narrowed.eachPence = each;
  narrowed.eachGroup = eachCode;
  return narrowed;
}

PromotionCover::PromotionCover(const QList<Promotion>& promotions) {
  // A shop's list names thousands of products: size the tables once rather
  // than let them grow and rehash on the way.
  qsizetype products = 0;
  qsizetype departments = 0;
  for (const auto& promotion : promotions)
    for (const auto& item : promotion.items) {
      // Counts mentions, not distinct ids, so an id named twice reserves room twice; the figure
      // can be too high but not too low.
      if (item.productId)
        ++products;
      else
        departments += item.departmentIds.size();
    }
  _byProduct.reserve(products);
  _byDepartment.reserve(departments);
  for (int at = 0; at < int(promotions.size()); ++at) {
    for (const auto& item : promotions[at].items) {
      if (item.productId) {
        auto& list = _byProduct[*item.productId];
        // Positions arrive in rising order, so a repeat within one promotion can only be the last
        // entry. The same order leaves each list sorted, which the union in appendCovering depends
        // on.
        if (list.empty() || list.back() != at) list.push_back(at);
        continue;
      }
      for (const auto& department : item.departmentIds) {
        auto& list = _byDepartment[department];
        if (list.empty() || list.back() != at) list.push_back(at);
      }
    }
  }
}

size_t PromotionCover::IdHash::operator()(const QString& id) const noexcept {
  // Hashes the string's UTF-16 units where they lie, without making a copy for each look-up.
  return std::hash<std::u16string_view>{}(
      std::u16string_view(reinterpret_cast<const char16_t*>(id.constData()), size_t(id.size())));
}

std::vector<int> PromotionCover::covering(const QString& productId, const QString& departmentId) const {
  std::vector<int> both;
  appendCovering(productId, departmentId, both);
  return both;
}

void PromotionCover::appendCovering(const QString& productId, const QString& departmentId,
                                    std::vector<int>& out) const {
  // Stands in for an id with no entry, so the union below needs no special case.
  static const std::vector<int> none;
  const auto product = _byProduct.find(productId);
  const auto department = _byDepartment.find(departmentId);
  const auto& byProduct = product == _byProduct.end() ? none : product->second;
  const auto& byDepartment = department == _byDepartment.end() ? none : department->second;
  // A promotion that covers the product both by id and by department comes out once: 1, 4 and 2, 4
  // give 1, 2, 4. The result is added after whatever out already holds, so a caller reusing the
  // vector must clear it first.
  std::set_union(byProduct.begin(), byProduct.end(), byDepartment.begin(), byDepartment.end(),
                 std::back_inserter(out));
}

size_t qHash(const LinePromotion& promotion, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, promotion.promotionId);
  seed = combine(seed, promotion.name);
  // A missing optional is hashed as a substitute value, here empty text and for units -1. Two
  // promotions that differ only in that way may share a hash, which a hash table allows; equal
  // ones still hash alike.
  seed = combine(seed, promotion.label.value_or(QString()));
  seed = combine(seed, promotion.savingPence);
  seed = combine(seed, promotion.units.value_or(-1));
  seed = combine(seed, promotion.group.value_or(QString()));
  seed = combine(seed, promotion.tier);
  seed = combine(seed, promotion.memberPriceId.value_or(QString()));
  return seed;
}
