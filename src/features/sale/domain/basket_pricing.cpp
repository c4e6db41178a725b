// Repricing: which promotion savings each line carries after a change of the
// basket's lines, promotions or buyer, with the buyer's group, member, VIP
// and colleague prices turned into the basket's own tier promotions.
#include <algorithm>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/offer_texts.h"
#include "features/sale/domain/promotion_engine.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"

namespace {
const QString kMember = QStringLiteral("member");
const QString kVip = QStringLiteral("vip");
const QString kColleague = QStringLiteral("colleague");

void addGroup(QList<QString>& groups, const QString& group) {
  if (!groups.contains(group)) groups.append(group);
}

// A line the engine prices: live, at its own price, not waste, priced.
bool takesPromotions(const BasketLine& line) {
  return !line.voided && !line.cashierPriced() && !line.wasted() && !line.priceNeeded;
}
}  // namespace

PromotionLine promotionLineOf(const BasketLinePtr& line, int quantity) {
  PromotionLine view;
  view.lineId = line->id;
  // Shares the line's product without copying it; the view keeps the line alive.
  view.product = std::shared_ptr<const Product>(line, &line->product);
  view.quantity = quantity;
  view.unitPence = line->unitPricePence;
  if (line->weighed())
    view.linePence = line->labelPricePence.value_or(priceOf(line->unitPricePence, *line->quantityMilli));
  return view;
}

QList<QString> Basket::_eligibleGroups() const {
  QList<QString> groups;
  if (customer)
    for (const auto& group : customer->eligibleGroups()) addGroup(groups, group);
  if (staffBuyer) {
    addGroup(groups, kMember);
    addGroup(groups, kColleague);
  }
  if (member && member->pricesOn) {
    addGroup(groups, kMember);
    for (const auto& group : member->groups) addGroup(groups, group);
  }
  if (!vipColleaguePrices) {
    groups.removeAll(kVip);
    groups.removeAll(kColleague);
  }
  return groups;
}

struct RunningPromotions {
  // The promotion list and the groups these were worked out for.
  QList<Promotion> from;
  QList<QString> groups;
  // The list narrowed to the groups, and the index over it.
  QList<Promotion> running;
  std::shared_ptr<const PromotionCover> cover;
};

std::shared_ptr<const RunningPromotions> Basket::_runningPromotions() const {
  const auto groups = _eligibleGroups();
  auto held = _runningCache.load();
  if (held && held->groups == groups) {
    // The very list they were worked out from answers at once; an equal
    // list given afresh is compared, and remembered so the next check is quick.
    if (held->from.constData() == promotions.constData() && held->from.size() == promotions.size()) return held;
    if (held->from == promotions) {
      held =
          std::make_shared<const RunningPromotions>(RunningPromotions{promotions, groups, held->running, held->cover});
      _runningCache.store(held);
      return held;
    }
  }
  QList<Promotion> running;
  running.reserve(promotions.size());
  for (const auto& promotion : promotions)
    if (auto narrowed = promotion.forCustomer(groups)) running.append(std::move(*narrowed));
  auto cover = std::make_shared<const PromotionCover>(running);
  held = std::make_shared<const RunningPromotions>(
      RunningPromotions{promotions, groups, std::move(running), std::move(cover)});
  _runningCache.store(held);
  return held;
}

QList<Promotion> Basket::_running() const { return _runningPromotions()->running; }

QList<Promotion> Basket::_tierPrices() const {
  const auto groups = _eligibleGroups();
  QList<Promotion> tiers;
  if (groups.isEmpty()) return tiers;
  std::optional<Instant> now;
  std::optional<ShopDateTime> shopNow;
  // One tier promotion per product and unit price: lines of a product at
  // different prices each come down exactly to the special price.
  QSet<QPair<QString, std::int64_t>> made;
  for (const auto& ptr : lines) {
    const BasketLine& line = *ptr;
    const Product& product = line.product;
    if (line.voided || !line.counted() || product.saleUnit != SaleUnit::each || line.priceNeeded) continue;
    // A cashier's price stands on its own; it takes no promotion.
    if (line.cashierPriced()) continue;
    const QPair<QString, std::int64_t> key{product.id, line.unitPricePence};
    if (made.contains(key)) continue;

    std::optional<std::int64_t> held;
    QString group;
    std::optional<QString> memberPriceId;
    for (const auto& code : groups) {
      const auto found = product.groupPrices.constFind(code);
      if (found == product.groupPrices.cend()) continue;
      if (!held || *found < *held) {
        held = *found;
        group = code;
      }
    }
    for (const auto& price : product.memberPrices) {
      if (price.tier && !groups.contains(*price.tier)) continue;
      if (!now) {
        now = tillNow();
        shopNow = shopTime(*now);
      }
      if (!price.activeAt(*now, *shopNow)) continue;
      if (!held || price.price < *held) {
        held = price.price;
        memberPriceId = price.id;
        group = price.tier && (*price.tier == kVip || *price.tier == kColleague) ? *price.tier : kMember;
      }
    }
    if (!held || *held >= line.unitPricePence) continue;

    Promotion tier;
    tier.id = QStringLiteral("tier:") + product.id;
    tier.name = group == kColleague ? QStringLiteral("Colleague price")
                : group == kVip     ? QStringLiteral("VIP price")
                                    : priceLabel(prkTierOf(group));
    tier.type = PromotionType::amountOff;
    PromotionItem item;
    item.productId = product.id;
    tier.items = {item};
    tier.value = line.unitPricePence - *held;
    tier.tier = true;
    tier.memberPriceId = memberPriceId;
    tier.group = group;
    tier.atUnitPence = line.unitPricePence;
    tiers.append(std::move(tier));
    made.insert(key);
  }
  return tiers;
}

std::optional<LinePromotion> Basket::_offerOn(const BasketLine& line, const QList<Promotion>& running) const {
  if (line.weighed()) return std::nullopt;
  for (const auto& promotion : running) {
    if (promotion.tier || !promotion.covers(line.product)) continue;
    return LinePromotion{promotion.id, promotion.name, offerLineLabel(promotion), 0, std::nullopt, std::nullopt,
                         false,        std::nullopt};
  }
  return std::nullopt;
}

QList<LinePromotion> Basket::_bySaving(QList<LinePromotion> savings) {
  if (savings.size() < 2) return savings;
  std::stable_sort(savings.begin(), savings.end(),
                   [](const LinePromotion& a, const LinePromotion& b) { return a.savingPence > b.savingPence; });
  return savings;
}

BasketPtr Basket::_repriced() const {
  const auto held = _runningPromotions();
  const QList<Promotion>& running = held->running;
  const QList<Promotion> tiers = _tierPrices();

  LineSavings savings;
  // Per priced line, the positions in the running list of the promotions
  // covering it, and for each basket line its place among the priced ones.
  std::vector<std::vector<int>> covering;
  std::vector<int> viewAt(lines.size(), -1);
  if (!running.isEmpty() || !tiers.isEmpty()) {
    covering.reserve(lines.size());
    QList<PromotionLine> view;
    view.reserve(qsizetype(lines.size()));
    // The engine is handed each line's covering promotions straight from the
    // index, so only those covering a line it prices take part, in their
    // running order: a shop runs hundreds and a sale touches a few, and one
    // that covers no line takes no part in the engine's choices.
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      if (!takesPromotions(*line)) continue;
      viewAt[i] = int(covering.size());
      view.append(promotionLineOf(line, line->quantity));
      covering.push_back(held->cover->covering(line->product.id, line->product.departmentId));
    }
    savings = applyPromotions(view, running, covering, tiers);
  }

  // Offers are found through the index and worked out once per promotion,
  // not once per line: this runs on every scan.
  QHash<int, LinePromotion> offers;
  std::shared_ptr<Basket> next;
  for (size_t i = 0; i < lines.size(); ++i) {
    const BasketLine& line = *lines[i];
    std::optional<LinePromotion> main;
    QList<LinePromotion> others;
    if (takesPromotions(line)) {
      const auto found = savings.constFind(line.id);
      if (found != savings.cend() && !found->isEmpty()) {
        others = _bySaving(*found);
        main = others.takeFirst();
      } else if (!line.weighed() && !running.isEmpty()) {
        for (int at : covering[size_t(viewAt[i])]) {
          if (running[at].tier) continue;
          auto offer = offers.constFind(at);
          if (offer == offers.cend()) offer = offers.insert(at, *_offerOn(line, {running[at]}));
          main = *offer;
          break;
        }
      }
    }
    if (main == line.promotion && others == line.others) continue;
    if (!next) next = clone();
    next->lines[i] = std::make_shared<const BasketLine>(line._with(main, others));
  }
  if (!next) return self();
  return next;
}
