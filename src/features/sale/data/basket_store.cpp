/*
 * Keeps the open basket as one named JSON document in the local store, with the shift, staff,
 * owner and times that belong to it. save() hands the store a maker that builds the document,
 * read() turns a stored document back into a SavedBasket, and clear() deletes it. All three use
 * the same name, so there is one saved basket at a time. Failures are caught and reported here
 * rather than thrown to the caller.
 */
#include "features/sale/data/basket_store.h"

#include <stdexcept>
#include <utility>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {
const QString documentName = QStringLiteral("open_basket");

// An unset time leaves its key out, which timeOf reads back as unset.
void putTime(OrderedJson& document, const char* key, const std::optional<Instant>& time) {
  if (time) document[key] = jsonText(isoNow(*time));
}

std::optional<Instant> timeOf(const OrderedJson& document, const char* key) {
  const OrderedJson* value = fieldOf(document, key);
  if (!value || !value->is_string()) return std::nullopt;
  return parseIso(textOf(*value));
}

OrderedJson documentOf(const Basket& basket, const std::optional<LeftHow>& leftHow,
                       const std::optional<Instant>& lastItemAt, const std::optional<Instant>& leftAt,
                       const std::optional<SaleOwner>& owner, const QString& shiftId,
                       const std::optional<QString>& staffId, Instant savedAt) {
  OrderedJson document = OrderedJson::object();
  document["shiftId"] = jsonText(shiftId);
  putIfSet(document, "staffId", staffId);
  if (owner) document["owner"] = owner->toJson();
  document["savedAt"] = jsonText(isoNow(savedAt));
  putTime(document, "lastItemAt", lastItemAt);
  putTime(document, "leftAt", leftAt);
  if (leftHow) document["leftHow"] = jsonText(toText(*leftHow));
  document["basket"] = basket.toHeldJson();
  return document;
}

SavedBasket savedBasketOf(const OrderedJson& document) {
  const OrderedJson* basket = fieldOf(document, "basket");
  // A document without a usable basket is refused as a whole: read() catches this, reports it and
  // returns none.
  if (!basket || !basket->is_object()) throw JsonTypeError("\"basket\" is not an object");
  SavedBasket saved;
  saved.shiftId = requiredText(document, "shiftId");
  saved.staffId = optionalText(document, "staffId");
  if (const OrderedJson* owner = fieldOf(document, "owner")) saved.owner = SaleOwner::fromJson(*owner);
  saved.savedAt = timeOf(document, "savedAt");
  saved.lastItemAt = timeOf(document, "lastItemAt");
  saved.leftAt = timeOf(document, "leftAt");
  if (const OrderedJson* how = fieldOf(document, "leftHow"); how && how->is_string())
    saved.leftHow = leftHowOf(textOf(*how));
  saved.basket = *basket;
  return saved;
}
}  // namespace

QCoro::Task<> BasketStore::save(BasketPtr basket, std::optional<LeftHow> leftHow, std::optional<Instant> lastItemAt,
                                std::optional<Instant> leftAt, std::optional<SaleOwner> owner, QString shiftId,
                                std::optional<QString> staffId) {
  try {
    // Thrown inside the try so that a null basket is reported like any failed save, before a maker
    // that would dereference it is built.
    if (!basket) throw std::invalid_argument("no basket to save");
    // The sale is an immutable value, so it can be read on a worker as it was when asked.
    DocumentMaker make = [basket = std::move(basket), leftHow, lastItemAt, leftAt, owner, shiftId, staffId,
                          savedAt = tillNow()] {
      // savedAt was fixed when the maker was built, so a delay before the worker runs does not
      // shift it.
      return documentOf(*basket, leftHow, lastItemAt, leftAt, owner, shiftId, staffId, savedAt);
    };
    co_await _store.writeMadeJson(documentName, std::move(make));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save the open basket"));
  }
}

QCoro::Task<std::optional<SavedBasket>> BasketStore::read() {
  try {
    const std::optional<LocalDocument> document = co_await _store.readJson(documentName);
    // Having no document is an ordinary case and is not reported; a damaged one is reported below.
    // Both come back as none.
    if (!document) co_return std::nullopt;
    co_return savedBasketOf(*document);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the open basket"));
  }
  co_return std::nullopt;
}

QCoro::Task<> BasketStore::clear() {
  try {
    co_await _store.deleteJson(documentName);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("clear the open basket"));
  }
}
