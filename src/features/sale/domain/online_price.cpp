/*
 * Converts online price answers and found products to and from JSON, and decides which price to
 * propose and which codes may be looked up. An answer can carry a product's details, but the
 * details form leaves out that product's own online price, so writing an answer stops one level
 * down. The stored form builds on the details form and adds the rated price and the suggested
 * price. Readers and writers are matched by key text, so a changed key must change on both sides.
 */
#include "features/sale/domain/online_price.h"

#include <QRegularExpression>

#include <limits>

#include "keelson/copy_with.h"
#include "keelson/format/shop_time.h"

namespace {

// A whole number that fits an int (VAT rates, ages); a bigger one is as wrong
// as text would be.
std::optional<int> optionalInt(const OrderedJson& object, const char* key) {
  const std::optional<std::int64_t> value = optionalWhole(object, key);
  if (!value) return std::nullopt;
  // The range is tested before the cast, which would otherwise turn a number such as 3000000000
  // into a different one without any error.
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    throw JsonTypeError(std::string("\"") + key + "\" is out of range");
  }
  return static_cast<int>(*value);
}

std::optional<bool> optionalBool(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return std::nullopt;
  // A missing flag gives none and leaves the default to the caller, while a value of another kind,
  // such as the text "true", throws.
  if (!value->is_boolean()) throw JsonTypeError(std::string("\"") + key + "\" should be a bool");
  return value->get<bool>();
}

// A date, or the UTC date of a time; none for anything unreadable.
std::optional<QDate> dateOf(const OrderedJson* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = textOf(*value).trimmed();
  // Ten characters are read as a plain date, with no time or zone involved. Longer or shorter text
  // has to parse as a time.
  if (text.size() == 10) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
  }
  std::optional<Instant> time = parseIso(text);
  if (!time) time = parseDateTime(text);
  if (!time) return std::nullopt;
  // Rounding down, not toward zero, puts a time just before 1970 on 31 December 1969. The day is
  // the UTC one: 23:30 UTC on 30 April gives 30 April, even where local clocks already show 1 May.
  const auto days = std::chrono::floor<std::chrono::days>(*time);
  const std::chrono::year_month_day ymd{days};
  return QDate(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

std::optional<PriceRating> ratingOf(const OrderedJson* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return priceRatingFromText(textOf(*value));
}

void putOrNull(OrderedJson& object, const char* key, const std::optional<int>& value) {
  // A default-built OrderedJson is null, so the key is written even when there is no value.
  object[key] = value ? OrderedJson(*value) : OrderedJson();
}

// The price, confidence, last-seen date, level and reason, in that order.
void putPriceFacts(OrderedJson& json, const OnlinePrice& price) {
  // Both toJson and toStoredJson write these fields through here, so a change reaches the stored
  // form as well as the full answer.
  putOrNull(json, "rrpPence", price.rrpPence);
  putOrNull(json, "confidence", price.confidence);
  json["lastSeen"] = price.lastSeen ? OrderedJson(jsonText(price.lastSeen->toString(Qt::ISODate))) : OrderedJson();
  json["level"] = price.level ? OrderedJson(jsonText(toText(*price.level))) : OrderedJson();
  putOrNull(json, "reason", price.reason);
}

}  // namespace

QString toText(PriceRating rating) {
  switch (rating) {
    case PriceRating::high:
      return QStringLiteral("high");
    case PriceRating::medium:
      return QStringLiteral("medium");
    case PriceRating::low:
      return QStringLiteral("low");
  }
  return QStringLiteral("low");
}

std::optional<PriceRating> priceRatingFromText(const QString& text) {
  for (const PriceRating rating : {PriceRating::high, PriceRating::medium, PriceRating::low}) {
    // The match is exact, so "High" gives none.
    if (toText(rating) == text) return rating;
  }
  return std::nullopt;
}

bool OnlinePrice::operator==(const OnlinePrice& other) const {
  // Equal pointers settle the case of two empty details or one shared object. Otherwise both must
  // be set before they are read, and details on one side only make the answers differ. Comparing
  // the details compares their own online answers too, which comes back to this operator.
  const bool sameDetails = details == other.details || (details && other.details && *details == *other.details);
  return sameDetails && rrpPence == other.rrpPence && confidence == other.confidence && lastSeen == other.lastSeen &&
         level == other.level && reason == other.reason && source == other.source && checkerName == other.checkerName;
}

// Details, source and checker's name stay none in the result. The copied fields are the same ones
// that putPriceFacts writes.
OnlinePrice OnlinePrice::priceFacts() const {
  OnlinePrice facts;
  facts.rrpPence = rrpPence;
  facts.confidence = confidence;
  facts.lastSeen = lastSeen;
  facts.level = level;
  facts.reason = reason;
  return facts;
}

// Fields without a clear flag can be replaced but not removed; to empty the online price, pass an
// empty OnlinePrice as the change.
FoundOnline FoundOnline::copyWith(const Changes& changes) const {
  FoundOnline copy = *this;
  takeChange(copy.name, changes.name);
  takeChange(copy.brandName, changes.brandName, changes.clearBrandName);
  takeChange(copy.brandId, changes.brandId, changes.clearBrandId);
  takeChange(copy.size, changes.size, changes.clearSize);
  takeChange(copy.categoryId, changes.categoryId, changes.clearCategoryId);
  takeChange(copy.categoryName, changes.categoryName, changes.clearCategoryName);
  takeChange(copy.departmentName, changes.departmentName, changes.clearDepartmentName);
  takeChange(copy.taxRateId, changes.taxRateId, changes.clearTaxRateId);
  takeChange(copy.vatRate, changes.vatRate, changes.clearVatRate);
  takeChange(copy.vatFollowsCategory, changes.vatFollowsCategory);
  takeChange(copy.minAge, changes.minAge, changes.clearMinAge);
  takeChange(copy.soldByWeight, changes.soldByWeight);
  takeChange(copy.online, changes.online);
  takeChange(copy.suggestedPence, changes.suggestedPence, changes.clearSuggestedPence);
  takeChange(copy.catalogue, changes.catalogue, changes.clearCatalogue);
  return copy;
}

std::optional<std::int64_t> FoundOnline::startPence() const {
  // A suggested price wins whatever the online confidence is, and one of 0 still counts as set.
  if (suggestedPence) return suggestedPence;
  // The bar itself is not enough: a confidence of 50 gives none, 51 gives the online price.
  if (online.rrpPence && online.confidence && *online.confidence > 50) return online.rrpPence;
  return std::nullopt;
}

OnlinePrice onlinePriceFromJson(const OrderedJson& json) {
  OnlinePrice price;
  if (!json.is_object()) return price;
  price.rrpPence = optionalWhole(json, "rrpPence");
  price.confidence = optionalWhole(json, "confidence");
  price.lastSeen = dateOf(fieldOf(json, "lastSeen"));
  price.level = ratingOf(fieldOf(json, "level"));
  price.reason = optionalText(json, "reason");
  // Details of any kind but an object are passed over, and the rest of the answer is still read.
  if (const OrderedJson* details = fieldOf(json, "details"); details && details->is_object()) {
    // Copies of the answer share this one object, which is why it is held as const.
    price.details = std::make_shared<const FoundOnline>(foundOnlineFromJson(*details));
  }
  price.source = optionalText(json, "source");
  price.checkerName = optionalText(json, "checkerName");
  return price;
}

OrderedJson toJson(const OnlinePrice& price) {
  OrderedJson json = OrderedJson::object();
  putPriceFacts(json, price);
  json["details"] = price.details ? toJson(*price.details) : OrderedJson();
  putOrNull(json, "source", price.source);
  putOrNull(json, "checkerName", price.checkerName);
  return json;
}

FoundOnline foundOnlineFromJson(const OrderedJson& json) {
  FoundOnline found;
  if (!json.is_object()) return found;
  found.name = optionalText(json, "name").value_or(QString());
  found.brandName = optionalText(json, "brandName");
  found.brandId = optionalText(json, "brandId");
  found.size = optionalText(json, "size");
  found.categoryId = optionalText(json, "categoryId");
  found.categoryName = optionalText(json, "categoryName");
  found.departmentName = optionalText(json, "departmentName");
  found.vatRate = optionalInt(json, "vatRate");
  found.taxRateId = optionalText(json, "taxRateId");
  found.vatFollowsCategory = optionalBool(json, "vatFollowsCategory").value_or(true);
  found.minAge = optionalInt(json, "minAge");
  // A missing "soldBy" compares unequal to the word, so the product is taken as sold by the unit.
  found.soldByWeight = optionalText(json, "soldBy") == QStringLiteral("weight");
  found.catalogue = optionalText(json, "catalogue");
  return found;
}

OrderedJson toJson(const FoundOnline& found) {
  OrderedJson json = OrderedJson::object();
  json["name"] = jsonText(found.name);
  putOrNull(json, "brandName", found.brandName);
  putOrNull(json, "brandId", found.brandId);
  putOrNull(json, "size", found.size);
  putOrNull(json, "categoryId", found.categoryId);
  putOrNull(json, "categoryName", found.categoryName);
  putOrNull(json, "departmentName", found.departmentName);
  putOrNull(json, "vatRate", found.vatRate);
  putOrNull(json, "taxRateId", found.taxRateId);
  json["vatFollowsCategory"] = found.vatFollowsCategory;
  putOrNull(json, "minAge", found.minAge);
  json["soldBy"] = found.soldByWeight ? "weight" : "each";
  putIfSet(json, "catalogue", found.catalogue);
  return json;
}

FoundOnline foundOnlineFromStored(const OrderedJson& json) {
  FoundOnline found = foundOnlineFromJson(json);
  // The details reader does not touch "online", so it is added here; without the key the product
  // keeps the empty answer.
  if (const OrderedJson* online = fieldOf(json, "online"); online && online->is_object()) {
    found.online = onlinePriceFromJson(*online);
  }
  // A suggested price that is not a whole number, such as the text "250", is ignored and does not
  // fail the read.
  if (const OrderedJson* suggested = fieldOf(json, "suggestedPence"); suggested && isWhole(*suggested)) {
    found.suggestedPence = suggested->get<std::int64_t>();
  }
  return found;
}

OrderedJson toStoredJson(const FoundOnline& found) {
  OrderedJson json = toJson(found);
  // A price without a confidence, or the reverse, is not stored, and its date, level and reason
  // are dropped with it. The answer's details, source and checker's name are not kept in this form
  // either.
  if (found.online.hasRatedPrice()) {
    OrderedJson online = OrderedJson::object();
    putPriceFacts(online, found.online);
    json["online"] = std::move(online);
  }
  if (found.suggestedPence) json["suggestedPence"] = *found.suggestedPence;
  return json;
}

bool canCheckOnline(const std::optional<QString>& code) {
  // ASCII digits only: other scripts' digits are no barcode and must not reach a URL.
  static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8,14}")));
  static const QRegularExpression inStore(QStringLiteral("^(2|02|04)"));
  // No code at all is refused here, before the matches below read it.
  if (!code) return false;
  // The first pattern must fit the whole code, the second only its start. "50123456" passes,
  // "20123456" and "02123456" are refused by their prefix, and "5012345" is too short.
  return digits.match(*code).hasMatch() && !inStore.match(*code).hasMatch();
}
