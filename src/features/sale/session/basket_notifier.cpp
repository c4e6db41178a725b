// Building the notifier and editing the open sale: adding, quantities, line
// and product voids, prices, wastage lines, the buyer, age and price checks.
#include "features/sale/session/basket_notifier.h"

#include <QPointer>

#include <algorithm>

#include "core/db/connector/sync_log.h"
#include "features/sale/domain/journal_entries.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

QString itemsName(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

// Writes a journal entry that only records what happened: a failure is
// reported under `phrase` and never reaches the sale.
QCoro::Task<> logWithoutWaiting(std::shared_ptr<SaleRepository> sales, TillJournalEntry entry, QString phrase) {
  // The repository and the entry are taken by value, so they live in the coroutine while the write
  // is under way, after the caller has moved on. Catching everything here matters because nobody
  // awaits the task to see an exception.
  try {
    co_await sales->logJournal(std::move(entry));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), phrase);
  }
}

QCoro::Task<> logVoidWithoutWaiting(std::shared_ptr<SaleRepository> sales, TillJournalEntry entry,
                                    QList<TillJournalEntry> items, QString phrase) {
  // The void and its items go to the repository in one call, with failures handled as in
  // logWithoutWaiting.
  try {
    co_await sales->logTransactionVoid(std::move(entry), std::move(items));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), phrase);
  }
}

const QString kAllVoidedPhrase = QStringLiteral("till journal transaction_void (every item voided)");

}  // namespace

// The count lets scopes overlap: with two open, busyChanged is sent when the first opens and again
// when the last closes, not in between.
BasketNotifier::BusyScope::BusyScope(BasketNotifier& notifier) : _notifier(&notifier) {
  if (notifier._busy++ == 0) emit notifier.busyChanged();
}

BasketNotifier::BusyScope::~BusyScope() {
  if (_notifier && --_notifier->_busy == 0) emit _notifier->busyChanged();
}

BasketNotifier::BasketNotifier(OpenSaleContext& context, Services services, CashLines& cashLines,
                               LeftOpenHolder& leftOpen, QObject* parent)
    : QObject(parent),
      _context(context),
      _services(std::move(services)),
      _cashLines(cashLines),
      _leftOpen(leftOpen),
      _basket(Basket::empty()) {
  // The person and the promotions are read before the signals are connected, so the first change
  // is compared with the state at construction.
  if (const auto person = _context.signedIn()) _lastSignedInId = person->id;
  _promotionsLoaded = _context.promotions().has_value();
  connect(&_context, &OpenSaleContext::signedInChanged, this, &BasketNotifier::_onSignedInChanged);
  connect(&_context, &OpenSaleContext::tillSettingsChanged, this, &BasketNotifier::_onSettingsChanged);
  connect(&_context, &OpenSaleContext::promotionsChanged, this, &BasketNotifier::_onPromotionsChanged);
}

BasketNotifier::~BasketNotifier() = default;

// Editing methods call this first, before they read or replace the basket. It throws, so nothing
// of the edit has happened yet.
void BasketNotifier::_refuseWhileBusy() const {
  if (_busy > 0) throw SaleBusyException();
}

// Returns copies, so a coroutine keeps the same person and shift across its waits even if somebody
// else signs in. Throws StateError when either is missing.
std::pair<StaffMember, QString> BasketNotifier::_staffAndShift(const char* message) const {
  auto person = _context.signedIn();
  auto shiftId = _context.openShiftId();
  if (!person || !shiftId) throw StateError(message);
  return {*person, *shiftId};
}

QList<Promotion> BasketNotifier::_promotions() const {
  const Instant now = tillNow();
  const QList<Promotion> shop = _context.promotions().value_or(QList<Promotion>{});
  InForce& held = _inForce;
  // The very list these were picked from, and no start or end passed since:
  // the same list is handed back, which the basket knows at once as unchanged.
  const bool sameShop = held.from.constData() == shop.constData() && held.from.size() == shop.size();
  // A clock that has gone back before the time of picking also forces a new pick, since promotions
  // dropped as ended may be running again.
  if (held.since && sameShop && !(now < *held.since) && (!held.until || now < *held.until)) return held.list;
  QList<Promotion> inForce;
  std::optional<Instant> until;
  // Finds the nearest start or end still to come. At 10:00, with one promotion starting at 11:00
  // and another ending at 12:00, the picked list holds until 11:00. Times already passed are
  // ignored, and with none ahead it holds until the shop's list changes.
  auto nextChange = [&](const std::optional<Instant>& at) {
    if (at && now < *at && (!until || *at < *until)) until = at;
  };
  for (const Promotion& promotion : shop) {
    if (promotion.runsAt(now)) inForce << promotion;
    nextChange(promotion.startsAt);
    nextChange(promotion.endsAt);
  }
  // An equal list is kept as it was, so baskets priced with it stay unchanged.
  if (!held.since || inForce != held.list) held.list = std::move(inForce);
  // Keeping a copy shares the list's buffer and keeps it alive, so a changed list must sit at
  // another address. That is what makes the address comparison above reliable.
  held.from = shop;
  held.since = now;
  held.until = until;
  return held.list;
}

bool BasketNotifier::_vipColleaguePrices() const {
  const auto settings = _context.tillSettings();
  // Until the settings are loaded, VIP colleague prices count as on.
  return settings ? settings->vipColleaguePrices : true;
}

BasketPtr BasketNotifier::_repricedNow(const BasketPtr& basket) const {
  return basket->copyWith({.promotions = _promotions(), .vipColleaguePrices = _vipColleaguePrices()});
}

// A sale gets its id with its first product and keeps it, because journal entries and the stored
// sale refer to it.
BasketPtr BasketNotifier::_withId(BasketPtr basket) const {
  if (basket->id) return basket;
  return basket->copyWith({.id = newId()});
}

// Changes to the basket go through here. The new basket is in place before _afterChange and the
// signal run, so whoever reacts reads the new state. Handing back the same basket sends no signal,
// which lets callers pass on an edit that changed nothing.
void BasketNotifier::_replace(BasketPtr next) {
  if (next == _basket) return;
  BasketPtr previous = std::exchange(_basket, std::move(next));
  _afterChange(previous, _basket);
  emit changed();
}

void BasketNotifier::_onSettingsChanged() {
  // A sale with items is not repriced at once; it takes up the new setting with the next product
  // added, as add puts the current settings on the basket.
  if (_basket->isEmpty()) _replace(_repricedNow(_basket));
}

void BasketNotifier::_onPromotionsChanged() {
  // The flag is updated before the early return below. Otherwise an open sale would treat a later
  // list as its first and be repriced.
  const bool hadList = std::exchange(_promotionsLoaded, _context.promotions().has_value());
  // An open sale keeps its prices when the shop's promotions change, unless
  // these are the first promotions it hears of (as after a restore at start).
  if (!_basket->isEmpty() && hadList) return;
  _replace(_repricedNow(_basket));
}

// --- Adding ---

AddOutcome BasketNotifier::add(const Product& product) { return add(product, AddOptions{}); }

// Builds the new basket completely on the side and swaps it in once at the end. The refusals come
// in a fixed order, and each has its own outcome for the caller to show.
AddOutcome BasketNotifier::add(const Product& product, const AddOptions& options) {
  _refuseWhileBusy();
  if (_leftOpenShown()) return AddOutcome::leftOpen;
  if (cashbackOnItsOwn()) return AddOutcome::cashbackOnItsOwn;
  // Must run before the basket is read below, or the product would join a sale whose items were
  // all voided.
  _startAgainIfAllVoided();
  if (refuseOverLimit(product)) return AddOutcome::overLimit;
  BasketPtr start = _basket;
  // An age check belongs to one customer, so the first product of a sale drops any answer left
  // from before.
  if (start->isEmpty()) start = start->copyWith({.clearAgeChecked = true});
  // The promotions in force and the VIP setting go on the basket unpriced:
  // adding the product prices the sale once.
  start = start->copyWith(
      {.promotions = _promotions(), .vipColleaguePrices = _vipColleaguePrices(), .priceLater = true});
  const QString lineId = _nextLineId();
  BasketPtr next = start->add(product, {.newLineId = lineId,
                                        .quantityMilli = options.quantityMilli,
                                        .reduction = options.reduction,
                                        .scannedCode = options.scannedCode,
                                        .unitPricePence = options.unitPricePence});
  // The age answers are gathered and put on the same new basket as the product, so no listener
  // sees the product without the check that allowed it.
  Basket::Changes age;
  bool ageChanged = false;
  if (options.ageChecked) {
    age.ageChecked = options.ageChecked;
    ageChanged = true;
  }
  if (options.bornBanChecked) {
    age.bornBanChecked = true;
    ageChanged = true;
  }
  if (options.lookedAge) {
    // The higher age wins: 30 already noted and 25 given now leaves 30.
    age.lookedAge = std::max(*options.lookedAge, next->lookedAge.value_or(0));
    ageChanged = true;
  }
  if (ageChanged) next = next->copyWith(age);
  // The price is known only after adding, so the cap is tested on the finished basket. Refusing
  // here simply drops it.
  if (next->totalPence() > kSaleCapPence) return AddOutcome::tooBig;
  _replace(_withId(next));
  return AddOutcome::added;
}

// Rings up the product of a voided line again as a new line. False means the add was refused for
// the cap or for cashback; a line that does not qualify answers true, as does a refusal that add
// has already dealt with.
bool BasketNotifier::addAgain(const QString& lineId, std::optional<std::int64_t> unitPricePence, int count) {
  _refuseWhileBusy();
  const BasketLinePtr line = _basket->lineById(lineId);
  if (!line || !line->voided || line->weighed() || line->wasted() || count <= 0 || _leftOpenShown()) return true;
  // Held so that a refused add can also undo the pending quantity set on the next line.
  const BasketPtr kept = _basket;
  setPendingQuantity(count);
  std::optional<std::int64_t> price = unitPricePence;
  // A product without a price of its own takes the price the voided line had, unless that line was
  // still waiting for one.
  if (!price && !(line->product.pricePence.value_or(0) > 0 || line->priceNeeded)) price = line->unitPricePence;
  const AddOutcome outcome = add(line->product, {.unitPricePence = price});
  // A refusal already shown leaves the pending quantity as it was set.
  const bool added = outcome != AddOutcome::cashbackOnItsOwn && outcome != AddOutcome::tooBig;
  if (!added) _replace(kept);
  return added;
}

// Answers true after noting the refusal on the basket, so callers only have to stop. Wastage is
// not a sale and has no limits.
bool BasketNotifier::refuseOverLimit(const Product& product, std::optional<int> quantity) {
  if (_context.wastageMode()) return false;
  // Without a given quantity, a product sold each counts the pending quantity, and a weighed one
  // counts as 1.
  const int units = quantity.value_or(product.saleUnit == SaleUnit::each ? _basket->pendingQuantity : 1);
  const QSet<QString> broken = _basket->limitsBrokenBy(product, units);
  if (broken.isEmpty()) return false;
  _replace(_basket->refusedOver(broken));
  return true;
}

void BasketNotifier::select(const QString& lineId) {
  _refuseWhileBusy();
  const BasketLinePtr line = _basket->lineById(lineId);
  // A line that is gone or no longer live leaves the selection as it was.
  if (!line || !line->live()) return;
  _replace(_basket->copyWith({.selectedLineId = lineId}));
}

BasketPtr BasketNotifier::setPendingQuantity(int quantity) {
  _refuseWhileBusy();
  // Zero and negative quantities become 1, so the next product always adds at least one unit.
  _replace(_basket->copyWith({.pendingQuantity = std::max(quantity, 1)}));
  return _basket;
}

// --- Quantities and voids ---

QCoro::Task<bool> BasketNotifier::setQuantity(QString lineId, int quantity, std::optional<QString> approvedBy) {
  // The arguments are values because they are used again after waiting for the journal. The answer
  // is false only when the sale would pass the cap; an unknown line, the cashback charge and a
  // broken limit answer true.
  _refuseWhileBusy();
  const BasketLinePtr line = _basket->lineById(lineId);
  if (!line || !line->live() || _basket->isCashbackCharge(lineId)) co_return true;
  // Only the extra units are tested: going from 2 to 5 asks about 3, as the first 2 are already in
  // the basket.
  if (line->counted() && quantity > line->quantity && refuseOverLimit(line->product, quantity - line->quantity)) {
    co_return true;
  }
  // Tried on a copy before the journal is written, so a refused quantity leaves no void entry
  // behind.
  if (_basket->setQuantity(lineId, quantity)->totalPence() > kSaleCapPence) co_return false;
  const int count = line->count();
  if ((line->counted() || line->scannedCode) && quantity < count) {
    // Going from 5 to 2 journals 3 units. A negative quantity is treated as 0 and journals all 5.
    // If the write fails, the exception leaves here and the basket keeps its 5.
    co_await _logVoid(line, approvedBy, count - std::clamp(quantity, 0, count));
  }
  // Read again: another change may have landed while the journal was written.
  _replace(_basket->setQuantity(lineId, quantity));
  // Setting a quantity can leave the sale without live items, so it ends like a void.
  co_await _closeIfAllVoided();
  co_return true;
}

QCoro::Task<> BasketNotifier::voidSelected(std::optional<QString> approvedBy) {
  _refuseWhileBusy();
  const BasketLinePtr line = _basket->selectedLine();
  if (!line || _basket->isCashbackCharge(line->id)) co_return;
  // A line weighed at the till, or one with a single unit left, goes as a whole. Other lines lose
  // one unit through setQuantity, which writes its own journal entry.
  if ((line->weighed() && !line->scannedCode) || line->count() <= 1) {
    co_await _logVoid(line, approvedBy, std::nullopt);
    _replace(_basket->voidLine(line->id));
    co_await _closeIfAllVoided();
    co_return;
  }
  co_await setQuantity(line->id, line->count() - 1, approvedBy);
}

QCoro::Task<> BasketNotifier::voidProduct(QString productId, std::optional<QString> approvedBy) {
  _refuseWhileBusy();
  // The lines are picked out first, because each void below replaces the basket they come from.
  BasketLines lines;
  for (const BasketLinePtr& line : _basket->liveLines()) {
    if (line->product.id == productId && !_basket->isCashbackCharge(line->id)) lines.push_back(line);
  }
  for (const BasketLinePtr& line : lines) {
    // Each line is journalled and then voided before the next is touched. If a write fails, the
    // earlier lines are voided and recorded, and the later ones are still for sale.
    co_await _logVoid(line, approvedBy, std::nullopt);
    _replace(_basket->voidLine(line->id));
  }
  co_await _closeIfAllVoided();
}

QCoro::Task<> BasketNotifier::_logVoid(BasketLinePtr line, std::optional<QString> approvedBy,
                                       std::optional<int> quantity) {
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  // The sale must not be completed or parked with a line whose void is being journalled.
  BusyScope busy(*this);
  // The write is awaited and its failure passed on, so a caller takes units off the sale only once
  // the void is recorded.
  co_await _services.sales->logJournal(
      lineVoidEntry(*line, approvedBy, tillNow(), quantity, _basket->id, shiftId, person.id));
}

QCoro::Task<> BasketNotifier::_closeIfAllVoided() {
  // An empty basket that still has lines is one whose items were all voided; a basket with no
  // lines at all has nothing to close.
  if (!_basket->isEmpty() || _basket->lines.empty()) co_return;
  _replace(_basket->copyWith({.clearAgeChecked = true}));
  if (!_basket->id) co_return;
  // Remembered so the code after the wait can tell whether the sale is still the same one.
  const BasketPtr closing = _basket;
  QPointer<BasketNotifier> self(this);
  try {
    co_await _closeAllVoided(closing, _recalledFrom);
  } catch (...) {
    // The id stays on the basket after a failure, so _startAgainIfAllVoided tries the entry again
    // when the next product is added.
    reportError(std::current_exception(), currentStack(), kAllVoidedPhrase);
    co_return;
  }
  // During the write the notifier may have been destroyed, or a new product may have begun another
  // sale. Clearing the id then would take it from the wrong basket.
  if (!self || _basket != closing) co_return;
  _recalledFrom.reset();
  _replace(_basket->copyWith({.clearId = true}));
}

QCoro::Task<> BasketNotifier::_closeAllVoided(BasketPtr basket, std::optional<QString> heldSaleId) {
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  // Voided lines still hold their quantity, so lines of 2 and 3 are journalled as "5 items" and
  // 5000 thousandths. The amount is 0 because nothing is left to pay.
  std::int64_t count = 0;
  for (const BasketLinePtr& line : basket->lines) count += line->quantity;
  TillJournalEntry entry{.event = TillJournalEvent::transactionVoid,
                         .shiftId = shiftId,
                         .staffId = person.id,
                         .occurredAt = tillNow(),
                         .saleId = basket->id,
                         .heldSaleId = std::move(heldSaleId),
                         .name = itemsName(count),
                         .quantityMilli = count * 1000,
                         .amountPence = 0,
                         .reason = QStringLiteral("Every item voided")};
  co_await _services.sales->logJournal(std::move(entry));
}

void BasketNotifier::_startAgainIfAllVoided() {
  // Does the work of _closeIfAllVoided when a product arrives first, but without waiting for the
  // journal.
  if (!_basket->isEmpty() || _basket->lines.empty()) return;
  // The coroutine below receives what it needs as arguments and captures nothing: captures live in
  // the lambda object, which is gone when this block ends, while arguments stay with the
  // coroutine.
  if (_basket->id) {
    // Closing the voided sale must not hold up the next customer's first item.
    auto close = [](BasketNotifier* self, BasketPtr basket, std::optional<QString> held) -> QCoro::Task<> {
      try {
        co_await self->_closeAllVoided(std::move(basket), std::move(held));
      } catch (...) {
        reportError(std::current_exception(), currentStack(), kAllVoidedPhrase);
      }
    };
    auto started = close(this, _basket, _recalledFrom);
  }
  // The task holds its own copy of this id, so it can be cleared while the entry is still being
  // written.
  _recalledFrom.reset();
  // A quantity keyed before the first product is meant for that product, so it is carried into the
  // new sale.
  auto fresh = Basket::empty()->copyWith({.pendingQuantity = _basket->pendingQuantity});
  _replace(fresh);
}

// --- Prices ---

bool BasketNotifier::setLinePrice(const QString& lineId, std::int64_t pricePence) {
  _refuseWhileBusy();
  // The keyed price must be below its cap, while a sale total exactly at its cap is still
  // accepted.
  if (pricePence >= kKeyedPriceCapPence) return false;
  BasketPtr next = _basket->setLinePrice(lineId, pricePence);
  if (next->totalPence() > kSaleCapPence) return false;
  _replace(next);
  return true;
}

bool BasketNotifier::reduceLine(const QString& lineId, const std::optional<QString>& approvedBy, bool each,
                                std::int64_t pricePence, int count) {
  // The reduction is worked out on a new basket, so false leaves the open sale exactly as it was.
  _refuseWhileBusy();
  const QString newLineId = _nextLineId();
  BasketPtr next = _basket->reduceLine(lineId, approvedBy, each, newLineId, pricePence, count);
  if (next->totalPence() > kSaleCapPence) return false;
  _replace(next);
  return true;
}

bool BasketNotifier::discountLine(const QString& lineId) {
  _refuseWhileBusy();
  // The same try, test and replace as the other price changes; the total is read from the new
  // basket, with the discount already in it.
  BasketPtr next = _basket->discountLine(lineId);
  if (next->totalPence() > kSaleCapPence) return false;
  _replace(next);
  return true;
}

bool BasketNotifier::priceUnits(const QString& lineId, const QList<std::int64_t>& prices,
                                const std::optional<QString>& higherBy, const std::optional<QString>& lowerBy) {
  // The basket is given a way to make line ids instead of a single id, because how many new lines
  // are needed depends on how the prices fall.
  _refuseWhileBusy();
  BasketPtr next =
      _basket->priceUnits(lineId, prices, [this] { return _nextLineId(); }, {.higherBy = higherBy, .lowerBy = lowerBy});
  if (next->totalPence() > kSaleCapPence) return false;
  _replace(next);
  return true;
}

void BasketNotifier::productSaved(const Product& product, bool priceChanged) {
  _refuseWhileBusy();
  // Once a tender has been taken, the amount due must not move, so the product's other details are
  // updated but not its price.
  const bool priceApplies = priceChanged && !_context.tendersTaken();
  BasketPtr next = _basket->withSavedProduct(product, priceApplies);
  // A new price that would push the sale over the cap is left out; the saved product itself is
  // still taken over.
  if (next->totalPence() > kSaleCapPence) next = _basket->withSavedProduct(product, false);
  _replace(next);
}

// --- Wastage lines and the buyer ---

BasketPtr BasketNotifier::setWaste(const QString& lineId, int quantity, const QString& reasonId,
                                   const QString& reason) {
  _refuseWhileBusy();
  // Reason and reason id change places on the way to the basket, which takes the text first.
  _replace(_basket->setWaste(lineId, quantity, reason, reasonId));
  return _basket;
}

BasketPtr BasketNotifier::setWasteQuantity(const QString& lineId, int quantity) {
  _refuseWhileBusy();
  // Kept from 1 to 999, so this cannot remove the line; 0 becomes 1.
  _replace(_basket->setQuantity(lineId, std::clamp(quantity, 1, 999)));
  return _basket;
}

BasketPtr BasketNotifier::setCustomer(const std::optional<Customer>& customer) {
  _refuseWhileBusy();
  // A sale has one kind of buyer: setting a customer removes the member and the staff buyer in the
  // same change. Setting none removes only the customer. setMember and setStaffBuyer keep the same
  // rule.
  if (customer) {
    _replace(_basket->copyWith({.customer = customer, .clearMember = true, .clearStaffBuyer = true}));
  } else {
    _replace(_basket->copyWith({.clearCustomer = true}));
  }
  return _basket;
}

BasketPtr BasketNotifier::setMember(const std::optional<PrkMember>& member) {
  _refuseWhileBusy();
  if (member) {
    // One change, so listeners never see a member and a customer together.
    _replace(_basket->copyWith({.member = member, .clearCustomer = true, .clearStaffBuyer = true}));
  } else {
    _replace(_basket->copyWith({.clearMember = true}));
  }
  return _basket;
}

BasketPtr BasketNotifier::setStaffBuyer(const std::optional<StaffBuyer>& buyer) {
  _refuseWhileBusy();
  if (buyer) {
    // Removes the other two buyers at once, as buyer prices would otherwise mix.
    _replace(_basket->copyWith({.staffBuyer = buyer, .clearCustomer = true, .clearMember = true}));
  } else {
    _replace(_basket->copyWith({.clearStaffBuyer = true}));
  }
  return _basket;
}

// --- Age and price checks ---

void BasketNotifier::idChecked(int age, bool bornBanChecked, std::optional<int> lookedAge) {
  _refuseWhileBusy();
  Basket::Changes changes;
  // Checks only ever raise what is known: after a check for 25, one for 18 leaves 25. A
  // bornBanChecked of false does not take back an earlier true.
  if (age > _basket->ageChecked.value_or(0)) changes.ageChecked = age;
  if (bornBanChecked) changes.bornBanChecked = true;
  if (lookedAge && *lookedAge > _basket->lookedAge.value_or(0)) changes.lookedAge = lookedAge;
  _replace(_basket->copyWith(changes));
}

void BasketNotifier::rememberTobaccoRefused(bool oldEnough) {
  _refuseWhileBusy();
  Basket::Changes changes{.bornBanRefused = true};
  // A customer refused under the ban on birth date may still be over 18. Noting 18 keeps that
  // answer for other products, and a higher age already noted stays.
  if (oldEnough && _basket->ageChecked.value_or(0) < 18) changes.ageChecked = 18;
  _replace(_basket->copyWith(changes));
}

void BasketNotifier::forgetTobaccoRefused() {
  _refuseWhileBusy();
  // Replaces the basket only when there is something to forget, so no needless change is
  // announced.
  if (_basket->bornBanRefused) _replace(_basket->copyWith({.bornBanRefused = false}));
}

// Gives the sale id an age refusal is filed under. With items in the basket it is the open sale's;
// with none, a voided sale is journalled just for the refusal and its new id returned. The open
// basket does not take that id.
std::optional<QString> BasketNotifier::saleForRefusal(const Product& product) {
  if (!_basket->isEmpty()) return _basket->id;
  const auto person = _context.signedIn();
  const auto shiftId = _context.openShiftId();
  // Without a person and a shift no entry can be written, so there is no id to give.
  if (!person || !shiftId) return std::nullopt;
  const QString saleId = newId();
  const int count = _basket->pendingQuantity;
  // One time for both entries, so the void and its item match.
  const Instant now = tillNow();
  TillJournalEntry refused{.event = TillJournalEvent::transactionVoid,
                           .shiftId = shiftId,
                           .staffId = person->id,
                           .occurredAt = now,
                           .saleId = saleId,
                           .name = itemsName(count),
                           .quantityMilli = count * 1000LL,
                           .amountPence = 0,
                           .reason = QStringLiteral("ID refused")};
  TillJournalEntry item{.event = TillJournalEvent::voidItem,
                        .shiftId = shiftId,
                        .staffId = person->id,
                        .occurredAt = now,
                        .saleId = saleId,
                        .productId = product.id,
                        .name = product.displayName(),
                        .quantityMilli = count * 1000LL,
                        .amountPence = 0};
  // Not awaited: the id is returned at once, and a failed write is only reported.
  auto started = logVoidWithoutWaiting(_services.sales, refused, {item},
                                       QStringLiteral("till journal transaction_void (ID refused)"));
  return saleId;
}

void BasketNotifier::logAgeCheck(const Product& product, int minAge, const AgeCheckAnswer& answer, bool onSale,
                                 std::optional<QString> saleId) {
  const auto person = _context.signedIn();
  const auto shiftId = _context.openShiftId();
  // Skips the entry quietly instead of throwing as _staffAndShift does, since a missing entry must
  // not stop the sale.
  if (!person || !shiftId) return;
  // An id passed in wins, such as one from saleForRefusal; otherwise the open sale's id is used,
  // but only when the product is on that sale.
  const std::optional<QString> sale = saleId ? saleId : (onSale ? _basket->id : std::nullopt);
  auto started = logWithoutWaiting(
      _services.sales,
      ageCheckEntry(product.id, product.displayName(), minAge, answer, tillNow(), sale, shiftId, person->id),
      QStringLiteral("till journal age_check"));
}

QCoro::Task<> BasketNotifier::logPriceCheck(Product product, std::optional<QString> approvedBy) {
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  const std::int64_t price = product.pricePence.value_or(0);
  // A missing price and a price of 0 are both journalled as no price shown.
  const std::optional<std::int64_t> shownPrice = price == 0 ? std::nullopt : std::optional<std::int64_t>(price);
  // Awaited, unlike the age check, so a failed write reaches the caller.
  co_await _services.sales->logJournal(TillJournalEntry::priceCheck(
      product.id, product.displayName(), shownPrice, approvedBy, tillNow(), _basket->id, shiftId, person.id));
}
