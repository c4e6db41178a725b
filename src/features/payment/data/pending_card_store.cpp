/*
 * Keeps the till's unfinished card payments in two local documents, so that they can be read back
 * later. The first holds the pending card's fields at its top level and, beside them, a "taken"
 * list; the second holds the abandoned payments. save, clear and keepTaken read the first
 * document, change their own part and write all of it back, so one must finish before the next
 * starts or its change can be lost. Documents left with nothing in them are deleted. Reading is
 * tolerant: an entry without its essential fields is skipped.
 */
#include "features/payment/data/pending_card_store.h"

#include <utility>

#include "features/payment/data/card_payments_api.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/local_store.h"

namespace {

// A missing, unreadable or unknown kind is read as a sale.
CardKind kindOf(const OrderedJson& json) {
  const OrderedJson* kind = fieldOf(json, "kind");
  if (kind && kind->is_string() && textOf(*kind) == QLatin1String("refund")) return CardKind::refund;
  return CardKind::sale;
}

// Asked before requiredWhole is used, so that a missing or fractional number leads to the caller's
// own fallback.
bool hasWhole(const OrderedJson& json, const char* key) {
  const OrderedJson* value = fieldOf(json, key);
  return value && isWhole(*value);
}

bool hasText(const OrderedJson& json, const char* key) {
  const OrderedJson* value = fieldOf(json, key);
  return value && value->is_string();
}

}  // namespace

OrderedJson PendingCard::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["reference"] = jsonText(reference);
  json["amountPence"] = amountPence;
  json["kind"] = jsonText(cardKindName(kind));
  putIfSet(json, "shiftId", shiftId);
  putIfSet(json, "refundOf", refundOf);
  // Left out at zero, and fromJson reads a missing value as 0, so the card comes back the same.
  if (cashbackPence > 0) json["cashbackPence"] = cashbackPence;
  return json;
}

std::optional<PendingCard> PendingCard::fromJson(const OrderedJson& json) {
  // Reference and amount are the least a card needs. A document holding only the "taken" list has
  // neither at its top level, which is how read finds that no card is pending.
  if (!json.is_object() || !hasText(json, "reference") || !hasWhole(json, "amountPence")) return std::nullopt;
  PendingCard card;
  card.reference = requiredText(json, "reference");
  card.amountPence = requiredWhole(json, "amountPence");
  card.kind = kindOf(json);
  card.shiftId = optionalText(json, "shiftId");
  card.refundOf = optionalText(json, "refundOf");
  card.cashbackPence = hasWhole(json, "cashbackPence") ? requiredWhole(json, "cashbackPence") : 0;
  return card;
}

// Card, sale and details share one flat object, so PendingCard::fromJson can read the card's part
// back without knowing about the rest.
OrderedJson TakenCard::toJson() const {
  OrderedJson json = card.toJson();
  putIfSet(json, "saleId", saleId);
  if (details) {
    json["provider"] = jsonText(details->provider);
    putIfSet(json, "providerRef", details->providerRef);
    putIfSet(json, "cardType", details->cardType);
    putIfSet(json, "last4", details->last4);
    putIfSet(json, "authCode", details->authCode);
  }
  return json;
}

std::optional<TakenCard> TakenCard::fromJson(const OrderedJson& json) {
  std::optional<PendingCard> card = PendingCard::fromJson(json);
  if (!card) return std::nullopt;
  TakenCard taken{.card = std::move(*card), .saleId = optionalText(json, "saleId")};
  // The provider marks whether there are details at all: toJson writes it whenever they exist.
  // Without it the other detail fields are ignored.
  if (hasText(json, "provider")) {
    taken.details = CardDetails{.provider = requiredText(json, "provider"),
                                .providerRef = optionalText(json, "providerRef"),
                                .cardType = optionalText(json, "cardType"),
                                .last4 = optionalText(json, "last4"),
                                .authCode = optionalText(json, "authCode")};
  }
  return taken;
}

OrderedJson AbandonedCard::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["reference"] = jsonText(reference);
  json["amountPence"] = amountPence;
  json["kind"] = jsonText(cardKindName(kind));
  json["abandonedAt"] = jsonText(isoNow(abandonedAt));
  putIfSet(json, "news", news);
  putIfSet(json, "last4", last4);
  // Written only when true; fromJson takes a missing or non-boolean value as false.
  if (maybeOnSale) json["maybeOnSale"] = true;
  return json;
}

// readAt stands in when the entry has no abandonedAt text, so a payment isn't dropped just for
// lacking its time.
std::optional<AbandonedCard> AbandonedCard::fromJson(const OrderedJson& json, Instant readAt) {
  if (!json.is_object() || !hasText(json, "reference") || !hasWhole(json, "amountPence")) return std::nullopt;
  AbandonedCard card;
  card.reference = requiredText(json, "reference");
  card.amountPence = requiredWhole(json, "amountPence");
  card.kind = kindOf(json);
  std::optional<Instant> at;
  if (hasText(json, "abandonedAt")) at = parseDateTime(requiredText(json, "abandonedAt"));
  card.abandonedAt = at.value_or(readAt);
  card.news = optionalText(json, "news");
  card.last4 = optionalText(json, "last4");
  const OrderedJson* maybe = fieldOf(json, "maybeOnSale");
  card.maybeOnSale = maybe && maybe->is_boolean() && maybe->get<bool>();
  return card;
}

PendingCardStore::PendingCardStore(std::shared_ptr<LocalStore> store) : _store(std::move(store)) {}

namespace {

constexpr const char* kTaken = "taken";

// Strips the pending card from the document. An absent or empty list gives an empty object, which
// write turns into a deletion.
LocalDocument takenOnly(const LocalDocument& document) {
  LocalDocument kept = LocalDocument::object();
  if (const OrderedJson* taken = fieldOf(document, kTaken); taken && taken->is_array() && !taken->empty()) {
    kept[kTaken] = *taken;
  }
  return kept;
}

OrderedJson takenList(const QList<TakenCard>& cards) {
  OrderedJson list = OrderedJson::array();
  for (const TakenCard& card : cards) list.push_back(card.toJson());
  return list;
}

}  // namespace

// Gives an empty object when nothing is stored or the stored value isn't an object, so callers can
// add and erase keys without checking first.
QCoro::Task<LocalDocument> PendingCardStore::document() {
  auto reading = _store->readJson(QString::fromLatin1(kPending));
  const std::optional<LocalDocument> document = co_await reading;
  co_return document && document->is_object() ? *document : LocalDocument::object();
}

// All changes to the pending document except clearAll end here, which keeps an empty object from
// ever being stored.
QCoro::Task<> PendingCardStore::write(LocalDocument document) {
  if (document.empty()) {
    auto deleting = _store->deleteJson(QString::fromLatin1(kPending));
    co_await deleting;
    co_return;
  }
  auto writing = _store->writeJson(QString::fromLatin1(kPending), std::move(document));
  co_await writing;
}

QCoro::Task<std::optional<PendingCard>> PendingCardStore::read() {
  auto reading = _store->readJson(QString::fromLatin1(kPending));
  const std::optional<LocalDocument> document = co_await std::move(reading);
  if (!document) co_return std::nullopt;
  co_return PendingCard::fromJson(*document);
}

QCoro::Task<> PendingCardStore::save(PendingCard card) {
  auto reading = document();
  // Built from the new card alone, so optional fields of the card before it, such as an old
  // shiftId, don't linger. Only the taken list is carried over.
  LocalDocument next = card.toJson();
  const LocalDocument kept = takenOnly(co_await reading);
  if (kept.contains(kTaken)) next[kTaken] = kept.at(kTaken);
  auto writing = write(std::move(next));
  co_await std::move(writing);
}

// Forgets the pending card but keeps the taken ones.
QCoro::Task<> PendingCardStore::clear() {
  auto reading = document();
  auto writing = write(takenOnly(co_await reading));
  co_await writing;
}

QCoro::Task<QList<TakenCard>> PendingCardStore::readTaken() {
  QList<TakenCard> cards;
  auto reading = document();
  const LocalDocument stored = co_await reading;
  const OrderedJson* taken = fieldOf(stored, kTaken);
  if (!taken || !taken->is_array()) co_return cards;
  for (const OrderedJson& entry : *taken) {
    // An unreadable entry is skipped and doesn't stop the rest: three entries with one lacking its
    // amount give two cards.
    if (std::optional<TakenCard> card = TakenCard::fromJson(entry)) cards.append(std::move(*card));
  }
  co_return cards;
}

// The given list replaces the stored one whole, so pass the cards to keep as well as new ones. The
// pending card's fields stay as they are.
QCoro::Task<> PendingCardStore::keepTaken(QList<TakenCard> cards) {
  auto reading = document();
  LocalDocument next = co_await reading;
  next.erase(kTaken);
  if (!cards.isEmpty()) next[kTaken] = takenList(cards);
  auto writing = write(std::move(next));
  co_await writing;
}

// Drops the pending card and stores the taken list in a single write, so a card moving from one to
// the other is never stored as neither. It doesn't read first: taken cards missing from the given
// list are gone.
QCoro::Task<> PendingCardStore::settle(QList<TakenCard> cards) {
  LocalDocument next = LocalDocument::object();
  if (!cards.isEmpty()) next[kTaken] = takenList(cards);
  auto writing = write(std::move(next));
  co_await writing;
}

// Removes the pending card and the taken list together; the abandoned payments are in their own
// document and stay.
QCoro::Task<> PendingCardStore::clearAll() {
  auto deleting = _store->deleteJson(QString::fromLatin1(kPending));
  co_await deleting;
}

QCoro::Task<QList<AbandonedCard>> PendingCardStore::readAbandoned() {
  QList<AbandonedCard> cards;
  auto reading = _store->readJson(QString::fromLatin1(kAbandoned));
  const std::optional<LocalDocument> document = co_await std::move(reading);
  if (!document) co_return cards;
  const OrderedJson* payments = fieldOf(*document, "payments");
  if (!payments || !payments->is_array()) co_return cards;
  // Read once, so that all entries without a time of their own get the same one.
  const Instant now = tillNow();
  for (const OrderedJson& entry : *payments) {
    if (std::optional<AbandonedCard> card = AbandonedCard::fromJson(entry, now)) cards.append(std::move(*card));
  }
  co_return cards;
}

// Replaces the whole list. To add or drop one payment, read the list, change it and pass all of it
// back; an empty list deletes the document.
QCoro::Task<> PendingCardStore::writeAbandoned(QList<AbandonedCard> cards) {
  if (cards.isEmpty()) {
    auto deleting = _store->deleteJson(QString::fromLatin1(kAbandoned));
    co_await std::move(deleting);
    co_return;
  }
  OrderedJson payments = OrderedJson::array();
  for (const AbandonedCard& card : cards) payments.push_back(card.toJson());
  LocalDocument document = LocalDocument::object();
  document["payments"] = std::move(payments);
  auto writing = _store->writeJson(QString::fromLatin1(kAbandoned), std::move(document));
  co_await std::move(writing);
}
