// Ending the open sale: completing it into a stored sale, parking and
// recalling it, voiding it or a held sale, and closing a wastage basket. Each
// writes first and changes the open basket only once the write succeeded;
// while the write is in flight every change to the sale is refused, so
// nothing added meanwhile is lost with the sale it would have joined.
#include <QPointer>

#include <cmath>

#include "core/db/connector/sync_log.h"
#include "features/sale/domain/journal_entries.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

QString itemsName(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

// Gives nothing when the value is missing, null or not a string, so callers treat a damaged hold
// like an incomplete one. The contains test must come before the lookup, because indexing a const
// object by an absent key is undefined.
std::optional<QString> jsonText(const OrderedJson& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
  return QString::fromStdString(object[key].get<std::string>());
}

// Takes any JSON number; a fractional one is cut towards zero, so 2.9 gives 2.
std::optional<std::int64_t> jsonWhole(const OrderedJson& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return std::nullopt;
  return object[key].get<std::int64_t>();
}

// Returns a reference, so the JSON passed in must outlive the loop over it. The static empty array
// gives a hold without a usable lines array something lasting to refer to, and the loop then runs
// zero times.
const OrderedJson& heldLines(const OrderedJson& held) {
  static const OrderedJson none = OrderedJson::array();
  if (held.is_object() && held.contains("lines") && held["lines"].is_array()) return held["lines"];
  return none;
}

}  // namespace

QCoro::Task<CompletedSale> BasketNotifier::complete(QList<Tender> tenders, QList<SalePaidOut> paidOuts) {
  _refuseWhileBusy();
  const auto [person, shiftId] = _staffAndShift("No open shift or nobody signed in");
  // The notifier may be destroyed while the write is pending; this pointer then turns null, and
  // members must not be touched after the await without testing it.
  QPointer<BasketNotifier> self(this);
  BusyScope busy(*this);
  // A failure leaves the basket, the held-sale link and the copy on the PC as
  // they were, so the same sale can be completed again.
  SaleRecord record =
      co_await _services.sales->recordSale(_basket, _recalledFrom, paidOuts, shiftId, person.id, tenders);
  if (self) {
    // The sale is already stored by now. An exception from emptying the basket or telling the
    // context is reported rather than passed on, because a caller seeing a failure could complete
    // the same sale a second time.
    try {
      _recalledFrom.reset();
      _replace(Basket::empty());
      _context.changeQueued();
      _context.saleRecorded(record);
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("after saving a sale"));
    }
  }
  co_return CompletedSale{record};
}

// An empty basket returns quietly and writes nothing, while cashback alone is refused. The basket
// goes to the store without its cashback charge line but with the cash lines, and both are cleared
// here only after the write succeeds.
QCoro::Task<> BasketNotifier::park(std::optional<QString> approvedBy, std::optional<QString> reason,
                                   std::optional<QString> reasonId) {
  _refuseWhileBusy();
  if (_basket->isEmpty()) co_return;
  if (cashbackOnItsOwn()) throw CashbackFirstException();
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  QPointer<BasketNotifier> self(this);
  BusyScope busy(*this);
  // Built before the await: GCC 12 destroys temporaries of a co_await
  // expression twice.
  const BasketPtr held = _basket->withoutCashbackCharge();
  const QList<CashLine> cashLines = _cashLines.lines();
  auto parking = _services.sales->park(held, approvedBy, cashLines, std::nullopt, reason, reasonId, shiftId, person.id);
  co_await std::move(parking);
  if (!self) co_return;
  _recalledFrom.reset();
  _replace(Basket::empty());
  _cashLines.clear();
}

QCoro::Task<QList<QString>> BasketNotifier::recall(HeldSale held, std::optional<QString> approvedBy) {
  _refuseWhileBusy();
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  QPointer<BasketNotifier> self(this);
  // This has to run before the busy scope below, since park refuses while busy and would reject
  // its own caller. If it throws, the held sale has not been touched; if resume fails afterwards,
  // the earlier basket stays parked.
  if (!_basket->isEmpty()) co_await park(approvedBy);
  if (!self) co_return {};
  BusyScope busy(*this);
  // The stored hold comes back under a new sale id, linked to the held sale.
  HeldSale resumed = co_await _services.sales->resume(held.id, approvedBy, shiftId, person.id);
  if (!self) co_return {};
  HeldBasket rebuilt = co_await _rebuild(resumed.basket);
  if (!self) co_return {};
  _replace(_repricedNow(rebuilt.basket));
  // Keeps the hold's own id, which complete and voidTransaction later pass on so that the finished
  // or voided sale is tied to the hold it came from.
  _recalledFrom = held.id;
  // Needed even though park clears the cash lines, because park is skipped when the basket was
  // empty and lines could still be standing. Without it they would mix with those of the recalled
  // sale.
  _cashLines.clear();
  for (const CashLine& line : CashLine::listFromHeld(resumed.basket)) _cashLines.add(line);
  co_return rebuilt.missing;
}

// Looks up each distinct product once, however many lines share it. Products not found or no
// longer for sale stay out of the map given to the basket. The hold is taken by value so that the
// loop's references into it last across the awaits.
QCoro::Task<HeldBasket> BasketNotifier::_rebuild(OrderedJson held) {
  QHash<QString, Product> products;
  QSet<QString> looked;
  for (const OrderedJson& line : heldLines(held)) {
    const auto productId = jsonText(line, "productId");
    if (!productId || looked.contains(*productId)) continue;
    looked.insert(*productId);
    const std::optional<Product> product = co_await _services.catalogue->productById(*productId);
    if (product && product->forSale()) products.insert(*productId, *product);
  }
  // Line ids are drawn from this notifier's own sequence.
  co_return Basket::fromHeldJson(held, products, [this] { return _nextLineId(); });
}

QCoro::Task<> BasketNotifier::voidTransaction(std::optional<QString> approvedBy, QString reason,
                                              std::optional<QString> reasonId, std::optional<QString> leftBy) {
  _refuseWhileBusy();
  if (_basket->isEmpty()) co_return;
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  const Instant now = tillNow();
  const int count = _basket->itemCount();
  // The entries are built before the await, from the basket as it stands. Quantities are in
  // thousandths, so 3 items are written as 3000.
  TillJournalEntry entry{.event = TillJournalEvent::transactionVoid,
                         .shiftId = shiftId,
                         .staffId = person.id,
                         .approvedBy = approvedBy,
                         .occurredAt = now,
                         .saleId = _basket->id,
                         .heldSaleId = _recalledFrom,
                         .name = itemsName(count),
                         .quantityMilli = count * 1000LL,
                         .amountPence = _basket->totalPence(),
                         .reasonId = reasonId,
                         .reason = reason,
                         .leftBy = leftBy};
  QList<TillJournalEntry> items;
  // One entry per live line goes with the summary entry, all sharing its time and sale id.
  for (const BasketLinePtr& line : _basket->liveLines()) {
    items << voidItemEntry(*line, approvedBy, now, _basket->id, shiftId, person.id);
  }
  QPointer<BasketNotifier> self(this);
  BusyScope busy(*this);
  co_await _services.sales->logTransactionVoid(entry, items);
  if (!self) co_return;
  _recalledFrom.reset();
  _replace(Basket::empty());
}

QCoro::Task<> BasketNotifier::voidHeldSale(HeldSale held, std::optional<QString> approvedBy, QString reason,
                                           std::optional<QString> reasonId) {
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  const Instant now = tillNow();
  const std::optional<QString> saleId = jsonText(held.basket, "id");
  // Rebuilt only to describe the lines; the open basket is left as it is.
  HeldBasket rebuilt = co_await _rebuild(held.basket);
  QList<TillJournalEntry> items;
  QSet<QString> described;
  for (const BasketLinePtr& line : rebuilt.basket->lines) {
    items << voidItemEntry(*line, approvedBy, now, saleId, shiftId, person.id);
    described.insert(line->product.id);
  }
  // Second pass, for lines the rebuild did not describe. A line without a product id can't be
  // matched, so it is always written from the hold.
  for (const OrderedJson& line : heldLines(held.basket)) {
    const auto productId = jsonText(line, "productId");
    if (productId && described.contains(*productId)) continue;
    // A product no longer sold is described from what the hold kept of it.
    const auto milli = jsonWhole(line, "quantityMilli");
    const std::int64_t quantity = jsonWhole(line, "quantity").value_or(1);
    const std::int64_t unit = jsonWhole(line, "unitPricePence").value_or(0);
    // A thousandths quantity takes precedence over the count: 199 pence at 1250 gives 248.75,
    // rounded to 249. Without one, 120 pence times 3 gives 360, with 3000 as the quantity. A
    // missing count is taken as 1 and a missing price as 0.
    const std::int64_t amount =
        milli
            ? static_cast<std::int64_t>(std::llround(static_cast<double>(unit) * static_cast<double>(*milli) / 1000.0))
            : unit * quantity;
    items << TillJournalEntry{.event = TillJournalEvent::voidItem,
                              .shiftId = shiftId,
                              .staffId = person.id,
                              .approvedBy = approvedBy,
                              .occurredAt = now,
                              .saleId = saleId,
                              .productId = productId,
                              .name = jsonText(line, "name"),
                              .quantityMilli = milli.value_or(quantity * 1000),
                              .amountPence = amount};
  }
  // The count and total come from the held sale's own figures, not from adding up the entries
  // above.
  TillJournalEntry entry{.event = TillJournalEvent::transactionVoid,
                         .shiftId = shiftId,
                         .staffId = person.id,
                         .approvedBy = approvedBy,
                         .occurredAt = now,
                         .saleId = saleId,
                         .heldSaleId = held.id,
                         .name = itemsName(held.itemCount),
                         .quantityMilli = held.itemCount * 1000,
                         .amountPence = held.totalPence,
                         .reasonId = reasonId,
                         .reason = reason};
  co_await _services.sales->voidHeld(held.id, person.id, items, entry);
}

// Throws before anything is recorded if nobody is signed in or a line lacks its reason, so
// recordWastage stops with the basket intact.
std::pair<QList<WastageLine>, QString> BasketNotifier::_wastageToRecord() const {
  const auto person = _context.signedIn();
  if (!person) throw StateError("Nobody signed in");
  if (!_basket->wasteReady()) throw StateError("A wastage line has no reason");
  return {wastageLines(*_basket), person->id};
}

// Reached only when the recorder returned without throwing; a failed recording keeps the wastage
// basket for another try.
void BasketNotifier::_wastageRecorded() {
  _replace(Basket::empty());
  _context.changeQueued();
}

// Writes no journal entry of its own, and returns the empty basket now held.
BasketPtr BasketNotifier::discardWastage() {
  _refuseWhileBusy();
  _replace(Basket::empty());
  return _basket;
}
