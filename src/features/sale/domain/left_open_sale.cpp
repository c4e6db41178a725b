/*
 * Turns the owner of a left-open sale and the way it was left into stored JSON and words and back,
 * and reads the time held in a version-7 UUID. Each reader follows its writer: toJson leaves out a
 * number that is not above 0 and fromJson then keeps the default of 0, while leftHowOf compares
 * against toText so that both directions share one spelling.
 */
#include "features/sale/domain/left_open_sale.h"

#include <cmath>

#include "keelson/copy_with.h"

OrderedJson SaleOwner::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = jsonText(id);
  json["name"] = jsonText(name);
  if (number > 0) json["number"] = number;
  return json;
}

std::optional<SaleOwner> SaleOwner::fromJson(const OrderedJson& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("id");
  if (id == json.end() || !id->is_string()) return std::nullopt;
  SaleOwner owner;
  owner.id = textOf(*id);
  // A name that is not text is kept as its JSON form, so 12 becomes "12" and the read goes on.
  if (const auto* name = fieldOf(json, "name"))
    owner.name = name->is_string() ? textOf(*name) : QString::fromStdString(name->dump());
  if (const auto* number = fieldOf(json, "number")) {
    // A float is cut toward zero, 7.9 to 7. The 9.0e18 bound keeps it inside the int64 range, as
    // casting a larger double is undefined.
    if (isWhole(*number))
      owner.number = number->get<std::int64_t>();
    else if (number->is_number_float() && std::isfinite(number->get<double>()) &&
             std::abs(number->get<double>()) < 9.0e18)
      owner.number = static_cast<std::int64_t>(std::trunc(number->get<double>()));
    else
      throw JsonTypeError("\"number\" should be a number");
  }
  return owner;
}

QString toText(LeftHow how) {
  switch (how) {
    case LeftHow::lock:
      return QStringLiteral("lock");
    case LeftHow::idle:
      return QStringLiteral("idle");
    case LeftHow::restart:
      return QStringLiteral("restart");
  }
  return {};
}

std::optional<LeftHow> leftHowOf(const std::optional<QString>& word) {
  if (!word) return std::nullopt;
  for (const auto how : {LeftHow::lock, LeftHow::idle, LeftHow::restart})
    if (*word == toText(how)) return how;
  return std::nullopt;
}

LeftOpenSale LeftOpenSale::copyWith(const Changes& c) const {
  LeftOpenSale sale = *this;
  takeChange(sale.owner, c.owner);
  takeChange(sale.startedAt, c.startedAt, c.clearStartedAt);
  takeChange(sale.lastItemAt, c.lastItemAt, c.clearLastItemAt);
  takeChange(sale.leftAt, c.leftAt, c.clearLeftAt);
  takeChange(sale.leftHow, c.leftHow, c.clearLeftHow);
  return sale;
}

std::optional<Instant> uuidV7Time(const std::optional<QString>& id) {
  // In the dashed form the version digit sits at index 14, after 8 and 4 digits and two dashes.
  // The size test must come before at(14).
  if (!id || id->size() < 15 || id->at(14) != u'7') return std::nullopt;
  const QString hex = QString(*id).remove(u'-').left(12);
  if (hex.size() < 12) return std::nullopt;
  std::int64_t millis = 0;
  for (const QChar c : hex) {
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    if (digit < 0) return std::nullopt;
    // Twelve hex digits make 48 bits, so the sum cannot overflow. "1f" gives 1 * 16 + 15 = 31.
    millis = millis * 16 + digit;
  }
  return Instant(std::chrono::milliseconds(millis));
}
