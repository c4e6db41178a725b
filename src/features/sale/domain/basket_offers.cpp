// Offer nudges: which promotion the prompt under the sale lines talks about,
// and the words for how close the sale is to it.
#include <algorithm>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/offer_texts.h"

namespace {
// The result points into the given list, so callers keep that list in a local variable for as long
// as they use it.
const Promotion* findRunning(const QList<Promotion>& running, const QString& id) {
  for (const auto& promotion : running)
    if (promotion.id == id) return &promotion;
  return nullptr;
}
}  // namespace

BasketLines Basket::_offerPool() const {
  BasketLines pool;
  for (const auto& line : lines)
    if (!line->voided && !line->cashierPriced() && !line->wasted() && !line->priceNeeded) pool.push_back(line);
  return pool;
}

// Counts the units this promotion holds plus those no promotion holds. On a line of five where one
// offer uses two units and another uses one, the first can count on four. Savings without a unit
// count are left out of the sum.
int Basket::_unitsOn(const BasketLine& line, const QString& promotionId) {
  const auto parts = line.promotionParts();
  int usedByAll = 0;
  int usedByThis = 0;
  bool anyCounted = false;
  for (const auto& part : parts) {
    if (!part.units) continue;
    anyCounted = true;
    usedByAll += *part.units;
    if (part.promotionId == promotionId) usedByThis += *part.units;
  }
  if (anyCounted) return usedByThis + std::clamp(line.quantity - usedByAll, 0, std::max(line.quantity, 0));
  // With no unit counts to go by, the main promotion is taken to hold the whole line, leaving
  // nothing for another.
  if (line.promotion && line.promotion->promotionId != promotionId) return 0;
  return line.quantity;
}

// Without force, an offer with no next step gives no nudge. An offer without a deal label gives
// none in either case.
std::optional<OfferNudge> Basket::_nudgeFor(const Promotion& promotion, const BasketLines& pool, bool force) const {
  QList<PromotionLine> onSale;
  bool active = false;
  for (const auto& line : pool) {
    const int units = _unitsOn(*line, promotion.id);
    if (units > 0) onSale.append(promotionLineOf(line, units));
    for (const auto& part : line->promotionParts())
      if (part.promotionId == promotion.id && part.savingPence > 0) active = true;
  }
  const auto nextStep = offerNextStep(promotion, onSale);
  const QString dealLabel = offerDealLabel(promotion);
  if (dealLabel.isEmpty() || (!nextStep && !force)) return std::nullopt;
  return OfferNudge{active, promotion.group, offerDealType(promotion), dealLabel, nextStep};
}

// A selected line in the pool settles the answer alone: its offers are tried with force, and no
// other line is asked if they give nothing. Otherwise the lines are searched from the last to the
// first, looking only at each one's main promotion.
std::optional<OfferNudge> Basket::offerNudge() const {
  const auto pool = _offerPool();
  const auto running = _running();
  const auto selected = selectedLine();
  if (selected && std::find(pool.begin(), pool.end(), selected) != pool.end()) {
    for (const auto& part : selected->promotionParts()) {
      const Promotion* promotion = findRunning(running, part.promotionId);
      if (!promotion) continue;
      if (auto nudge = _nudgeFor(*promotion, pool, true)) return nudge;
    }
    return std::nullopt;
  }
  for (auto it = pool.rbegin(); it != pool.rend(); ++it) {
    if (!(*it)->promotion) continue;
    const Promotion* promotion = findRunning(running, (*it)->promotion->promotionId);
    if (!promotion) continue;
    if (auto nudge = _nudgeFor(*promotion, pool, false)) return nudge;
  }
  return std::nullopt;
}

// Asks the question of a changed copy of the basket with the line selected, so this sale keeps its
// own quantity and selection.
std::optional<OfferNudge> Basket::offerNudgeAt(const QString& lineId, int quantity) const {
  if (quantity < 1) return std::nullopt;
  return setQuantity(lineId, quantity)->copyWith({.selectedLineId = lineId})->offerNudge();
}

// Ignores the selection and, unlike offerNudge's search, tries the further savings of each line as
// well as the main one. The first unfinished offer found from the end of the sale is returned with
// its line's product name.
std::optional<ShortOffer> Basket::shortOffer() const {
  const auto pool = _offerPool();
  const auto running = _running();
  for (auto it = pool.rbegin(); it != pool.rend(); ++it) {
    for (const auto& part : (*it)->promotionParts()) {
      const Promotion* promotion = findRunning(running, part.promotionId);
      if (!promotion) continue;
      if (auto nudge = _nudgeFor(*promotion, pool, false)) return ShortOffer{*nudge, (*it)->product.displayName()};
    }
  }
  return std::nullopt;
}
