/*
 * Reads member prices from JSON and decides whether one runs at a given moment. listFromJson keeps
 * the daily window as the text it found; activeAt turns that text into minutes through _minutes
 * each time it is asked, so a window that does not parse leaves the price in the list and simply
 * sets no daily limit.
 */
#include "keelson/catalogue/member_price.h"

#include <QRegularExpression>

#include "keelson/copy_with.h"
#include "keelson/format/shop_time.h"

namespace {
// An absent key and a value that is not a string both read as none, so a wrong type in the JSON
// does not throw here.
std::optional<QString> textAt(const OrderedJson& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

std::optional<Instant> instantAt(const OrderedJson& object, const char* key) {
  const auto text = textAt(object, key);
  return text ? parseIso(*text) : std::nullopt;
}
}  // namespace

MemberPrice MemberPrice::copyWith(const Changes& c) const {
  MemberPrice m = *this;
  takeChange(m.price, c.price);
  takeChange(m.id, c.id, c.clearId);
  takeChange(m.name, c.name, c.clearName);
  takeChange(m.tier, c.tier, c.clearTier);
  takeChange(m.hoursFrom, c.hoursFrom, c.clearHoursFrom);
  takeChange(m.hoursTo, c.hoursTo, c.clearHoursTo);
  takeChange(m.startsAt, c.startsAt, c.clearStartsAt);
  takeChange(m.endsAt, c.endsAt, c.clearEndsAt);
  return m;
}

QList<MemberPrice> MemberPrice::listFromJson(const std::optional<QString>& raw) {
  QList<MemberPrice> prices;
  if (!raw || raw->isEmpty()) return prices;
  // The last argument turns parser exceptions off; bad text comes back as a discarded value, which
  // the next line tests.
  const auto decoded = OrderedJson::parse(raw->toStdString(), nullptr, false);
  if (decoded.is_discarded() || !decoded.is_array()) return prices;
  for (const auto& element : decoded) {
    if (!element.is_object()) continue;
    const auto price = element.find("price");
    // The price is the one field an element cannot do without; the others may stay none.
    if (price == element.end() || !isWhole(*price)) continue;
    MemberPrice memberPrice;
    memberPrice.price = price->get<std::int64_t>();
    memberPrice.id = textAt(element, "id");
    memberPrice.name = textAt(element, "name");
    memberPrice.tier = textAt(element, "tier");
    if (const auto hours = element.find("hours"); hours != element.end() && hours->is_object()) {
      memberPrice.hoursFrom = textAt(*hours, "from");
      memberPrice.hoursTo = textAt(*hours, "to");
    }
    memberPrice.startsAt = instantAt(element, "starts_at");
    memberPrice.endsAt = instantAt(element, "ends_at");
    prices << memberPrice;
  }
  return prices;
}

std::optional<int> MemberPrice::_minutes(const std::optional<QString>& text) {
  // \A and \z tie the pattern to the whole text, without the trailing line break that $ would let
  // through. Hours need two digits: "9:30" is refused, while "09:30" gives 9 * 60 + 30 = 570.
  static const QRegularExpression pattern(QStringLiteral(R"(\A([01][0-9]|2[0-3]):([0-5][0-9])\z)"));
  const auto match = pattern.match(text.value_or(QString()));
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

bool MemberPrice::activeAt(Instant now, const ShopDateTime& shopNow) const {
  if (startsAt && now < *startsAt) return false;
  // The end is exclusive, so of two prices where one ends at the instant the other starts, only
  // the later one passes the date tests.
  if (endsAt && now >= *endsAt) return false;
  const auto from = _minutes(hoursFrom);
  const auto to = _minutes(hoursTo);
  // Equal ends mean the whole day, not an empty window: 09:00 to 09:00 sets no limit.
  if (!from || !to || *from == *to) return true;
  const auto sinceMidnight = shopNow.wall - std::chrono::floor<std::chrono::days>(shopNow.wall);
  // Seconds are dropped, so 21:59:59 still counts as minute 1319 and lies inside a window that
  // ends at 22:00.
  const int minute = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(sinceMidnight).count());
  if (*from < *to) return *from <= minute && minute < *to;
  // A window over midnight, such as 22:00 to 02:00.
  return minute >= *from || minute < *to;
}
