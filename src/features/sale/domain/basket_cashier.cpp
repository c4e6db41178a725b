// Cashier price changes: lowering or raising a line's price, splitting some
// units off at another price, pricing units one by one, and taking a change
// away again. Refusals are silent: the same basket comes back.
#include <algorithm>

#include "features/sale/domain/basket.h"

namespace {
BasketLinePtr share(BasketLine line) { return std::make_shared<const BasketLine>(std::move(line)); }
}  // namespace

// Groups come out in order of first appearance, then the group at basePence moves to the front.
// Prices 250, 300, 250, 200 with a base of 300 give counts 2, 1 and 1 for 250, 300 and 200,
// reordered to 300, 250, 200. priceUnits relies on that first place when it joins units to another
// line.
QList<UnitPriceGroup> unitPriceGroups(const QList<std::int64_t>& prices, std::int64_t basePence) {
  QList<UnitPriceGroup> groups;
  for (const auto price : prices) {
    auto found =
        std::find_if(groups.begin(), groups.end(), [&](const UnitPriceGroup& g) { return g.pricePence == price; });
    if (found == groups.end())
      groups.append({1, price});
    else
      ++found->count;
  }
  const auto base =
      std::find_if(groups.begin(), groups.end(), [&](const UnitPriceGroup& g) { return g.pricePence == basePence; });
  // Rotating lifts only the base group and keeps the others in order. When no unit is at the base
  // price, the first price seen stays in front.
  if (base != groups.end()) std::rotate(groups.begin(), base, base + 1);
  return groups;
}

// With each set, pence is the price of one unit or pack; otherwise it is the price of all the
// changed units together. The units argument counts only on a line the cashier has not priced yet.
BasketPtr Basket::reduceLine(const QString& lineId, const std::optional<QString>& approvedBy, bool each,
                             const QString& newLineId, std::int64_t pence, int units) const {
  const int at = indexOf(lineId);
  if (at < 0 || isCashbackCharge(lineId) || lines[size_t(at)]->voided) return self();
  const BasketLine& line = *lines[size_t(at)];
  BasketLines next = lines;

  if (line.scannedPack()) {
    // A scanned pack is only ever lowered here, as a price for the whole line.
    const std::int64_t target = each ? pence * line.packs : pence;
    if (line.reductionId || pence <= 0 || target >= line.grossPence()) return self();
    next[size_t(at)] = share(line.withDiscount(std::nullopt, target, approvedBy));
    return copyWith({.lines = std::move(next)});
  }
  if (!line.counted() || line.reductionId || line.labelPricePence || units < 1 || pence <= 0) return self();

  // A line the cashier already priced is repriced whole, so only an unpriced line can reach the
  // split below. The inner max keeps clamp's upper bound from falling under its lower one when the
  // quantity is 0.
  const int changed = line.cashierPriced() ? line.quantity : std::clamp(units, 1, std::max(line.quantity, 1));
  const std::int64_t total = each ? pence * changed : pence;
  const std::int64_t normal = line.normalPricePence();
  const bool raise = total > changed * normal;
  // A raise is stored as a unit price, so the total must divide evenly. Two units normally 200
  // each can go to 500 (250 each) but not to 501. A lower total is stored as a line price and
  // needs no such check.
  if (raise && total % changed != 0) return self();
  // The normal total changes nothing on an unpriced line, but on a priced one it goes on to
  // withDiscount, which finds no saving and puts the normal price back.
  if (total == changed * normal && !line.cashierPriced()) return self();

  auto priced = [&](const BasketLine& base) {
    return raise ? base._raisedTo(total / changed, approvedBy) : base.withDiscount(std::nullopt, total, approvedBy);
  };
  if (changed == line.quantity) {
    next[size_t(at)] = share(priced(line));
    return copyWith({.lines = std::move(next)});
  }
  // Five units with two changed become the old line with three and, right after it, a new line
  // with two. Only the changed units move to newLineId, which also becomes the selection.
  BasketLine split;
  split.id = newLineId;
  split.product = line.product;
  split.quantity = changed;
  split.unitPricePence = normal;
  next[size_t(at)] = share(line.copyWith(line.quantity - changed));
  next.insert(next.begin() + at + 1, share(priced(split)));
  return copyWith({.lines = std::move(next), .selectedLineId = newLineId});
}

// withDiscount with neither price rebuilds the line at its normal price. Comparing the result by
// value shows whether there was a change to take away, so an unpriced line gives back the same
// basket.
BasketPtr Basket::discountLine(const QString& lineId) const {
  const int at = indexOf(lineId);
  if (at < 0) return self();
  BasketLine line = lines[size_t(at)]->withDiscount(std::nullopt, std::nullopt, std::nullopt);
  if (line == *lines[size_t(at)]) return self();
  BasketLines next = lines;
  next[size_t(at)] = share(std::move(line));
  return copyWith({.lines = std::move(next)});
}

bool Basket::pricesByUnit(const QString& lineId) const {
  const auto line = lineById(lineId);
  return line && !line->voided && !line->priceNeeded && line->counted() && !line->reductionId &&
         !line->labelPricePence && !line->wasted() && !isCashbackCharge(lineId);
}

// Takes one price per unit and rebuilds the line as one line per distinct price, all standing
// where the old one stood. The first keeps the old id and promotions, and each further one asks
// newLineId for an id.
BasketPtr Basket::priceUnits(const QString& lineId, const QList<std::int64_t>& prices,
                             const std::function<QString()>& newLineId, const PriceUnitsArgs& args) const {
  const int at = indexOf(lineId);
  if (at < 0 || !pricesByUnit(lineId)) return self();
  const BasketLine& old = *lines[size_t(at)];
  if (prices.size() != old.quantity) return self();
  if (std::any_of(prices.begin(), prices.end(), [](std::int64_t p) { return p < 1; })) return self();
  const QList<std::int64_t> oldPrices = old.unitPrices();
  // The comparison goes unit by unit, so order matters: a line of three sold for 1000 reads as
  // 334, 333, 333, and the same prices in another order count as a change.
  if (prices == oldPrices) return self();

  const std::int64_t base = old.normalPricePence();
  const bool wasChanged = old.cashierPriced();
  // The old price change is cleared first, so that each new line is built from the normal price.
  const BasketLine start = wasChanged ? old.withDiscount(std::nullopt, std::nullopt, std::nullopt) : old;
  const auto groups = unitPriceGroups(prices, base);

  BasketLines built;
  for (qsizetype g = 0; g < groups.size(); ++g) {
    const UnitPriceGroup& group = groups[g];
    BasketLine line;
    line.product = start.product;
    if (g == 0) {
      line.id = start.id;
      line.promotion = start.promotion;
      line.others = start.others;
    } else {
      line.id = newLineId();
    }
    line.quantity = group.count;
    line.unitPricePence = base;
    line.scannedCode = start.scannedCode;
    // A price that was already on a changed line keeps its earlier approver. Only a new price
    // takes the approver given for higher or lower prices.
    const std::optional<QString> approver = wasChanged && oldPrices.contains(group.pricePence) ? old.discountApprovedBy
                                            : group.pricePence > base                          ? args.higherBy
                                                                                               : args.lowerBy;
    // withDiscount caps a counted line's unit price at the normal price, so a higher one has to go
    // through _raisedTo.
    if (group.pricePence > base)
      line = line._raisedTo(group.pricePence, approver);
    else if (group.pricePence < base)
      line = line.withDiscount(group.pricePence, std::nullopt, approver);
    built.push_back(share(std::move(line)));
  }

  BasketLines next = lines;
  next.erase(next.begin() + at);
  next.insert(next.begin() + at, built.begin(), built.end());
  QString selection = old.id;

  // Units put back at the normal price go home to a plain line of the same product.
  const bool ownPrice = old.product.pricePence && *old.product.pricePence != 0;
  if (args.join && wasChanged && groups.front().pricePence == base && ownPrice && !old.scannedCode) {
    // Compares pointers, so the lines just built are passed over and the units cannot be joined to
    // themselves.
    const auto isBuilt = [&](const BasketLinePtr& line) {
      return std::find(built.begin(), built.end(), line) != built.end();
    };
    for (size_t i = 0; i < next.size(); ++i) {
      const BasketLine& l = *next[i];
      if (isBuilt(next[i]) || l.voided || l.priceNeeded || !l.counted() || l.cashierPriced() ||
          isCashbackCharge(l.id) || l.product.id != old.product.id || l.unitPricePence != base || l.wasted() ||
          l.scannedCode)
        continue;
      next[i] = share(l.copyWith(l.quantity + groups.front().count));
      const QString taker = next[i]->id;
      // The erase shifts positions in next, so the taker's id is read before it and the loop ends
      // after it.
      next.erase(std::find(next.begin(), next.end(), built.front()));
      // The erased line carried the old id, so the selection moves to the next built line, or to
      // the taker if there is none.
      selection = built.size() >= 2 ? built[1]->id : taker;
      break;
    }
  }
  return copyWith({.lines = std::move(next), .selectedLineId = selection});
}

// Adds weights and units on one scale, a unit counting as 1000: two units and a weight of 350 give
// 2350. Voided lines add nothing.
std::int64_t Basket::reducedMilli(const QString& reductionId) const {
  std::int64_t milli = 0;
  for (const auto& line : lines)
    if (!line->voided && line->reductionId == reductionId)
      milli += line->quantityMilli ? *line->quantityMilli : std::int64_t(line->quantity) * 1000;
  return milli;
}
