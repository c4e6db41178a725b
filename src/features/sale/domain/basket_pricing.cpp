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

QList<Promotion> Basket::_running() const {
  const auto groups = _eligibleGroups();
  QList<Promotion> running;
  running.reserve(promotions.size());
  for (const auto& promotion : promotions)
    if (auto narrowed = promotion.forCustomer(groups)) running.append(std::move(*narrowed));
  return running;
}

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
  const QList<Promotion> running = _running();
  QList<Promotion> all = running;
  all.append(_tierPrices());

  LineSavings savings;
  if (!all.isEmpty()) {
    QList<PromotionLine> view;
    view.reserve(qsizetype(lines.size()));
    for (const auto& line : lines)
      if (takesPromotions(*line)) view.append(promotionLineOf(line, line->quantity));
    savings = applyPromotions(view, all);
  }

  // Offers are found through an index and worked out once per promotion,
  // not once per line: this runs on every scan.
  std::optional<PromotionCover> cover;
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
        if (!cover) cover.emplace(running);
        for (int at : cover->covering(line.product.id, line.product.departmentId)) {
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
