// Repricing: which promotion savings each line carries after a change of the
// basket's lines, promotions or buyer, with the buyer's group, member, VIP
// and colleague prices turned into the basket's own tier promotions.
#include <algorithm>
#include <span>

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

// What a reprice leaves for the next: the lines as it left them and, for
// each, the positions in the running list of the promotions covering its
// product, with how many priced lines each promotion covers. A scan changes
// one line, and the promotions that share no line with it keep what they
// gave; this is what finds them without asking the index for every line.
struct PricingMemo {
  // The index the positions belong to, which stands for its running list.
  std::shared_ptr<const PromotionCover> cover;
  BasketLines lines;
  // Per line: whether it takes promotions.
  std::vector<char> priced;
  // Per line, priced or not.
  CoveringLists covering;
  // Per running position: the priced lines it covers.
  std::vector<int> linesCovered;
  // The promotions covering at least one priced line.
  int inPlay = 0;
  // What the engine worked out over the running list, for the next reprice
  // to recall the claims of promotions whose lines it did not change.
  std::shared_ptr<PromotionMemory> engine;
};

namespace {
bool sameCoverKey(const BasketLine& a, const BasketLine& b) {
  return a.product.id == b.product.id && a.product.departmentId == b.product.departmentId;
}

// The working space of a reprice on this thread, kept between scans so a
// reprice allocates nothing for each line.
struct RepriceScratch {
  std::vector<char> reworked;
  std::vector<char> marked;
  CoveringLists sub;
};
RepriceScratch& scratch() {
  thread_local RepriceScratch held;
  return held;
}
}  // namespace

BasketPtr Basket::_repriced() const {
  const auto held = _runningPromotions();
  const QList<Promotion>& running = held->running;
  const QList<Promotion> tiers = _tierPrices();
  const size_t count = lines.size();

  // A tier price depends on the time and on lines of the same product, so a
  // sale with any is worked out whole, and leaves nothing to start from.
  const auto before = tiers.isEmpty() ? _pricingMemo.load() : nullptr;
  // Prices that came out of a search of every order stand only while the
  // sale still calls for one.
  bool whole = !before || before->cover != held->cover || before->lines.size() > count ||
               (before->inPlay >= 2 && before->inPlay <= 6);
  // Lines added at the end, or changed in place, are followed; any other
  // change of the lines' order prices the sale whole.
  for (size_t i = 0; !whole && i < before->lines.size(); ++i)
    if (before->lines[i] != lines[i] && before->lines[i]->id != lines[i]->id) whole = true;
  const size_t kept = whole ? 0 : before->lines.size();

  auto memo = std::make_shared<PricingMemo>();
  memo->cover = held->cover;
  memo->engine = before && before->cover == held->cover && before->engine ? before->engine : newPromotionMemory();
  memo->priced.reserve(count);
  memo->covering.start.reserve(count + 1);
  if (whole) {
    memo->linesCovered.assign(size_t(running.size()), 0);
  } else {
    memo->linesCovered = before->linesCovered;
    memo->inPlay = before->inPlay;
    memo->covering.at.reserve(before->covering.at.size() + 8);
  }
  auto& work = scratch();
  // Lines to work out again, and the promotions whose lines are.
  work.reworked.assign(count, whole ? 1 : 0);
  work.marked.assign(size_t(running.size()), 0);
  auto mark = [&](std::span<const int> positions) {
    for (int at : positions) work.marked[size_t(at)] = 1;
  };
  auto& linesCovered = memo->linesCovered;
  for (size_t i = 0; i < count; ++i) {
    const BasketLine& line = *lines[i];
    const BasketLine* old = i < kept ? before->lines[i].get() : nullptr;
    // The very line priced last time takes promotions as it did then.
    const bool priced = old == &line ? before->priced[i] != 0 : takesPromotions(line);
    const std::span<const int> oldCover = old ? before->covering.of(i) : std::span<const int>();
    if (old && (old == &line || sameCoverKey(*old, line)))
      memo->covering.at.insert(memo->covering.at.end(), oldCover.begin(), oldCover.end());
    else
      held->cover->appendCovering(line.product.id, line.product.departmentId, memo->covering.at);
    memo->covering.endLine();
    memo->priced.push_back(priced ? 1 : 0);
    if (old == &line) continue;
    const std::span<const int> cover = memo->covering.of(i);
    if (old && before->priced[i]) {
      for (int at : oldCover)
        if (--linesCovered[size_t(at)] == 0) --memo->inPlay;
      mark(oldCover);
    }
    if (priced) {
      for (int at : cover)
        if (linesCovered[size_t(at)]++ == 0) ++memo->inPlay;
      mark(cover);
    }
    work.reworked[i] = 1;
  }

  // Every order is searched when two to six promotions are in play, which
  // asks for the whole sale; otherwise the greedy pass prices the lines of
  // the promotions a change reached, and those sharing lines with them, apart.
  if (!tiers.isEmpty() || (memo->inPlay >= 2 && memo->inPlay <= 6)) whole = true;
  if (whole) {
    work.reworked.assign(count, 1);
  } else {
    for (bool grown = true; grown;) {
      grown = false;
      for (size_t i = 0; i < count; ++i) {
        if (work.reworked[i] || !memo->priced[i]) continue;
        const std::span<const int> cover = memo->covering.of(i);
        if (std::none_of(cover.begin(), cover.end(), [&](int at) { return work.marked[size_t(at)] != 0; })) continue;
        work.reworked[i] = 1;
        mark(cover);
        grown = true;
      }
    }
  }

  LineSavings savings;
  if (!running.isEmpty() || !tiers.isEmpty()) {
    QList<PromotionLine> view;
    view.reserve(qsizetype(std::count(work.reworked.begin(), work.reworked.end(), 1)));
    work.sub.clear();
    // The engine is handed each line's covering promotions straight from the
    // index, so only those covering a line it prices take part, in their
    // running order: a shop runs hundreds and a sale touches a few, and one
    // that covers no line takes no part in the engine's choices.
    for (size_t i = 0; i < count; ++i) {
      if (!work.reworked[i] || !memo->priced[i]) continue;
      const auto& line = lines[i];
      view.append(promotionLineOf(line, line->quantity));
      const std::span<const int> cover = memo->covering.of(i);
      work.sub.at.insert(work.sub.at.end(), cover.begin(), cover.end());
      work.sub.endLine();
    }
    const OrderSearch search = whole ? OrderSearch::whenFew : OrderSearch::never;
    if (!view.isEmpty())
      savings = tiers.isEmpty() ? applyPromotions(view, running, work.sub, search, *memo->engine)
                                : applyPromotions(view, running, work.sub, tiers, search);
  }

  // Offers are found through the index and worked out once per promotion,
  // not once per line: this runs on every scan.
  QHash<int, LinePromotion> offers;
  std::shared_ptr<Basket> next;
  for (size_t i = 0; i < count; ++i) {
    if (!work.reworked[i]) continue;
    const BasketLine& line = *lines[i];
    std::optional<LinePromotion> main;
    QList<LinePromotion> others;
    if (memo->priced[i]) {
      const auto found = savings.constFind(line.id);
      if (found != savings.cend() && !found->isEmpty()) {
        // Most lines take one saving, which is read without copying the list.
        if (found->size() == 1) {
          main = found->front();
        } else {
          others = _bySaving(*found);
          main = others.takeFirst();
        }
      } else if (!line.weighed() && !running.isEmpty()) {
        for (int at : memo->covering.of(i)) {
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
  const Basket& result = next ? *next : *this;
  if (tiers.isEmpty()) {
    memo->lines = result.lines;
    result._pricingMemo.store(std::move(memo));
  } else {
    result._pricingMemo.store(nullptr);
  }
  if (!next) return self();
  return next;
}
