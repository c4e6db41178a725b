// The stored JSON form of the till's identity: required keys fail the read,
// optional ones fall back to their defaults.
#include "core/till/till_identity.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// Gives null for a missing key or a non-object, but a real pointer for a key holding JSON null;
// callers rely on that difference. The pointer is into the object and lasts only as long as it
// does.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Empty text passes, since only presence and type are checked. The message joins place and key, as
// in: till identity site: "id" is missing or not text.
QString requiredText(const Json& object, const char* key, const char* what) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) {
    throw TillIdentityError(std::string(what) + ": \"" + key + "\" is missing or not text");
  }
  return QString::fromStdString(value->get<std::string>());
}

// A value of the wrong type falls back silently, just like a missing one.
QString optionalText(const Json& object, const char* key, const QString& fallback) {
  const Json* value = member(object, key);
  return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : fallback;
}

// The counter's value (0 when it is missing or null), or none when the value
// is there but the till cannot use it. The JSON reader keeps a whole number
// that is not negative as unsigned.
std::optional<qint64> counterOf(const Json* value) {
  if (!value || value->is_null()) return 0;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    // Compared while still unsigned: 9223372036854775808 would turn negative if it were cast to
    // qint64 first.
    if (number <= std::uint64_t(kMaxTillCounter)) return qint64(number);
  } else if (value->is_number_integer()) {
    // Negative numbers arrive here, and so do counters that toJson built from qint64 without a
    // trip through text. A fraction such as 5.0 matches neither branch and is refused.
    const auto number = value->get<qint64>();
    if (number >= 0 && number <= kMaxTillCounter) return number;
  }
  return std::nullopt;
}

// Enough of a refused value to know it again; a hostile answer could send megabytes.
QString shortText(const Json& value) {
  constexpr qsizetype kLongest = 40;
  // The replace handler keeps dump from throwing on text that is not valid UTF-8, so reporting a
  // bad value cannot itself fail.
  const QString text = QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  return text.size() <= kLongest ? text : text.left(kLongest) + QStringLiteral("…");
}

std::string text(const QString& value) { return value.toStdString(); }

}  // namespace

TillCountersRead readTillCounters(const std::optional<Json>& json) {
  TillCountersRead read;
  // With no object to read, the counters stay at 0 and nothing counts as refused.
  if (!json || !json->is_object()) return read;
  TillCounters& c = read.counters;
  // Ties each JSON key to its field. The order here is the order of the refused list, and the keys
  // must match those toJson writes, or a stored counter would read back as 0.
  const std::array<std::pair<const char*, qint64*>, 6> fields{{{"seq", &c.seq},
                                                               {"receiptSeq", &c.receiptSeq},
                                                               {"returnSeq", &c.returnSeq},
                                                               {"zNumber", &c.zNumber},
                                                               {"xNumber", &c.xNumber},
                                                               {"slipSeq", &c.slipSeq}}};
  for (const auto& [key, field] : fields) {
    const Json* value = member(*json, key);
    if (const std::optional<qint64> counter = counterOf(value)) {
      *field = *counter;
    } else {
      // The value cannot be null here, because counterOf answers 0 for a null pointer. The field
      // keeps its 0.
      read.refused << RefusedCounter{QString::fromLatin1(key), shortText(*value)};
    }
  }
  return read;
}

QString describeRefused(const QList<RefusedCounter>& refused) {
  QStringList parts;
  for (const RefusedCounter& counter : refused) parts << counter.key + u' ' + counter.value;
  return parts.join(QStringLiteral(", "));
}

// Drops the list of refused values; a caller that has to report them uses readTillCounters
// instead.
TillCounters TillCounters::fromJson(const std::optional<Json>& json) { return readTillCounters(json).counters; }

Json TillCounters::toJson() const {
  return {{"seq", seq},         {"receiptSeq", receiptSeq}, {"returnSeq", returnSeq},
          {"zNumber", zNumber}, {"xNumber", xNumber},       {"slipSeq", slipSeq}};
}

// The result is filled by position, so the order must follow the struct's fields. For example, seq
// 10 and xNumber 3 against seq 8 and xNumber 5 give seq 10 and xNumber 5.
TillCounters TillCounters::atLeast(const TillCounters& other) const {
  return {
      std::max(seq, other.seq),         std::max(receiptSeq, other.receiptSeq), std::max(returnSeq, other.returnSeq),
      std::max(zNumber, other.zNumber), std::max(xNumber, other.xNumber),       std::max(slipSeq, other.slipSeq)};
}

// Covers the same six fields as the defaulted ==; equal counters must hash alike, so the hash may
// not use anything == ignores.
size_t qHash(const TillCounters& counters, size_t seed) noexcept {
  return qHashMulti(seed, counters.seq, counters.receiptSeq, counters.returnSeq, counters.zNumber, counters.xNumber,
                    counters.slipSeq);
}

SiteSummary SiteSummary::fromJson(const Json& json) {
  if (!json.is_object()) throw TillIdentityError("till identity: \"site\" is missing or not an object");
  // Filled by position: id, name, address, then the two workspace fields, which stay empty.
  return {requiredText(json, "id", "till identity site"), requiredText(json, "name", "till identity site"),
          optionalText(json, "address", QString()), QString(), QString()};
}

// The workspace fields are left out, so a site that had them filled no longer equals itself after
// being stored and read back.
Json SiteSummary::toJson() const { return {{"id", text(id)}, {"name", text(name)}, {"address", text(address)}}; }

TillLocale TillLocale::fromJson(const std::optional<Json>& json) {
  TillLocale locale;
  if (!json || !json->is_object()) return locale;
  // Passing the field's present value as the fallback is what keeps its default when the key is
  // missing or not text.
  locale.country = optionalText(*json, "country", locale.country);
  locale.currency = optionalText(*json, "currency", locale.currency);
  locale.timezone = optionalText(*json, "timezone", locale.timezone);
  return locale;
}

Json TillLocale::toJson() const {
  return {{"country", text(country)}, {"currency", text(currency)}, {"timezone", text(timezone)}};
}

// The first required key that fails throws, and nothing partly read gets out. Locale and counters
// cannot fail the read this way: bad parts of them become defaults or 0.
TillIdentity TillIdentity::fromJson(const Json& json) {
  if (!json.is_object()) throw TillIdentityError("till identity is not a JSON object");
  TillIdentity identity;
  identity.tillId = requiredText(json, "tillId", "till identity");
  const Json* number = member(json, "tillNumber");
  // Checked as 64 bits before narrowing, so 5000000000 throws instead of being cut down to some
  // other till's number.
  if (!number || !number->is_number_integer() || number->get<qint64>() < std::numeric_limits<int>::min() ||
      number->get<qint64>() > std::numeric_limits<int>::max()) {
    throw TillIdentityError("till identity: \"tillNumber\" is missing or not a whole number");
  }
  identity.tillNumber = number->get<int>();
  identity.tillName = requiredText(json, "tillName", "till identity");
  identity.organisationId = requiredText(json, "organisationId", "till identity");
  identity.organisationName = requiredText(json, "organisationName", "till identity");
  identity.organisationSlug = optionalText(json, "organisationSlug", QString());
  const Json* site = member(json, "site");
  // A missing site is passed on as JSON null, so SiteSummary::fromJson raises the one error for
  // both missing and wrong type.
  identity.site = SiteSummary::fromJson(site ? *site : Json());
  const Json* locale = member(json, "locale");
  identity.locale = TillLocale::fromJson(locale ? std::optional<Json>(*locale) : std::nullopt);
  const Json* counters = member(json, "counters");
  identity.counters = TillCounters::fromJson(counters ? std::optional<Json>(*counters) : std::nullopt);
  return identity;
}

// The training flag is not written, so an identity read back always has it false.
Json TillIdentity::toJson() const {
  return {{"tillId", text(tillId)},
          {"tillNumber", tillNumber},
          {"tillName", text(tillName)},
          {"organisationId", text(organisationId)},
          {"organisationName", text(organisationName)},
          {"organisationSlug", text(organisationSlug)},
          {"site", site.toJson()},
          {"locale", locale.toJson()},
          {"counters", counters.toJson()}};
}

TillIdentity TillIdentity::withCounters(const TillCounters& other) const {
  TillIdentity copy = *this;
  copy.counters = other;
  return copy;
}

// Only the copy changes. Because toJson omits the flag, a stored training copy would read back as
// the real till with its counters at 0, so it must not be saved.
TillIdentity TillIdentity::forTraining() const {
  TillIdentity copy = *this;
  copy.counters = TillCounters{};
  copy.training = true;
  return copy;
}
