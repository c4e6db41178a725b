#include "features/sale/data/basket_store.h"

#include <QPromise>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <stdexcept>
#include <utility>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {
const QString documentName = QStringLiteral("open_basket");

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

// Marks an operation's turn over when its coroutine ends, however it ends.
class TurnOver {
 public:
  explicit TurnOver(QPromise<void>& promise) : _promise(promise) {}
  TurnOver(const TurnOver&) = delete;
  TurnOver& operator=(const TurnOver&) = delete;
  ~TurnOver() { _promise.finish(); }

 private:
  QPromise<void>& _promise;
};
}  // namespace

QCoro::Task<> BasketStore::save(BasketPtr basket, std::optional<LeftHow> leftHow, std::optional<Instant> lastItemAt,
                                std::optional<Instant> leftAt, std::optional<SaleOwner> owner, QString shiftId,
                                std::optional<QString> staffId) {
  const std::shared_ptr<Turns> turns = _turns;
  QPromise<void> mine;
  mine.start();
  const QFuture<void> previous = std::exchange(turns->last, mine.future());
  const TurnOver over(mine);
  const std::uint64_t asked = ++turns->asked;
  const Instant savedAt = tillNow();
  try {
    if (!basket) throw std::invalid_argument("no basket to save");
    co_await previous;
    if (turns->gone || asked != turns->asked) co_return;
    // The sale is an immutable value, so the worker reads it as it was asked to be kept.
    OrderedJson document = co_await QtConcurrent::run([&] {
      return documentOf(*basket, leftHow, lastItemAt, leftAt, owner, shiftId, staffId, savedAt);
    });
    if (turns->gone) co_return;
    co_await _store.writeJson(documentName, std::move(document));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save the open basket"));
  }
}

QCoro::Task<std::optional<SavedBasket>> BasketStore::read() {
  try {
    const std::shared_ptr<Turns> turns = _turns;
    const QFuture<void> previous = turns->last;
    co_await previous;
    if (turns->gone) co_return std::nullopt;
    const std::optional<LocalDocument> document = co_await _store.readJson(documentName);
    if (!document) co_return std::nullopt;
    co_return savedBasketOf(*document);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the open basket"));
  }
  co_return std::nullopt;
}

QCoro::Task<> BasketStore::clear() {
  const std::shared_ptr<Turns> turns = _turns;
  QPromise<void> mine;
  mine.start();
  const QFuture<void> previous = std::exchange(turns->last, mine.future());
  const TurnOver over(mine);
  ++turns->asked;
  try {
    co_await previous;
    if (turns->gone) co_return;
    co_await _store.deleteJson(documentName);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("clear the open basket"));
  }
}
