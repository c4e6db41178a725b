/*
 * Works out a sale's money figures and carries out edits to its lines. An edit copies the vector
 * of shared line pointers, swaps, appends or erases entries in that copy, and passes it to
 * copyWith, which applies it to a clone, prunes refused limits and decides whether to re-price.
 * Lines an edit leaves alone stay the same objects, and sameAs relies on that to spot a copy that
 * changed nothing. Voided lines stay in the vector, so the figures skip them and add can bring one
 * back. The cashback charge is an ordinary line marked by its id, which the line edits refuse or
 * leave out.
 */
#include "features/sale/domain/basket.h"

#include <algorithm>
#include <stdexcept>

#include "keelson/rounding.h"

namespace {
BasketLinePtr share(BasketLine line) { return std::make_shared<const BasketLine>(std::move(line)); }

// Units counted under a pack-limit key over the given lines.
int countedUnder(const BasketLines& lines, const QString& key) {
  // A line adds its whole quantity at most once per key, but counts under each key its product
  // has: 3 units add 3 to the product's own limit and 3 to its category's.
  int units = 0;
  for (const auto& line : lines) {
    if (line->voided) continue;
    const auto limits = packLimitsOf(line->product);
    if (std::any_of(limits.begin(), limits.end(), [&](const PackLimit& limit) { return limit.key == key; }))
      units += line->quantity;
  }
  return units;
}

// Gives the selection somewhere to go after a line leaves the sale. Callers must turn nullopt into
// clearSelection, since an empty selectedLineId in Changes means "leave as it is".
std::optional<QString> lastLiveId(const BasketLines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!(*it)->voided) return (*it)->id;
  return std::nullopt;
}

// The most units setWaste puts on one line, whether by marking or by joining.
constexpr int kMostWasted = 999;
}  // namespace

BasketPtr Basket::empty() { return std::make_shared<Basket>(); }

// Finds voided lines too, so a caller that needs a live line must check that itself.
int Basket::indexOf(const QString& lineId) const {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i]->id == lineId) return int(i);
  return -1;
}

BasketLinePtr Basket::lineById(const QString& lineId) const {
  const int at = indexOf(lineId);
  return at < 0 ? nullptr : lines[size_t(at)];
}

// --- Figures ---

BasketLines Basket::liveLines() const {
  BasketLines live;
  for (const auto& line : lines)
    if (!line->voided) live.push_back(line);
  return live;
}

// A basket holding nothing but voided lines is empty here even though its vector is not. A live
// cashback charge alone makes it non-empty.
bool Basket::isEmpty() const {
  return std::none_of(lines.begin(), lines.end(), [](const BasketLinePtr& line) { return !line->voided; });
}

BasketLines Basket::shoppingLines() const {
  BasketLines shopping;
  for (const auto& line : lines)
    if (!line->voided && !isCashbackCharge(line->id)) shopping.push_back(line);
  return shopping;
}

// Includes the cashback charge line, which shoppingLines leaves out.
std::int64_t Basket::subtotalPence() const {
  std::int64_t subtotal = 0;
  for (const auto& line : lines)
    if (!line->voided) subtotal += line->totalPence();
  return subtotal;
}

// The percent is widened before multiplying, so the product is formed as a WideInt rather than in
// 64 bits. With a subtotal of 2000 and 15 percent: 30000 / 100 = 300.
std::int64_t Basket::discountPence() const { return roundedDiv(WideInt(discountPercent) * subtotalPence(), 100); }

// Subtracting the rounded discount, rather than rounding a second time, keeps discount and total
// adding up to the subtotal exactly.
std::int64_t Basket::totalPence() const { return subtotalPence() - discountPence(); }

std::int64_t Basket::vatPence() const {
  const std::int64_t subtotal = subtotalPence();
  // The subtotal is the divisor below, so zero has to leave here.
  if (subtotal == 0) return 0;
  // Example: subtotal 2000, basket discount 200 and 300 of VAT on the lines give 1800 * 300 / 2000
  // = 270.
  std::int64_t linesVat = 0;
  for (const auto& line : lines)
    if (!line->voided) linesVat += line->vatPence();
  // The basket-wide discount scales the VAT down in proportion.
  return roundedDiv(WideInt(subtotal - discountPence()) * linesVat, subtotal);
}

std::int64_t Basket::savingsPence() const {
  std::int64_t savings = discountPence();
  for (const auto& line : lines)
    if (!line->voided) savings += line->discountPence();
  return savings;
}

// Adds up quantities, so a line from addWeighed counts as one item whatever it weighs.
int Basket::itemCount() const {
  int count = 0;
  for (const auto& line : lines)
    if (!line->voided) count += line->quantity;
  return count;
}

BasketLinePtr Basket::selectedLine() const { return selectedLineId ? lineById(*selectedLineId) : nullptr; }

BasketLinePtr Basket::firstPriceNeeded() const {
  for (const auto& line : lines)
    if (!line->voided && line->priceNeeded) return line;
  return nullptr;
}

bool Basket::wasteReady() const {
  // Without this flag a basket with no live lines would pass the loop and report itself ready.
  bool any = false;
  for (const auto& line : lines) {
    if (line->voided) continue;
    if (!line->wasted()) return false;
    any = true;
  }
  return any;
}

int Basket::packsCounted(const QString& key) const { return countedUnder(lines, key); }

bool Basket::isCashbackCharge(const QString& lineId) const {
  return cashbackChargeLineId && *cashbackChargeLineId == lineId;
}

// --- Copying ---

BasketPtr Basket::copyWith(const Changes& c) const {
  // The clone carries the cached promotions and pricing memo along, so a reprice of the copy can
  // reuse them.
  auto copy = clone();
  if (c.id) copy->id = c.id;
  if (c.lines) copy->lines = *c.lines;
  if (c.selectedLineId) copy->selectedLineId = c.selectedLineId;
  if (c.pendingQuantity) copy->pendingQuantity = *c.pendingQuantity;
  if (c.customer) copy->customer = c.customer;
  if (c.member) copy->member = c.member;
  if (c.staffBuyer) copy->staffBuyer = c.staffBuyer;
  if (c.promotions) copy->promotions = *c.promotions;
  if (c.vipColleaguePrices) copy->vipColleaguePrices = *c.vipColleaguePrices;
  if (c.ageChecked) copy->ageChecked = c.ageChecked;
  if (c.lookedAge) copy->lookedAge = c.lookedAge;
  if (c.bornBanChecked) copy->bornBanChecked = *c.bornBanChecked;
  if (c.bornBanRefused) copy->bornBanRefused = *c.bornBanRefused;
  if (c.cashbackChargeLineId) copy->cashbackChargeLineId = c.cashbackChargeLineId;
  if (c.overLimit) copy->overLimit = *c.overLimit;
  // The clear flags run after the values are set, so a clear wins when a call gives both. They
  // exist because an empty optional above means "keep", not "remove".
  if (c.clearId) copy->id.reset();
  if (c.clearSelection) copy->selectedLineId.reset();
  if (c.clearCustomer) copy->customer.reset();
  if (c.clearMember) copy->member.reset();
  if (c.clearStaffBuyer) copy->staffBuyer.reset();
  if (c.clearCashbackCharge) copy->cashbackChargeLineId.reset();
  if (c.clearAgeChecked) {
    copy->ageChecked.reset();
    copy->lookedAge.reset();
    copy->bornBanChecked = false;
    copy->bornBanRefused = false;
  }
  // A refused limit is forgotten as soon as the units under it shrink.
  if (c.lines && !copy->overLimit.isEmpty()) {
    // Compares the units under a key before and after the edit: from 6 to 5 drops the key, 6 to 6
    // or 7 keeps it. This runs before the reprice, on the lines as handed in.
    QSet<QString> kept;
    for (const auto& key : std::as_const(copy->overLimit))
      if (countedUnder(copy->lines, key) >= countedUnder(lines, key)) kept.insert(key);
    copy->overLimit = kept;
  }
  // Goes by which changes were asked for, not by whether the values differ. Selection, pending
  // quantity and age answers do not trigger a reprice.
  const bool reprice = !c.priceLater && (c.lines || c.promotions || c.customer || c.member || c.staffBuyer || c.clearCustomer ||
                       c.clearMember || c.clearStaffBuyer);
  // A copy that changes nothing is this very basket, so callers that compare
  // baskets by identity see no change; it is still re-priced when asked, as
  // a member price may have started or ended since.
  if (copy->sameAs(*this)) return reprice ? _repriced() : self();
  if (reprice) return copy->_repriced();
  return copy;
}

// A new value field of the basket must be compared here too. Otherwise copyWith would take a
// change to that field alone for no change and return the old basket, losing it.
bool Basket::sameAs(const Basket& other) const {
  return overLimit == other.overLimit && id == other.id && lines == other.lines &&
         vipColleaguePrices == other.vipColleaguePrices && customer == other.customer &&
         selectedLineId == other.selectedLineId && pendingQuantity == other.pendingQuantity &&
         discountPercent == other.discountPercent && member == other.member && staffBuyer == other.staffBuyer &&
         promotions == other.promotions && ageChecked == other.ageChecked && lookedAge == other.lookedAge &&
         bornBanRefused == other.bornBanRefused && bornBanChecked == other.bornBanChecked &&
         cashbackChargeLineId == other.cashbackChargeLineId;
}

// --- Adding and changing lines ---

namespace {
// The lines after an addition, and the line added to, revived or appended.
struct Added {
  BasketLines lines;
  QString selected;
};

// The line an added product starts as: one pack, no discount, no promotion.
BasketLine newLine(const Product& product, const QString& id, int quantity, std::int64_t unitPricePence) {
  BasketLine line;
  line.id = id;
  line.product = product;
  line.quantity = quantity;
  line.unitPricePence = unitPricePence;
  return line;
}

Added appended(const BasketLines& lines, BasketLine line) {
  // The id is copied out before the line is moved from on the next statement.
  Added added{lines, line.id};
  added.lines.push_back(share(std::move(line)));
  return added;
}

// Units join a line through its copyWith, so a cashier's line price keeps
// its proportion.
Added grown(const BasketLines& lines, size_t at, int units) {
  // The line keeps its id and its place. The index must be valid, so callers check firstWhere's -1
  // first.
  Added added{lines, lines[at]->id};
  added.lines[at] = share(lines[at]->copyWith(lines[at]->quantity + units));
  return added;
}

int firstWhere(const BasketLines& lines, const std::function<bool(const BasketLine&)>& fits) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (fits(*lines[i])) return int(i);
  return -1;
}

// A reduced-price label never takes the price below nothing or above the price.
std::optional<std::int64_t> reducedPrice(const std::optional<LineReduction>& reduction, std::int64_t price) {
  if (!reduction) return std::nullopt;
  // With a price of 250, a label at 300 gives 250 and one at -10 gives 0. The inner max lifts a
  // negative price to 0, because std::clamp is undefined when its upper bound is below its lower
  // one.
  return std::clamp<std::int64_t>(reduction->pricePence, 0, std::max<std::int64_t>(price, 0));
}

// An open-price product sold each joins the line still waiting for its price.
Added addOpenPrice(const Basket& basket, const Product& product, const Basket::AddArgs& args) {
  const int at = firstWhere(basket.lines, [&](const BasketLine& l) {
    return !l.voided && l.priceNeeded && l.product.id == product.id && !l.wasted();
  });
  if (at >= 0) return grown(basket.lines, size_t(at), basket.pendingQuantity);
  // The line is worth 0 a unit until setLinePrice fills the price in and lowers the priceNeeded
  // flag.
  BasketLine line = newLine(product, args.newLineId, basket.pendingQuantity, 0);
  line.priceNeeded = true;
  return appended(basket.lines, std::move(line));
}

// Weighed lines never merge.
Added addWeighed(const Basket& basket, const Product& product, const Basket::AddArgs& args, std::int64_t price) {
  if (!args.quantityMilli || *args.quantityMilli < 1) throw std::invalid_argument("A weighed product needs its weight");
  // The quantity is fixed at 1 because the weight carries the amount. The pending multiplier is
  // not applied, though add still resets it.
  BasketLine line = newLine(product, args.newLineId, 1, price);
  line.quantityMilli = args.quantityMilli;
  line.scannedCode = args.scannedCode;
  line.discountPricePence = reducedPrice(args.reduction, price);
  if (args.reduction) line.reductionId = args.reduction->id;
  return appended(basket.lines, std::move(line));
}

// Units under one reduced-price label at one reduced price share a line.
Added addReduced(const Basket& basket, const Product& product, const Basket::AddArgs& args, std::int64_t price) {
  // Matching uses the clamped price, as that is what a line stores. For a product at 250 with a
  // label at 300, comparing the raw 300 would never find the line holding 250.
  const auto reduced = reducedPrice(args.reduction, price);
  const int at = firstWhere(basket.lines, [&](const BasketLine& l) {
    return !l.voided && l.reductionId == args.reduction->id && l.discountPricePence == reduced;
  });
  if (at >= 0) return grown(basket.lines, size_t(at), basket.pendingQuantity);
  BasketLine line = newLine(product, args.newLineId, basket.pendingQuantity, price);
  line.discountPricePence = reduced;
  line.reductionId = args.reduction->id;
  return appended(basket.lines, std::move(line));
}

// A product sold each at its own price joins a matching line, else brings
// back the last matching voided line in its place, else starts a line. A
// keyed price or a scanned code always starts a line of its own.
Added addEach(const Basket& basket, const Product& product, const Basket::AddArgs& args, std::int64_t price,
              bool ownPrice) {
  if (ownPrice && !args.scannedCode) {
    auto sameSale = [&](const BasketLine& l) {
      return l.product.id == product.id && l.unitPricePence == price && !l.cashierPriced() && !l.wasted() &&
             !l.scannedCode;
    };
    const int merge = firstWhere(
        basket.lines, [&](const BasketLine& l) { return !l.voided && !basket.isCashbackCharge(l.id) && sameSale(l); });
    if (merge >= 0) return grown(basket.lines, size_t(merge), basket.pendingQuantity);
    // Searches backwards so the most recently added match is revived, and only once no live line
    // could take the units.
    for (int i = int(basket.lines.size()) - 1; i >= 0; --i) {
      const BasketLine& old = *basket.lines[size_t(i)];
      if (!old.voided || !sameSale(old) || !old.counted() || old.priceNeeded) continue;
      Added revived{basket.lines, old.id};
      // The line returns with the units being added, not those it had when voided: a voided line
      // of 4 revived by adding 2 holds 2.
      revived.lines[size_t(i)] = share(old.copyWith(basket.pendingQuantity)._with(std::nullopt, {}, false));
      return revived;
    }
  }
  BasketLine line = newLine(product, args.newLineId, basket.pendingQuantity, price);
  line.scannedCode = args.scannedCode;
  return appended(basket.lines, std::move(line));
}
}  // namespace

BasketPtr Basket::add(const Product& product, const AddArgs& args) const {
  // A product price of 0 counts as having none. The flag is about the product, so it stays true
  // when args.unitPricePence overrides the price.
  const bool ownPrice = product.pricePence && *product.pricePence != 0;
  const std::optional<std::int64_t> price =
      ownPrice ? args.unitPricePence.value_or(*product.pricePence) : args.unitPricePence;
  const bool each = product.saleUnit == SaleUnit::each;
  if (!price && !each) throw std::invalid_argument("An open-price product sold by weight needs unitPricePence");

  // The order of the cases matters. A missing price is dealt with first, so the later ones can
  // dereference it, and weighed goods come before reductions because addWeighed applies the label
  // itself.
  Added added;
  if (!price)
    added = addOpenPrice(*this, product, args);
  else if (!each)
    added = addWeighed(*this, product, args, *price);
  else if (args.reduction)
    added = addReduced(*this, product, args, *price);
  else
    added = addEach(*this, product, args, *price, ownPrice);
  // The multiplier serves one addition only, so it drops back to 1 here.
  return copyWith({.lines = std::move(added.lines), .selectedLineId = added.selected, .pendingQuantity = 1});
}

BasketPtr Basket::setQuantity(const QString& lineId, int quantity) const {
  if (isCashbackCharge(lineId)) return self();
  if (quantity < 1) return voidLine(lineId);
  const int at = indexOf(lineId);
  if (at < 0 || lines[size_t(at)]->voided) return self();
  const BasketLine& old = *lines[size_t(at)];
  // A line that is neither a scanned pack nor counted stays an exact copy, so the comparison below
  // returns this basket.
  BasketLine changed = old;
  if (old.scannedPack())
    changed = old._withPacks(quantity);
  else if (old.counted())
    changed = old.copyWith(quantity);
  // Compares by value, because a freshly shared line would count as a change by pointer even with
  // the same contents.
  if (changed == old) return self();
  BasketLines next = lines;
  next[size_t(at)] = share(std::move(changed));
  return copyWith({.lines = std::move(next)});
}

BasketPtr Basket::voidLine(const QString& lineId) const {
  if (isCashbackCharge(lineId)) return self();
  const int at = indexOf(lineId);
  if (at < 0) return self();
  BasketLines next = lines;
  next[size_t(at)] = share(lines[size_t(at)]->_with(std::nullopt, {}, true));
  // Taken from the edited lines, so the line just voided cannot be picked. The selection moves to
  // the last live line even if another line was selected before.
  const auto selection = lastLiveId(next);
  return copyWith({.lines = std::move(next), .selectedLineId = selection, .clearSelection = !selection});
}

// The voided lines are gone for good, which leaves add nothing to revive.
BasketPtr Basket::withoutVoided() const { return copyWith({.lines = liveLines()}); }

BasketPtr Basket::setLinePrice(const QString& lineId, std::int64_t unitPricePence) const {
  const int at = indexOf(lineId);
  const bool waiting =
      at >= 0 && !isCashbackCharge(lineId) && lines[size_t(at)]->priceNeeded && !lines[size_t(at)]->voided;
  // A line that is not waiting keeps its price and is merely selected.
  if (!waiting) return copyWith({.selectedLineId = lineId});
  const BasketLine& old = *lines[size_t(at)];
  // Built field by field, so what is not copied, such as discountPricePence and reductionId, falls
  // back to its default. A new line field that should survive pricing must be copied here.
  BasketLine line;
  line.id = old.id;
  line.product = old.product;
  line.quantity = old.quantity;
  line.quantityMilli = old.quantityMilli;
  line.labelPricePence = old.labelPricePence;
  line.scannedCode = old.scannedCode;
  line.packs = old.packs;
  line.wasteReasonId = old.wasteReasonId;
  line.wasteReason = old.wasteReason;
  line.unitPricePence = unitPricePence;
  line.priceNeeded = false;
  BasketLines next = lines;
  next[size_t(at)] = share(std::move(line));
  return copyWith({.lines = std::move(next), .selectedLineId = lineId});
}

BasketPtr Basket::setWaste(const QString& lineId, int quantity, const QString& reason, const QString& reasonId) const {
  if (isCashbackCharge(lineId)) return self();
  const int at = indexOf(lineId);
  if (at < 0) return self();
  const BasketLine& old = *lines[size_t(at)];
  // Counted units are held to 1 to 999, so 0 becomes 1 and 1500 becomes 999. An uncounted line
  // ignores the quantity.
  BasketLine marked = (old.counted() ? old.copyWith(std::clamp(quantity, 1, kMostWasted)) : old)._withoutReason();
  marked.wasteReason = reason;
  marked.wasteReasonId = reasonId;

  BasketLines next = lines;
  if (marked.counted() && !marked.voided) {
    for (size_t i = 0; i < next.size(); ++i) {
      const BasketLine& other = *next[i];
      if (int(i) == at || other.voided || !other.counted() || other.product.id != marked.product.id ||
          other.wasteReasonId != marked.wasteReasonId || other.wasteReason != marked.wasteReason)
        continue;
      // A join that would pass the most one line may hold would lose units,
      // so the marked units then stay on their own line.
      if (other.quantity + marked.quantity > kMostWasted) break;
      // The reference named other stays valid after this assignment, because this basket's own
      // lines still hold the old object. The limit is inclusive: 990 + 9 joins, 990 + 10 does not.
      next[i] = share(other.copyWith(other.quantity + marked.quantity));
      const QString absorbing = other.id;
      // Erasing comes last, as it shifts the later entries and would make i point at the wrong
      // line when at is lower.
      next.erase(next.begin() + at);
      return copyWith({.lines = std::move(next), .selectedLineId = absorbing});
    }
  }
  if (marked == old) return self();
  next[size_t(at)] = share(std::move(marked));
  return copyWith({.lines = std::move(next)});
}

BasketPtr Basket::withSavedProduct(const Product& product, bool priceApplies) const {
  BasketLines next = lines;
  bool touched = false;
  for (auto& ptr : next) {
    const BasketLine& old = *ptr;
    // A line whose sale unit differs keeps the old product, since its units or weight were entered
    // under the old way of selling.
    if (old.voided || old.product.id != product.id || isCashbackCharge(old.id) ||
        old.product.saleUnit != product.saleUnit)
      continue;
    BasketLine line = old;
    line.product = product;
    const bool oldPriced = old.product.pricePence && *old.product.pricePence != 0;
    // The new price replaces only one that came from the product itself. When a product goes from
    // 250 to 300, a plain line moves to 300, while one priced by a cashier, label or scanned code
    // keeps its price but still gets the new product.
    if (priceApplies && product.pricePence && *product.pricePence > 0 && !old.cashierPriced() && !old.reductionId &&
        !old.scannedCode && !old.labelPricePence && oldPriced && !old.priceNeeded)
      line.unitPricePence = *product.pricePence;
    ptr = share(std::move(line));
    touched = true;
  }
  if (!touched) return self();
  return copyWith({.lines = std::move(next)});
}

// --- Cashback charge ---

BasketPtr Basket::withCashbackCharge(const Product& product, std::int64_t chargePence, const QString& newLineId,
                                     const std::optional<QString>& taxRateId, int vatRate) const {
  // A sale holds one charge at a time: a second call changes nothing until withoutCashbackCharge
  // has run, and a charge below 1 is ignored.
  if (cashbackChargeLineId || chargePence < 1) return self();
  BasketLine line;
  line.id = newLineId;
  line.product = product.copyForCashbackCharge(taxRateId, vatRate);
  line.quantity = 1;
  line.unitPricePence = chargePence;
  BasketLines next = lines;
  next.push_back(share(std::move(line)));
  // Lines and charge id go in together, so the reprice inside copyWith already finds the new line
  // marked as the charge.
  return copyWith({.lines = std::move(next), .cashbackChargeLineId = newLineId});
}

BasketPtr Basket::withoutCashbackCharge() const {
  if (!cashbackChargeLineId) return self();
  BasketLines next = lines;
  // Erased rather than voided, so no trace of the charge stays among the lines.
  std::erase_if(next, [&](const BasketLinePtr& line) { return line->id == *cashbackChargeLineId; });
  Changes changes{.lines = std::move(next), .clearCashbackCharge = true};
  // The selection moves only if it was on the charge, as it would otherwise name a line that no
  // longer exists.
  if (selectedLineId == cashbackChargeLineId) {
    changes.selectedLineId = lastLiveId(*changes.lines);
    changes.clearSelection = !changes.selectedLineId;
  }
  return copyWith(changes);
}
